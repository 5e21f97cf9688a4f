// CAutoScanDialog: the base of the program's plain dialogs. While the
// dialog is the active window and the user's option "オートスキャン" is
// "する", it presses Tab by itself every "オートスキャン間隔" seconds, so a
// single-switch user can walk the controls and press Enter on the wanted
// one. It also tells the keyboard hook when a menu loop runs in it, so the
// synthesised Tab walks menu items there. A dialog panel shown inside
// another never becomes active, so only the top-level dialog scans.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "foundation/hiragana_display_flag.h"
#include "ui/dialog.h"

namespace kelva::foundation {

class CCvOptionSupportData;

// The auto-scan timer's period: "オートスキャン間隔" seconds in
// milliseconds, within what a timer takes (at most about 24 days).
UINT AutoScanPeriodMs(const CCvOptionSupportData& support);

class CAutoScanDialog : public kelva::ui::CDialog, public CHiraganaDisplayFlag {
  public:
    // The auto-scan timer's id (the main frame's own uses 11).
    static constexpr UINT_PTR kAutoScanTimerId = 17;

    CAutoScanDialog(UINT templateId, kelva::ui::CWnd* parent = nullptr);
    ~CAutoScanDialog() override = default;

    // Restarts the timer, the period read anew, when auto-scan is allowed
    // for the dialog, the option is "する" and the window is enabled.
    void StartAutoScan();
    void StopAutoScan();
    // Records whether auto-scan may run; with apply, starts or stops it at
    // once. Without apply a running timer runs on until the next
    // activation or deactivation.
    void EnableAutoScan(bool allow, bool apply);

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    void DoDataExchange() override {}
    bool OnInitDialog() override;
    void OnActivate(UINT state, kelva::ui::CWnd* other, bool minimized) override;
    // Every timer event counts as a tick; a dialog with timers of its own
    // handles WM_TIMER itself.
    void OnTimer(UINT_PTR id) override;

  private:
    int32_t m_allowAutoScan = 1;
    int32_t m_timerId = -1;  // -1: no timer runs
};

}  // namespace kelva::foundation
