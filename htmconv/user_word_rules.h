// The rules a user word's texts must keep, shared by the word dialogs
// and the word list import, so that a word the dialog would refuse never
// enters the dictionary by another road.
#pragma once

#include <string>
#include <string_view>

namespace kelva::htmconv {

inline constexpr size_t kMaxSurfaceBytes = 40;
inline constexpr size_t kMaxReadingBytes = 64;

// What is wrong with a text, in the order the dialog checks it; the
// message is the one the dialog shows.
enum class TextFault { kNone, kEmpty, kTooLong, kSingleByte, kReadingCharacter };

// A surface or replacement word: not empty, at most 40 bytes, no
// single-byte character.
TextFault CheckSurface(std::string_view text);
// A reading or replacement reading; empty is accepted. Each character in
// turn: no single-byte character, the whole at most 64 bytes, and only
// characters of row 0x82 (hiragana, full-width digits and letters), "ー"
// and "・".
TextFault CheckReading(std::string_view text);
// The message of a fault (CP932): the surface's for kEmpty, kTooLong and
// kSingleByte of a surface, the reading's for a reading.
const char* SurfaceFaultMessage(TextFault fault);
const char* ReadingFaultMessage(TextFault fault);

// A reading that a dictionary entry keeps as it is: hiragana, "ー" and
// "・" only. The dialog lets full-width digits and letters through; the
// engine cannot store them, so such a word is refused before anything
// of the old word is deleted.
bool IsStorableEntryReading(std::string_view text);

// The six part-of-speech names the engine takes, in the order of the
// dialogs' list; a name not in the list has index 0.
inline constexpr int kPartOfSpeechCount = 6;
const char* PartOfSpeechNameAt(int index);
int PartOfSpeechIndex(std::string_view name);

}  // namespace kelva::htmconv
