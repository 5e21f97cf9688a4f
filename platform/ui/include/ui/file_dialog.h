// The system's dialog for choosing where to save a file. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/wnd.h"

namespace kelva::ui {

// A kind of file the user may choose: its name and its name patterns
// ("*.mht"), CP932.
struct FileKind {
    std::string name;
    std::vector<std::string> patterns;
};

// Runs the save dialog over owner, starting in folder with the suggested
// name (CP932), and asks before an existing file is replaced. Returns the
// chosen path in the file system's own encoding, empty when cancelled;
// kind receives the index of the kind chosen.
std::string ChooseSaveFile(CWnd* owner, const std::string& title, const std::string& folder,
                           const std::string& name, const std::vector<FileKind>& kinds,
                           int* kind);

}  // namespace kelva::ui
