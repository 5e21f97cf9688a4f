// A window of another program for the dwell-click tests: an X11 window at
// the rectangle given as "x y width height", shown until the process is
// ended. Each button press on it appends a line to the file given last.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: dwell_foreign_window x y width height press-log\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x3060C0;
    Window w = XCreateWindow(d, DefaultRootWindow(d), std::atoi(argv[1]), std::atoi(argv[2]),
                             std::atoi(argv[3]), std::atoi(argv[4]), 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XSelectInput(d, w, ButtonPressMask);
    XMapRaised(d, w);
    XSync(d, False);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != ButtonPress) continue;
        if (FILE* log = std::fopen(argv[5], "a")) {
            std::fputs("press\n", log);
            std::fclose(log);
        }
    }
}
