// The key behaviour the program's owner-drawn buttons share: a held key
// acts once, and Enter plays a visible press before the click.
#pragma once

#include "ui/wnd.h"

namespace kelva::foundation {

// Waits until key is released, throwing its repeats and every other key
// event meanwhile away.
void WaitKeyOnce(UINT vk);

// Presses the button as with the mouse at its top-left corner, keeps the
// pressed face on screen for 100 ms and until Enter is released, then
// releases it, which clicks. The press and release are the button's own,
// not the mouse's: a button that pauses auto-scan for the mouse button
// checks IsKeyPressRunning.
bool IsKeyPressRunning();
void PressWithEnter(kelva::ui::CWnd& button);

}  // namespace kelva::foundation
