// A user's hand on the virtual display for the input GUI tests: keys and
// the left button through XTest, so events reach the dialogs as real input.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "ui/wnd.h"

namespace kelva::input::testing {

class XHand {
  public:
    XHand() = default;
    ~XHand() {
        if (display) XCloseDisplay(display);
    }
    XHand(const XHand&) = delete;
    XHand& operator=(const XHand&) = delete;

    bool OpenDisplay() { return (display = XOpenDisplay(nullptr)) != nullptr; }

    void Key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
        XSync(display, False);
    }
    // A press and release, with Shift held when asked.
    void Tap(KeySym sym, bool shift = false) {
        const KeySym shiftKey = 0xffe1;  // Shift_L
        if (shift) Key(shiftKey, true);
        Key(sym, true);
        Key(sym, false);
        if (shift) Key(shiftKey, false);
    }
    // A left click at a client point of a top-level window.
    void Click(kelva::ui::CWnd& wnd, POINT pt) {
        const RECT at = wnd.GetWindowRect();
        XTestFakeMotionEvent(display, -1, at.left + pt.x, at.top + pt.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    Display* display = nullptr;
};

}  // namespace kelva::input::testing
