// The grade filter dictionaries: for every kanji from 0x889F its entries,
// each labelled with the level at which it is taught. Kind 1 ("QELFlt")
// labels school years, kind 2 ("QELFltj") four proficiency levels.
//
// Index file: a 5-byte slot per double-byte code from 0x889F: the kanji's
// entry count, then the little-endian offset of its first entry in the
// data file. Data file: entries of a length byte and that many bytes of
// text "word[(...)][;...]:LL" with a two-byte level label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelva::hconv {

inline constexpr char kFilterIndex[] = "QELFlt.idx";
inline constexpr char kFilterData[] = "QELFlt.dic";
inline constexpr char kProficiencyIndex[] = "QELFltj.idx";
inline constexpr char kProficiencyData[] = "QELFltj.dic";
inline constexpr uint16_t kFirstFilterCode = 0x889F;
inline constexpr int kLevelUnlisted = 10;

class FilterDictionary {
  public:
    // Reads both files of a kind (1 or 2) from the folder prefix; false
    // leaves nothing loaded.
    bool Load(const std::string& prefix, int kind);
    void Free();
    int Kind() const { return kind_; }

    // The level of each of a kanji's entries in order; an unknown label,
    // an entry outside the data or a code outside the index ends the list.
    // Fills at most max levels and returns their count.
    size_t Levels(uint16_t code, int* levels, size_t max) const;

    // The grade test of one kanji for a reader of grade (8 counts as 10):
    // 0 when known, else the lowest level of its entries, or 10 when it
    // has none.
    int LevelAbove(uint16_t code, int grade) const;

    // The hardest kanji of a zero-terminated double-byte text: 0 without
    // kanji, 10 at once for a kanji without entries, "high school" as 8.
    int StringGrade(const char* text) const;

  private:
    int LevelOfLabel(const uint8_t* label) const;

    int kind_ = 0;
    std::vector<uint8_t> index_;
    std::vector<uint8_t> data_;
};

}  // namespace kelva::hconv
