/*
 * Builds the address strip and turns keys and commands from its child windows into navigation,
 * history entries and dialog requests. Create comes first: it makes the child controls and loads
 * the application's input history. History is held twice, in m_list and in the drop-down, in the
 * same order, because a chosen entry comes back as a bare index into m_list. Key presses in the
 * box pass through PreTranslateMessage, while list choices and the button's press arrive in
 * OnCommand. The box also posts itself a message on losing the focus, which decides whether its
 * dialog may open again.
 */
#include "shell/address_bar.h"

#include "foundation/file_helpers.h"
#include "foundation/logs.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "shell/corvane_app.h"
#include "shell/corvane_frame.h"
#include "shell/shell_ids.h"
#include "ui/dc.h"
#include "ui/keyboard.h"

namespace kelva::shell {

namespace {
constexpr COLORREF kBarColor = RGB(236, 233, 216);

void Fail(const char* id, const char* text) {
    foundation::LogError(id, text);
    foundation::TraceLog("■■■ERR:%s\n", text);
}
}  // namespace

// An index equal to the size is already outside: with three entries, 2 gives the last one and 3
// gives the empty string, which Navigate ignores.
std::string GetArrayString(const std::vector<std::string>& list, size_t index) {
    return index < list.size() ? list[index] : std::string();
}

bool CAddressBar::Create(ui::CWnd* parent) {
    if (!parent ||
        !ui::CWnd::CreateContainer(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 34}, parent, 0xE804)) {
        Fail("COMN_30000001", "アドレスバンドの構築に失敗しました。");
        return false;
    }
    m_label.Create("アドレス：", WS_CHILD | WS_VISIBLE, RECT{4, 8, 100, 30}, this, 0xFFFF);
    if (const ui::CFont* font = m_app.GetFont12Bold()) m_label.SetFont(*font);
    if (!m_box.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{104, 1, 600, 33}, this,
                      kAddressBoxId)) {
        Fail("COMN_30000002", "アドレスコンボボックスの構築に失敗しました。");
        return false;
    }
    if (const ui::CFont* font = m_app.GetFont16Bold()) m_box.SetFont(*font);
    m_box.SetTooltip(GetTooltipText(kAddressBoxId));
    if (!m_button.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                         RECT{606, 1, 670, 33}, this, kAccessibilityId)) {
        Fail("COMN_30000003", "アクセシビリティボタンの構築に失敗しました。");
        return false;
    }
    m_button.SetCommandId(kAccessibilityId);
    // Passing true as the first value leaves the stored state as it is and only loads the bitmaps
    // that match it.
    SetAccessibilityButton(true, m_accessibilityOn);
    if (m_animation.Create(WS_CHILD | WS_VISIBLE, RECT{678, 7, 698, 27}, this, kAnimationId))
        m_animation.Open(kAnimationResource);
    UpdateTooltips();
    FillHistory();
    return true;
}

void CAddressBar::OnPaint(ui::CDC& dc) {
    dc.FillSolidRect(GetClientRect(), kBarColor);
}

void CAddressBar::AddHistory(const std::string& address) {
    bool listed = false;
    for (const std::string& a : m_list)
        if (platform::EqualsNoCase(a, address)) listed = true;
    if (!listed) {
        m_list.insert(m_list.begin(), address);
        m_box.InsertString(0, address);
    }
    m_app.AddInputUrl(address);
}

// Appends without clearing first, so a second call would list the entries twice. Of 250 history
// entries, 0 to 99 are taken in their order.
void CAddressBar::FillHistory() {
    const std::vector<std::string>& history = m_app.GetInputHistory();
    for (size_t i = 0; i < history.size() && i < kListLimit; ++i) {
        m_list.push_back(history[i]);
        m_box.AddString(history[i]);
    }
}

void CAddressBar::SetAddressText(const std::string& text) {
    m_box.SetWindowText(text);
    StopAnimation(0);
}

void CAddressBar::StartAnimation() {
    m_animation.Play(0, -1, -1);
}

void CAddressBar::StopAnimation(int frame) {
    m_animation.Stop();
    if (frame >= 0) m_animation.Seek(frame);
}

std::string CAddressBar::GetAddressText() const {
    return m_box.GetText();
}

void CAddressBar::SetAccessibilityButton(bool a, bool b) {
    // On needs both values: true with false gives off. The tooltip reads this state but is not
    // refreshed here; UpdateTooltips does that.
    m_accessibilityOn = a && b;
    if (m_accessibilityOn)
        m_button.SetBitmaps(510, 510, 511, 512, 0);
    else
        m_button.SetBitmaps(513, 513, 514, 515, 0);
    m_button.SetDrawRect(RECT{0, 0, 64, 32});
    m_button.Invalidate();
}

std::string CAddressBar::GetTooltipText(UINT id) const {
    bool hiragana = m_accessibilityOn && m_frame &&
                    platform::EqualsNoCase(m_frame->Options().m_hiragana.m_display, "する");
    switch (id) {
        case kAccessibilityId:
            return hiragana ? "アクセシビリティきのうをオン/オフします"
                            : "アクセシビリティ機能をオン/オフします";
        case kAddressBoxId:
            return "移動先のアドレスを入力します";
        default:
            return {};
    }
}

void CAddressBar::UpdateTooltips() {
    m_button.SetTooltip(GetTooltipText(kAccessibilityId));
}

void CAddressBar::Navigate(const std::string& address) {
    // Also stops the empty string that OnSelect gets for an index outside the list; the view may
    // not exist yet.
    if (address.empty() || !m_frame || !m_frame->GetView()) return;
    m_frame->GetView()->Navigate(address);
}

void CAddressBar::OnEnter() {
    std::string text = GetAddressText();
    if (text.empty()) return;
    // The resulting address, not the typed text, is kept, so OnSelect can navigate to a list entry
    // without converting it again.
    std::string address = foundation::AddressFromUserText(text, platform::CurrentFolder(),
                                                          platform::UserHomeFolder());
    Navigate(address);
    AddHistory(address);
}

void CAddressBar::OnSelect(size_t index) {
    Navigate(GetArrayString(m_list, index));
}

bool CAddressEdit::KeyboardShowsItself() const {
    // Any value but this exact word counts as on, an empty one included.
    return m_app.GetOptions().m_support.m_autoKeyboard != "しない";
}

bool CAddressEdit::TakeOpenFlag() {
    // With the option off the answer is yes and m_open stays untouched. With it on, the first call
    // gets true and clears the flag, and the next gets false until WindowProc sets it again.
    if (!KeyboardShowsItself()) return true;
    if (!m_open) return false;
    m_open = false;
    return true;
}

bool CAddressEdit::OnOpenKey(UINT vk) {
    // With the flag cleared, Alt+K ends here. F4 goes on, waits for its release and is then
    // refused by TakeOpenFlag, so neither opens the dialog.
    if (vk != VK_F4 && KeyboardShowsItself() && !m_open) return true;
    ui::WaitKeyReleased(vk);
    if (m_frame && TakeOpenFlag()) m_frame->OnOpenLocation();
    return true;
}

void CAddressEdit::OnSetFocus(ui::CWnd* old) {
    ui::CComboBox::OnSetFocus(old);
    // Posted: the dialog opens once the focus has settled here.
    if (m_frame && KeyboardShowsItself() && TakeOpenFlag())
        platform::PostMessage(m_frame->Handle(), WM_COMMAND, ID_OPEN_LOCATION, 0);
}

void CAddressEdit::OnKillFocus(ui::CWnd* next) {
    ui::CComboBox::OnKillFocus(next);
    // The window's own focus comes and goes around a dialog; only a move
    // to another window of the frame lets the dialog open again.
    PostMessage(kFocusLeftCheck);
}

LRESULT CAddressEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kFocusLeftCheck) {
        ui::CWnd* top = GetTopLevel();
        // While a dialog is the active window, or once the focus is back in this box, the flag
        // stays as it was.
        if (top && ui::CWnd::GetActiveWindow() == top && ui::CWnd::GetFocus() != this)
            m_open = true;
        return 0;
    }
    return ui::CComboBox::WindowProc(msg, wParam, lParam);
}

bool CAddressBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kAddressBoxId && HIWORD(wParam) == CBN_SELENDOK) {
        int chosen = m_box.GetCurSel();
        // A result of -1 means no selection; cast to size_t it would become a huge index.
        if (chosen >= 0) OnSelect(static_cast<size_t>(chosen));
        return true;
    }
    // The accessibility button's press is the frame's command.
    if (LOWORD(wParam) == kAccessibilityId && m_frame) {
        platform::SendMessage(m_frame->Handle(), WM_COMMAND, wParam, lParam);
        return true;
    }
    return ui::CWnd::OnCommand(wParam, lParam);
}

void CAddressBar::EditCommand(UINT command) {
    switch (command) {
        case ID_EDIT_COPY:
            m_box.Copy();
            break;
        case ID_EDIT_CUT:
            m_box.Cut();
            break;
        case ID_EDIT_PASTE:
            m_box.Paste();
            break;
        case ID_EDIT_SELECT_ALL:
            m_box.SelectAll();
            break;
        case ID_EDIT_UNDO:
            m_box.Undo();
            break;
        default:
            break;
    }
}

bool CAddressBar::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_box.GetSafeHwnd())
        return ui::CWnd::PreTranslateMessage(msg);
    if (msg->wParam == VK_F4 || (msg->wParam == 'K' && ui::IsKeyDown(VK_MENU))) {
        return m_box.OnOpenKey(static_cast<UINT>(msg->wParam));
    }
    if (msg->wParam == VK_RETURN) {
        ui::WaitKeyReleased(VK_RETURN);
        OnEnter();
        return true;
    }
    if (msg->wParam == VK_TAB && m_frame) {
        // Read before the wait: Shift may be let go while Tab is still coming up, and Shift+Tab
        // would then pass for a plain Tab.
        bool shift = ui::IsKeyDown(VK_SHIFT);
        ui::WaitKeyReleased(VK_TAB);
        // A hidden or disabled button is passed over, so plain Tab then goes straight to the next
        // pane.
        if (!shift && m_button.IsWindowVisible() && m_button.IsWindowEnabled())
            m_button.SetFocus();
        else
            m_frame->CyclePane(shift ? ID_PREV_PANE : ID_NEXT_PANE);
        return true;
    }
    return ui::CWnd::PreTranslateMessage(msg);
}

LRESULT CAddressBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == foundation::UWM_TAB_FOCUS) {
        // Tab on the accessibility button: back to the address box with
        // Shift, else on to the next pane.
        if (lParam != 0)  // Shift
            m_box.SetFocus();
        else if (m_frame)
            m_frame->CyclePane(ID_NEXT_PANE);
        return 0;
    }
    return ui::CWnd::WindowProc(msg, wParam, lParam);
}

bool CReadingContentBar::Create(ui::CWnd* parent, const ui::CFont* font) {
    if (!parent ||
        !ui::CWnd::CreateContainer(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 40}, parent, 0xE804)) {
        Fail("MSGB_00000001", "読み上げ内容表示領域バーの作成に失敗しました。(0)");
        return false;
    }
    // In the bar's height of 40 the text runs from 1 to 39, which leaves one pixel above and
    // below.
    if (!m_text.Create("", WS_CHILD | WS_VISIBLE, RECT{1, 1, 799, 39}, this, 61446)) {
        Fail("MSGB_00000002", "読み上げ内容表示領域の作成に失敗しました。(0)");
        return false;
    }
    if (font) m_text.SetFont(*font);
    return true;
}

void CReadingContentBar::SetText(const std::string& cp932) {
    m_text.SetWindowText(cp932);
}

}  // namespace kelva::shell
