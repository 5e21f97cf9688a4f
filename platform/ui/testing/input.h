// Raw key events for GUI tests: a key going down or up on its own, as a
// held key's repeats arrive, queued for the window like real input.
#pragma once

#include "ui/wnd.h"

namespace kelva::ui::testing {

void PutKeyEvent(CWnd& topLevel, UINT vk, bool down);

}  // namespace kelva::ui::testing
