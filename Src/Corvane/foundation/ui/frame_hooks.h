// What the owner-drawn buttons of the main window need from the main
// frame: its auto-scan switch, its status-bar help and its current colour
// set. The frame installs these when it exists; until then they do
// nothing (no auto-scan runs, no help shows, no colour set is current).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/win_defs.h"

namespace kelva::foundation {

struct FrameHooks {
    // Stops the frame's auto-scan timer, then starts it again when restart
    // is true and the user's option asks for auto-scan.
    std::function<void(bool restart)> setAutoScan;
    // Shows the help text of a command in the status bar; 0 clears it.
    std::function<void(UINT commandId)> showCommandHelp;
    // The frame's current colour-set index: -1 none, 0 up to the preset
    // count a preset, anything else the user's own colours.
    std::function<int32_t()> colorSetIndex;
    // The text and background colours of a preset set; false when the
    // index is no preset.
    std::function<bool(int32_t index, COLORREF& text, COLORREF& back)> presetColors;
};

FrameHooks& GetFrameHooks();

}  // namespace kelva::foundation
