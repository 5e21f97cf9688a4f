/*
 * Draws the focus frame either as nested solid rectangles or as dashed sides with solid corners.
 * The overloads form a chain: the shortest one fetches the application's options, the next unpacks
 * colour, width and pattern, and the first does the drawing. Options are read on each call, so a
 * changed setting shows at the next draw.
 */
#include "foundation/ui/focus_frame.h"

#include <algorithm>

#include "foundation/ui/app_option_data.h"

namespace kelva::foundation {

using kelva::ui::CDC;

void DrawFocusFrame(CDC& dc, int left, int top, int right, int bottom, COLORREF color, int width,
                    std::string_view pattern) {
    bool solid = pattern == kFocusSolid;
    // An unknown pattern leaves solid false, so it continues into the dotted branch with these
    // fixed values.
    if (!solid && pattern != kFocusDotted) {
        color = RGB(0, 0, 0);
        width = 1;
    }
    // Wider than half the rectangle draws nothing new.
    int most = std::max(0, (std::max(right - left, bottom - top) + 1) / 2);
    // A negative width becomes 0. For a 100 by 20 rectangle the limit is (100 + 1) / 2 = 50.
    width = std::clamp(width, 0, most);
    if (solid) {
        RECT r{left, top, right, bottom};
        // The longer side sets that limit, so the loop must also stop once the rectangle is used
        // up: at 100 by 20, after 10 frames.
        for (int i = 0; i < width && r.left < r.right && r.top < r.bottom; ++i) {
            dc.FrameRect(r, color);
            r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        return;
    }
    // Dotted: each side is walked with its own dash counter, dashes of
    // width pixels and one-pixel gaps; the state stays local, so frames
    // may be drawn from more than one thread.
    auto side = [&](int x1, int y1, int x2, int y2) {
        int counter = 0;
        kelva::ui::LineDDA(x1, y1, x2, y2, [&](int x, int y) {
            // With width 2 this draws two pixels, skips one and starts over.
            if (counter < width) {
                dc.SetPixel(x, y, color);
                ++counter;
            } else {
                counter = 0;
            }
        });
    };
    // The sides run clockwise, and LineDDA leaves out the end point, which is why the ends lie one
    // pixel beyond the last one drawn. With right 100 and width 2, the right side fills columns 98
    // and 99.
    for (int i = 0; i < width; ++i) {
        side(left, top + i, right, top + i);
        side(right + i - width, top, right + i - width, bottom);
        side(right - 1, bottom + i - width, left - 1, bottom + i - width);
        side(left + i, bottom - 1, left + i, top - 1);
    }
    // Painted last, so the corners are solid wherever the dashes and gaps happened to fall.
    dc.FillSolidRect(RECT{left, top, left + width, top + width}, color);
    dc.FillSolidRect(RECT{right - width, top, right, top + width}, color);
    dc.FillSolidRect(RECT{right - width, bottom - width, right, bottom}, color);
    dc.FillSolidRect(RECT{left, bottom - width, left + width, bottom}, color);
}

void DrawFocusFrame(CDC& dc, int left, int top, int right, int bottom,
                    const CCvOptionSupportData& support) {
    DrawFocusFrame(dc, left, top, right, bottom, support.m_focusColor, support.m_focusWidth,
                   support.m_focusPattern);
}

void DrawFocusFrame(CDC& dc, const RECT& r) {
    DrawFocusFrame(dc, r.left, r.top, r.right, r.bottom, GetAppOptionData().m_support);
}

}  // namespace kelva::foundation
