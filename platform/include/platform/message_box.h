// A plain message box with an OK button, for libraries below the window
// layer that must tell the user of a failure themselves. The program
// installs the function that shows it; until then nothing is shown.
// Call from the user-interface thread.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

namespace kelva::platform {

// owner: the window the box belongs to (may be null or gone); text and
// caption are CP932.
using MessageBoxHandler =
    std::function<void(HWND owner, const std::string& text, const std::string& caption)>;

// Installs the handler (an empty one removes it).
void SetMessageBoxHandler(MessageBoxHandler handler);

// Shows the box through the installed handler; returns once it is closed.
void ShowMessageBox(HWND owner, const std::string& text, const std::string& caption);

}  // namespace kelva::platform
