// The engine's view of characters: classes, the full-width form of the
// caller's text with its map back to the caller's bytes, and dictionary
// names in user lists.
#include <gtest/gtest.h>

#include "char_class.h"
#include "dictionary_lists.h"
#include "engine_fixture.h"
#include "width.h"

namespace kelva::hconv::test {
namespace {

TEST(CharClasses, RangeEdgesAndEarlierRowsWin) {
    struct {
        uint16_t code;
        uint8_t cls;
    } cases[] = {
        {0x8140, 12},  {0xFCC7, 12},  {0x8141, 4},  {0xEF42, 4},   {0x8144, 13},  {0x815B, 10},
        {0x8165, 7},   {0x8166, 8},   {0x8179, 7},  {0x817A, 8},   {0xEF4E, 7},   {0xEF63, 8},
        {0x824F, 5},   {0x8258, 5},   {0x8259, 0},  {0x8260, 6},   {0x829A, 6},   {0x829F, 2},
        {0x82F4, 2},   {0x82F5, 0},   {0x8340, 3},  {0x8396, 3},   {0x8157, 1},   {0x889F, 1},
        {0x889E, 0},   {0x9872, 1},   {0x989F, 1},  {0xEAA4, 1},   {0xEAA5, 0},   {0x875F, 9},
        {0xED64, 2},                                // hiragana before the 254 range
        {0xEC5B, 9},                                // class 9 before the 254 range
        {0xEC40, 254}, {0xED8E, 254}, {0xEF40, 4},  // punctuation before the 252 range
        {0xEF64, 2},   {0xEF6E, 3},   {0xEF50, 7},  {0xEDA0, 252}, {0xEFA0, 15},  {0xEFA4, 16},
        {0xEF8D, 17},  {0xEF91, 254}, {0xEF95, 16}, {0xF000, 254}, {0xFA5C, 254}, {0xFC4B, 254},
        {0x8148, 14},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassOf(c.code), c.cls) << std::hex << c.code;
}

TEST(WidthNormalisation, FullWidthWithSourceCounts) {
    struct {
        std::string source;
        std::string wide;
        std::vector<int> counts;
    } cases[] = {
        {"ﾊﾟ", "パ", {2}},
        {"ｶﾞｷﾞﾎﾟ", "ガギポ", {2, 2, 2}},
        {"ｱﾞ", "ア゛", {1, 1}},  // ア takes no voiced mark
        {"ﾂﾞﾄﾞﾊﾞ", "ヅドバ", {2, 2, 2}},
        {"Ab1 ~", "Ａｂ１　～", {1, 1, 1, 1, 1}},
        {"漢ｶﾅ", "漢カナ", {2, 1, 1}},
        {"前\n後", "前", {2}},            // a control character ends the text
        {"x\x80y", "ｘ　ｙ", {1, 1, 1}},  // neither a character nor a lead byte
        {"a\x88", "ａ　", {1, 1}},        // a lead byte without its trail
    };
    for (const auto& c : cases) {
        NormalisedText out;
        NormaliseWidth(c.source.data(), c.source.size(), out);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.text), 2 * out.chars), c.wide)
            << c.source;
        ASSERT_EQ(out.chars, c.counts.size()) << c.source;
        for (size_t i = 0; i < out.chars; ++i)
            EXPECT_EQ(out.map[i].sourceCount, c.counts[i]) << c.source << " " << i;
    }
}

TEST(DictionaryLists, UserListNames) {
    struct {
        std::string list, prefix, want;
    } cases[] = {
        {"", "/d/", ""},
        {"a", "/d/", "/d/a.idx"},
        {"a.IDX", "/d/", "/d/a.IDX"},
        {"/abs/b.idx\trel", "/d/", "/abs/b.idx\t/d/rel.idx"},
        {"x.dic", "", "x.dic.idx"},
        {"a\t\tb", "/d/", "/d/a.idx\t/d/.idx\t/d/b.idx"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildUserList(c.list, c.prefix), c.want) << c.list;
}

}  // namespace
}  // namespace kelva::hconv::test
