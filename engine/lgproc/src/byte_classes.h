// The class of every byte of an input text: the unit rules and the unit
// limits read these instead of the bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelva::lgproc {

enum ByteClass : uint8_t {
    kClassDigit = 1,
    kClassComma = 2,
    kClassPeriod = 3,
    kClassKuten = 4,
    kClassTouten = 5,
    kClassQuestion = 6,
    kClassExclamation = 7,
    kClassSpace = 8,
    kClassLineBreak = 9,
    kClassAsciiLetter = 10,
    kClassControl = 11,
    kClassBoxDrawing = 12,
    kClassSpecial = 13,
    kClassBracket = 14,
    kClassSymbol = 15,
    kClassOther = 16,
    kClassTrail = 17,
};

constexpr uint8_t kClassMask = 0x3F;
constexpr uint8_t kLineStartBit = 0x40;
constexpr uint8_t kUnitStartBit = 0x80;

// One class byte per text byte. The first byte gets the line-start bit
// when textStart is set; the byte after every line break gets it too.
std::vector<uint8_t> ClassifyBytes(std::string_view text, bool textStart);

inline uint8_t ClassOf(uint8_t b) {
    return b & kClassMask;
}

}  // namespace kelva::lgproc
