// The keyboard-focus frame of every owner-drawn control, in the colour,
// width and pattern the user chose among the input-support options.
#pragma once

#include <string_view>

#include "foundation/option_groups.h"
#include "ui/dc.h"

namespace kelva::foundation {

inline constexpr const char* kFocusSolid = "実線";
inline constexpr const char* kFocusDotted = "点線";

// Draws the frame inside (left, top)-(right, bottom), right and bottom
// excluded. "実線": width nested one-pixel frames; "点線": dashes of width
// pixels with one-pixel gaps and solid width x width corners; any other
// pattern: a black dotted frame one pixel wide. The width is limited to
// what the rectangle can show, so a hand-edited option cannot make it loop
// for long.
void DrawFocusFrame(kelva::ui::CDC& dc, int left, int top, int right, int bottom, COLORREF color,
                    int width, std::string_view pattern);
// The same with the user's "フォーカス枠の色", "フォーカス枠の太さ" and
// "フォーカス枠のパターン".
void DrawFocusFrame(kelva::ui::CDC& dc, int left, int top, int right, int bottom,
                    const CCvOptionSupportData& support);
// With the application's current options.
void DrawFocusFrame(kelva::ui::CDC& dc, const RECT& r);

}  // namespace kelva::foundation
