// The colour and size page's rules: the style sheet's two rules, the
// swatches taken from "User.css", and the preview's sample files.
#include "dialogs/color_size_rules.h"

#include <gtest/gtest.h>

#include "foundation/css_color.h"
#include "platform/file_io.h"
#include "testing/test_support.h"

namespace kelva::dialogs {
namespace {

// An unreadable file gives "<missing>", which contains none of the colours or file names searched
// for, so its absence shows up as a failed expectation.
std::string Read(const std::string& path) {
    std::error_code ec;
    auto text = platform::ReadWholeFile(path, ec);
    return text ? *text : "<missing>";
}

// Spot checks at both ends of the grid, 0 and 23, on both sides of the step from 11 to 12, and at
// 18; the colours between are not compared.
TEST(ColorSizeRules, GridHasTheTwentyFourColoursInIdOrder) {
    EXPECT_EQ(foundation::FormatCssColor(kSwatchColors[0]), "#FFFFFF");
    EXPECT_EQ(foundation::FormatCssColor(kSwatchColors[11]), "#CCCC99");
    EXPECT_EQ(foundation::FormatCssColor(kSwatchColors[12]), "#000000");
    EXPECT_EQ(foundation::FormatCssColor(kSwatchColors[18]), "#000099");
    EXPECT_EQ(foundation::FormatCssColor(kSwatchColors[23]), "#330000");
}

TEST(ColorSizeRules, BuildRulesLeavesExactlyBodyAndLinkInUpperCaseHex) {
    foundation::CUserStyleSheet sheet;
    sheet.ParseText("p { color: red; } body { font-size: 20px; color: navy; }");
    // The braces hold link, text and background in that order. The body rule therefore takes the
    // second colour, the a rule the first, and both share the third.
    BuildRules(sheet, {RGB(0, 0, 0x99), RGB(0x33, 0x33, 0x66), RGB(0xff, 0xff, 0xcc)});
    ASSERT_EQ(sheet.GetRuleCount(), 2u);
    EXPECT_EQ(sheet.GetRule(0)->m_selector, "body");
    EXPECT_EQ(sheet.GetRule(0)->m_color, "#333366");
    EXPECT_EQ(sheet.GetRule(0)->m_backgroundColor, "#FFFFCC");
    EXPECT_EQ(sheet.GetRule(0)->m_comment, "本文");
    // The parsed body rule had a font size of 20px. An empty size shows that the old declarations
    // are dropped and not merely recoloured.
    EXPECT_TRUE(sheet.GetRule(0)->m_fontSize.empty());
    EXPECT_EQ(sheet.GetRule(1)->m_selector, "a");
    EXPECT_EQ(sheet.GetRule(1)->m_color, "#000099");
    EXPECT_EQ(sheet.GetRule(1)->m_backgroundColor, "#FFFFCC");
    EXPECT_EQ(sheet.GetRule(1)->m_comment, "リンク");
}

TEST(ColorSizeRules, SeedTakesWhatUserCssGivesAndKeepsTheRest) {
    struct Case {
        const char* css;
        SwatchColors expected;
    } cases[] = {
        // A keyword becomes its colour value.
        {"body { color: navy; background-color: #FFFFCC } a { color: #660099 }",
         {RGB(0x66, 0, 0x99), RGB(0, 0, 0x80), RGB(0xFF, 0xFF, 0xCC)}},
        // No a rule: the link keeps the option's colour.
        {"body { color: #333333 }", {RGB(1, 1, 1), RGB(0x33, 0x33, 0x33), RGB(3, 3, 3)}},
        // Colours that do not parse change nothing.
        {"body { color: rgb(1,2,3); background-color: #12 } a { color: nonsense }",
         {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)}},
        {"", {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        foundation::CUserStyleSheet sheet;
        sheet.ParseText(c.css);
        // Three different starting values show which colour was kept. In the second case only the
        // text is given, so it becomes 0x33 in each channel while link stays at 1 and back at 3.
        SwatchColors colors{RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)};
        SeedFromStyleSheet(sheet, colors);
        EXPECT_EQ(colors.link, c.expected.link);
        EXPECT_EQ(colors.text, c.expected.text);
        EXPECT_EQ(colors.back, c.expected.back);
    }
}

TEST(ColorSizeRules, SamplePageLinksTheSheetAndBreaksTheSampleLines) {
    std::string page = ComposeSamplePage("x.CSS");
    EXPECT_NE(page.find("<LINK REL=\"stylesheet\" HREF=\"x.CSS\" TYPE=\"text/css\">"),
              std::string::npos);
    EXPECT_NE(page.find("１２３ 123</U></A><BR><BR>文字の色のサンプルです。"), std::string::npos);
    // Line breaks in the sample must appear as BR tags, as checked above, with no raw carriage
    // return left behind.
    EXPECT_EQ(page.find('\r'), std::string::npos);
    EXPECT_NE(page.find("charset=shift_jis"), std::string::npos);
}

TEST(ColorSizeRules, EachPreviewMakesANewPairAndOnlyTheNewestExists) {
    kelva::testing::TempFolder folder;
    kelva::testing::PrivateRuntimeFolder runtime;
    foundation::CUserStyleSheet rules;
    BuildRules(rules, {RGB(0, 0, 0x99), RGB(0, 0, 0), RGB(0xFF, 0xFF, 0x99)});
    std::string firstPage, firstCss;
    {
        // The private folder is made when missing.
        CPreviewSampleFiles files(folder.Path() + "/Temp/");
        ASSERT_TRUE(files.Make(rules));
        firstPage = files.PagePath();
        firstCss = files.StyleSheetPath();
        EXPECT_NE(Read(firstCss).find("#000099"), std::string::npos);
        // Searches for the bare file name after the last slash, so the check holds whether the
        // page links the sheet by name or by full path.
        EXPECT_NE(Read(firstPage).find(firstCss.substr(firstCss.rfind('/') + 1)),
                  std::string::npos);
        // The second call must choose new names and remove the first pair, which is why the first
        // names were copied out beforehand.
        ASSERT_TRUE(files.Make(rules));
        EXPECT_NE(files.PagePath(), firstPage);
        EXPECT_NE(files.StyleSheetPath(), firstCss);
        EXPECT_FALSE(platform::PathExists(firstPage));
        EXPECT_FALSE(platform::PathExists(firstCss));
        EXPECT_TRUE(platform::PathExists(files.PagePath()));
        // The names are copied while the object lives; the end of the block destroys it, and the
        // files must go with it.
        firstPage = files.PagePath();
        firstCss = files.StyleSheetPath();
    }
    // Gone with the page.
    EXPECT_FALSE(platform::PathExists(firstPage));
    EXPECT_FALSE(platform::PathExists(firstCss));
}

TEST(ColorSizeRules, UnwritableFolderLeavesNoPage) {
    // Folders cannot be created under /proc, even by root, so Make fails here whatever rights the
    // test runs with.
    CPreviewSampleFiles files("/proc/no-such-folder/");
    foundation::CUserStyleSheet rules;
    EXPECT_FALSE(files.Make(rules));
    EXPECT_TRUE(files.PagePath().empty());
}

}  // namespace
}  // namespace kelva::dialogs
