/*
 * Works out where a frame's window opens and which mode it is in, from plain numbers and flags,
 * keeping no state between calls. InitialFrameRect limits the saved size to the screen, chooses a
 * place, and leaves the last correction to FitIntoWorkArea. The mode functions turn a mode into
 * its option text and back, read it off a window's state, and step to the next.
 */
#include "shell/frame_geometry.h"

#include <algorithm>

#include "platform/cp932.h"

namespace kelva::shell {

namespace {

// A saved coordinate that would put the window off the screen becomes 0.
int32_t OnScreen(int32_t pos, int32_t extent, int32_t screen) {
    // Summed in 64 bits, as two large values would overflow 32. On a screen of 1024, 800 + 300
    // ends at 1100, so the position becomes 0.
    if (pos < 0 || pos > screen || int64_t{pos} + extent > screen) return 0;
    return pos;
}

// The extent between two saved coordinates, at most the screen's and never
// negative, whatever the coordinates (a damaged file may hold any).
int32_t SavedExtent(int32_t from, int32_t to, int32_t screen) {
    const int64_t extent = int64_t{to} - from;
    return static_cast<int32_t>(std::clamp<int64_t>(extent, 0, std::max(screen, 0)));
}

// A random multiple of the caption height at which the window still fits.
int32_t RandomPosition(int32_t extent, int32_t screen, int caption,
                       const std::function<int()>& random) {
    if (caption <= 0) return 0;
    // Rounded up, this counts the steps to choose from. Screen 768, extent 600, caption 24: 191 /
    // 24 = 7, so the places run from 0 to 144, and 144 + 600 ends at 744. An extent as large as
    // the screen gives 0 steps.
    int32_t n = (caption + screen - extent - 1) / caption;
    if (n <= 0) return 0;
    int r = random ? random() : 0;
    // Keeps the remainder below from going negative; -(r + 1) maps even the smallest int without
    // overflow, where a plain -r would not.
    if (r < 0) r = -(r + 1);
    return caption * (r % n);
}

}  // namespace

bool IsUsableFrameRect(const RECT& saved) {
    // 64 bits keep far-apart corners from wrapping round; a reversed rectangle comes out negative
    // and fails the minimum.
    const int64_t width = int64_t{saved.right} - saved.left;
    const int64_t height = int64_t{saved.bottom} - saved.top;
    return width >= kMinFrameWidth && height >= kMinFrameHeight && width <= kMaxFrameExtent &&
           height <= kMaxFrameExtent;
}

RECT FitIntoWorkArea(RECT rect, const RECT& work) {
    int32_t width = std::min(rect.right - rect.left, work.right - work.left);
    int32_t height = std::min(rect.bottom - rect.top, work.bottom - work.top);
    int32_t x = std::max(rect.left, work.left);
    int32_t y = std::max(rect.top, work.top);
    // The size was cut first, so pulling back from the far edge does not pass the near one: in a
    // work area of 0 to 1000, 900 to 1200 becomes 700 to 1000.
    if (x + width > work.right) x = work.right - width;
    if (y + height > work.bottom) y = work.bottom - height;
    return RECT{x, y, x + width, y + height};
}

RECT InitialFrameRect(const RECT& saved, bool firstFrame, const ScreenFacts& facts,
                      const std::function<int()>& random) {
    const int32_t width = SavedExtent(saved.left, saved.right, facts.screen.cx);
    const int32_t height = SavedExtent(saved.top, saved.bottom, facts.screen.cy);
    int32_t x, y;
    if (firstFrame) {
        x = OnScreen(saved.left, width, facts.screen.cx);
        y = OnScreen(saved.top, height, facts.screen.cy);
    } else {
        x = RandomPosition(width, facts.screen.cx, facts.captionHeight, random);
        y = RandomPosition(height, facts.screen.cy, facts.captionHeight, random);
    }
    return FitIntoWorkArea(RECT{x, y, x + width, y + height}, facts.workArea);
}

RECT WorkAreaWithTaskBar(const RECT& screen, const RECT& bar, bool alwaysOnTop) {
    RECT work = screen;
    if (!alwaysOnTop) return work;
    bool wide = bar.right - bar.left >= bar.bottom - bar.top;
    if (wide) {
        if (bar.top <= screen.top)
            work.top = bar.bottom;
        else
            work.bottom = bar.top;
    } else {
        if (bar.left <= screen.left)
            work.left = bar.right;
        else
            work.right = bar.left;
    }
    return work;
}

const char* WindowModeName(WindowMode mode) {
    switch (mode) {
        case WindowMode::WithoutControls:
            return "操作部なし";
        case WindowMode::FullScreen:
            return "全画面表示";
        default:
            return "操作部あり";
    }
}

WindowMode WindowModeFromName(const std::string& name) {
    // Compared with WindowModeName's own text, so the two directions cannot drift apart.
    if (name == WindowModeName(WindowMode::WithoutControls)) return WindowMode::WithoutControls;
    if (name == WindowModeName(WindowMode::FullScreen)) return WindowMode::FullScreen;
    return WindowMode::WithControls;
}

WindowMode CurrentWindowMode(bool haveWindow, bool hasCaption, bool menuBarVisible) {
    if (!haveWindow || menuBarVisible) return WindowMode::WithControls;
    return hasCaption ? WindowMode::WithoutControls : WindowMode::FullScreen;
}

WindowMode NextWindowMode(WindowMode mode) {
    switch (mode) {
        case WindowMode::WithControls:
            return WindowMode::WithoutControls;
        case WindowMode::WithoutControls:
            return WindowMode::FullScreen;
        default:
            return WindowMode::WithControls;
    }
}

std::string CutTitle(const std::string& text, size_t limit) {
    return platform::TruncateBytes(text, limit);
}

}  // namespace kelva::shell
