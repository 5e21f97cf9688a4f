/*
 * Moves the speech options between the sheet's shared option data and the page's two sliders and
 * two yes/no radio pairs, with SpeechControls as the form in between. Slider positions are kept in
 * members as well: Fill sets them along with the sliders, the scroll handler refreshes them, and
 * Controls reads the members rather than the sliders. A save therefore stores the position last
 * filled in or reported by a scroll message.
 */
#include "dialogs/option_speech_page.h"

#include "dialogs/option_page_templates.h"
#include "dialogs/option_sheet.h"

namespace kelva::dialogs {

using foundation::CCvOptionSpeechData;

COptionSpeechPage::COptionSpeechPage(COptionSheet& sheet) : COptionPage(kPageSpeech, sheet) {
    BindControl(IDC_SPEED_SLIDER, &m_speed);
    BindControl(IDC_VOLUME_SLIDER, &m_volume);
}

void COptionSpeechPage::Fill(const CCvOptionSpeechData& group) {
    const SpeechControls c = SpeechControlsFrom(group);
    for (ui::CSliderCtrl* slider : {&m_speed, &m_volume}) slider->SetRange(kSliderMin, kSliderMax);
    m_speedPos = c.speed;
    m_volumePos = c.volume;
    m_speed.SetPos(c.speed);
    m_volume.SetPos(c.volume);
    Check(c.pauseAtParagraph ? IDC_PAUSE_YES : IDC_PAUSE_NO);
    Check(c.showReadingBar ? IDC_BAR_YES : IDC_BAR_NO);
}

void COptionSpeechPage::FillControls() {
    Fill(m_sheet.GetOptionData().m_speech);
}

SpeechControls COptionSpeechPage::Controls() const {
    return {m_speedPos, m_volumePos, IsChecked(IDC_PAUSE_YES), IsChecked(IDC_BAR_YES)};
}

bool COptionSpeechPage::SaveControls() {
    SaveSpeechControls(Controls(), m_sheet.GetOptionData().m_speech);
    return true;
}

void COptionSpeechPage::OnRestoreDefaults() {
    // The current controls are saved first so that RestoreShowsDefaults judges the page as it
    // stands. Fill then changes only the controls and the remembered positions, not the option
    // data.
    SaveControls();
    if (RestoreShowsDefaults(m_sheet.GetOptionData().m_speech)) Fill(CCvOptionSpeechData());
}

LRESULT COptionSpeechPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_HSCROLL) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        // lParam is null when the scroll comes from a window's own scroll bar, and a slider
        // without a window has a null handle too; the test for null keeps the two from matching.
        if (from && from == m_speed.GetSafeHwnd()) m_speedPos = m_speed.GetPos();
        if (from && from == m_volume.GetSafeHwnd()) m_volumePos = m_volume.GetPos();
        SetModified(true);
    }
    return COptionPage::WindowProc(msg, wParam, lParam);
}

bool COptionSpeechPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (MarkModifiedBy(LOWORD(wParam), {IDC_PAUSE_YES, IDC_PAUSE_NO, IDC_BAR_YES, IDC_BAR_NO}))
        return true;
    return COptionPage::OnCommand(wParam, lParam);
}

}  // namespace kelva::dialogs
