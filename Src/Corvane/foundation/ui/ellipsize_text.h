// Shortens a text to a width with "..." at its end, for captions that must
// fit a button. Measured with the drawing context's font.
#pragma once

#include <string>
#include <string_view>

#include "ui/dc.h"

namespace kelva::foundation {

// The CP932 text itself when it is empty or its width plus margin is at
// most width; otherwise the longest run of whole characters from its start
// (at least the first character) that, with "..." and the margin, fits
// the width, followed by "...". A double-byte character is never split.
std::string EllipsizeText(const kelva::ui::CDC& dc, std::string_view text, int width, int margin);

}  // namespace kelva::foundation
