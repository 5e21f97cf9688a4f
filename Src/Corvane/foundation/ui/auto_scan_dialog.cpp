/*
 * Runs a timer that presses Tab while the dialog is active. Activation starts it and deactivation
 * stops it; m_timerId records whether there is a timer to kill. Menu loops are reported to the
 * keyboard code on their way through WindowProc.
 */
#include "foundation/ui/auto_scan_dialog.h"

#include <algorithm>

#include "foundation/ui/app_option_data.h"
#include "ui/keyboard.h"

namespace kelva::foundation {

using kelva::ui::CWnd;

UINT AutoScanPeriodMs(const CCvOptionSupportData& support) {
    // Seconds to milliseconds without overflow.
    return static_cast<UINT>(
        std::clamp<int64_t>(int64_t{support.m_autoScanInterval} * 1000, 0, 0x7FFFFFFF));
}

CAutoScanDialog::CAutoScanDialog(UINT templateId, CWnd* parent)
    : kelva::ui::CDialog(templateId, parent) {}

void CAutoScanDialog::StartAutoScan() {
    // Stopping first also covers the case where the option was switched off or the window disabled
    // since the last start: the old timer ends even if no new one begins.
    StopAutoScan();
    const CCvOptionSupportData& support = GetAppOptionData().m_support;
    if (!m_allowAutoScan || support.m_autoScan != "する" || !IsWindowEnabled()) return;
    // A failed start stores 0: auto-scan then simply does not run.
    m_timerId = static_cast<int32_t>(SetTimer(kAutoScanTimerId, AutoScanPeriodMs(support)));
}

void CAutoScanDialog::StopAutoScan() {
    if (m_timerId == -1) return;
    KillTimer(static_cast<UINT_PTR>(m_timerId));
    m_timerId = -1;
}

void CAutoScanDialog::EnableAutoScan(bool allow, bool apply) {
    m_allowAutoScan = allow;
    if (!apply) return;
    if (allow)
        StartAutoScan();
    else
        StopAutoScan();
}

bool CAutoScanDialog::OnInitDialog() {
    kelva::ui::CDialog::OnInitDialog();
    return true;
}

void CAutoScanDialog::OnActivate(UINT state, CWnd* other, bool minimized) {
    kelva::ui::CDialog::OnActivate(state, other, minimized);
    if (state != WA_INACTIVE)
        StartAutoScan();
    else
        StopAutoScan();
}

void CAutoScanDialog::OnTimer(UINT_PTR id) {
    // The key stroke goes to whatever has the focus, not to this dialog, so a tick arriving while
    // another window is active must not send it.
    if (CWnd::GetActiveWindow() == this) kelva::ui::SendKeyStroke(VK_TAB, false, false);
    kelva::ui::CDialog::OnTimer(id);
}

LRESULT CAutoScanDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ENTERMENULOOP)
        kelva::ui::SetMenuMode(true);
    else if (msg == WM_EXITMENULOOP)
        kelva::ui::SetMenuMode(false);
    return kelva::ui::CDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace kelva::foundation
