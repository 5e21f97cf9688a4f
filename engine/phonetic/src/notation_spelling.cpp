/*
 * Turns mora items back into text: phoneme names come from an array and a switch, kana spellings
 * from an index that reverses the mora table. The index is built on the first KanaSpelling call
 * and does not change afterwards, so the views it gives out stay valid while the program runs. The
 * name functions do without it. The code helpers at the end keep no state and serve a reader of
 * the notation.
 */
#include "phonetic/notation_spelling.h"

#include <map>
#include <string>

#include "phonetic/mora_table.h"
#include "phonetic/phonetic_reader.h"

namespace kelva::phonetic {

namespace {

// In the order of the consonant numbers, which start at 1: number n is at n - 1, so kR = 1 gives
// "r" and kK = 29 gives "k". A new consonant must be added in both places.
constexpr std::string_view kConsonantNames[consonant::kCount] = {
    "r",  "rY", "w",  "y", "n",  "nY", "m", "mY", "x", "xY", "z",  "j",  "b",  "bY", "d",
    "dY", "g",  "gY", "f", "hY", "kY", "t", "pY", "h", "s",  "sH", "cH", "tS", "k",  "p"};

// Case carries meaning: "I" is voiced, "i" devoiced. Bytes that are no vowel give an empty name,
// which PhonemesOf leaves out.
std::string_view VowelName(uint8_t v) {
    switch (v) {
        case vowel::kN:
            return "N";
        case vowel::kA:
            return "A";
        case vowel::kI:
            return "I";
        case vowel::kU:
            return "U";
        case vowel::kE:
            return "E";
        case vowel::kO:
            return "O";
        case vowel::kDevoicedI:
            return "i";
        case vowel::kDevoicedU:
            return "u";
        case vowel::kQ:
            return "q";
        case vowel::kLong:
            return "-";
        default:
            return {};
    }
}

// The phonemes a long vowel may lengthen: a moraic nasal as well.
bool IsVowelName(std::string_view n) {
    // The size is tested first because n may be empty, and n[0] must not be read then. "N" is the
    // moraic nasal; the consonant "n" does not match.
    return n.size() == 1 && std::string_view("AIUEOiuN").find(n[0]) != std::string_view::npos;
}

// Katakana from the small "ァ" to "ヶ", and the long-vowel mark.
bool IsKanaCode(uint16_t c) {
    return (c >= 0xA5A1 && c <= 0xA5F6) || c == 0xA1BC;
}

bool IsSmallKana(uint16_t c) {
    switch (c) {
        case 0xA5A1:
        case 0xA5A3:
        case 0xA5A5:
        case 0xA5A7:
        case 0xA5A9:  // ァィゥェォ
        case 0xA5C3:  // ッ
        case 0xA5E3:
        case 0xA5E5:
        case 0xA5E7:  // ャュョ
        case 0xA5EE:
        case 0xA5F5:
        case 0xA5F6:  // ヮヵヶ
            return true;
        default:
            return false;
    }
}

constexpr uint16_t kNasalMark = 0xA1F5;     // "＆"
constexpr uint16_t kDevoicedMark = 0xA1F3;  // "％"
constexpr uint16_t kGeminate = 0xA5C3;      // "ッ"

class SpellingIndex {
  public:
    // A local static, so concurrent first calls wait for one construction. It calls on MoraTable,
    // which is thereby built first.
    static const SpellingIndex& Get() {
        static const SpellingIndex index;
        return index;
    }
    // The view points into a string of the map, which stays in place because the index is const
    // once built.
    std::string_view Find(Item mora) const {
        auto it = spellings_.find(Key(mora));
        return it == spellings_.end() ? std::string_view() : std::string_view(it->second);
    }

  private:
    // Works in two steps, as the devoiced spellings are derived from the voiced ones and need the
    // shortest of those settled first.
    SpellingIndex() {
        for (const MoraEntry& e : MoraTable::Get().Entries()) {
            std::span<const uint16_t> codes(e.codes.data(), e.length);
            // "ッ" is the geminate's own spelling, small as it is.
            if (!IsKanaCode(codes[0]) || (IsSmallKana(codes[0]) && codes[0] != kGeminate)) continue;
            bool plain = true;
            for (uint16_t c : codes) plain = plain && c != kNasalMark && c != kDevoicedMark;
            if (!plain) continue;
            auto [it, added] = spellings_.try_emplace(Key(e.item), e.text);
            // Length is counted in CP932 bytes. Only a strictly shorter spelling replaces the one
            // held, so among equals the first in table order stays.
            if (!added && e.text.size() < it->second.size()) it->second = std::string(e.text);
        }
        // A devoiced vowel is written as its voiced spelling and "％".
        std::map<uint16_t, std::string> devoiced;
        // The vowel is the key's low byte, so adding 4 turns 33 into 37 and 34 into 38 and leaves
        // the consonant alone: 0x1D21 becomes 0x1D25.
        for (const auto& [key, text] : spellings_) {
            uint8_t v = key & 0xFF;
            if (v == vowel::kI || v == vowel::kU)
                devoiced[static_cast<uint16_t>(key + 4)] = text + "％";
        }
        // Only devoiced items that the table itself contains get a spelling, and a plain one found
        // in the first step is kept.
        for (const MoraEntry& e : MoraTable::Get().Entries()) {
            if (!IsDevoiced(e.item.second)) continue;
            auto it = devoiced.find(Key(e.item));
            if (it != devoiced.end()) spellings_.try_emplace(it->first, it->second);
        }
    }
    // First byte high, second byte low, so different items have different keys.
    static uint16_t Key(Item i) { return static_cast<uint16_t>(i.first << 8 | i.second); }
    std::map<uint16_t, std::string> spellings_;
};

}  // namespace

// One byte is enough because the ranges do not overlap: consonants are 1 to 30, vowel bytes 31 to
// 49, other items from 64. Accent ends and 255 reach VowelName and come back empty.
std::string_view PhonemeName(uint8_t code) {
    if (code >= 1 && code <= consonant::kCount) return kConsonantNames[code - 1];
    if (code >= item_code::kShortPause && code <= item_code::kEndQuestion)
        return "Q";  // pauses and chunk ends
    return VowelName(code);
}

// Names are packed from the front: {29, 37} gives "k" and "i", while {255, 32} gives just "A" in
// names[0].
MoraPhonemes PhonemesOf(Item mora) {
    MoraPhonemes p;
    if (mora.first >= 1 && mora.first <= consonant::kCount)
        p.names[p.count++] = kConsonantNames[mora.first - 1];
    std::string_view v = VowelName(mora.second);
    if (!v.empty()) p.names[p.count++] = v;
    return p;
}

bool PhonemeMatches(std::string_view spelled, std::string_view spoken) {
    // Needed for "-" against "-" too, since IsVowelName does not accept the long vowel.
    if (spelled == spoken) return true;
    if (spelled == "-") return IsVowelName(spoken);
    if (spoken == "-") return IsVowelName(spelled);
    return (spelled == "I" && spoken == "i") || (spelled == "U" && spoken == "u") ||
           (spelled == "i" && spoken == "I") || (spelled == "u" && spoken == "U");
}

std::string_view KanaSpelling(Item mora) {
    return SpellingIndex::Get().Find(mora);
}

// The first nine have their full-size form at the next code, 0xA5A1 + 1 = 0xA5A2; ヵ and ヶ do not,
// so theirs are written out. "ッ" is returned unchanged, though IsSmallKana counts it, because it
// spells the geminate itself.
uint16_t FullSizeKana(uint16_t c) {
    switch (c) {
        case 0xA5A1:
        case 0xA5A3:
        case 0xA5A5:
        case 0xA5A7:
        case 0xA5A9:  // ァィゥェォ
        case 0xA5E3:
        case 0xA5E5:
        case 0xA5E7:  // ャュョ
        case 0xA5EE:  // ヮ
            return static_cast<uint16_t>(c + 1);
        case 0xA5F5:
            return 0xA5AB;  // ヵ -> カ
        case 0xA5F6:
            return 0xA5B1;  // ヶ -> ケ
        default:
            return c;
    }
}

// The list is narrower than the chunk parser's test: "ＮＮ", for one, is not reported here, while
// ReadMora does treat it as doubled. The range check comes first so that the subtraction yields a
// letter from 'A' to 'Z'.
bool IsDoubledConsonant(uint16_t c, uint16_t next) {
    constexpr uint16_t kLetterA = 0xA3C1;  // "Ａ"
    if (c != next || c < kLetterA || c > kLetterA + 25) return false;
    return std::string_view("KSTCHFGZJBPD").find(static_cast<char>('A' + (c - kLetterA))) !=
           std::string_view::npos;
}

}  // namespace kelva::phonetic
