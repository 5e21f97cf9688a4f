// The plain message box with an OK button that the program shows for
// system errors. The window layer installs the function that shows it;
// until then (and in tests without one) nothing is shown.
// Call from the user-interface thread.
#pragma once

#include <functional>
#include <string>

namespace kelva::foundation {

using StandardMessageBoxHandler = std::function<void(const std::string& text)>;

// Installs the handler (an empty one removes it).
void SetStandardMessageBoxHandler(StandardMessageBoxHandler handler);

// Shows the CP932 text through the installed handler.
void ShowStandardMessageBox(const std::string& text);

}  // namespace kelva::foundation
