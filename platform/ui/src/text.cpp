/*
 * Converts text between CP932 and the UTF-8 that GTK takes. Both directions try the whole string
 * first and go character by character only when that fails, so one bad character does not lose the
 * rest.
 */
#include <glib.h>

#include "platform/cp932.h"
#include "ui_internal.h"

namespace kelva::ui::detail {

std::string ToGtkText(std::string_view cp932) {
    if (auto utf8 = platform::TryToUtf8(cp932)) return *utf8;
    std::string out;
    for (size_t i = 0; i < cp932.size();) {
        size_t n = platform::CharLength(cp932, i);
        auto one = platform::TryToUtf8(cp932.substr(i, n));
        if (one) {
            out += *one;
            i += n;
        } else {
            // Only the bad byte goes: what follows a stray lead byte shows.
            out += '?';
            ++i;
        }
    }
    return out;
}

// Scans after the conversion because a CP932 trail byte can equal '_', while UTF-8 has no ASCII
// bytes inside longer characters. "&Save && a_b" becomes "_Save & a__b".
std::string ToGtkMnemonic(std::string_view cp932) {
    std::string utf8 = ToGtkText(cp932), out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c == '_') {
            out += "__";
        } else if (c == '&' && i + 1 < utf8.size() && utf8[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (c == '&') {
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

// Characters with no CP932 form are dropped here, with no "?" in their place.
std::string FromGtkText(std::string_view utf8) {
    if (auto cp932 = platform::TryFromUtf8(utf8)) return *cp932;
    std::string out;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        const char* next = g_utf8_find_next_char(p, end);
        if (!next) next = end;
        if (auto one = platform::TryFromUtf8(std::string_view(p, next - p))) out += *one;
        p = next;
    }
    return out;
}

}  // namespace kelva::ui::detail
