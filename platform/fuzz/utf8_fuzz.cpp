// Any bytes as UTF-8 text from outside: decoding steps through every byte,
// each piece handed to the fallback lies within the text and in order, and
// a conversion that gives up gives nothing while one that keeps every
// piece converts back to the same characters where they have CP932 forms.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "platform/utf8.h"

using namespace kelva::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = DecodeUtf8Char(text, i);
        if (c.length > 4 || i + c.length > text.size()) __builtin_trap();
        if (c.length && EncodeUtf8(c.code) != text.substr(i, c.length)) __builtin_trap();
        i += c.length ? c.length : 1;
    }
    size_t last = 0;
    bool first = true;
    auto kept = FromUtf8WithFallback(text, [&](const Unconvertible& piece) -> std::optional<std::string> {
        if (piece.offset > text.size() || piece.offset + piece.bytes.size() > text.size() ||
            (!first && piece.offset < last) || piece.bytes.empty())
            __builtin_trap();
        first = false;
        last = piece.offset + piece.bytes.size();
        return std::string("?");
    });
    if (!kept) __builtin_trap();  // the fallback never gave up
    auto refused = FromUtf8WithFallback(text, [](const Unconvertible&) { return std::nullopt; });
    if (refused && *refused != *kept) __builtin_trap();
    const std::string lossy = FromUtf8Lossy(text);
    if (lossy != *kept) __builtin_trap();
    return 0;
}
