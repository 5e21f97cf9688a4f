#include "soft_keyboard_hook.h"

namespace kelva::input {

void ScanKeyFilter::Reset(bool tabDown, bool enterDown) {
    m_tabDown = tabDown;
    m_enterDown = enterDown;
}

bool ScanKeyFilter::OnKey(UINT vk, bool down, bool shift, UINT* report) {
    *report = 0;
    bool* held;
    if (vk == VK_TAB)
        held = &m_tabDown;
    else if (vk == VK_RETURN)
        held = &m_enterDown;
    else
        return false;
    // A repeat, or the release: the key was down before this event.
    const bool wasDown = !down || *held;
    *held = down;
    if (wasDown) *report = vk == VK_RETURN ? UWM_KEY_ENTER : shift ? UWM_KEY_SHIFTTAB : UWM_KEY_TAB;
    return true;
}

}  // namespace kelva::input
