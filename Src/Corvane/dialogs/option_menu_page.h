// COptionMenuPage: the sheet's "メニュー" page. Which of the three button
// patterns the menu bar shows, each radio button showing its pattern as
// pictures of the bar's buttons, and whether the bar is at the top or the
// bottom. User-interface thread only.
#pragma once

#include <array>
#include <memory>

#include "dialogs/option_page.h"
#include "dialogs/option_page_rules.h"
#include "dialogs/option_page_templates.h"
#include "ui/dc.h"

namespace kelva::dialogs {

class COptionMenuPage : public COptionPage {
  public:
    explicit COptionMenuPage(COptionSheet& sheet);
    ~COptionMenuPage() override;

    void FillControls() override;
    bool SaveControls() override;
    void OnRestoreDefaults() override;

    MenuControls Controls() const;
    // The pattern's picture (0 .. 2), null before the page is filled.
    const ui::CDC* Picture(int pattern) const { return m_pictures[pattern].get(); }

  protected:
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    void Fill(const foundation::CCvOptionMenuData& group);
    void RebuildPictures();

    std::array<std::unique_ptr<ui::CDC>, 3> m_pictures;
};

}  // namespace kelva::dialogs
