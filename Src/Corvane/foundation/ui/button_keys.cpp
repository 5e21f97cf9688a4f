#include "button_keys.h"

#include "ui/keyboard.h"

namespace kelva::foundation {

using kelva::ui::CWnd;

void WaitKeyOnce(UINT vk) {
    kelva::ui::WaitKeyReleased(vk);
}

void PressWithEnter(CWnd& button) {
    HWND self = button.GetSafeHwnd();
    button.SendMessage(WM_LBUTTONDOWN, 0, 0);
    button.Invalidate();
    kelva::ui::PauseSwallowingKeys(100);
    kelva::ui::WaitKeyReleased(VK_RETURN);
    // The press may have closed the window meanwhile.
    if (CWnd::FromHandle(self) == &button) button.SendMessage(WM_LBUTTONUP, 0, 0);
}

}  // namespace kelva::foundation
