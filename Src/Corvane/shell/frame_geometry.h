// The main frame's geometry rules, free of any window: where a new frame
// goes and how it fits the work area, and which window mode a window is
// in. Thread-safe (pure functions).
#pragma once

#include <functional>

#include "shell/frame_window.h"

namespace kelva::shell {

struct ScreenFacts {
    SIZE screen;
    RECT workArea;
    int captionHeight;
};

// The outer rectangle of a new frame from the saved rectangle (not empty).
// The first frame takes the saved position; later frames get a random one,
// a multiple of the caption height, from random(). A position that would
// put the window off the screen becomes 0; then the rectangle is fitted
// into the work area. x or y may come back as IFrameWindow::kDefaultPosition
// only when the caption height is 0.
RECT InitialFrameRect(const RECT& saved, bool firstFrame, const ScreenFacts& facts,
                      const std::function<int()>& random);

// Fits the rectangle into the work area: no larger than it, starting no
// further left or up, moved back inside when it ends beyond it.
// A saved frame rectangle the window can open at: wide and high enough to
// show its bars and a page, and not absurdly large.
inline constexpr int32_t kMinFrameWidth = 200;
inline constexpr int32_t kMinFrameHeight = 150;
inline constexpr int32_t kMaxFrameExtent = 65535;
bool IsUsableFrameRect(const RECT& saved);

RECT FitIntoWorkArea(RECT rect, const RECT& workArea);

// The work area of a screen with a task bar: when it is always on top (and
// not hidden automatically), the side of the screen that holds it is cut
// off at its rectangle.
RECT WorkAreaWithTaskBar(const RECT& screen, const RECT& taskBar, bool alwaysOnTop);

inline bool IsRectEmpty(const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Window modes: 1 with controls, 2 without, 3 full screen.
enum class WindowMode { WithControls = 1, WithoutControls = 2, FullScreen = 3 };

// The option value of a mode ("操作部あり", "操作部なし", "全画面表示"), and
// back (an unknown value is mode 1).
const char* WindowModeName(WindowMode mode);
WindowMode WindowModeFromName(const std::string& name);
// The mode a window is in: no window: 1; with a caption: 1 when the menu
// bar is visible, else 2; without: 1 when the menu bar is visible, else 3.
WindowMode CurrentWindowMode(bool haveWindow, bool hasCaption, bool menuBarVisible);
// F12: 1 -> 2 -> 3 -> 1.
WindowMode NextWindowMode(WindowMode mode);

// A page title cut to at most limit bytes of CP932 without splitting a
// double-byte character.
std::string CutTitle(const std::string& cp932, size_t limit);

}  // namespace kelva::shell
