/*
 * CvHook: watches the pointer anywhere on the desktop and tells one window
 * when it has moved away from where it was last reported.
 *
 * The library posts WM_CVH_MOUSEMOVED to the registered window (through
 * the message core) whenever the pointer leaves the quiet square around
 * the last reported position: half-size "mouse area" (4) on every side,
 * left and top edges inside, right and bottom edges outside. wParam is the
 * mouse message that moved it (WM_MOUSEMOVE), lParam 0; the receiver reads
 * the pointer position itself.
 *
 * The pointer is read from the X11 display named by DISPLAY (XInput2 raw
 * motion, or polling where the server lacks XInput2); without an X11
 * display the hook cannot be installed.
 *
 * Thread-safety: call the exports from the user-interface thread. Reports
 * come from the library's own thread as posted messages. A failure to
 * install or remove the hook is shown to the user as a message box owned
 * by the registered window, through the platform's message box.
 */
#pragma once

#include "platform/win_types.h"

#define WM_CVH_MOUSEMOVED 0x440D

#ifdef __cplusplus
extern "C" {
#endif

/* Registers the window that receives WM_CVH_MOUSEMOVED (null: none, and
 * movements are still followed). Returns 0. */
int CVH_SetMainHWND(HWND hwnd);
/* Sets the half-size in pixels of the quiet square; returns it. */
int CVH_SetMouseArea(int area);
/* 1 while a hook is installed, else 0. */
int CVH_IsMouseHooking(void);
/* Removes any hook and installs a new one: 0 on success (also when the old
 * hook could not be removed and stays in place), -1 when none could be
 * installed. */
int CVH_SetMouseHook(void);
/* Removes the hook: 0 on success or when none was installed, -1 when it
 * could not be removed (it stays installed). The next movement after this
 * is always reported. */
int CVH_EndMouseHook(void);

#ifdef __cplusplus
}
#endif
