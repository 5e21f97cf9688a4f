// Where analysis units begin: marks the unit-start bit in the class bytes
// of a text by the sentence marks, the separate flags, list headings,
// blank lines and in-text commands.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelva::lgproc {

// Separate flag bits: which marks end a unit.
enum SeparateFlag : unsigned {
    kSeparateKuten = 1u << 0,
    kSeparateTouten = 1u << 1,
    kSeparateComma = 1u << 2,
    kSeparatePeriod = 1u << 3,
    kSeparateExclamation = 1u << 4,
    kSeparateQuestion = 1u << 5,
    kSeparateLineBreak = 1u << 6,
    kSeparateBoxDrawing = 1u << 7,
};

// Most characters the "棒読み" and "桁読み" commands take.
constexpr int kDigitCommandMaxChars = 24;

void ApplyUnitRules(std::string_view text, std::vector<uint8_t>& classes, unsigned separateFlags);
// Makes each keyword command a unit of its own and keeps the other
// commands whole.
void IsolateCommands(std::string_view text, std::vector<uint8_t>& classes);

}  // namespace kelva::lgproc
