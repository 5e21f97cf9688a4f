// The pointer as the whole desktop sees it: where it is, which window lies
// under it, and a left click given where it stands as if by the mouse.
// Also named properties that parts of the program put on their windows.
// GUI thread only.
#pragma once

#include "ui/wnd.h"

namespace kelva::ui {

// The pointer's position in screen pixels; false when it cannot be read.
bool GetCursorPos(POINT* pt);

// What lies under the pointer. ownWindow: a window of this process (the
// topmost window there is one of ours); wnd: the layer window it belongs
// to, or null for a window of ours outside the layer (a popup menu).
struct PointerTarget {
    bool ownWindow = false;
    CWnd* wnd = nullptr;
};
PointerTarget WindowUnderPointer();

// Presses (down) or releases the left button where the pointer stands, as
// the mouse would: the event goes to whichever program's window is there.
// False when the display cannot synthesise input (no X11 with XTest).
bool SendLeftButton(bool down);

// Named values on a window (the window keeps the pointer, never owns it).
// GetProp gives null for a name that is not set.
void SetProp(CWnd& wnd, const char* name, void* value);
void* GetProp(const CWnd& wnd, const char* name);
// Removes the name; returns the value it had.
void* RemoveProp(CWnd& wnd, const char* name);

}  // namespace kelva::ui
