// The user style sheet's text and the CSS colours in it: any text is read;
// what is written from it must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "css_color.h"
#include "user_style_sheet.h"

using namespace kelva::foundation;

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
    if (again.ComposeText() != written) __builtin_trap();
    return 0;
}
