// Code page 932 text helpers. Kelva keeps its text as CP932 bytes; these
// helpers step through it by characters and convert at the edges.
// All functions are thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelva::platform {

// True for the first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
constexpr bool IsLeadByte(char c) {
    return IsLeadByte(static_cast<unsigned char>(c));
}

// Byte length of the character at text[pos]: 2 for a lead byte followed by
// another byte, otherwise 1 (a lead byte at the very end counts as 1).
// pos must be below text.size().
size_t CharLength(std::string_view text, size_t pos);

// Position of the character after the one at pos (text.size() at the end).
inline size_t NextChar(std::string_view text, size_t pos) {
    return pos + CharLength(text, pos);
}

// Number of characters in the text.
size_t CharCount(std::string_view text);

// The longest byte count <= limit that ends on a character boundary.
size_t TruncatedLength(std::string_view text, size_t limit);

// The text cut to at most limit bytes without splitting a character.
inline std::string TruncateBytes(std::string_view text, size_t limit) {
    return std::string(text.substr(0, TruncatedLength(text, limit)));
}

// Compares with ASCII letters folded to one case; every other byte,
// including the trail bytes of double-byte characters, compares exactly.
// Returns <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) == 0;
}

// ASCII-only upper casing that leaves trail bytes alone.
std::string ToUpperAscii(std::string_view text);

// Raised by the converting functions when the input is not valid in its
// encoding; the message names the byte offset.
class EncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// CP932 to UTF-8 and back through iconv "CP932".
std::string ToUtf8(std::string_view cp932);   // throws EncodingError
std::string FromUtf8(std::string_view utf8);  // throws EncodingError
std::optional<std::string> TryToUtf8(std::string_view cp932, std::string* error = nullptr);
std::optional<std::string> TryFromUtf8(std::string_view utf8, std::string* error = nullptr);

}  // namespace kelva::platform
