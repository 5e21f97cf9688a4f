// COptionSpeechPage: the sheet's "読み上げ" page. The reading speed and
// volume on two sliders of 0 .. 9, whether reading pauses at paragraphs
// and whether the reading-content bar is shown. User-interface thread only.
#pragma once

#include "dialogs/option_page.h"
#include "dialogs/option_page_rules.h"
#include "dialogs/option_page_templates.h"
#include "ui/range_controls.h"

namespace kelva::dialogs {

class COptionSpeechPage : public COptionPage {
  public:
    explicit COptionSpeechPage(COptionSheet& sheet);

    void FillControls() override;
    bool SaveControls() override;
    void OnRestoreDefaults() override;

    // What the page holds now (the sliders' remembered positions).
    SpeechControls Controls() const;
    ui::CSliderCtrl& Slider(UINT id) { return id == IDC_SPEED_SLIDER ? m_speed : m_volume; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill(const foundation::CCvOptionSpeechData& group);

    ui::CSliderCtrl m_speed;
    ui::CSliderCtrl m_volume;
    int32_t m_speedPos = 5;
    int32_t m_volumePos = 7;
};

}  // namespace kelva::dialogs
