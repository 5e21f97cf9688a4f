/*
 * Moves the input support options between the sheet's option data and radio pairs, check boxes and
 * two number edits with spin buttons. Fill and Controls are the two directions, with
 * SupportControls as the form in between. Numbers travel as text, and OnKillActive asks for the
 * range check before the page may be left. Switching dwell click or scanning on or off also
 * enables or greys the controls that depend on it.
 */
#include "dialogs/option_support_page.h"

#include "dialogs/option_sheet.h"
#include "foundation/ui/message_box.h"

namespace kelva::dialogs {

using foundation::CCvOptionSupportData;

COptionSupportPage::COptionSupportPage(COptionSheet& sheet) : COptionPage(kPageSupport, sheet) {
    BindControl(IDC_DWELL_DELAY, &m_dwellDelay);
    BindControl(IDC_SCAN_INTERVAL, &m_scanInterval);
    BindControl(IDC_DWELL_SPIN, &m_dwellSpin);
    BindControl(IDC_SCAN_SPIN, &m_scanSpin);
}

void COptionSupportPage::EnableDwell(bool on) {
    for (UINT id :
         {IDC_DWELL_DELAY, IDC_DWELL_SPIN, IDC_DWELL_UNIT, IDC_DWELL_SOUND, IDC_DWELL_COUNTDOWN})
        if (ui::CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    // Asks for a repaint of the spin so that its arrows are drawn for the new state.
    m_dwellSpin.Invalidate();
}

void COptionSupportPage::EnableScan(bool on) {
    for (UINT id : {IDC_SCAN_INTERVAL, IDC_SCAN_SPIN, IDC_SCAN_UNIT})
        if (ui::CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    m_scanSpin.Invalidate();
}

void COptionSupportPage::Fill(const CCvOptionSupportData& group) {
    const SupportControls c = SupportControlsFrom(group);
    Check(c.autoScan ? IDC_SCAN_YES : IDC_SCAN_NO);
    EnableScan(c.autoScan);
    // PreTranslateMessage finds the edit through this link, so before the first Fill the Up and
    // Down keys go on to the base class.
    m_scanSpin.SetBuddy(&m_scanInterval);
    m_scanSpin.SetBase(10);
    m_scanSpin.SetRange(kScanIntervalRange.min, kScanIntervalRange.max);
    m_scanInterval.SetWindowText(c.scanInterval);
    Check(c.autoKeyboard ? IDC_KEYBOARD_YES : IDC_KEYBOARD_NO);
    Check(c.dwellClick ? IDC_DWELL_YES : IDC_DWELL_NO);
    EnableDwell(c.dwellClick);
    m_dwellSpin.SetBuddy(&m_dwellDelay);
    m_dwellSpin.SetBase(10);
    m_dwellSpin.SetRange(kDwellDelayRange.min, kDwellDelayRange.max);
    m_dwellDelay.SetWindowText(c.dwellDelay);
    Check(IDC_DWELL_COUNTDOWN, c.dwellCountdown);
    Check(IDC_DWELL_SOUND, c.dwellSound);
}

void COptionSupportPage::FillControls() {
    Fill(m_sheet.GetOptionData().m_support);
    // Set only after Fill, because SetWindowText can raise EN_CHANGE while Fill runs. It is not
    // cleared again, so during a later fill NumberDiffers alone decides whether such a notice
    // counts.
    m_filled = true;
}

SupportControls COptionSupportPage::Controls() const {
    SupportControls c;
    c.dwellClick = IsChecked(IDC_DWELL_YES);
    c.dwellDelay = m_dwellDelay.GetText();
    c.dwellSound = IsChecked(IDC_DWELL_SOUND);
    c.dwellCountdown = IsChecked(IDC_DWELL_COUNTDOWN);
    c.autoScan = IsChecked(IDC_SCAN_YES);
    c.scanInterval = m_scanInterval.GetText();
    c.autoKeyboard = IsChecked(IDC_KEYBOARD_YES);
    return c;
}

bool COptionSupportPage::SaveControls() {
    SaveSupportControls(Controls(), m_sheet.GetOptionData().m_support);
    return true;
}

void COptionSupportPage::OnRestoreDefaults() {
    // Puts the shown state into the option data first, since RestoreShowsDefaults decides from
    // that data whether the defaults are to be shown.
    SaveControls();
    if (RestoreShowsDefaults(m_sheet.GetOptionData().m_support)) Fill(CCvOptionSupportData());
}

bool COptionSupportPage::OnKillActive() {
    const std::optional<RangeError> error = CheckSupportRanges(Controls());
    if (!error) return true;
    foundation::ShowMessageBox(GetTopLevel(), RangeMessage(error->range), "",
                               foundation::MB_OK | foundation::MB_ICONEXCLAMATION, true, GetFlag());
    // error->edit is the control id of the edit with the wrong number. Focus and a full selection
    // let the next typed digit replace it.
    ui::CEdit& edit = Edit(error->edit);
    edit.SetFocus();
    edit.SelectAll();
    return false;
}

bool COptionSupportPage::PreTranslateMessage(MSG* msg) {
    // Up and Down in a number edit step it, as its arrows do.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
        const HWND target = msg->hwnd;
        for (ui::CSpinButtonCtrl* spin : {&m_dwellSpin, &m_scanSpin}) {
            ui::CEdit* buddy = spin->GetBuddy();
            // Only a key aimed at a spin's own enabled edit is taken. Returning true ends the
            // handling of the message, so the edit does not move its caret as well.
            if (buddy && buddy->GetSafeHwnd() == target && buddy->IsWindowEnabled()) {
                spin->StepBuddy(msg->wParam == VK_UP ? 1 : -1);
                return true;
            }
        }
    }
    return COptionPage::PreTranslateMessage(msg);
}

bool COptionSupportPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const foundation::CCvOptionSupportData& global = m_sheet.Host().GlobalOptions().m_support;
    switch (id) {
        case IDC_SCAN_YES:
        case IDC_SCAN_NO:
            EnableScan(id != IDC_SCAN_NO);
            SetModified(true);
            return true;
        case IDC_DWELL_YES:
        case IDC_DWELL_NO:
            EnableDwell(id != IDC_DWELL_NO);
            SetModified(true);
            return true;
        case IDC_SCAN_INTERVAL:
        case IDC_DWELL_DELAY:
            // Other notices from the edits, such as focus changes, leave the switch and are passed
            // on.
            if (HIWORD(wParam) != EN_CHANGE) break;
            // The number is compared with the global options, not with the sheet's copy. Typing
            // the global value back does not mark the page, but a mark already set stays, as
            // nothing here clears it.
            if (m_filled && NumberDiffers(Edit(id).GetText(), id == IDC_SCAN_INTERVAL
                                                                  ? global.m_autoScanInterval
                                                                  : global.m_dwellTime))
                SetModified(true);
            return true;
        default:
            break;
    }
    if (MarkModifiedBy(id,
                       {IDC_KEYBOARD_YES, IDC_KEYBOARD_NO, IDC_DWELL_SOUND, IDC_DWELL_COUNTDOWN}))
        return true;
    return COptionPage::OnCommand(wParam, lParam);
}

}  // namespace kelva::dialogs
