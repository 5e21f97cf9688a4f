/*
 * Pins the exact style sheet text that CCvOptionColorSizeData builds from its zoom, zoom mode and
 * colour number together with the templates and colour sets of a CSystemConfig. The configuration
 * is filled by hand, without a file, and then passed to the generating methods. Because whole
 * strings are compared, a change of a space or of the rule order in a template fails here too.
 */
#include "foundation/style_sheet.h"

#include <gtest/gtest.h>

#include "foundation/option_groups.h"
#include "foundation/system_config.h"

namespace kelva::foundation {

namespace {

// The arguments of AddColorPattern are text, link, active link, visited link and background. The
// tests use the sets at index 0 and 1, and the count of 5 makes 5 the first colour number beyond
// the presets.
CSystemConfig LoadedDefaults() {
    CSystemConfig config;  // no file: the built-in templates and five sets
    config.m_colorPatternCount = 5;
    config.AddColorPattern(RGB(255, 255, 255), RGB(153, 255, 255), RGB(153, 255, 255),
                           RGB(153, 255, 255), RGB(0, 0, 0));
    config.AddColorPattern(RGB(0, 0, 0), RGB(0, 0, 140), RGB(0, 0, 140), RGB(0, 0, 140),
                           RGB(255, 255, 255));
    return config;
}

TEST(StyleSheetTest, GoldenStyleSheets) {
    const CSystemConfig config = LoadedDefaults();

    // An untouched group adds no rule, neither for zoom nor for colours.
    CCvOptionColorSizeData defaults;
    EXPECT_EQ(defaults.GenStyleSheet(config), "");

    CCvOptionColorSizeData textOnly;  // zoom 200, text only, the user's colours
    textOnly.m_zoom = 200;
    textOnly.m_zoomMode = "文字を大きくする";
    // With a count of 5 the presets are 0 to 4, so 5 selects the group's own colours.
    textOnly.m_colorNumber = 5;
    EXPECT_EQ(textOnly.GenStyleSheet(config),
              "BODY,FRAME{zoom:200%;}IMG,OBJECT{zoom:50%;}"
              "*{color:#000000 !important; background-color:#FFFF99 !important;}"
              "A:LINK,A:LINK *{color:#000099 !important;background-color:#FFFF99 !important;}"
              "A:ACTIVE,A:ACTIVE *{color:#000099 !important;background-color:#FFFF99 "
              "!important;}"
              "A:VISITED,A:VISITED *{color:#000099 !important;background-color:#FFFF99 "
              "!important;}");

    // The zoom mode is left at its default, which enlarges images with the text, so no counter
    // rule for IMG and OBJECT appears. The link colour shows the conversion: 140 becomes 8C.
    CCvOptionColorSizeData all;  // zoom 150, text and images, preset 1
    all.m_zoom = 150;
    all.m_colorNumber = 1;
    EXPECT_EQ(all.GenStyleSheet(config),
              "BODY,FRAME{zoom:150%;}"
              "*{color:#000000 !important; background-color:#FFFFFF !important;}"
              "A:LINK,A:LINK *{color:#00008C !important;background-color:#FFFFFF !important;}"
              "A:ACTIVE,A:ACTIVE *{color:#00008C !important;background-color:#FFFFFF "
              "!important;}"
              "A:VISITED,A:VISITED *{color:#00008C !important;background-color:#FFFFFF "
              "!important;}");
}

// In text-only mode images get the inverse zoom, 10000 / zoom in whole numbers, to cancel the
// enlargement: 300 gives 33 and 20000 gives 0. Zoom 100 and zoom 0 give no rule, and the unknown
// mode "other" is treated as text only.
TEST(StyleSheetTest, ZoomRuleCases) {
    CSystemConfig config = LoadedDefaults();
    struct Case {
        uint32_t zoom;
        const char* mode;
        const char* expected;
    } cases[] = {
        {100, "文字を大きくする", ""},
        {0, "文字を大きくする", ""},  // never divides by zero
        {300, "文字を大きくする", "BODY,FRAME{zoom:300%;}IMG,OBJECT{zoom:33%;}"},
        {20000, "other", "BODY,FRAME{zoom:20000%;}IMG,OBJECT{zoom:0%;}"},
        {150, "文字と図を大きくする", "BODY,FRAME{zoom:150%;}"},
    };
    for (const Case& c : cases) {
        CCvOptionColorSizeData group;
        group.m_zoom = c.zoom;
        group.m_zoomMode = c.mode;
        EXPECT_EQ(group.GenZoomStyle(config), c.expected) << c.zoom;
    }
    // Replaces the templates to show that one without placeholders passes through unchanged and
    // that a placeholder used twice is filled in both times.
    config.m_zoomTemplateAll = "no placeholders";
    config.m_colorTemplate = "%BACK_COLOR%|%BACK_COLOR%|%ALINK_COLOR%";
    CCvOptionColorSizeData group;
    group.m_zoom = 120;
    group.m_colorNumber = 0;
    EXPECT_EQ(group.GenStyleSheet(config), "no placeholders#000000|#000000|#99FFFF");
    group.m_colorNumber = 99;  // beyond the presets: the user's colours
    EXPECT_EQ(group.GenColorStyle(config), "#FFFF99|#FFFF99|#000099");
    // Each part takes two upper-case digits with a leading zero, red first: 10, 171, 255 become
    // 0A, AB, FF. COLORREF keeps red in its lowest byte, so printing the number directly would
    // reverse the order.
    EXPECT_EQ(ColorToHtml(RGB(10, 171, 255)), "#0AABFF");
}

}  // namespace

}  // namespace kelva::foundation
