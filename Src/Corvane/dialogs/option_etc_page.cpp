/*
 * Moves the page's options between the sheet's working copy and the controls, with the conversions
 * and the length check left to EtcControlsFrom and SaveEtcControls. Fill writes a group to the
 * screen and SaveControls reads the screen back, so showing the defaults changes no stored value
 * until the next save. OnCommand decides which user actions mark the page modified.
 */
#include "dialogs/option_etc_page.h"

#include "dialogs/option_sheet.h"
#include "foundation/ui/message_box.h"

namespace kelva::dialogs {

using foundation::CCvOptionEtcData;

COptionEtcPage::COptionEtcPage(COptionSheet& sheet) : COptionPage(kPageEtc, sheet) {
    BindControl(IDC_FIRST_PAGE, &m_firstPage);
}

bool COptionEtcPage::OnInitDialog() {
    // The base gives every label the 12-point font, so the smaller one has to be set after it.
    COptionPage::OnInitDialog();
    // Room for ruby above the two longer labels.
    if (EtcLabelsWithRuby(m_sheet.IsAccessibilityOn() != 0, GetFlag(),
                          m_sheet.GetOptionData().m_hiragana.m_level))
        for (UINT id : {IDC_MAXIMIZE_LABEL, IDC_NEW_WINDOWS_LABEL})
            SetControlFont(id, m_sheet.Host().UiFont(10));
    return true;
}

void COptionEtcPage::Fill(const CCvOptionEtcData& group) {
    const EtcControls c = EtcControlsFrom(group);
    m_firstPage.SetWindowText(c.firstPage);
    Check(c.maximize ? IDC_MAXIMIZE_YES : IDC_MAXIMIZE_NO);
    Check(c.topmost ? IDC_TOPMOST_YES : IDC_TOPMOST_NO);
    Check(c.newWindows ? IDC_NEW_WINDOWS_YES : IDC_NEW_WINDOWS_NO);
    Check(c.rightClick ? IDC_RIGHT_CLICK_YES : IDC_RIGHT_CLICK_NO);
}

void COptionEtcPage::FillControls() {
    // Set before Fill: an EN_CHANGE sent while the base was still converting captions is ignored,
    // and from here on texts are compared.
    m_filled = true;
    Fill(m_sheet.GetOptionData().m_etc);
}

EtcControls COptionEtcPage::Controls() const {
    return {m_firstPage.GetText(), IsChecked(IDC_MAXIMIZE_YES), IsChecked(IDC_TOPMOST_YES),
            IsChecked(IDC_NEW_WINDOWS_YES), IsChecked(IDC_RIGHT_CLICK_YES)};
}

bool COptionEtcPage::SaveControls() {
    CCvOptionEtcData& group = m_sheet.GetOptionData().m_etc;
    // A refusal leaves the group untouched, so its first page is still the stored one to put back
    // in the edit.
    if (SaveEtcControls(Controls(), group)) return true;
    foundation::ShowMessageBox(GetTopLevel(), "URLは半角１２８文字以内です。", "",
                               foundation::MB_OK | foundation::MB_ICONEXCLAMATION, true, GetFlag());
    m_firstPage.SetWindowText(group.m_firstPage);
    return false;
}

void COptionEtcPage::OnRestoreDefaults() {
    // Saved first so that the comparison with the defaults sees what is on the screen.
    SaveControls();
    if (RestoreShowsDefaults(m_sheet.GetOptionData().m_etc)) Fill(CCvOptionEtcData());
}

bool COptionEtcPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    switch (id) {
        case IDC_CURRENT_PAGE:
            m_firstPage.SetWindowText(m_sheet.Host().CurrentPageUrl());
            // Marked here as well, because the EN_CHANGE branch stays silent when the address
            // equals the global first page.
            SetModified(true);
            return true;
        case IDC_FIRST_PAGE:
            if (HIWORD(wParam) != EN_CHANGE) break;
            if (m_filled && FirstPageDiffers(m_firstPage.GetText(),
                                             m_sheet.Host().GlobalOptions().m_etc.m_firstPage))
                SetModified(true);
            return true;
        default:
            break;
    }
    if (MarkModifiedBy(
            id, {IDC_MAXIMIZE_YES, IDC_MAXIMIZE_NO, IDC_TOPMOST_YES, IDC_TOPMOST_NO,
                 IDC_NEW_WINDOWS_YES, IDC_NEW_WINDOWS_NO, IDC_RIGHT_CLICK_YES, IDC_RIGHT_CLICK_NO}))
        return true;
    return COptionPage::OnCommand(wParam, lParam);
}

}  // namespace kelva::dialogs
