// Screenshots for GUI tests: what the display shows of a window, read back
// from the X server after the window has painted, as RGB pixels that a
// test checks at a few points or saves as a PNG to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/wnd.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace kelva::ui::testing {

class Screenshot {
  public:
    // Waits (up to a second) for the window to be shown and painted, then
    // copies its area from the screen. Empty when it is not on screen.
    static Screenshot Of(CWnd& wnd);
    // What the screen shows in r (screen pixels), popups over the window
    // included, once the loop has run briefly.
    static Screenshot OfScreen(const RECT& r);

    bool Empty() const { return m_width == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixel at (x, y) in window coordinates; 0xFFFFFFFF outside.
    COLORREF Pixel(int x, int y) const;
    // Pixels within r (clipped) whose colour is within tolerance of c in
    // every channel.
    int CountNear(const RECT& r, COLORREF c, int tolerance = 0) const;
    // Pixels within r that differ from c by more than tolerance.
    int CountNotNear(const RECT& r, COLORREF c, int tolerance = 0) const;
    bool SavePng(const std::string& path) const;

  private:
    static Screenshot FromPixbuf(GdkPixbuf* pb);
    int m_width = 0;
    int m_height = 0;
    std::vector<COLORREF> m_pixels;
};

// Position of a child window inside its top-level window, in pixels.
POINT OffsetInTopLevel(CWnd& wnd);

}  // namespace kelva::ui::testing
