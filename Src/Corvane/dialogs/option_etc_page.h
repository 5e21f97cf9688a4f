// COptionEtcPage: the sheet's "その他" page. The first page (at most 128
// bytes; empty is "about:blank"), taken from the calling window by
// "今のページ"; maximised and always-on-top windows; whether pages may open
// new windows and whether the right mouse button works.
// User-interface thread only.
#pragma once

#include "dialogs/option_page.h"
#include "dialogs/option_page_rules.h"
#include "dialogs/option_page_templates.h"

namespace kelva::dialogs {

class COptionEtcPage : public COptionPage {
  public:
    explicit COptionEtcPage(COptionSheet& sheet);

    void FillControls() override;
    // False (with a message, and the edit back to the stored first page)
    // for a first page over 128 bytes.
    bool SaveControls() override;
    void OnRestoreDefaults() override;

    EtcControls Controls() const;
    ui::CEdit& FirstPageEdit() { return m_firstPage; }

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill(const foundation::CCvOptionEtcData& group);

    COptionNotifyEdit m_firstPage;
    bool m_filled = false;  // the edit's own first text is no change
};

}  // namespace kelva::dialogs
