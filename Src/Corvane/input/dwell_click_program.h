// The dwell click as the program runs it: the counting window over the
// real desktop (X11), the countdown picture as a shaped topmost tool
// window, the CvHook library, the application's options, and the sounds
// through the wave-out device.
// User-interface thread only.
#pragma once

#include <memory>

#include "dwell_click_wnd.h"

namespace kelva::ui {
class CWnd;
}

namespace kelva::input {

// The window property that keeps the dwell click off a window and every
// window inside it.
inline constexpr const char* kNoMouseHookProp = "NoMouseHook";

// Marks a window (and the windows inside it) as one the dwell click never
// clicks, or clears the mark.
void SetNoMouseHook(kelva::ui::CWnd& wnd, bool on);

// The program's one dwell click.
CDwellClickWnd& GetDwellClickWnd();

}  // namespace kelva::input
