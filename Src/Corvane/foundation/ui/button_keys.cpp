/*
 * Plays a button press for the Enter key by sending the button its own mouse messages, with a
 * pause and a wait for key release between them.
 */
#include "foundation/ui/button_keys.h"

#include <utility>

#include "ui/keyboard.h"

namespace kelva::foundation {

using kelva::ui::CWnd;

void WaitKeyOnce(UINT vk) {
    kelva::ui::WaitKeyReleased(vk);
}

namespace {
bool gKeyPress = false;
}

bool IsKeyPressRunning() {
    return gKeyPress;
}

void PressWithEnter(CWnd& button) {
    struct Running {
        // Restores the previous value instead of false, so a nested press does not end the outer
        // one's flag.
        bool old = std::exchange(gKeyPress, true);
        ~Running() { gKeyPress = old; }
    } running;
    HWND self = button.GetSafeHwnd();
    button.SendMessage(WM_LBUTTONDOWN, 0, 0);
    // Paints the pressed face now, before the wait begins.
    button.UpdateWindow();
    if (CWnd::FromHandle(self) != &button) return;
    kelva::ui::PauseSwallowingKeys(100);
    kelva::ui::WaitKeyReleased(VK_RETURN);
    // The press may have closed the window meanwhile.
    if (CWnd::FromHandle(self) == &button) button.SendMessage(WM_LBUTTONUP, 0, 0);
}

}  // namespace kelva::foundation
