// CSS colour values as the options accept them: a system colour keyword,
// a named colour, or "#" and six hexadecimal digits. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace kelva::foundation {

// True when the text was understood; the colour is written only then.
// Keywords compare without regard to letter case. No three-digit form, no
// rgb() notation and no blanks around the text.
bool ParseCssColor(std::string_view text, COLORREF& color);

// "#RRGGBB" with upper-case hexadecimal digits, as the options write
// colours into style sheets.
std::string FormatCssColor(COLORREF color);

// The value of 1 to 8 hexadecimal digits (either case); 0 for anything else.
uint32_t HexToInt(std::string_view text);

// True when every character is a hexadecimal digit (also for the empty text).
bool IsHexString(std::string_view text);

namespace detail {
size_t NamedCssColorCount();  // for tests
}  // namespace detail

}  // namespace kelva::foundation
