// A small letter-to-kana rule for a Latin word the dictionaries do not
// know, written in lower case (or with only its first letter capital).
#pragma once

#include <string>
#include <string_view>

namespace kelva::lgproc {

// The katakana reading (double-byte) of a word of the letters a-z, or an
// empty string when the rule cannot read it and the word is to be spelled
// out letter by letter.
std::string LatinWordReading(std::string_view word);

}  // namespace kelva::lgproc
