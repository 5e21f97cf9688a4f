// The conversion client's own rules, without the library's dictionaries:
// the option names, the error texts, tag stripping, the shelter for
// characters code page 932 lacks, and the hand-back without a converter.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"
#include "shell/hiragana_client.h"

namespace kelva::shell {
namespace {

// Checks the parts of the client that need no dictionaries: option names to codes, codes to error
// texts, tag stripping, and the round trip through CCharacterShelter. These tests use no fixture
// and start no converter; the last one ends the shared converter first, so it does not depend on
// what ran before. Narrow literals are code page 932, and this helper supplies the UTF-8 that the
// shelter and the page call take.
std::string U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

TEST(HiraganaClientTest, OptionNamesGiveTheirCodesAndUnknownNamesTheDefaults) {
    const struct {
        const char* name;
        int level;
        int form;
    } cases[] = {
        {"全てひらがな", 0, 1}, {"小学１年", 1, 1},   {"小学６年", 6, 1},   {"中学生", 7, 1},
        {"高校生", 8, 1},       {"小学1年", 0, 1},    {"", 0, 1},           {"分かち書き", 0, 2},
        {"直後の括弧", 0, 3},   {"ふりがな", 0, 4},   {"ツールチップ", 0, 5}, {"ローマ字ルビ", 0, 4},
        {"ひらがなのみ", 0, 1}, {"ふりがな ", 0, 1},
    };
    // Each name goes to both lookups, so a level name also shows the default form 1 and a form
    // name the default level 0. Matching is exact: 小学１年 with a full-width digit gives 1, with a
    // half-width digit 0, and a trailing space turns ふりがな from 4 into 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetHiraganaLevelCode(c.name), c.level);
        EXPECT_EQ(GetHiraganaFormCode(c.name), c.form);
    }
    // Both ruby forms share code 4, so only this test on the name tells romaji readings from
    // hiragana ones.
    EXPECT_TRUE(IsRomanForm("ローマ字ルビ"));
    EXPECT_FALSE(IsRomanForm("ふりがな"));
}

TEST(HiraganaClientTest, ErrorTextsNameTheCode) {
    EXPECT_EQ(CHiraganaConverter::ErrorText(11), "ひらがな変換　辞書が見つかりません。(11)");
    EXPECT_EQ(CHiraganaConverter::ErrorText(200), "ひらがな変換　既に変換済みです(200)");
    EXPECT_EQ(CHiraganaConverter::ErrorText(0), "ひらがな変換　正常(0)");
    // Code 4 has no text of its own and falls back to the unknown-error wording, still with its
    // number at the end.
    EXPECT_EQ(CHiraganaConverter::ErrorText(4), "ひらがな変換　不明なエラーが発生しました。(4)");
}

TEST(HiraganaClientTest, StrippingTurnsBreaksIntoLinesAndDropsTags) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"a<BR>b", "a\r\nb"},
        {"<RUBY><RB>漢字</RB><RT>かんじ</RT></RUBY>", "漢字かんじ"},
        {"x<br>y", "x\r\ny"},
        {"left <B unclosed", "left "},
        {"a > b", "a > b"},
    };
    // An opening bracket that is never closed drops the rest of the text, while a lone closing
    // bracket is kept. Ruby loses its tags only, so word and reading run together.
    for (const auto& c : cases) EXPECT_EQ(StripHtmlTags(c.html), c.text) << c.html;
}

TEST(HiraganaClientTest, TheShelterBringsBackWhatCodePage932Lacks) {
    const std::string texts[] = {
        U8(u8"漢字とかな ascii"),
        U8(u8"café 😀 한국어 €"),
        U8(u8"\uE000 and \uE001 are the page's own"),  // the user-defined area itself
        U8(u8"😀😀😀 the same character thrice"),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // One shelter has to do both steps: Restore gets only the code page 932 text, so what each
        // replaced character was must come from the object.
        CCharacterShelter shelter;
        std::string cp932, back;
        ASSERT_TRUE(shelter.Protect(text, cp932));
        ASSERT_TRUE(shelter.Restore(cp932, back));
        EXPECT_EQ(back, text);
        EXPECT_EQ(cp932.find('?'), std::string::npos);
    }
    // More distinct characters than the user-defined area has: refused,
    // not turned into question marks.
    std::string many;
    // The user-defined area holds 1880 characters, 10 lead bytes with 188 trail bytes each. These
    // 1881 Hangul syllables are all distinct and all absent from code page 932, so they exceed it
    // by exactly one.
    for (char32_t code = 0xAC00; code < 0xAC00 + 1881; ++code) many += platform::EncodeUtf8(code);
    CCharacterShelter shelter;
    std::string cp932;
    EXPECT_FALSE(shelter.Protect(many, cp932));
}

TEST(HiraganaClientTest, WithoutAConverterEveryTextComesBackAsItWas) {
    TermHiraganaConverter();
    std::string out;
    // The result is 1 even though nothing was converted, and the tag comes back unescaped although
    // stripping is off.
    EXPECT_EQ(HiraganaConvertText("漢字 <b>", out, "する", "小学１年", "ふりがな", false), 1);
    EXPECT_EQ(out, "漢字 <b>");
    EXPECT_FALSE(HiraganaConvertBstr(U8(u8"<p>漢字</p>"), out, 1));
    EXPECT_EQ(out, U8(u8"<p>漢字</p>"));
    EnableUiHiragana(0);
    ConvertUiText("漢字", out, 1, 1);
    EXPECT_EQ(out, "漢字");
    std::string path;
    // Without a converter the missing source goes unnoticed: the call returns 1 and hands back the
    // path, where a running converter gives 0.
    EXPECT_EQ(HiraganaConvertFiles("/no/such.htm", nullptr, path, "する", "小学１年", "ふりがな",
                                   nullptr, nullptr),
              1);
    EXPECT_EQ(path, "/no/such.htm");
}

}  // namespace
}  // namespace kelva::shell
