// Colour values in the page style sheet the program injects.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace kelva::foundation {

// "#RRGGBB" with upper-case hexadecimal digits.
std::string ColorToHtml(COLORREF color);

}  // namespace kelva::foundation
