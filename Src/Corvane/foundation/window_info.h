// CWindowInfo: where the user left the main frame and the software
// keyboard, in "WinInfo.dat" in the user data folder, guarded by the named
// mutex "mutex_Kelva_WinInfoFile". An all-zero rectangle means that nothing
// was saved. Not thread-safe.
#pragma once

#include "foundation/profile_file.h"
#include "platform/win_types.h"

namespace kelva::foundation {

class CWindowInfo : public CProfileFile {
  public:
    CWindowInfo() = default;
    ~CWindowInfo() override = default;

    // Takes the folder (ending in "/"); the file is "WinInfo.dat" in it.
    void SetPath(std::string_view folder) override;
    // Reads both rectangles (missing values are 0). Returns true.
    bool Load();
    // Writes both rectangles as one replacement of the file. False when the
    // file could not be written (it then keeps its old content).
    bool Save();

    RECT m_frameRect{};     // section "フレーム"
    RECT m_keyboardRect{};  // section "ソフトウェアキーボード"
};

}  // namespace kelva::foundation
