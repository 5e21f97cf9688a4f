// The items a chunk is parsed into: one two-byte item per mora, per
// accent-phrase end, per pause and for the chunk's end. The stages that
// follow (durations, pitch contour, unit planning) read them.
#pragma once

#include <cstdint>
#include <vector>

namespace kelva::phonetic {

struct Item {
    uint8_t first = 0;
    uint8_t second = 0;
    bool operator==(const Item&) const = default;
};

using Items = std::vector<Item>;

// Consonant numbers (first byte of a mora item).
namespace consonant {
inline constexpr uint8_t kR = 1, kRy = 2, kW = 3, kY = 4, kN = 5, kNy = 6, kM = 7, kMy = 8, kNg = 9,
                         kNgy = 10, kZ = 11, kJ = 12, kB = 13, kBy = 14, kD = 15, kDy = 16, kG = 17,
                         kGy = 18, kF = 19, kHy = 20, kKy = 21, kT = 22, kPy = 23, kH = 24, kS = 25,
                         kSh = 26, kCh = 27, kTs = 28, kK = 29, kP = 30;
inline constexpr uint8_t kCount = 30;
inline constexpr uint8_t kNone = 255;
}  // namespace consonant

// Vowel bytes (second byte of a mora item).
namespace vowel {
inline constexpr uint8_t kN = 31;  // moraic nasal
inline constexpr uint8_t kA = 32, kI = 33, kU = 34, kE = 35, kO = 36;
inline constexpr uint8_t kDevoicedI = 37, kDevoicedU = 38;
inline constexpr uint8_t kQ = 48;     // geminate
inline constexpr uint8_t kLong = 49;  // long vowel
}  // namespace vowel

// First bytes of the items that are not morae.
namespace item_code {
inline constexpr uint8_t kAccentPlain = 64;  // "’" or no mark
inline constexpr uint8_t kAccentStar = 66;   // "＊"
inline constexpr uint8_t kAccentQuote = 68;  // "”"
inline constexpr uint8_t kAngleBit = 1;      // the phrase began with "＜"
inline constexpr uint8_t kShortPause = 80;   // "／"
inline constexpr uint8_t kLongPause = 81;    // "／／"
inline constexpr uint8_t kEndDot = 89;       // "・" or "："
inline constexpr uint8_t kEndComma = 90;     // "、" or "，"
inline constexpr uint8_t kEndStop = 91;      // "。" or "．"
inline constexpr uint8_t kEndQuestion = 95;  // "？"
}  // namespace item_code

// A mora item has a vowel byte, whatever its first byte: consonant items
// are 1 to 30 or 255, and the other kinds start at 64.
inline bool IsMora(Item i) {
    return i.first <= consonant::kCount || i.first == consonant::kNone;
}
inline bool IsAccentEnd(Item i) {
    return i.first >= item_code::kAccentPlain && i.first <= item_code::kAccentQuote + 1;
}
inline bool IsPause(Item i) {
    return i.first == item_code::kShortPause || i.first == item_code::kLongPause;
}
inline bool IsChunkEnd(Item i) {
    return i.first == item_code::kEndDot || i.first == item_code::kEndComma ||
           i.first == item_code::kEndStop || i.first == item_code::kEndQuestion;
}
inline bool IsDevoiced(uint8_t v) {
    return v == vowel::kDevoicedI || v == vowel::kDevoicedU;
}

}  // namespace kelva::phonetic
