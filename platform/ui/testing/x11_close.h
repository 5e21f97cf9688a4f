// Another program's windows on the display: waiting for one by its title,
// and closing it as a window manager's close box does.
#pragma once

#include <sys/types.h>

namespace kelva::ui::testing {

// Waits up to timeoutMs for a top-level window with this title that the
// process pid shows (its _NET_WM_PID), then asks it to close
// (WM_DELETE_WINDOW). Windows of other processes with the same title are
// left alone. False when none appeared.
bool CloseTopLevelWindow(pid_t pid, const char* title, int timeoutMs);

// Waits up to timeoutMs for a top-level window of the process pid with
// this title (UTF-8); false when none appeared.
bool WaitForTopLevelWindow(pid_t pid, const char* title, int timeoutMs);

}  // namespace kelva::ui::testing
