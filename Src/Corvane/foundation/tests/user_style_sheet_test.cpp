/*
 * Pins down how CUserStyleSheet parses CSS, merges rules, composes text and reports file errors.
 * Parsing tests pass text through a real file with the Read helper, then inspect the rules and, in
 * one case, ComposeText. The layout test goes the other way: rules built in memory are written,
 * compared byte for byte and read back. The last test forces reads and writes to fail and captures
 * the message box text through a handler. String literals are CP932 bytes, which matters where a
 * character's second byte looks like a brace.
 */
#include "foundation/user_style_sheet.h"

#include <gtest/gtest.h>

#include "foundation/standard_message_box.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

class UserStyleSheetTest : public SettingsFixture {
  protected:
    std::string CssPath() const { return Root() + "User.css"; }
    // Passing false makes the read replace the sheet's rules. The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    CUserStyleSheet Read(const std::string& css) {
        WriteBytes(CssPath(), css);
        CUserStyleSheet sheet;
        EXPECT_TRUE(sheet.ReadFile(CssPath(), false));
        return sheet;
    }
};

TEST_F(UserStyleSheetTest, ReadsRulesAndMergesOneSelector) {
    CUserStyleSheet one = Read("body{color:red}a{color:blue}");
    ASSERT_EQ(one.GetRuleCount(), 2u);
    EXPECT_EQ(one.GetRule(0)->m_selector, "body");
    EXPECT_EQ(one.GetRule(0)->m_color, "red");
    EXPECT_EQ(one.GetRule(1)->m_selector, "a");
    EXPECT_EQ(one.GetRule(1)->m_color, "blue");

    // Three blocks whose selectors differ only in case become one rule, and the first value seen
    // wins: red stays over blue, and margin 0 over MARGIN:4px. Properties not set before are still
    // added, such as padding and the font size. Font families are joined without regard to case,
    // so serif followed by SERIF,Arial gives serif, Arial.
    CUserStyleSheet merged = Read(
        "BODY { color : red ; margin:0 }\r\n"
        "body{color:blue;font-size:12pt;MARGIN:4px;padding:1px;font-family:serif}\r\n"
        "body{font-family:SERIF,Arial}");
    ASSERT_EQ(merged.GetRuleCount(), 1u);
    const CStyleRule& r = *merged.GetRule(0);
    EXPECT_EQ(r.m_selector, "BODY");
    EXPECT_EQ(r.m_color, "red");
    EXPECT_EQ(r.m_fontSize, "12pt");
    EXPECT_EQ(r.m_otherNames, (std::vector<std::string>{"margin", "padding"}));
    EXPECT_EQ(r.m_otherValues, (std::vector<std::string>{"0", "1px"}));
    EXPECT_EQ(r.m_fontFamilies, (std::vector<std::string>{"serif", "Arial"}));
    EXPECT_EQ(merged.FindRule("Body"), merged.GetRule(0));
    // Adding a rule whose selector is already in the sheet is refused with a null pointer instead
    // of being merged.
    EXPECT_EQ(merged.AddRule(r), nullptr);
}

TEST_F(UserStyleSheetTest, CommentsQuotesAndDoubleByteCharacters) {
    // "ボ" ends in 0x7B ("{") and "マ" in 0x7D ("}").
    CUserStyleSheet sheet = Read(
        "/* 本文 */\n"
        "body {\n"
        "\tfont-family: 'ＭＳ ゴシック' , \"Arial\" , serif;\n"
        "\t/* ボタンの色 */ color:#000000;\n"
        "}\n"
        "p.ボ { font-family:マル; background-color:#FFFFFF /* 白 */ }\n"
        "/* not closed");
    ASSERT_EQ(sheet.GetRuleCount(), 2u);
    const CStyleRule& body = *sheet.GetRule(0);
    EXPECT_EQ(body.m_comment, "本文");
    EXPECT_EQ(body.m_fontFamilies, (std::vector<std::string>{"ＭＳ ゴシック", "Arial", "serif"}));
    EXPECT_EQ(body.m_color, "#000000");
    const CStyleRule& p = *sheet.GetRule(1);
    EXPECT_EQ(p.m_selector, "p.ボ");
    EXPECT_EQ(p.m_fontFamilies, (std::vector<std::string>{"マル"}));
    EXPECT_EQ(p.m_comment, "");
    EXPECT_EQ(p.m_backgroundColor, "#FFFFFF");
    // Output order does not follow the source: color comes before font-family although it was read
    // after it. Arial loses its quotes, while the name containing a space is written in single
    // quotes. A rule without a comment still gets an empty comment line.
    EXPECT_EQ(sheet.ComposeText(),
              "/*\t本文\t*/\r\n"
              "body {\r\n"
              "    color:#000000;\r\n"
              "    font-family:'ＭＳ ゴシック',Arial,serif;\r\n"
              "}\r\n"
              "/*\t\t*/\r\n"
              "p.ボ {\r\n"
              "    background-color:#FFFFFF;\r\n"
              "    font-family:マル;\r\n"
              "}\r\n");
}

TEST_F(UserStyleSheetTest, WritesTheFixedLayoutAndReadsItBackUnchanged) {
    CUserStyleSheet sheet;
    sheet.ParseRule("body", "color:#000000;background-color:#FFFFFF", "本文");
    sheet.ParseRule("a:link", "", "");
    // Declared with line-height first, yet expected with font-weight first, which shows that the
    // writer uses its own property order.
    sheet.ParseRule("h1", "line-height:2;font-weight:bold;text-align:center", "見出し");
    ASSERT_TRUE(sheet.WriteFile(CssPath()));
    const std::string expected =
        "/*\t本文\t*/\r\nbody {\r\n    color:#000000;\r\n    background-color:#FFFFFF;\r\n}\r\n"
        "/*\t\t*/\r\na:link {\r\n}\r\n"
        "/*\t見出し\t*/\r\nh1 {\r\n    font-weight:bold;\r\n    line-height:2;\r\n"
        "    text-align:center;\r\n}\r\n";
    EXPECT_EQ(ReadBytes(CssPath()), expected);

    CUserStyleSheet again;
    // This rule must be gone after the read, because false discards what the sheet held.
    again.ParseRule("stale", "color:red", "");
    ASSERT_TRUE(again.ReadFile(CssPath(), false));
    EXPECT_EQ(again.ComposeText(), expected);
    ASSERT_TRUE(again.ReadFile(CssPath(), true));  // appending merges into the same rules
    EXPECT_EQ(again.ComposeText(), expected);
}

TEST_F(UserStyleSheetTest, AMissingFileIsSilentAndAFailedWriteIsReported) {
    std::vector<std::string> shown;
    SetStandardMessageBoxHandler([&](const std::string& text) { shown.push_back(text); });
    CUserStyleSheet sheet;
    sheet.ParseRule("body", "color:red", "");
    // With append set, a failed read leaves the existing rule alone; without it the sheet is
    // emptied even though nothing could be read.
    EXPECT_FALSE(sheet.ReadFile(Root() + "missing.css", true));
    EXPECT_EQ(sheet.GetRuleCount(), 1u);
    EXPECT_FALSE(sheet.ReadFile(Root() + "missing.css", false));
    EXPECT_EQ(sheet.GetRuleCount(), 0u);
    EXPECT_TRUE(shown.empty());

    WriteBytes(CssPath(), "old");
    sheet.ParseRule("body", "color:red", "");
    // Makes the next file write fail; passing 0 afterwards ends the fault. The old bytes must
    // survive, so a failed save may not truncate the existing file.
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(sheet.WriteFile(CssPath()));
    platform::FailNthFileWrite(0);
    EXPECT_EQ(ReadBytes(CssPath()), "old");
    ASSERT_EQ(shown.size(), 1u);
    std::string log = ErrorLogs();
    // The logged line must carry the same text the user was shown, after its level and message
    // code.
    EXPECT_NE(log.find("[W]_[COMN_20000001]ファイル入出力エラー:" + shown[0]), std::string::npos);

    EXPECT_FALSE(sheet.WriteFile(Root() + "no/such/folder/User.css"));
    EXPECT_EQ(shown.size(), 2u);
    SetStandardMessageBoxHandler(nullptr);
}

}  // namespace

}  // namespace kelva::foundation
