/*
 * Sends made-up key, button and pointer events to the X server over a connection opened in the
 * constructor and closed in the destructor. Where no display could be opened the calls do nothing,
 * so a test asks Ok() first. Each call flushes its events but does not wait for the program to
 * handle them; the caller has to pump messages for that.
 */
#include "x11_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace kelva::shell::testing {

namespace {
Display* D(void* d) {
    return static_cast<Display*>(d);
}
}  // namespace

XInput::XInput() : m_display(XOpenDisplay(nullptr)) {}

XInput::~XInput() {
    if (m_display) XCloseDisplay(D(m_display));
}

void XInput::Keys(std::initializer_list<unsigned long> keysyms) {
    if (!m_display) return;
    std::vector<KeyCode> codes;
    // Key symbols become key codes before the first event goes out, so the same codes serve for
    // the presses and, read backwards, for the releases.
    for (unsigned long k : keysyms) codes.push_back(XKeysymToKeycode(D(m_display), k));
    for (KeyCode c : codes) XTestFakeKeyEvent(D(m_display), c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c)
        XTestFakeKeyEvent(D(m_display), *c, False, CurrentTime);
    XFlush(D(m_display));
}

void XInput::MoveTo(int x, int y) {
    if (!m_display) return;
    // Screen -1 is the one the pointer is on now.
    XTestFakeMotionEvent(D(m_display), -1, x, y, CurrentTime);
    XFlush(D(m_display));
}

void XInput::Click() {
    Button(true);
    Button(false);
}

void XInput::Button(bool down) {
    if (!m_display) return;
    XTestFakeButtonEvent(D(m_display), 1, down ? True : False, CurrentTime);
    XFlush(D(m_display));
}

}  // namespace kelva::shell::testing
