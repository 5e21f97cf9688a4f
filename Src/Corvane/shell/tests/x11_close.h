// Closing another program's window on the display as a window manager's
// close box does.
#pragma once

namespace kelva::shell::testing {

// Waits up to timeoutMs for a top-level window with this title, then asks
// it to close (WM_DELETE_WINDOW). False when none appeared.
bool CloseTopLevelWindow(const char* title, int timeoutMs);

}  // namespace kelva::shell::testing
