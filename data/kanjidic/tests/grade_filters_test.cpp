/*
 * Checks the path from dictionary XML to filter files on a small sample, and the code arithmetic
 * by itself. The slot test reads the index and data back as a consumer would, from flag to offset
 * to length-prefixed text, so a change of layout has to be made here too. Expected codes come from
 * string literals, which ties these tests to a build whose literals are encoded in CP932.
 */
#include "grade_filters.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using kelva::data::CodeOfRowCell;
using kelva::data::KanjiGrades;

// Three kanji as the dictionary writes them: one of grade 1 with a
// proficiency level, one common-use kanji (grade 8), one name kanji
// (grade 9) and one outside JIS X 0208.
const char kXml[] = R"(<?xml version="1.0"?>
<kanjidic2>
<character><literal>一</literal><codepoint><cp_value cp_type="ucs">4e00</cp_value>
<cp_value cp_type="jis208">1-16-76</cp_value></codepoint>
<misc><grade>1</grade><stroke_count>1</stroke_count><jlpt>4</jlpt></misc></character>
<character><literal>亜</literal><codepoint><cp_value cp_type="jis208">1-16-01</cp_value></codepoint>
<misc><grade>8</grade><jlpt>1</jlpt></misc></character>
<character><literal>丑</literal><codepoint><cp_value cp_type="jis208">1-17-15</cp_value></codepoint>
<misc><grade>9</grade></misc></character>
<character><literal>俱</literal><codepoint><cp_value cp_type="jis212">1-16-66</cp_value></codepoint>
<misc><grade>9</grade></misc></character>
</kanjidic2>
)";

// The array size of 3 admits only a two-byte literal and its terminator, so a character encoded in
// three bytes does not compile. The uint8_t casts keep bytes from 0x80 up from being
// sign-extended.
uint16_t Code(const char (&s)[3]) {
    return uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
}

// The cases sit at the edges of the formula: 47 and 48 are an odd and an even row sharing lead
// byte 0x98, 63 is the first row past the lead byte gap, and 16-1 and 84-6 are the ends of the
// filter's code range.
TEST(GradeFilters, RowAndCellGiveTheCodePageCode) {
    struct {
        int row, cell;
        uint16_t code;
    } cases[] = {{1, 1, 0x8140},  {16, 1, 0x889F}, {16, 76, Code("一")}, {47, 51, 0x9872},
                 {48, 1, 0x989F}, {63, 1, 0xE040}, {84, 6, 0xEAA4}};
    for (const auto& c : cases)
        EXPECT_EQ(CodeOfRowCell(c.row, c.cell), c.code) << c.row << "-" << c.cell;
}

TEST(GradeFilters, ParsesJisKanjiWithGradeAndLevel) {
    auto kanji = kelva::data::ParseKanjiDictionary(kXml);
    ASSERT_EQ(kanji.size(), 3u);  // the JIS X 0212 kanji has no code here
    EXPECT_EQ(kanji[0].code, Code("一"));
    EXPECT_EQ(kanji[0].grade, 1);
    EXPECT_EQ(kanji[0].jlpt, 4);
    EXPECT_EQ(kanji[1].code, Code("亜"));
    EXPECT_EQ(kanji[2].grade, 9);
    // This kanji has no <jlpt> element, so its level stays 0.
    EXPECT_EQ(kanji[2].jlpt, 0);
    EXPECT_THROW(kelva::data::ParseKanjiDictionary("<html></html>"), std::runtime_error);
}

TEST(GradeFilters, SlotsPointAtLabelledEntries) {
    auto kanji = kelva::data::ParseKanjiDictionary(kXml);
    struct {
        int kind;
        uint16_t code;
        std::string text;  // empty: no entry
    } cases[] = {{1, Code("一"), "一:１"}, {1, Code("亜"), "亜:中"}, {1, Code("丑"), ""},
                 {2, Code("一"), "一:４"}, {2, Code("亜"), "亜:１"}, {2, Code("丑"), ""}};
    for (const auto& c : cases) {
        auto files = kelva::data::MakeFilter(kanji, c.kind);
        ASSERT_EQ(files.index.size(), size_t(0xEAA4 - 0x889F + 1) * 5);
        const size_t slot = size_t(c.code - 0x889F) * 5;
        if (c.text.empty()) {
            EXPECT_EQ(files.index[slot], 0);
            continue;
        }
        ASSERT_EQ(files.index[slot], 1);
        size_t offset = 0;
        // Without the uint8_t cast, an offset byte from 0x80 up could turn negative and set the
        // higher bits.
        for (int i = 0; i < 4; ++i) offset |= size_t(uint8_t(files.index[slot + 1 + i])) << (8 * i);
        ASSERT_LT(offset, files.data.size());
        // For kind 1, 亜 comes second: its offset is 6, after the length byte and five text bytes
        // of 一.
        EXPECT_EQ(files.data.substr(offset + 1, uint8_t(files.data[offset])), c.text);
    }
}

}  // namespace
