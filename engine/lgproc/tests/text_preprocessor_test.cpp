#include "text_preprocessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_classes.h"

namespace kelva::lgproc {
namespace {

std::vector<std::string> Units(std::string_view text, unsigned separate = 0, bool commands = true) {
    TextPreprocessor p;
    EXPECT_TRUE(p.Load(text));
    p.Prepare(true, commands, separate);
    std::vector<std::string> units;
    while (!p.Empty()) {
        auto unit = p.NextUnit();
        units.emplace_back(p.Text().substr(0, unit.length));
        p.Advance(unit.length);
    }
    return units;
}

using V = std::vector<std::string>;

TEST(TextPreprocessor, UnitRules) {
    struct Case {
        const char* text;
        unsigned separate;
        V units;
    } cases[] = {
        {"あ。。い", 0, {"あ。。", "い"}},
        {"あ。い？う！え", 0, {"あ。", "い？", "う！", "え"}},
        {"3.14と1,000", 0, {"3.14と1,000"}},
        {"A.B", 0, {"A.B"}},
        {"終わり．次", 0, {"終わり．", "次"}},
        {"＜速さ５＞本文", 0, {"＜速さ５＞", "本文"}},
        {"前<男声3>後", 0, {"前", "<男声3>", "後"}},
        {"＜発音：今日。：キョ’ー＞です", 0, {"＜発音：今日。：キョ’ー＞です"}},
        {"＜棒読み：１２－３＞。", 0, {"＜棒読み：１２－３＞。"}},
        {"＜棒読み：Ａ．Ｂ＞", 0, {"＜棒読み：Ａ．", "Ｂ＞"}},
        {"一行目\n二行目", 0x40, {"一行目\n", "二行目"}},
        {"１．　見出し", 0, {"１．", "　見出し"}},
        {"１．　見出し", 0x01, {"１．　見出し"}},
        {"段落一\n \n段落二", 0x08, {"段落一\n", " \n段落二"}},
        {"\n\nあ", 0, {"\n\nあ"}},
        {"あ、い、う", 0, {"あ、い、う"}},
        {"あ、い、う", 0x02, {"あ、", "い、", "う"}},
        {"1,000,5,6", 0x04, {"1,000,", "5,", "6"}},
        {"罫──線", 0x80, {"罫──", "線"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Units(c.text, c.separate), c.units) << c.text;
}

TEST(TextPreprocessor, CommandsOffLeaveTheText) {
    EXPECT_EQ(Units("＜速さ５＞本文", 0, false), V{"＜速さ５＞本文"});
}

TEST(TextPreprocessor, UnitLimits) {
    std::string kanji;
    for (int i = 0; i < 300; ++i) kanji += "漢";
    auto units = Units(kanji);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].size(), 508u);

    // Single-byte characters: 254 characters.
    auto ascii = Units(std::string(300, 'a'));
    ASSERT_EQ(ascii.size(), 2u);
    EXPECT_EQ(ascii[0].size(), 254u);

    // Line breaks do not count, but every kept character does: 300 one-
    // character lines are cut at 254 characters.
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "あ\n";
    auto cut = Units(lines);
    ASSERT_GE(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 254u * 3);

    // Line breaks alone stop at 1,016 bytes.
    auto breaks = Units(std::string(1100, '\n'));
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].size(), 1016u);
}

TEST(TextPreprocessor, CompletenessAndNextLineStart) {
    TextPreprocessor p;
    ASSERT_TRUE(p.Load("あ。\nい"));
    p.Prepare(true, true, 0x41);
    auto first = p.NextUnit();
    EXPECT_EQ(first.length, 4u);
    EXPECT_TRUE(first.complete);
    EXPECT_FALSE(first.nextTextStart);
    p.Advance(first.length);
    auto second = p.NextUnit();
    EXPECT_EQ(second.length, 1u);
    EXPECT_TRUE(second.complete);
    EXPECT_TRUE(second.nextTextStart);
    p.Advance(second.length);
    auto last = p.NextUnit();
    EXPECT_FALSE(last.complete);
}

TEST(TextPreprocessor, ByteClassesFollowCodePage932) {
    // 0x80, 0xA0 and 0xFD..0xFF are not lead bytes: they do not swallow
    // the following byte.
    std::string text =
        "\x80"
        "a"
        "\xFD"
        "b"
        "\x82\xA0";
    auto classes = ClassifyBytes(text, true);
    ASSERT_EQ(classes.size(), 6u);
    EXPECT_EQ(ClassOf(classes[0]), kClassControl);
    EXPECT_EQ(classes[0] & kLineStartBit, kLineStartBit);
    EXPECT_EQ(ClassOf(classes[1]), kClassAsciiLetter);
    EXPECT_EQ(ClassOf(classes[2]), kClassControl);
    EXPECT_EQ(ClassOf(classes[3]), kClassAsciiLetter);
    EXPECT_EQ(ClassOf(classes[4]), kClassOther);
    EXPECT_EQ(ClassOf(classes[5]), kClassTrail);

    struct Case {
        const char* text;
        uint8_t cls;
    } cases[] = {
        {"５", kClassDigit},      {"七", kClassDigit},     {"〇", kClassDigit},
        {"，", kClassComma},      {"．", kClassPeriod},    {"。", kClassKuten},
        {"\xA1", kClassKuten},    {"、", kClassTouten},    {"？", kClassQuestion},
        {"!", kClassExclamation}, {"　", kClassSpace},     {"\t", kClassSpace},
        {"\r", kClassLineBreak},  {"\x01", kClassControl}, {"─", kClassBoxDrawing},
        {"①", kClassSpecial},     {"（", kClassBracket},   {"[", kClassBracket},
        {"＠", kClassSymbol},     {"#", kClassSymbol},     {"\xA5", kClassSymbol},
        {"\xB1", kClassOther},    {"漢", kClassOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassOf(ClassifyBytes(c.text, false)[0]), c.cls) << c.text;

    // A lead byte at the very end is one character of its own.
    auto end = ClassifyBytes("a\x82", false);
    EXPECT_EQ(ClassOf(end[1]), kClassOther);
    // CR LF is one line break; the byte after it starts a line.
    auto crlf = ClassifyBytes("a\r\nb", false);
    EXPECT_EQ(ClassOf(crlf[2]), kClassTrail);
    EXPECT_TRUE(crlf[3] & kLineStartBit);
}

TEST(TextNormaliser, FullWidthForms) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc", "ＡＢＣ"},
        {"ａｂ", "ＡＢ"},
        {"\xB6\xDE", "ガ"},  // ｶﾞ
        {"\xCA\xDF", "パ"},  // ﾊﾟ
        {"\xB3\xDE", "ヴ"},  // ｳﾞ
        {"\xB1\xDE", "ア"},  // ｱﾞ: no voiced form, the mark is consumed
        {"\xA1\xA4", "。、"},
        {"a\tb", "Ａ　Ｂ"},
        {"'\\~", "’￥￣"},
        {"\xFA\x57", "”"},
        {"あ\r\n  　い", "あい"},
        {"　あ", "　あ"},
        {"\x01"
         "x",
         "Ｘ"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseUnit(c.in).text, c.out) << c.in;
}

// A unit letter straight after a number becomes its unit sign; a letter
// that is no unit there stays a letter.
TEST(TextNormaliser, UnitLettersAfterANumber) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"100g", "１００㌘"},
        {"5m", "５㍍"},
        {"2L", "２㍑"},
        {"2l", "２㍑"},
        {"1.5L", "１．５㍑"},
        {"1,500m", "１，５００㍍"},
        {"１ｇ", "１㌘"},
        {"5m先", "５㍍先"},
        // Capitals G and M, a letter run, a size, a number after a letter,
        // a letter with no number before it.
        {"5G", "５Ｇ"},
        {"3M", "３Ｍ"},
        {"5mm", "５ＭＭ"},
        {"3LDK", "３ＬＤＫ"},
        {"3Lサイズ", "３Ｌサイズ"},
        {"A4m", "Ａ４Ｍ"},
        {"Mサイズ", "Ｍサイズ"},
        {"g", "Ｇ"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseUnit(c.in).text, c.out) << c.in;
    auto unit = NormaliseUnit("5mや5m");
    EXPECT_EQ(unit.lowerCase, (std::vector<bool>{false, false, false, false, false}));
}

TEST(TextNormaliser, SourceMapPointsAtWholeCharacters) {
    auto unit = NormaliseUnit("a\n  漢\xB6\xDE");
    EXPECT_EQ(unit.text, "Ａ漢ガ");
    std::vector<int> expected = {0, -1, -1, -1, 2, -1, 4, -1};
    EXPECT_EQ(unit.sourceToText, expected);
}

}  // namespace
}  // namespace kelva::lgproc
