// The one loop of a GUI thread: GTK's main loop, which also serves the
// thread's message-core queue (posted and sent messages, timers), so that
// windows of this layer are message-core targets like any other.
// Everything here is for the GUI thread only, except where noted.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace kelva::ui {

// Opens the display and hooks the calling thread's queue into GTK's main
// loop. Call once on the thread that will own every window; false when no
// display can be opened. Calling again returns the first result.
bool Initialize();
bool IsInitialized();

// Runs the loop until WM_QUIT (kelva::platform PostQuitMessage) and
// returns its exit code. Modal loops inside end with -1 when it arrives.
int RunMessageLoop();

// True once WM_QUIT reached the loop and no RunMessageLoop has consumed it.
bool QuitRequested();

// Handles whatever is ready now, without waiting.
void PumpPending();
// Runs the loop until done() holds or the time is up; true when done.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Runs the loop until done() holds or WM_QUIT arrives: the heart of a
// modal loop. Returns false on WM_QUIT.
bool RunNestedLoop(const std::function<bool()>& done);

}  // namespace kelva::ui

namespace kelva::ui {
class CWnd;
// Saves what the screen shows of a top-level window (after a fresh paint)
// as a PNG file; false when it is not on the screen or cannot be written.
bool SaveWindowPicture(CWnd& top, const std::string& pngPath);
}  // namespace kelva::ui
