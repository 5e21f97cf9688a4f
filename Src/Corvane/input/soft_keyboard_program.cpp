/*
 * Runs the dialog modally over the active window and copies its text to the caller only after
 * IDOK, so cancelling leaves the old text alone.
 */
#include "soft_keyboard_program.h"

#include "soft_keyboard_dlg.h"

namespace kelva::input {

bool RunSoftKeyboard(int mode, int hiragana, std::string& text, RECT* savedRect,
                     const kelva::ui::CFont* textFont) {
    CSoftKeyboardDlg dlg(kelva::ui::CWnd::GetActiveWindow(), mode);
    dlg.SetFlag(hiragana);
    dlg.SetSavedRect(savedRect);
    dlg.SetTextFont(textFont);
    if (dlg.DoModal() != IDOK) return false;
    text = dlg.GetText();
    return true;
}

}  // namespace kelva::input
