/*
 * Walks the pixel array once, row by row, and collects one rectangle for each run between
 * transparent pixels.
 */
#include "bitmap_region.h"

namespace kelva::input {

std::vector<RECT> BitmapToRects(const std::vector<COLORREF>& pixels, int width, int height,
                                COLORREF transparent) {
    std::vector<RECT> rects;
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return rects;
    // The size check above proves that at least one pixel exists, so this index is in range.
    if (transparent == kCornerIsTransparent)
        transparent = pixels[static_cast<size_t>(height - 1) * width];
    for (int y = 0; y < height; ++y) {
        const COLORREF* row = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (row[x] == transparent) {
                ++x;
                continue;
            }
            // The right edge is exclusive: visible pixels 1 and 2 of row 2 give {1, 2, 3, 3}.
            int start = x;
            while (x < width && row[x] != transparent) ++x;
            rects.push_back(RECT{start, y, x, y + 1});
        }
    }
    return rects;
}

}  // namespace kelva::input
