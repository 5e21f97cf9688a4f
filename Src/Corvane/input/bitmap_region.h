// A bitmap's visible part as rectangles: every run of pixels in a row that
// differ from the transparent colour becomes one rectangle one pixel high,
// rows from top to bottom, runs from left to right.
#pragma once

#include <vector>

#include "ui/win_defs.h"

namespace kelva::input {

// Take the colour of the bottom-left pixel as the transparent one.
inline constexpr COLORREF kCornerIsTransparent = 0xFFFFFFFF;

// pixels: width x height colours, top row first. Empty when the sizes do
// not match the pixels or nothing is visible.
std::vector<RECT> BitmapToRects(const std::vector<COLORREF>& pixels, int width, int height,
                                COLORREF transparent = kCornerIsTransparent);

}  // namespace kelva::input
