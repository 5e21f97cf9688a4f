// The progress boxes of the real tool: a window (title, one line of text,
// a bar, "キャンセル") when a display is open, else lines on standard
// error, where Ctrl+C (SIGINT) or SIGTERM asks for the cancel.
// User-interface thread only.
#pragma once

#include <memory>

#include "progress_dialog.h"

namespace kelva::support {

// The box as a window; the window layer must be initialised.
std::unique_ptr<IProgressUi> MakeProgressWindow();
// The box as text on standard error.
std::unique_ptr<IProgressUi> MakeProgressText();

}  // namespace kelva::support
