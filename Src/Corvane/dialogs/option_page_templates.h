// The templates of the reading-aloud, hiragana, input-support, menu and
// other pages, and their control ids. User-interface thread only.
#pragma once

#include "platform/win_types.h"

namespace kelva::dialogs {

// Reading aloud.
inline constexpr UINT IDC_SPEED_SLIDER = 2114;
inline constexpr UINT IDC_VOLUME_SLIDER = 2115;
inline constexpr UINT IDC_PAUSE_YES = 2116;
inline constexpr UINT IDC_PAUSE_NO = 2117;
inline constexpr UINT IDC_BAR_YES = 2600;
inline constexpr UINT IDC_BAR_NO = 2601;
// Hiragana display: level buttons 2121 .. 2125, form buttons 2500 .. 2505.
inline constexpr UINT IDC_LEVEL_FIRST = 2121;
inline constexpr UINT IDC_LEVEL_LAST = 2125;
inline constexpr UINT IDC_FORM_FIRST = 2500;
inline constexpr UINT IDC_FORM_LAST = 2505;
inline constexpr UINT IDC_HIRAGANA_PREVIEW = 2131;
// Input support.
inline constexpr UINT IDC_SCAN_INTERVAL = 2132;
inline constexpr UINT IDC_DWELL_DELAY = 2133;
inline constexpr UINT IDC_SCAN_UNIT = 2134;
inline constexpr UINT IDC_DWELL_UNIT = 2135;
inline constexpr UINT IDC_KEYBOARD_YES = 2139;
inline constexpr UINT IDC_KEYBOARD_NO = 2140;
inline constexpr UINT IDC_DWELL_YES = 2141;
inline constexpr UINT IDC_DWELL_NO = 2142;
inline constexpr UINT IDC_SCAN_YES = 2143;
inline constexpr UINT IDC_SCAN_NO = 2144;
inline constexpr UINT IDC_DWELL_SPIN = 2145;
inline constexpr UINT IDC_SCAN_SPIN = 2146;
inline constexpr UINT IDC_DWELL_SOUND = 2147;
inline constexpr UINT IDC_DWELL_COUNTDOWN = 2148;
// Menu (the pattern buttons are in option_page_rules.h).
inline constexpr UINT IDC_MENU_TOP = 2151;
inline constexpr UINT IDC_MENU_BOTTOM = 2152;
// Other.
inline constexpr UINT IDC_FIRST_PAGE = 2159;
inline constexpr UINT IDC_MAXIMIZE_YES = 2160;
inline constexpr UINT IDC_MAXIMIZE_NO = 2161;
inline constexpr UINT IDC_TOPMOST_YES = 2162;
inline constexpr UINT IDC_TOPMOST_NO = 2163;
inline constexpr UINT IDC_NEW_WINDOWS_YES = 2164;
inline constexpr UINT IDC_NEW_WINDOWS_NO = 2165;
inline constexpr UINT IDC_RIGHT_CLICK_YES = 2166;
inline constexpr UINT IDC_RIGHT_CLICK_NO = 2167;
inline constexpr UINT IDC_CURRENT_PAGE = 2168;
inline constexpr UINT IDC_MAXIMIZE_LABEL = 2170;
inline constexpr UINT IDC_NEW_WINDOWS_LABEL = 2172;

// Registers the five templates (once).
void RegisterOptionPageTemplates();

}  // namespace kelva::dialogs
