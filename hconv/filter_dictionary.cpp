/*
 * Loads one of two grade dictionaries into memory and tells how hard a kanji or a text is. An
 * index slot per code leads to the kanji's entries in the data, whose labels become levels where a
 * larger number is harder; both grade tests then go by a kanji's easiest entry. A nonzero kind_
 * marks a loaded dictionary, and without one a graded kanji counts as unlisted.
 */
#include "filter_dictionary.h"

#include "char_class.h"
#include "platform/file_io.h"
#include "sjis_code.h"

namespace kelva::hconv {

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    std::error_code ec;
    std::optional<std::string> bytes = platform::ReadWholeFile(path, ec);
    if (!bytes) return false;
    out.assign(bytes->begin(), bytes->end());
    return true;
}

}  // namespace

bool FilterDictionary::Load(const std::string& prefix, int kind) {
    Free();
    const bool proficiency = kind == 2;
    if (!ReadWhole(prefix + (proficiency ? kProficiencyIndex : kFilterIndex), index_) ||
        !ReadWhole(prefix + (proficiency ? kProficiencyData : kFilterData), data_)) {
        Free();
        return false;
    }
    // Set only after both files are read, because Levels relies on kind_ to know that there is
    // data.
    kind_ = proficiency ? 2 : 1;
    return true;
}

void FilterDictionary::Free() {
    kind_ = 0;
    index_.clear();
    data_.clear();
}

int FilterDictionary::LevelOfLabel(const uint8_t* l) const {
    const uint16_t label = uint16_t(l[0] << 8 | l[1]);
    static constexpr uint16_t kDigits[] = {Sjis("１"), Sjis("２"), Sjis("３"),
                                           Sjis("４"), Sjis("５"), Sjis("６")};
    if (kind_ == 1) {
        for (int i = 0; i < 6; ++i)
            if (label == kDigits[i]) return i + 1;
        if (label == Sjis("中")) return 7;
        if (label == Sjis("高")) return kLevelUnlisted;
        return 0;
    }
    // The labels run the other way in this kind: １ is the hardest and gives 4, ４ gives 1.
    for (int i = 0; i < 4; ++i)
        if (label == kDigits[i]) return 4 - i;
    return 0;
}

size_t FilterDictionary::Levels(uint16_t code, int* levels, size_t max) const {
    if (!kind_ || code < kFirstFilterCode || !IsGradedKanji(code)) return 0;
    // Slots count all code values, gaps included: 0x88A1 is 2 past the first code, so its slot
    // starts at byte 10.
    const size_t slot = size_t(code - kFirstFilterCode) * 5;
    if (slot + 5 > index_.size()) return 0;
    const size_t count = index_[slot];
    size_t at = size_t(index_[slot + 1]) | size_t(index_[slot + 2]) << 8 |
                size_t(index_[slot + 3]) << 16 | size_t(index_[slot + 4]) << 24;
    size_t n = 0;
    for (size_t i = 0; i < count && n < max; ++i) {
        if (at >= data_.size()) break;
        const size_t length = data_[at];
        // An entry needs 3 bytes for the colon and label alone, and must lie wholly inside the
        // data. With length 9 the colon is text[6] and the label starts at text[7].
        if (length < 3 || at + 1 + length > data_.size()) break;
        const uint8_t* text = data_.data() + at + 1;
        if (text[length - 3] != ':') break;
        const int level = LevelOfLabel(text + length - 2);
        if (!level) break;
        levels[n++] = level;
        at += 1 + length;
    }
    return n;
}

int FilterDictionary::LevelAbove(uint16_t code, int grade) const {
    if (grade == 8) grade = kLevelUnlisted;
    int levels[64];
    const size_t n = Levels(code, levels, 64);
    if (n == 0) return grade >= kLevelUnlisted ? 0 : kLevelUnlisted;
    int lowest = kLevelUnlisted;
    for (size_t i = 0; i < n; ++i) {
        // One entry within the grade is enough: levels 5 and 3 give 0 for grade 4, but 3 for grade
        // 2.
        if (levels[i] <= grade) return 0;
        if (levels[i] < lowest) lowest = levels[i];
    }
    return lowest;
}

int FilterDictionary::StringGrade(const char* text) const {
    int hardest = 0;
    // Steps by whole pairs, so the text must be double-byte throughout; a single-byte character
    // would shift the pairs after it.
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); p[0] && p[1]; p += 2) {
        const uint16_t code = uint16_t(p[0] << 8 | p[1]);
        if (!IsGradedKanji(code)) continue;
        int levels[64];
        const size_t n = Levels(code, levels, 64);
        if (n == 0) return kLevelUnlisted;
        int lowest = levels[0];
        for (size_t i = 1; i < n; ++i)
            if (levels[i] < lowest) lowest = levels[i];
        // A kanji with levels 2 and 5 counts as 2; followed by one with level 4, the text gives 4.
        if (lowest > hardest) hardest = lowest;
    }
    // A 10 here comes from a listed 高 entry, as a kanji without entries has already returned, so 8
    // keeps the two cases apart.
    return hardest == kLevelUnlisted ? 8 : hardest;
}

}  // namespace kelva::hconv
