#include "dialogs/option_sheet.h"

#include <algorithm>

#include "dialogs/option_color_size_page.h"
#include "ui/keyboard.h"
#include "ui/pointer.h"

namespace kelva::dialogs {

namespace {

constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 39;

}  // namespace

COptionSheet::COptionSheet(IOptionSheetHost& host, ui::CWnd* parent, int firstPage)
    : ui::CPropertySheet("設定", parent, firstPage), m_model(host) {
    RegisterOptionTemplates();
    m_colorSize = std::make_unique<COptionColorSizePage>(*this);
    m_pages.push_back(m_colorSize.get());
    for (COptionPage* page : m_pages) AddPage(page);
}

COptionSheet::~COptionSheet() {
    DestroyWindow();
    RemoveAllPages();
}

void COptionSheet::SetHiraganaDisplay(int flag) {
    SetFlag(flag);
    for (COptionPage* page : m_pages) page->SetFlag(flag);
}

bool COptionSheet::OnInitDialog() {
    ui::CPropertySheet::OnInitDialog();
    // The dwell click leaves the sheet alone and starts its count afresh.
    ui::SetProp(*this, "NoMouseHook", reinterpret_cast<void*>(1));
    Host().ResetDwellClick();

    const ui::CFont* tabFont = Host().UiFont(m_accessibilityOn && GetFlag() ? 10 : 12);
    SetTabFont(tabFont);
    const RECT ok = GetButtonRect(IDOK);
    const UINT ids[] = {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), kApplyId};
    const int lefts[] = {ok.left - 60, ok.left + 46, ok.left + 152};
    const ui::CFont* font = Host().UiFont(12);
    int right = 0;
    for (int i = 0; i < 3; ++i) {
        MoveButton(ids[i], RECT{lefts[i], ok.top, lefts[i] + kButtonWidth, ok.top + kButtonHeight});
        right = lefts[i] + kButtonWidth;
        if (ui::CButton* b = GetButton(ids[i]); b && font) b->SetFont(*font);
    }
    SIZE size = GetSheetSize();
    ResizeSheet(SIZE{std::max<int32_t>(size.cx, right + 6), size.cy + 30});

    SetWindowText(Host().ConvertUiText(GetWindowText(), GetFlag()));
    for (int i = 0; i < GetPageCount(); ++i)
        if (ui::CButton* tab = GetTab(i))
            SetTabText(i, Host().ConvertUiText(tab->GetWindowText(), GetFlag()));
    if (ui::CButton* apply = GetButton(kApplyId))
        apply->SetWindowText(Host().ConvertUiText(apply->GetWindowText(), GetFlag()));
    return true;
}

bool COptionSheet::DestroyWindow() {
    if (GetSafeHwnd()) ui::RemoveProp(*this, "NoMouseHook");
    return ui::CPropertySheet::DestroyWindow();
}

bool COptionSheet::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        switch (vk) {
            case VK_TAB:
            case VK_ESCAPE:
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN:
                // A switch held down acts once.
                ui::WaitKeyReleased(vk);
                break;
            case VK_RETURN:
                // Enter is a click of the focused control, once per press:
                // it takes effect when the key comes up.
                ui::WaitKeyReleased(vk);
                break;
            default:
                break;
        }
    }
    return ui::CPropertySheet::PreTranslateMessage(msg);
}

}  // namespace kelva::dialogs
