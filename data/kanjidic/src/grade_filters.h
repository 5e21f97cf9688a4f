// The engine's grade filter dictionaries made from the kanji dictionary
// (kanjidic2.xml): the school grade filter (grades 1-6 labelled "１".."６",
// the other common-use kanji, grade 8, "中") and the proficiency filter
// (the old four-level test's level 1-4 labelled "１".."４").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::data {

struct KanjiGrades {
    uint16_t code = 0;  // CP932, high byte first
    int grade = 0;      // 0 when the dictionary gives none
    int jlpt = 0;       // 0 when the dictionary gives none
};

// The kanji of JIS X 0208 in the dictionary's XML text, with their grade
// and proficiency level. Throws std::runtime_error on text that is not
// the dictionary.
std::vector<KanjiGrades> ParseKanjiDictionary(std::string_view xml);

// The CP932 code of a JIS X 0208 row and cell (both 1..94).
uint16_t CodeOfRowCell(int row, int cell);

struct FilterFiles {
    std::string index;  // 5 bytes per code from 0x889F to 0xEAA4
    std::string data;
    size_t entries = 0;
};

// kind 1: school grades; kind 2: proficiency levels.
FilterFiles MakeFilter(const std::vector<KanjiGrades>& kanji, int kind);

}  // namespace kelva::data
