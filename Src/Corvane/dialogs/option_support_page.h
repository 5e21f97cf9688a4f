// COptionSupportPage: the sheet's "入力支援" page. The dwell click with its
// delay (3 .. 60 s), sound and countdown; automatic focus scanning with its
// interval (2 .. 60 s); the software keyboard shown by itself. A number
// outside its range keeps the user on the page with a message, but only
// while its option is on (a greyed-out number is not the user's to fix).
// User-interface thread only.
#pragma once

#include "dialogs/option_page.h"
#include "dialogs/option_page_rules.h"
#include "dialogs/option_page_templates.h"
#include "ui/range_controls.h"

namespace kelva::dialogs {

class COptionSupportPage : public COptionPage {
  public:
    explicit COptionSupportPage(COptionSheet& sheet);

    void FillControls() override;
    bool SaveControls() override;
    void OnRestoreDefaults() override;
    // False (with the range message) while a number in use is out of range.
    bool OnKillActive() override;

    SupportControls Controls() const;
    ui::CEdit& Edit(UINT id) { return id == IDC_DWELL_DELAY ? m_dwellDelay : m_scanInterval; }
    ui::CSpinButtonCtrl& Spin(UINT id) { return id == IDC_DWELL_SPIN ? m_dwellSpin : m_scanSpin; }

    bool PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill(const foundation::CCvOptionSupportData& group);
    void EnableDwell(bool on);
    void EnableScan(bool on);

    COptionNotifyEdit m_dwellDelay;
    COptionNotifyEdit m_scanInterval;
    ui::CSpinButtonCtrl m_dwellSpin;
    ui::CSpinButtonCtrl m_scanSpin;
    bool m_filled = false;  // the edits' own first texts are no change
};

}  // namespace kelva::dialogs
