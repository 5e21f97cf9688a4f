// The browser shell's fixed numbers: private window messages, command ids,
// the option-change flags, the timers and the application title. Other
// copies of the program, the support tool and stored settings rely on
// them, so they never change.
#pragma once

#include "platform/message_core.h"
#include "ui/win_defs.h"

namespace kelva::shell {

// Private messages.
inline constexpr UINT UWM_TAB_FOCUS = 0x4405;
inline constexpr UINT UWM_INITIAL_FOCUS = 0x4406;
inline constexpr UINT UWM_BUTTON_KILLFOCUS = 0x4409;
inline constexpr UINT UWM_START_INPUT_SUPPORT = 0x440C;
inline constexpr UINT UWM_NAVIGATE_STORED = 0x4410;
inline constexpr UINT UWM_BROWSER_GETDLGCODE = 0x4414;
inline constexpr UINT UWM_BROWSER_DESTROY = 0x4415;
inline constexpr UINT UWM_OPTION_CHANGED = 0x4421;
inline constexpr UINT UWM_APPLY_SETTINGS = 0x4422;

// Window messages of the frame beyond the message core's.
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;

// Option-change flags of UWM_OPTION_CHANGED and UWM_APPLY_SETTINGS.
inline constexpr WPARAM kRelayoutBars = 0x1;
inline constexpr WPARAM kReloadPage = 0x2;
inline constexpr WPARAM kMaximizeByOption = 0x4;
inline constexpr WPARAM kTopmostByOption = 0x8;
inline constexpr WPARAM kReapplyStyleSheet = 0x10;
inline constexpr WPARAM kAccessibilityOn = 0x20;
inline constexpr WPARAM kAccessibilityOff = 0x40;
inline constexpr WPARAM kRerunAfterLoad = 0x200;
inline constexpr WPARAM kReloadWindowSettings = 0x400;

// Commands.
inline constexpr UINT ID_FIND_PAGE = 32768;
inline constexpr UINT ID_PAGE_PROPERTIES = 32769;
inline constexpr UINT ID_TOGGLE_CONTROLS = 32770;
inline constexpr UINT ID_OPEN_LOCATION = 32772;
inline constexpr UINT ID_READ_SPEED_UP = 32773;
inline constexpr UINT ID_READ_SPEED_DOWN = 32774;
inline constexpr UINT ID_READ_VOLUME_DOWN = 32775;
inline constexpr UINT ID_READ_VOLUME_UP = 32776;
inline constexpr UINT ID_READ_FROM_CARET = 32777;
inline constexpr UINT ID_READ_REPEAT = 32778;
inline constexpr UINT ID_ACCESSIBILITY_TOGGLE = 32779;
inline constexpr UINT ID_ACCESSIBILITY_ON = 32781;
inline constexpr UINT ID_ACCESSIBILITY_OFF = 32782;
inline constexpr UINT ID_RESET_DISPLAY = 32783;
// The page source has no command of its own in the default menu's table;
// it gets this one so that its item does not reset the display.
inline constexpr UINT ID_VIEW_SOURCE = 32784;
inline constexpr UINT ID_MENU_UP = 2266;
inline constexpr UINT ID_MENU_DOWN = 2267;
inline constexpr UINT ID_MENU_BACK = 2268;
inline constexpr UINT ID_MENU_FORWARD = 2269;
inline constexpr UINT ID_MENU_STOP = 2270;
inline constexpr UINT ID_MENU_REFRESH = 2271;
inline constexpr UINT ID_MENU_HOME = 2272;
inline constexpr UINT ID_MENU_FAVORITES = 2273;
inline constexpr UINT ID_MENU_READ = 2274;
inline constexpr UINT ID_MENU_HIRAGANA = 2275;
inline constexpr UINT ID_MENU_SMALLER = 2276;
inline constexpr UINT ID_MENU_LARGER = 2277;
inline constexpr UINT ID_MENU_COLOR = 2278;
inline constexpr UINT ID_MENU_PRINT = 2279;
inline constexpr UINT ID_MENU_OPTION = 2280;
inline constexpr UINT ID_MENU_EXIT = 2281;
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_SAVE_AS = 57604;
inline constexpr UINT ID_FILE_PAGE_SETUP = 57605;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_APP_CLOSE = 57665;
inline constexpr UINT ID_NEXT_PANE = 57680;
inline constexpr UINT ID_PREV_PANE = 57681;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;
inline constexpr UINT ID_UNUSABLE_BUTTON = 2482;

// Status-bar panes.
inline constexpr UINT ID_PANE_PROGRESS = 32787;
inline constexpr UINT ID_PANE_SECURE = 32788;
inline constexpr UINT ID_INDICATOR_KANA = 59142;
inline constexpr UINT ID_INDICATOR_CAPS = 59137;
inline constexpr UINT ID_INDICATOR_NUM = 59138;
inline constexpr UINT ID_INDICATOR_SCRL = 59139;

inline constexpr UINT_PTR kAutoScanTimer = 11;
// The up and down buttons' scrolling, one step each tick (100 ms).
inline constexpr UINT_PTR kScrollTimer = 93;

// The title that ends every frame caption; other copies and the support
// tool find the program's windows by it.
inline constexpr const char* kAppTitle = "Kelva V01L40";

}  // namespace kelva::shell
