// The software keyboard as the program opens it for a page's field or an
// address: over the active window, in the place the user left it.
// User-interface thread only.
#pragma once

#include <string>

#include "ui/dc.h"

namespace kelva::input {

// Runs the keyboard dialog (mode 0 text, 2 address, 3 password; hiragana:
// the labels in hiragana). True with the typed text (CP932) after
// "書き込む"; false after "戻る" or Escape, text untouched. savedRect is
// the kept place, read and updated; textFont the text box's font.
bool RunSoftKeyboard(int mode, int hiragana, std::string& text, RECT* savedRect,
                     const kelva::ui::CFont* textFont);

}  // namespace kelva::input
