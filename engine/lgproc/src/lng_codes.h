// Status codes of the analysis, as the exports return them.
#pragma once

namespace kelva::lgproc {

constexpr int kLngOk = 0;
constexpr int kLngUnit = -1;
constexpr int kLngHandle = -2;
constexpr int kLngMemory = -3;
constexpr int kLngDictionary = -4;
constexpr int kLngFormat = -5;
constexpr int kLngFull = -6;
constexpr int kLngWrite = -18;
constexpr int kLngNotFound = -19;
constexpr int kLngPresent = -20;
constexpr int kLngArgument = -21;
constexpr int kLngBusy = -22;
constexpr int kLngEditing = -23;

}  // namespace kelva::lgproc
