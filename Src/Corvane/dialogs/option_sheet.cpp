/*
 * Runs the options sheet's window: it creates six pages over one working copy, lays out and
 * captions the sheet when its window opens, and filters key presses while it is up. The
 * constructor fills the model first, then registers templates, then creates and adds the pages,
 * which all refer back to this sheet. Edits stay in the working copy until ApplyPage passes a
 * group to the model. Teardown runs the other way: window first, then the page list, then the
 * pages.
 */
#include "dialogs/option_sheet.h"

#include <algorithm>

#include "dialogs/option_color_size_page.h"
#include "dialogs/option_etc_page.h"
#include "dialogs/option_hiragana_page.h"
#include "dialogs/option_menu_page.h"
#include "dialogs/option_speech_page.h"
#include "dialogs/option_support_page.h"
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
    RegisterOptionPageTemplates();
    m_colorSize = std::make_unique<COptionColorSizePage>(*this);
    m_speech = std::make_unique<COptionSpeechPage>(*this);
    m_hiragana = std::make_unique<COptionHiraganaPage>(*this);
    m_support = std::make_unique<COptionSupportPage>(*this);
    m_menu = std::make_unique<COptionMenuPage>(*this);
    m_etc = std::make_unique<COptionEtcPage>(*this);
    // The order here is the tab order, and so the meaning of firstPage: 0 is colour and size, 1
    // reading aloud, up to 5 for the last page. These pointers do not own; the unique_ptr members
    // do.
    m_pages = {m_colorSize.get(), m_speech.get(), m_hiragana.get(),
               m_support.get(),   m_menu.get(),   m_etc.get()};
    for (COptionPage* page : m_pages) AddPage(page);
}

// The page members die before the base class does, so the base must let go of its page pointers
// here or it would be left holding dangling ones.
COptionSheet::~COptionSheet() {
    DestroyWindow();
    RemoveAllPages();
}

// The sheet's own captions are converted in OnInitDialog, so the flag has to be set before the
// window opens to affect them.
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
    // All three positions derive from OK's place before any button moves. With ok.left = 200 the
    // buttons start at 140, 246 and 352, each 96 wide with gaps of 10, and right ends at 448.
    const int lefts[] = {ok.left - 60, ok.left + 46, ok.left + 152};
    const ui::CFont* font = Host().UiFont(12);
    int right = 0;
    for (int i = 0; i < 3; ++i) {
        MoveButton(ids[i], RECT{lefts[i], ok.top, lefts[i] + kButtonWidth, ok.top + kButtonHeight});
        right = lefts[i] + kButtonWidth;
        if (ui::CButton* b = GetButton(ids[i]); b && font) b->SetFont(*font);
    }
    SIZE size = GetSheetSize();
    // The width only grows when Apply would not fit with a margin of 6: for right = 448 the sheet
    // becomes at least 454 wide.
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
    // The mark is removed while the handle still exists. The handle test also lets the destructor
    // call this again after the window has gone.
    if (GetSafeHwnd()) ui::RemoveProp(*this, "NoMouseHook");
    return ui::CPropertySheet::DestroyWindow();
}

bool COptionSheet::PreTranslateMessage(MSG* msg) {
    // Ctrl and Shift as they were when the key went down: a quick Ctrl+Tab
    // lets them go while the sheet waits for the Tab to come up.
    const bool ctrl = ui::IsKeyDown(VK_CONTROL);
    const bool shift = ui::IsKeyDown(VK_SHIFT);
    // Only key-down messages wait; all others go straight on to TranslateSheetKey.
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
    return TranslateSheetKey(msg, ctrl, shift);
}

}  // namespace kelva::dialogs
