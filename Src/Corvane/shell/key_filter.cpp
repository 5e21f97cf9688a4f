/*
 * Decides from a message, its key and the held modifiers what should happen to it, without keeping
 * any state. FilterAppMessage matches keys against short lists for each modifier, while
 * FindAccelerator looks up the command in a separate table. The two are not linked, so a new
 * shortcut that should also act once per long press has to be entered in both.
 */
#include "shell/key_filter.h"

#include <algorithm>
#include <initializer_list>

#include "platform/cp932.h"
#include "shell/shell_ids.h"
#include "ui/win_defs.h"

namespace kelva::shell {

namespace {

// F(5) is VK_F1 + 4, relying on the function key codes being consecutive.
constexpr UINT F(int n) {
    return VK_F1 + static_cast<UINT>(n - 1);
}

bool OneOf(UINT vk, std::initializer_list<UINT> keys) {
    return std::find(keys.begin(), keys.end(), vk) != keys.end();
}

struct Accel {
    UINT vk;
    bool ctrl, shift, alt;
    UINT command;
};

// Several keys may share a command, but each key and modifier combination appears once, since the
// search stops at its first match.
constexpr Accel kAccelerators[] = {
    {'A', true, false, false, ID_EDIT_SELECT_ALL},
    {'C', true, false, false, ID_EDIT_COPY},
    {VK_INSERT, true, false, false, ID_EDIT_COPY},
    {'X', true, false, false, ID_EDIT_CUT},
    {VK_DELETE, false, true, false, ID_EDIT_CUT},
    {'V', true, false, false, ID_EDIT_PASTE},
    {VK_INSERT, false, true, false, ID_EDIT_PASTE},
    {'Z', true, false, false, ID_EDIT_UNDO},
    {'F', true, false, false, ID_FIND_PAGE},
    {'L', true, false, false, ID_OPEN_LOCATION},
    {'O', true, false, false, ID_OPEN_LOCATION},
    {'N', true, false, false, ID_FILE_NEW},
    {'I', true, false, false, ID_MENU_FAVORITES},
    {'P', true, false, false, ID_MENU_PRINT},
    {'R', true, false, false, ID_MENU_REFRESH},
    {F(5), false, false, false, ID_MENU_REFRESH},
    {VK_ESCAPE, false, false, false, ID_MENU_STOP},
    {F(1), false, false, false, ID_MENU_OPTION},
    {F(7), false, false, false, ID_MENU_READ},
    {F(8), false, false, false, ID_MENU_HIRAGANA},
    {F(9), false, false, false, ID_MENU_SMALLER},
    {F(10), false, false, false, ID_MENU_LARGER},
    {F(11), false, false, false, ID_MENU_COLOR},
    {F(12), false, false, false, ID_TOGGLE_CONTROLS},
    {F(6), false, false, false, ID_NEXT_PANE},
    {F(6), false, true, false, ID_PREV_PANE},
    {VK_HOME, false, false, true, ID_MENU_HOME},
    {VK_LEFT, false, false, true, ID_MENU_BACK},
    {VK_RIGHT, false, false, true, ID_MENU_FORWARD},
    {'N', false, false, true, ID_ACCESSIBILITY_ON},
    {'F', false, false, true, ID_ACCESSIBILITY_OFF},
    {VK_PAUSE, false, false, false, ID_RESET_DISPLAY},
    {VK_PRIOR, false, false, true, ID_READ_SPEED_UP},
    {VK_NEXT, false, false, true, ID_READ_SPEED_DOWN},
    {'S', false, false, true, ID_READ_VOLUME_DOWN},
    {'B', false, false, true, ID_READ_VOLUME_UP},
    {F(2), false, true, false, ID_READ_FROM_CARET},
    {F(2), false, false, false, ID_READ_REPEAT},
};

}  // namespace

KeyFilterResult FilterAppMessage(UINT message, UINT vk, const KeyModifiers& mods,
                                 const std::string& rightClickOption) {
    KeyFilterResult r;
    if (message == WM_CONTEXTMENU || message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK) {
        r.swallow = platform::EqualsNoCase(rightClickOption, "しない");
        return r;
    }
    // Other messages, key releases included, keep the default result and pass through untouched.
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return r;
    bool plain = true;
    if (mods.alt &&
        OneOf(vk, {VK_PRIOR, VK_NEXT, VK_HOME, VK_LEFT, VK_RIGHT, 'B', 'F', 'N', 'S'})) {
        r.drain = true;
        plain = false;
    }
    // Ctrl+A, Ctrl+C and Ctrl+F have commands in the table but are not listed here, so they are
    // handed on without a drain.
    if (mods.ctrl && OneOf(vk, {VK_INSERT, 'I', 'L', 'N', 'O', 'P', 'R', 'V', 'X', 'Z'})) {
        r.drain = true;
        plain = false;
    }
    if (mods.shift && OneOf(vk, {VK_INSERT, VK_DELETE, F(2), F(6)})) {
        r.drain = true;
        return r;
    }
    // A modifier that matched no list above does not exclude a key here: Ctrl+F5 is drained like
    // F5, though the table has no command for it.
    if (plain &&
        OneOf(vk, {VK_ESCAPE, F(1), F(2), F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12)}))
        r.drain = true;
    return r;
}

// All three modifiers must match exactly, pressed or not: F6 gives ID_NEXT_PANE, Shift+F6 gives
// ID_PREV_PANE, and Ctrl+Shift+C gives 0.
UINT FindAccelerator(UINT vk, const KeyModifiers& mods) {
    for (const Accel& a : kAccelerators)
        if (a.vk == vk && a.ctrl == mods.ctrl && a.shift == mods.shift && a.alt == mods.alt)
            return a.command;
    return 0;
}

}  // namespace kelva::shell
