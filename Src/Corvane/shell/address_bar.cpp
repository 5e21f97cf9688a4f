#include "address_bar.h"

#include "corvane_app.h"
#include "corvane_frame.h"
#include "foundation/logs.h"
#include "platform/cp932.h"
#include "ui/dc.h"

namespace kelva::shell {

namespace {
constexpr COLORREF kBarColor = RGB(236, 233, 216);

void Fail(const char* id, const char* text) {
    foundation::LogError(id, text);
    foundation::TraceLog("■■■ERR:%s\n", text);
}
}  // namespace

std::string GetArrayString(const std::vector<std::string>& list, size_t index) {
    return index < list.size() ? list[index] : std::string();
}

bool CAddressBar::Create(ui::CWnd* parent) {
    if (!parent ||
        !ui::CWnd::CreateContainer(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 34}, parent, 0xE804)) {
        Fail("COMN_30000001", "アドレスバンドの構築に失敗しました。");
        return false;
    }
    m_label.Create("アドレス：", WS_CHILD | WS_VISIBLE, RECT{4, 8, 84, 28}, this, 0xFFFF);
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{88, 2, 600, 32}, this,
                       kAddressBoxId)) {
        Fail("COMN_30000002", "アドレスコンボボックスの構築に失敗しました。");
        return false;
    }
    m_edit.SetTooltip(GetTooltipText(kAddressBoxId));
    if (!m_button.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                         RECT{606, 1, 670, 33}, this, kAccessibilityId)) {
        Fail("COMN_30000003", "アクセシビリティボタンの構築に失敗しました。");
        return false;
    }
    m_button.SetCommandId(kAccessibilityId);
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
    if (!listed) m_list.insert(m_list.begin(), address);
    m_app.AddInputUrl(address);
}

void CAddressBar::FillHistory() {
    const std::vector<std::string>& history = m_app.GetInputHistory();
    for (size_t i = 0; i < history.size() && i < kListLimit; ++i) m_list.push_back(history[i]);
}

void CAddressBar::SetAddressText(const std::string& text) {
    m_edit.SetWindowText(text);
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
    return m_edit.GetText();
}

void CAddressBar::SetAccessibilityButton(bool a, bool b) {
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
    if (address.empty() || !m_frame || !m_frame->GetView()) return;
    m_frame->GetView()->Navigate(address);
}

void CAddressBar::OnEnter() {
    std::string address = GetAddressText();
    if (address.empty()) return;
    Navigate(address);
    AddHistory(address);
}

void CAddressBar::OnSelect(size_t index) {
    Navigate(GetArrayString(m_list, index));
}

bool CAddressBar::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        msg->hwnd == m_edit.GetSafeHwnd()) {
        OnEnter();
        return true;
    }
    return ui::CWnd::PreTranslateMessage(msg);
}

bool CReadingContentBar::Create(ui::CWnd* parent) {
    if (!parent ||
        !ui::CWnd::CreateContainer(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 40}, parent, 0xE804)) {
        Fail("MSGB_00000001", "読み上げ内容表示領域バーの作成に失敗しました。(0)");
        return false;
    }
    if (!m_text.Create("", WS_CHILD | WS_VISIBLE, RECT{1, 1, 799, 39}, this, 61446)) {
        Fail("MSGB_00000002", "読み上げ内容表示領域の作成に失敗しました。(0)");
        return false;
    }
    return true;
}

void CReadingContentBar::SetText(const std::string& cp932) {
    m_text.SetWindowText(cp932);
}

}  // namespace kelva::shell
