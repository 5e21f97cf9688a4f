// Finds the quoted value of one attribute in a tag's text, character by
// character in the page's encoding, so double-byte characters stay whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelva::htmconv {

struct AttributeValue {
    std::string text;
    size_t start = 0;  // offsets in the tag text
    size_t end = 0;    // the closing quote
};

inline constexpr int kAttributeFound = 1;
inline constexpr int kAttributeAbsent = 0;  // not there, unquoted or empty
inline constexpr int kAttributeInvalid = 2;
inline constexpr int kAttributeTextEnded = -1;

// The value of the attribute name (any case) in the tag: quoted values
// only, as the rest of the library reads them.
int FindAttribute(std::string_view tag, std::string_view name, uint8_t encoding, uint8_t shift,
                  AttributeValue& value);

}  // namespace kelva::htmconv
