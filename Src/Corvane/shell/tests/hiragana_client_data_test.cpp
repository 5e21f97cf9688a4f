// The conversion client on the generated dictionaries, through the library
// staged in the program folder: the program's own texts, page bodies in
// each form and grade, and titles.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "shell/corvane_app.h"
#include "shell/hiragana_client.h"
#include "hiragana_fixture.h"

namespace kelva::shell {
namespace {

using testing::U8;

// Runs the conversion client with its dictionaries loaded and checks what its text, title, page
// and file calls hand back. Before each test the fixture starts the converter, turns the UI switch
// off and sets the options to hiragana only for every kanji. A test then changes those shared
// options, which the page and UI calls follow, or passes level and form itself, as the text and
// file calls require. Narrow literals are code page 932, while HiraganaConvertBstr and
// HiraganaConvertTitle work on UTF-8 made with U8.
class HiraganaClientDataTest : public testing::HiraganaDataTest {
  protected:
    // The words that got a ruby reading, in order.
    static std::vector<std::string> RubyWords(const std::string& html) {
        std::vector<std::string> words;
        // Matches only an upper-case RB tag without attributes, the spelling found in converted
        // pages. The group stops at the next angle bracket, so neighbouring words stay separate
        // entries.
        static const std::regex rb("<RB>([^<]*)</RB>");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), rb);
             it != std::sregex_iterator(); ++it)
            words.push_back((*it)[1]);
        return words;
    }
};

TEST_F(HiraganaClientDataTest, LabelsKeepTheirOwnSignsLinesAndLeadingHalfWidthKana) {
    const struct {
        const char* text;
        const char* level;
        const char* form;
        const char* expected;
    } cases[] = {
        {"漢字を読む", "小学１年", "ひらがなのみ", "かんじをよむ"},
        {"学校 <a> &lt; & 漢字", "小学１年", "ひらがなのみ", "学校 <a> &lt; & かんじ"},
        {"学校", "大学", "ひらがなのみ", "がっこう"},      // unknown level: every kanji
        {"漢字", "全てひらがな", "縦書き", "かんじ"},       // unknown form: hiragana only
        {"ｶﾀｶﾅ漢字", "全てひらがな", "ひらがなのみ", "ｶﾀｶﾅかんじ"},
        {"漢字\r\n雨", "全てひらがな", "ひらがなのみ", "かんじ\r\nあめ"},
        {"漢字を読む", "全てひらがな", "分かち書き", "かんじを　よむ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.text));
        std::string out;
        // The last argument asks for tags to be stripped, but signs typed in the source count as
        // text: in the second case the bracketed a and the entity come out as typed. There 学校 also
        // stays, being within grade 1, while 漢字 becomes かんじ.
        EXPECT_EQ(HiraganaConvertText(c.text, out, "する", c.level, c.form, true), 1);
        EXPECT_EQ(platform::ToUtf8(out), platform::ToUtf8(c.expected));
    }
    // Not converted: with tags stripped the text as it was; as HTML, its
    // signs escaped and its lines broken.
    std::string out;
    EXPECT_EQ(HiraganaConvertText("a<b>\r\n漢字", out, "しない", "全てひらがな", "ふりがな", true), 1);
    EXPECT_EQ(out, "a<b>\r\n漢字");
    EXPECT_EQ(HiraganaConvertText("a<b>\r\n漢字", out, "しない", "全てひらがな", "ふりがな", false),
              1);
    EXPECT_EQ(out, "a&lt;b&gt;<BR>漢字");
}

TEST_F(HiraganaClientDataTest, TheProgramsTextsFollowTheSwitchTheFlagAndTheSelector) {
    SetOptions("全てひらがな", "ふりがな");
    std::string out;
    ConvertUiText("漢字を読む", out, 1, 1);
    EXPECT_EQ(out, "漢字を読む");  // switch off
    // The switch is shared state, so the switched-off check has to come before this call. From
    // here on a text is converted only if its flag is set as well.
    EnableUiHiragana(1);
    ConvertUiText("漢字を読む", out, 1, 0);
    EXPECT_EQ(out, "漢字を読む");  // flag clear
    ConvertUiText("漢字を読む", out, 1, 1);
    EXPECT_EQ(platform::ToUtf8(out), U8(u8"漢字(かんじ)を読(よ)む"));  // ruby, tags stripped
    // Selector 2 gives spaced hiragana although the options still ask for ruby, the form that
    // selector 1 followed above.
    ConvertUiText("漢字を読む", out, 2, 1);
    EXPECT_EQ(platform::ToUtf8(out), U8(u8"かんじを　よむ"));
    // A title comes out as plain hiragana even while the ruby form is set.
    EXPECT_EQ(HiraganaConvertTitleText("漢字", out, true, 1), 1);
    EXPECT_EQ(platform::ToUtf8(out), U8(u8"かんじ"));
}

TEST_F(HiraganaClientDataTest, PageReadingsGoAboveExactlyTheKanjiAboveTheGrade) {
    // 学校 grade 1; 漢 3, 字 1; 読 2; 複雑 5; 憂鬱 none of school.
    const std::string page = U8(u8"<p>学校で漢字を読む。複雑な憂鬱。</p>");
    const struct {
        const char* level;
        std::vector<std::string> words;
    } cases[] = {
        {"小学１年", {U8(u8"漢字"), U8(u8"読"), U8(u8"複雑"), U8(u8"憂鬱")}},
        {"小学３年", {U8(u8"複雑"), U8(u8"憂鬱")}},
        {"小学６年", {U8(u8"憂鬱")}},
        {"全てひらがな", {U8(u8"学校"), U8(u8"漢字"), U8(u8"読"), U8(u8"複雑"), U8(u8"憂鬱")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        SetOptions(c.level, "ふりがな");
        std::string out;
        // A word is read as a whole once one of its kanji is above the grade. At grade 1, 漢字 gets
        // a reading because 漢 is 3, although 字 is 1; at grade 3 it drops out, since 3 is not above
        // 3, and 複雑 at 5 remains.
        ASSERT_TRUE(HiraganaConvertBstr(page, out, 1));
        EXPECT_EQ(RubyWords(out), c.words) << out;
    }
    SetOptions("小学３年", "ひらがなのみ");
    std::string out;
    ASSERT_TRUE(HiraganaConvertBstr(page, out, 1));
    EXPECT_EQ(out, U8(u8"<p>学校で漢字を読む。ふくざつなゆううつ。</p>"));
    // With the flag at 0 the call returns false but still fills out. The variable held the
    // hiragana version until now, so the next check proves that it is overwritten with the page.
    EXPECT_FALSE(HiraganaConvertBstr(page, out, 0));
    EXPECT_EQ(out, page);
}

TEST_F(HiraganaClientDataTest, CharactersCodePage932LacksSurviveEveryForm) {
    const std::string page = U8(u8"<p title=\"café ☃\">漢字 😀 한국어 \uE001 €</p>");
    for (const char* form :
         {"ひらがなのみ", "分かち書き", "直後の括弧", "ふりがな", "ツールチップ", "ローマ字ルビ"}) {
        SCOPED_TRACE(form);
        // Grade 1 leaves 漢字 above the level, so each form has a word to convert next to the
        // characters that must survive.
        SetOptions("小学１年", form);
        std::string out;
        ASSERT_TRUE(HiraganaConvertBstr(page, out, 1));
        for (const char8_t* kept : {u8"café ☃", u8"😀", u8"한국어", u8"\uE001", u8"€"})
            EXPECT_NE(out.find(U8(kept)), std::string::npos) << U8(kept) << " in " << out;
        // The page has no question mark of its own, so one in the output would mean that a
        // character was lost on the way through code page 932.
        EXPECT_EQ(out.find('?'), std::string::npos) << out;
    }
    std::string title;
    // The loop leaves the romaji ruby form in the options, yet the title gets plain hiragana and
    // its angle brackets and ampersand stay unescaped.
    HiraganaConvertTitle(U8(u8"漢字 <😀> & ☃"), title, 1);
    EXPECT_EQ(title, U8(u8"かんじ <😀> & ☃"));
}

TEST_F(HiraganaClientDataTest, TheSamplePageIsConvertedIntoTheTargetFolder) {
    const std::string source = UserFolder() + "sample.htm";
    Write(source, "<HTML><BODY>漢字</BODY></HTML>");
    const std::string target = UserFolder() + "preview/";
    ASSERT_TRUE(foundation::CreateFolderPath(target));
    std::string outPath;
    std::vector<std::string> paths, names;
    EXPECT_EQ(HiraganaConvertFiles(source, &target, outPath, "する", "全てひらがな",
                                   "ひらがなのみ", &paths, &names),
              1);
    // This has to stop the test on failure, because paths[0] is read next.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(outPath, paths[0]);
    EXPECT_EQ(outPath.compare(0, target.size(), target), 0) << outPath;
    EXPECT_NE(Read(outPath).find("かんじ"), std::string::npos) << Read(outPath);
    // A source that is not there: the source comes back, and 0.
    EXPECT_EQ(HiraganaConvertFiles(UserFolder() + "none.htm", nullptr, outPath, "する",
                                   "全てひらがな", "ひらがなのみ", nullptr, nullptr),
              0);
    // outPath still named the converted file from the first call, so this shows that a failed call
    // replaces it too.
    EXPECT_EQ(outPath, UserFolder() + "none.htm");
}

}  // namespace
}  // namespace kelva::shell
