// Colour values in the page style sheet the program injects.
#pragma once

#include <string>

#include "platform/win_types.h"

// "#RRGGBB" with upper-case hexadecimal digits.
std::string ColorToHtml(COLORREF color);
