/*
 * Checks the CSS colour parser and its hexadecimal helpers with tables of accepted and refused
 * texts. System colour names are compared with GetSysColor, so those cases follow its table
 * instead of repeating numbers.
 */
#include "foundation/css_color.h"

#include <gtest/gtest.h>

#include "foundation/sys_colors.h"

namespace kelva::foundation {

namespace {

TEST(CssColorTest, ParsesKeywordsAndSixDigitHexOnly) {
    // RGB leaves the top byte 0, so no parsed colour can equal this value; finding it afterwards
    // proves that a refusal left the output alone.
    constexpr COLORREF kUnset = 0x12345678;
    struct Case {
        const char* text;
        bool ok;
        COLORREF expected;
    } cases[] = {
        {"red", true, RGB(255, 0, 0)},
        {"Red", true, RGB(255, 0, 0)},
        {"RED", true, RGB(255, 0, 0)},
        {"#ff8000", true, RGB(255, 128, 0)},
        {"#FF8000", true, RGB(255, 128, 0)},
        {"DarkSeaGreen", true, RGB(143, 188, 139)},
        {"aliceblue", true, RGB(240, 248, 255)},
        {"YellowGreen", true, RGB(154, 205, 50)},
        {"grey", true, RGB(128, 128, 128)},
        {"WindowText", true, GetSysColor(COLOR_WINDOWTEXT)},
        {"infobackground", true, GetSysColor(COLOR_INFOBK)},
        {"ThreeDLightShadow", true, GetSysColor(COLOR_3DLIGHT)},
        {"#F80", false, kUnset},
        {"#FF80000", false, kUnset},
        {"#GG0000", false, kUnset},
        {"rgb(255,0,0)", false, kUnset},
        {" red", false, kUnset},
        {"red ", false, kUnset},
        {"", false, kUnset},
        {"#", false, kUnset},
        {"redd", false, kUnset},
        {"赤", false, kUnset},
    };
    for (const Case& c : cases) {
        COLORREF color = kUnset;
        EXPECT_EQ(ParseCssColor(c.text, color), c.ok) << c.text;
        EXPECT_EQ(color, c.expected) << c.text;
    }
    // Catches a name lost from or added to the table that the samples above would miss.
    EXPECT_EQ(detail::NamedCssColorCount(), 147u);
}

TEST(CssColorTest, HexHelpers) {
    EXPECT_EQ(HexToInt("ff"), 255u);
    EXPECT_EQ(HexToInt("FFFFFFFF"), 0xFFFFFFFFu);
    // Nine digits do not fit in 32 bits. Overflow, empty and invalid text all give 0, the same as
    // a real zero.
    EXPECT_EQ(HexToInt("123456789"), 0u);
    EXPECT_EQ(HexToInt(""), 0u);
    EXPECT_EQ(HexToInt("1g"), 0u);
    // Empty text holds no wrong character, so it passes here although HexToInt has no digits to
    // read.
    EXPECT_TRUE(IsHexString(""));
    EXPECT_TRUE(IsHexString("09afAF"));
    EXPECT_FALSE(IsHexString("0x1"));
}

}  // namespace

}  // namespace kelva::foundation
