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
    FillControls();
    return true;
}

bool COptionPage::OnApply() {
    if (!ui::CPropertyPage::OnApply()) return false;
    if (!SaveControls()) return false;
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
