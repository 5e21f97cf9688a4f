// Keys: the state of each key as this process saw it, synthetic key
// strokes, waiting out a held key, and the menu mode in which Tab walks
// menu items. Every key event of the process passes one filter here
// before GTK handles it. GUI thread only.
#pragma once

#include <functional>

#include "ui/win_defs.h"

namespace kelva::ui {

// Synthesises Ctrl down (when ctrl), Shift down (when shift), the key
// down, the key up, Shift up, Ctrl up, queued behind the events already
// waiting, for the active window of this process (nothing when none is
// active). Returns 0.
int SendKeyStroke(UINT vk, bool shift, bool ctrl);

// While the menu mode is on, a Tab key-down becomes Up (with Shift) or
// Down (without), so the synthesised Tab of auto-scan walks menu items.
void SetMenuMode(bool on);
bool GetMenuMode();

// True while the key is down (pressed and not yet released here); the
// left mouse button is VK_LBUTTON.
bool IsKeyDown(UINT vk);

// The kana lock key of a Japanese keyboard toggles the lock. While it is
// on, the keys of the voiced and semi-voiced marks (0xC0, 0xDB) type those
// marks; every other key types as without it.
inline constexpr UINT VK_KANA = 0x15;
bool IsKanaLocked();
// As the system's key state: bit 0x8000 set while the key is down.
short GetKeyState(UINT vk);

// Runs the loop, throwing every key event away, until vk is released,
// then drops key events and key messages still queued: a held key acts
// once. Returns at once (after dropping) when vk is not down.
void WaitKeyReleased(UINT vk);
void RemoveQueuedKeys();
// Runs the loop for ms milliseconds (painting goes on), throwing key
// events away meanwhile: a visible pause during which keys do not act.
void PauseSwallowingKeys(unsigned ms);

// The application's keyboard hook: called with every key event of the
// process (after the menu mode's Tab), with the key and whether it goes
// down; true swallows the event. Empty removes it.
using KeyHook = std::function<bool(UINT vk, bool down)>;
void SetKeyHook(KeyHook hook);
// A hook of a window that filters keys while it is active, run before the
// application's: the one added last runs first, and a key it swallows
// goes no further. Returns an id for RemoveKeyHook (never 0).
int AddKeyHook(KeyHook hook);
void RemoveKeyHook(int id);

// The application's message filter: runs before any window's
// PreTranslateMessage for every posted message, every key message and
// every right-button press (WM_RBUTTONDOWN, WM_RBUTTONDBLCLK at the
// window under the pointer); true swallows it. Empty removes it.
using AppMessageFilter = std::function<bool(MSG* msg)>;
void SetAppMessageFilter(AppMessageFilter filter);
bool RunAppMessageFilter(MSG* msg);

// Key codes from and to GDK key values; 0 when there is none. The
// punctuation keys (0xBA-0xC0, 0xDB, 0xDD) and Shift with the digits are
// those of a Japanese keyboard; 0x1C is the conversion key.
UINT VirtualKeyFromKeyval(unsigned keyval);
unsigned KeyvalFromVirtualKey(UINT vk, bool shift);

}  // namespace kelva::ui
