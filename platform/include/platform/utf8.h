// UTF-8 text from outside (pages, files, the command line) into code page
// 932: one character decoded or encoded, and the conversion that decides,
// through a fallback, what becomes of what has no CP932 form.
// All functions are thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelva::platform {

// One UTF-8 character at utf8[at]: its length in bytes and its code point.
// The length is 0 when the bytes there are not a well-formed character (a
// stray or missing continuation byte, an overlong form, a surrogate, a
// code above U+10FFFF, or a character cut by the end of the text).
struct Utf8Char {
    size_t length = 0;
    char32_t code = 0;
};
Utf8Char DecodeUtf8Char(std::string_view utf8, size_t at);
// The UTF-8 bytes of a code point (U+10FFFF at most).
std::string EncodeUtf8(char32_t code);

// A piece of UTF-8 text without a CP932 form: one character, or one byte
// that is not UTF-8 (code kNotUtf8).
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
struct Unconvertible {
    size_t offset;  // of its first byte
    std::string_view bytes;
    char32_t code;
};
// The CP932 text to write in a piece's place, or nothing to give up.
using Cp932Fallback = std::function<std::optional<std::string>(const Unconvertible&)>;

// UTF-8 to CP932: what converts is converted, and the fallback decides on
// each piece that does not. Nothing when the fallback gave up.
std::optional<std::string> FromUtf8WithFallback(std::string_view utf8,
                                                const Cp932Fallback& fallback);
// The same with "?" for every piece without a CP932 form.
std::string FromUtf8Lossy(std::string_view utf8);

}  // namespace kelva::platform
