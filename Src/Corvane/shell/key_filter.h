// The application's key filter, the rules without the waiting: which
// messages the program swallows (the right mouse button when the user's
// option forbids it) and which shortcut keys it drains (waits until the
// key is released and throws away the key messages queued meanwhile, so
// that a long press acts once), and the accelerator table of the frame.
// Thread-safe (pure functions).
#pragma once

#include <string>

#include "platform/message_core.h"
#include "ui/win_defs.h"

namespace kelva::shell {

struct KeyModifiers {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
};

struct KeyFilterResult {
    bool swallow = false;  // the message goes no further
    bool drain = false;    // wait out the key, then hand the message on
};

// rightClickOption is the option "右クリック"; "しない" in any letter case
// forbids the right button. A key-down counts as a system key (Alt held)
// when Alt is among the modifiers.
KeyFilterResult FilterAppMessage(UINT message, UINT vk, const KeyModifiers& mods,
                                 const std::string& rightClickOption);

// The command of a key-down with these modifiers in the frame's
// accelerator table, or 0.
UINT FindAccelerator(UINT vk, const KeyModifiers& mods);

}  // namespace kelva::shell
