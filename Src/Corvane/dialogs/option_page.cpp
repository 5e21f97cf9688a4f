/*
 * Holds the steps the option pages share, while the derived pages supply FillControls,
 * SaveControls and OnRestoreDefaults. Opening runs fonts, captions, then the fill; applying runs
 * the base check, the save, then the sheet. Commands a derived page does not handle end up in
 * OnCommand here.
 */
#include "dialogs/option_page.h"

#include "dialogs/option_sheet.h"
#include "ui/controls.h"

namespace kelva::dialogs {

bool COptionPage::OnInitDialog() {
    ui::CPropertyPage::OnInitDialog();
    const ui::CFont* font = m_sheet.Host().UiFont(12);
    for (ui::CWnd* child : GetChildren()) {
        const bool labelled = dynamic_cast<ui::CButton*>(child) ||
                              dynamic_cast<ui::CStatic*>(child) || dynamic_cast<ui::CEdit*>(child);
        if (!labelled) continue;
        if (font) child->SetFont(*font);
        const std::string caption = child->GetWindowText();
        if (!caption.empty())
            child->SetWindowText(m_sheet.Host().ConvertUiText(caption, GetFlag()));
    }
    // Last, so that the values written into edits are not run through the caption conversion
    // above. A derived page must have whatever its fill needs ready before calling this method.
    FillControls();
    return true;
}

void COptionNotifyEdit::OnTextChanged() {
    // SendMessage returns after the parent has handled the change, so a page's OnCommand can run
    // in the middle of its own SetWindowText.
    if (ui::CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

bool COptionPage::IsChecked(UINT id) const {
    auto* button = dynamic_cast<ui::CButton*>(GetDlgItem(id));
    // A missing control reads as unchecked.
    return button && button->GetCheck() == BST_CHECKED;
}

void COptionPage::Check(UINT id, bool checked) {
    if (auto* button = dynamic_cast<ui::CButton*>(GetDlgItem(id)))
        button->SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
}

UINT COptionPage::CheckedOf(UINT first, UINT last) const {
    // Needs consecutive ids; the lowest checked one wins.
    for (UINT id = first; id <= last; ++id)
        if (IsChecked(id)) return id;
    return 0;
}

bool COptionPage::MarkModifiedBy(UINT id, std::initializer_list<UINT> ids) {
    for (UINT one : ids)
        if (one == id) {
            SetModified(true);
            return true;
        }
    return false;
}

void COptionPage::SetControlFont(UINT id, const ui::CFont* font) {
    if (ui::CWnd* control = GetDlgItem(id); control && font) control->SetFont(*font);
}

bool COptionPage::OnApply() {
    if (!ui::CPropertyPage::OnApply()) return false;
    if (!SaveControls()) return false;
    // Cleared once the values are saved, even if the sheet then fails to apply them.
    m_restored = 0;
    return m_sheet.ApplyPage(GetTemplateId()) != 0;
}

bool COptionPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_RESTORE_DEFAULTS) {
        OnRestoreDefaults();
        return true;
    }
    return ui::CPropertyPage::OnCommand(wParam, lParam);
}

}  // namespace kelva::dialogs
