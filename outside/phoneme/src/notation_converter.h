// The two conversions of the phoneme-notation library (the notation is
// described in qd7mjt5.h). The phonetic string is read chunk by chunk and
// parsed exactly as the synthesis reads it, so the notation holds what the
// synthesis speaks; the notation is read back into the canonical kana
// form of the phonetic string, which parses into the same items.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelva::phoneme {

// Phonetic string (CP932) to notation (CP932). Throws std::bad_alloc.
std::string ToNotation(std::string_view phonetic);

// Notation to phonetic string; none when the notation holds a character
// it does not have. Throws std::bad_alloc.
std::optional<std::string> FromNotation(std::string_view notation);

}  // namespace kelva::phoneme
