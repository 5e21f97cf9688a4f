// The address input history "InputURL.dat" in the user data folder: one
// address a line, newest first, CP932. The application and the URL entry
// dialog both read and write it under the mutex named here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelva::foundation {

inline constexpr char kInputUrlFile[] = "InputURL.dat";
inline constexpr char kInputUrlMutex[] = "mutex_Kelva_InputUrlFile";

// The lines of "InputURL.dat" (CR LF or LF), one address each, in order.
std::vector<std::string> ParseInputHistory(std::string_view text);

}  // namespace kelva::foundation
