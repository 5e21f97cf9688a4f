// The keyboard dialog's key filter: it takes the physical Tab and Enter
// away from the dialog's controls and reports them as scanning steps, once
// when the key is released and once per auto-repeat while it is held, so
// one press is one step and a held key steps on by itself. The first
// press of a key only marks it held.
#pragma once

#include "ui/win_defs.h"

namespace kelva::input {

// The reports, posted to the keyboard dialog.
inline constexpr UINT UWM_KEY_SHIFTTAB = 0x4464;  // scan backward
inline constexpr UINT UWM_KEY_TAB = 0x4465;       // scan forward
inline constexpr UINT UWM_KEY_ENTER = 0x4466;     // select

class ScanKeyFilter {
  public:
    // Starts with the keys already held (a release still reports).
    void Reset(bool tabDown, bool enterDown);
    // For a key event: true when it is swallowed; *report is the message
    // to post, or 0.
    bool OnKey(UINT vk, bool down, bool shift, UINT* report);

  private:
    bool m_tabDown = false;
    bool m_enterDown = false;
};

}  // namespace kelva::input
