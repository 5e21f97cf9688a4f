// The CP932 stepping and conversion helpers over any bytes: stepping ends
// at the text's end, cuts fall on character boundaries, case folding keeps
// the length, and what converts to UTF-8 converts back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp932.h"

using namespace kelva::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); i = NextChar(text, i)) {
        if (NextChar(text, i) <= i || NextChar(text, i) > text.size()) __builtin_trap();
        ++chars;
    }
    if (chars != CharCount(text)) __builtin_trap();
    for (size_t limit : {size_t{0}, size / 2, size ? size - 1 : 0, size, size + 1}) {
        size_t cut = TruncatedLength(text, limit);
        if (cut > limit || cut > size) __builtin_trap();
        size_t at = 0;
        while (at < cut) at = NextChar(text, at);
        if (at != cut) __builtin_trap();  // a character split in two
    }
    std::string upper = ToUpperAscii(text);
    if (upper.size() != size || !EqualsNoCase(upper, text)) __builtin_trap();
    std::string_view half = text.substr(0, size / 2);
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    if (sign(CompareNoCase(text, half)) != -sign(CompareNoCase(half, text))) __builtin_trap();
    if (auto utf8 = TryToUtf8(text)) {
        auto back = TryFromUtf8(*utf8);
        if (!back) __builtin_trap();
        // Several CP932 codes share one Unicode character, so compare the
        // second round trip, which must be exact.
        auto utf8Again = TryToUtf8(*back);
        if (!utf8Again || *utf8Again != *utf8) __builtin_trap();
    }
    (void)TryFromUtf8(text);
    return 0;
}
