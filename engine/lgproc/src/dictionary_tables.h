// Tables that dictionary entries refer to by number. Their contents come
// from the grammar source (grammar/), from which the dictionaries are made
// too.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelva::lgproc {

struct DictionaryTables {
    static constexpr int kSyllables = 171;
    static constexpr int kPosCodes = 114;
    static constexpr int kAttributeSets = 73;
    static constexpr int kAccentPairs = 28;
    static constexpr int kCompounds = 30;
    static constexpr int kExtras = 47;

    // Index 0 is unused in every table: entries count from 1.
    std::array<const char*, kSyllables + 1> syllables;  // katakana text of each code
    std::array<uint16_t, kPosCodes + 1> posCodes;
    std::array<std::array<uint8_t, 5>, kAttributeSets + 1> attributeSets;
    std::array<std::array<uint8_t, 2>, kAccentPairs + 1> accentPairs;
    std::array<std::array<uint8_t, 11>, kCompounds + 1> compounds;
    std::array<std::array<uint8_t, 4>, kExtras + 1> extras;
    // Codes of the part-of-speech forms 1 to 5.
    std::array<uint16_t, 6> shortPosCodes;
};

// Attribute-set bits of the fifth byte.
constexpr uint8_t kAttrNeverLooked = 0x01;
constexpr uint8_t kAttrNotInSignMode2 = 0x04;

const DictionaryTables& BuiltInTables();
// The syllable code of a katakana spelling, or 0.
int SyllableCode(const DictionaryTables& tables, std::string_view katakana);

}  // namespace kelva::lgproc
