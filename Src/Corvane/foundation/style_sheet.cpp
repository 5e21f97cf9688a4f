/*
 * Builds the CSS text for the user's zoom and colour choices by filling placeholders in the
 * templates held by CSystemConfig. GenStyleSheet joins the zoom part and the colour part, and
 * either is empty when its option asks for no change. The configuration is only read here, so it
 * must be loaded first for the file's templates and colour sets to count.
 */
#include "foundation/style_sheet.h"

#include <cstdio>
#include <string_view>

#include "foundation/logs.h"
#include "foundation/option_groups.h"
#include "foundation/system_config.h"

namespace kelva::foundation {

namespace {

// "%" never ends a double-byte character, so a byte search finds only
// whole placeholders.
void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
    // The search resumes after the inserted value, so a value that holds the placeholder itself
    // cannot loop forever.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string ColorToHtml(COLORREF color) {
    // Seven characters and the terminating zero fill this exactly.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(color), GetGValue(color),
                  GetBValue(color));
    return text;
}

std::string CCvOptionColorSizeData::GenZoomStyle(const CSystemConfig& config) const {
    // A zoom of 0 cannot be applied (and would divide by zero): like 100, no rule.
    if (m_zoom == 100 || m_zoom == 0) return std::string();
    std::string style;
    uint32_t imageZoom = m_zoom;
    if (m_zoomMode == "文字と図を大きくする") {
        style = config.m_zoomTemplateAll;
    } else {
        style = config.m_zoomTemplateTextOnly;
        // Images sit inside the zoomed body, so the two factors multiply: 200 gives 50, and 200%
        // of 50% is 100%. The division drops the fraction: 150 gives 66.
        imageZoom = 10000 / m_zoom;  // keeps images about their natural size
    }
    // The templates write "%TEXT_ZOOM%%;", whose last "%" stays as the CSS unit: 150 gives
    // "zoom:150%;".
    ReplaceAll(style, "%TEXT_ZOOM%", std::to_string(m_zoom));
    ReplaceAll(style, "%IMG_ZOOM%", std::to_string(imageZoom));
    TraceLog("* CCvOptionColorSizeData::GenZoomStyle=%s\n", style.c_str());
    return style;
}

std::string CCvOptionColorSizeData::GenColorStyle(const CSystemConfig& config) const {
    if (m_colorNumber <= -1) return std::string();
    COLORREF text, link, activeLink, visitedLink, background;
    // With five sets, 0 to 4 choose a set and 5 or more the user's own colours, which have a
    // single link colour for all three link states.
    if (m_colorNumber < config.m_colorPatternCount) {
        config.GetColorPattern(m_colorNumber, text, link, activeLink, visitedLink, background);
    } else {
        GetUserColors(text, link, background);
        activeLink = visitedLink = link;
    }
    std::string style = config.m_colorTemplate;
    ReplaceAll(style, "%TEXT_COLOR%", ColorToHtml(text));
    ReplaceAll(style, "%LINK_COLOR%", ColorToHtml(link));
    ReplaceAll(style, "%ALINK_COLOR%", ColorToHtml(activeLink));
    ReplaceAll(style, "%VLINK_COLOR%", ColorToHtml(visitedLink));
    ReplaceAll(style, "%BACK_COLOR%", ColorToHtml(background));
    TraceLog("* CCvOptionColorSizeData::GenColorStyle=%s\n", style.c_str());
    return style;
}

std::string CCvOptionColorSizeData::GenStyleSheet(const CSystemConfig& config) const {
    return GenZoomStyle(config) + GenColorStyle(config);
}

}  // namespace kelva::foundation
