#include "input/bitmap_region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelva::input;

namespace {

// A picture drawn in text: '.' background, '#' ink, '+' another colour.
std::vector<COLORREF> Picture(const std::vector<std::string>& rows) {
    std::vector<COLORREF> pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '.'   ? RGB(192, 192, 192)
                             : c == '#' ? RGB(0, 0, 0)
                                        : RGB(255, 255, 255));
    return pixels;
}

}  // namespace

// RECT lives at global scope; its comparison must too, for lookup to find it.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(BitmapToRects, RunsOfInkRowByRow) {
    const std::vector<std::string> rows = {
        "..#+#.",
        "#....#",
        "......",
        ".####.",
    };
    std::vector<RECT> rects = BitmapToRects(Picture(rows), 6, 4);
    std::vector<RECT> want = {{2, 0, 5, 1}, {0, 1, 1, 2}, {5, 1, 6, 2}, {1, 3, 5, 4}};
    EXPECT_EQ(rects, want);
}

TEST(BitmapToRects, TheBottomLeftPixelNamesTheBackground) {
    // The corner is ink here, so the grey becomes the visible part.
    const std::vector<std::string> rows = {"..#", "#.."};
    EXPECT_EQ(BitmapToRects(Picture(rows), 3, 2), (std::vector<RECT>{{0, 0, 2, 1}, {1, 1, 3, 2}}));
    // A colour given outright wins over the corner.
    EXPECT_EQ(BitmapToRects(Picture(rows), 3, 2, RGB(192, 192, 192)),
              (std::vector<RECT>{{2, 0, 3, 1}, {0, 1, 1, 2}}));
}

TEST(BitmapToRects, NothingVisibleOrNoPictureGivesNoRectangles) {
    EXPECT_TRUE(BitmapToRects(Picture({"....", "...."}), 4, 2).empty());
    EXPECT_TRUE(BitmapToRects(Picture({"#."}), 3, 1).empty()) << "size does not match";
    EXPECT_TRUE(BitmapToRects({}, 0, 0).empty());
}

TEST(BitmapToRects, AFullPictureOfManyRunsIsKeptWhole) {
    // A 32 x 32 checkerboard: 512 one-pixel runs, more than any fixed batch.
    std::vector<std::string> rows;
    for (int y = 0; y < 32; ++y) {
        std::string row;
        for (int x = 0; x < 32; ++x) row += (x + y) % 2 ? '#' : '.';
        rows.push_back(row);
    }
    // The corner (0, 31) is ink: the grey squares are the runs.
    std::vector<RECT> rects = BitmapToRects(Picture(rows), 32, 32);
    ASSERT_EQ(rects.size(), 512u);
    EXPECT_EQ(rects.front(), (RECT{0, 0, 1, 1}));
    EXPECT_EQ(rects.back(), (RECT{31, 31, 32, 32}));
}
