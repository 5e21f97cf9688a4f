// The user style sheet's text and the CSS colours in it: any text is read;
// what is written from plain text must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/css_color.h"
#include "foundation/user_style_sheet.h"

using namespace kelva::foundation;

namespace {

bool PlainText(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 || c == '\t' || c == '\n') continue;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    COLORREF color = 0;
    (void)ParseCssColor(text, color);
    (void)IsHexString(text);
    volatile uint32_t sink = HexToInt(text);
    (void)sink;

    CUserStyleSheet sheet;
    sheet.ParseText(text);
    for (size_t i = 0; i < sheet.GetRuleCount(); ++i) {
        (void)ParseCssColor(sheet.GetRule(i)->m_color, color);
        (void)ParseCssColor(sheet.GetRule(i)->m_backgroundColor, color);
    }
    std::string written = sheet.ComposeText();
    CUserStyleSheet again;
    again.ParseText(written);
    // The file's layout has no room for control characters other than line
    // ends and tabs (a lone CR in a family name is trimmed when read back),
    // so only text without them must come back unchanged.
    if (PlainText(text) && again.ComposeText() != written) __builtin_trap();
    return 0;
}
