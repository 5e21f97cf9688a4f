// Turns the bytes of one unit into the full-width text the stages work
// on, keeping for every source byte where it went.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelva::lgproc {

struct NormalisedUnit {
    std::string text;  // double-byte characters only
    // Per source byte: the byte offset of its character in text, or -1 for
    // a trail byte or a removed character.
    std::vector<int> sourceToText;
    // Per character of text: the source wrote it as a lower-case letter
    // (the text holds every letter as a capital).
    std::vector<bool> lowerCase;
};

NormalisedUnit NormaliseUnit(std::string_view unit);

}  // namespace kelva::lgproc
