/*
 * Looks for a window by title among the root window's children, again and again until it appears
 * or time runs out, and then posts it the message a close box would send. It works over a display
 * connection of its own, opened and closed within the call. The result tells that the request was
 * sent; whether the window then closes is for the caller to watch.
 */
#include "x11_close.h"

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace kelva::shell::testing {

namespace {

// Windows of other clients may go away between listing and reading their
// names; such a BadWindow must not end the test process, as Xlib's own
// handler would.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Compares whole titles of the root's direct children and returns the first match, or 0. A window
// that a window manager has put inside a frame is not a direct child and is not found.
Window FindByTitle(Display* display, const char* title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

bool CloseTopLevelWindow(const char* title, int timeoutMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // The handler counts for the whole process, so the old one is put back. That happens after
    // XCloseDisplay, which still waits for outstanding requests and may report their errors.
    auto* previous = XSetErrorHandler(IgnoreXError);
    Window window = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Sleeps before each look, so a timeoutMs of 0 returns false without having looked.
    while (!window && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = FindByTitle(display, title);
    }
    if (window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        // Format 32 has the data read as longs: the protocol's atom first, then the time.
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &e);
        XFlush(display);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return window != 0;
}

}  // namespace kelva::shell::testing
