// COptionPage: what every page of the options sheet does. On creation its
// labels, buttons and edits get the interface's 12-point bold font and
// their captions in hiragana when the page's flag is set, and the controls
// are filled from the working copy; on apply the controls are saved and
// the page's group applied by the sheet; "全て元に戻す" (2022) shows the
// defaults and marks the page changed when they differ from what it holds.
// User-interface thread only.
#pragma once

#include <initializer_list>

#include "foundation/hiragana_display_flag.h"
#include "ui/controls.h"
#include "ui/property_sheet.h"

namespace kelva::dialogs {

class COptionSheet;

inline constexpr UINT IDC_RESTORE_DEFAULTS = 2022;

// An edit that tells its parent of every change of its text, as
// WM_COMMAND (id, EN_CHANGE).
class COptionNotifyEdit : public ui::CEdit {
  protected:
    void OnTextChanged() override;
};

class COptionPage : public ui::CPropertyPage, public foundation::CHiraganaDisplayFlag {
  public:
    COptionPage(UINT templateId, COptionSheet& sheet) : CPropertyPage(templateId), m_sheet(sheet) {}

    // The controls from the working copy, and back into it (false: a value
    // is refused and the page stays).
    virtual void FillControls() = 0;
    virtual bool SaveControls() = 0;
    virtual void OnRestoreDefaults() = 0;

    bool OnApply() override;
    bool IsRestored() const { return m_restored != 0; }
    // A check box or radio button of the page: checked, or check it (the
    // other radio buttons of its group are cleared).
    bool IsChecked(UINT id) const;
    void Check(UINT id, bool checked = true);
    // The button of the group first .. last that is checked, or 0.
    UINT CheckedOf(UINT first, UINT last) const;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The rule of "全て元に戻す" once the controls are saved: the caller
    // fills the controls from the defaults when this says so.
    template <class Group>
    bool RestoreShowsDefaults(const Group& working);

    // A click on one of ids marks the page modified; true when id is one.
    bool MarkModifiedBy(UINT id, std::initializer_list<UINT> ids);
    // Sets a control's font; the caller keeps the font.
    void SetControlFont(UINT id, const ui::CFont* font);

    COptionSheet& m_sheet;
    int32_t m_restored = 0;
};

}  // namespace kelva::dialogs

#include "dialogs/option_sheet_model.h"

namespace kelva::dialogs {

template <class Group>
bool COptionPage::RestoreShowsDefaults(const Group& working) {
    switch (RestoreDefaultsOutcome(working, m_restored != 0)) {
        case RestoreOutcome::ShowDefaults:
            SetModified(true);
            m_restored = 1;
            return true;
        case RestoreOutcome::ClearModified:
            SetModified(false);
            return false;
        case RestoreOutcome::Nothing:
            return false;
    }
    return false;
}

}  // namespace kelva::dialogs
