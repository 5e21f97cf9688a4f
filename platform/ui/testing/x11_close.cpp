/*
 * Finds another process's window over an X connection of its own and, on request, asks it to
 * close. Both public functions open a display, swap in the quiet error handler, poll through
 * AwaitWindow and undo the two steps at the end. FindByTitle makes one pass over the root's direct
 * children and wants title and process id to match together. Xlib's error handler is process-wide,
 * so it is replaced just for the length of a call.
 */
#include "x11_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace kelva::ui::testing {

namespace {

// Windows of other clients may go away between listing and reading their
// names; such a BadWindow must not end the test process, as Xlib's own
// handler would.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

pid_t WindowPid(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    pid_t pid = 0;
    // Xlib hands back format 32 items as longs, 8 bytes each on 64-bit Linux, hence the read
    // through unsigned long. A missing or differently typed property leaves pid at 0.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// The window's title in UTF-8 (_NET_WM_NAME), else its plain name.
std::string Title(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

Window FindByTitle(Display* display, pid_t pid, const char* title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        if (Title(display, children[i]) == title && WindowPid(display, children[i]) == pid)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Looks every 50 ms until the window appears or the time is up.
Window AwaitWindow(Display* display, pid_t pid, const char* title, int timeoutMs) {
    Window window = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Sleeps before it looks, so a timeout of 0 returns without a look, and 120 ms gives looks at
    // about 50, 100 and 150 ms.
    while (!window && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        window = FindByTitle(display, pid, title);
    }
    return window;
}

}  // namespace

bool WaitForTopLevelWindow(pid_t pid, const char* title, int timeoutMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    auto* previous = XSetErrorHandler(IgnoreXError);
    const Window window = AwaitWindow(display, pid, title, timeoutMs);
    // Closing syncs with the server and may still deliver errors, so the old handler comes back
    // only afterwards.
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return window != 0;
}

bool CloseTopLevelWindow(pid_t pid, const char* title, int timeoutMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    auto* previous = XSetErrorHandler(IgnoreXError);
    const Window window = AwaitWindow(display, pid, title, timeoutMs);
    if (window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the message to the client that created the
        // window. The result returned below says that a window was found, not that it has closed.
        XSendEvent(display, window, False, NoEventMask, &e);
        XFlush(display);
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return window != 0;
}

}  // namespace kelva::ui::testing
