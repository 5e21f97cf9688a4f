#include "soft_keyboard_dlg.h"

#include <chrono>
#include <thread>

#include "foundation/logs.h"
#include "foundation/standard_message_box.h"
#include "foundation/ui/app_option_data.h"
#include "foundation/ui/auto_scan_dialog.h"
#include "ui/frame.h"
#include "ui/input_method.h"
#include "ui/keyboard.h"

namespace kelva::input {

using kelva::ui::CWnd;

namespace {

// The dialog the key filter reports to: one keyboard at a time.
CSoftKeyboardDlg* gHookTarget = nullptr;
// Whether the user was told why kana cannot be converted (once a run).
bool gSaidWhyNoConversion = false;

// Said once a run: the keyboard still types, without conversion.
void SayWhyNoConversion(const std::string& why) {
    if (gSaidWhyNoConversion) return;
    gSaidWhyNoConversion = true;
    foundation::ShowStandardMessageBox(
        "かな漢字変換が使えないため、かなをそのまま入力します（変換キーは使えません）。\r\n" + why);
}

bool RegisterKeyboardTemplate() {
    kelva::ui::DialogTemplate tmpl;
    tmpl.caption = "ソフトウェアキーボード";
    // Placed and sized in pixels when it starts; the template is no larger.
    tmpl.width = 100;
    tmpl.height = 100;
    tmpl.face = kelva::ui::kFacePGothic;
    tmpl.fontTenths = 90;
    kelva::ui::RegisterDialogTemplate(IDD_SOFT_KEYBOARD, tmpl);
    return true;
}

}  // namespace

// Keys for the text box: kana through its input method where one runs,
// else inserted as they are.
class CSoftKeyboardDlg::BoxTyping : public IKeyboardTyping {
  public:
    BoxTyping(CSoftKeyboardDlg& dlg, std::unique_ptr<kelva::ui::CInputMethod> ime)
        : m_dlg(dlg), m_ime(std::move(ime)) {}
    bool HasInputMethod() override { return m_ime != nullptr; }
    bool IsOpen() override { return m_ime && m_ime->IsOpen(); }
    void Open() override {
        if (!m_ime || m_ime->Open()) return;
        const std::string why = m_ime->EngineName() + " を起動できませんでした。";
        m_ime.reset();
        SayWhyNoConversion(why);
    }
    uint32_t ConversionMode() override { return m_ime ? m_ime->ConversionMode() : 0; }
    uint32_t SentenceMode() override { return m_sentence; }
    void SetConversionMode(uint32_t conversion, uint32_t sentence) override {
        m_sentence = sentence;
        if (m_ime) m_ime->SetConversionMode(conversion);
    }
    bool KanaLocked() override { return kelva::ui::IsKanaLocked(); }
    void SendKey(uint8_t vk, bool shift, bool ctrl) override {
        kelva::ui::SendKeyStroke(vk, shift, ctrl);
    }
    bool HasComposition() override { return m_ime && m_ime->HasComposition(); }
    void CompleteComposition() override {
        if (!m_ime) return;
        m_dlg.RemoveHook();
        m_ime->CompleteComposition();
        m_dlg.InstallHook();
    }
    // Text typed directly goes after the text being converted, which is
    // kept as it stands.
    void Insert(const std::string& text) override {
        if (HasComposition()) CompleteComposition();
        m_dlg.m_textBox.ReplaceSel(text);
    }
    void PostEnter() override {
        // A one-line box takes no line break.
        if (!m_dlg.m_textBox.IsMultiLine()) return;
        if (HasComposition()) CompleteComposition();
        m_dlg.m_textBox.ReplaceSel("\r\n");
    }

  private:
    CSoftKeyboardDlg& m_dlg;
    std::unique_ptr<kelva::ui::CInputMethod> m_ime;
    uint32_t m_sentence = 0;
};

void CSoftKeyboardDlg::ForgetNoConversionNotice() {
    gSaidWhyNoConversion = false;
}

CSoftKeyboardDlg::CSoftKeyboardDlg(CWnd* parent, int mode)
    : kelva::ui::CDialog(IDD_SOFT_KEYBOARD, parent),
      m_mode(mode),
      m_support(foundation::GetAppOptionData().m_support) {
    static const bool registered = RegisterKeyboardTemplate();
    (void)registered;
}

CSoftKeyboardDlg::~CSoftKeyboardDlg() {
    if (gHookTarget == this) gHookTarget = nullptr;
    RemoveHook();
    StopTimer();
    DestroyWindow();
}

bool CSoftKeyboardDlg::OnInitDialog() {
    kelva::ui::CDialog::OnInitDialog();
    RECT saved = m_savedRect ? *m_savedRect : RECT{0, 0, 0, 0};
    int left = saved.left, top = saved.top;
    if (saved.left >= saved.right || saved.top >= saved.bottom) left = top = 0;
    const SIZE screen = kelva::ui::CFrameWnd::ScreenSize();
    if (left < 0 || left + kKeyboardWidth > screen.cx) left = 0;
    if (top < 0 || top + kKeyboardHeight > screen.cy) top = 0;
    MoveWindow(RECT{left, top, left + kKeyboardWidth, top + kKeyboardHeight});
    SetWindowSize(kKeyboardWidth, kKeyboardHeight);

    // The keys under the text box, over the whole client area.
    m_canvas = std::make_unique<CKeyCanvas>(
        [this](UINT msg, POINT pt) {
            // No key stays lit once the pointer has left.
            if (msg != WM_MOUSELEAVE)
                OnMouse(msg, pt);
            else if (m_keyboard)
                m_keyboard->UpdateHover(POINT{-1, -1});
        },
        [this](kelva::ui::CDC& dc) {
            if (m_keyboard) m_keyboard->Draw(dc);
        });
    const DWORD boxStyle =
        WS_VISIBLE | WS_TABSTOP |
        (m_mode == 3 ? ES_PASSWORD : ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
    if (!m_canvas->Create(WS_VISIBLE, RECT{0, 0, kKeyboardWidth, kKeyboardHeight}, this, 0) ||
        !m_textBox.Create(boxStyle, RECT{10, 10, 660, 80}, this, IDC_KEYBOARD_TEXT)) {
        // Without its text box the keyboard cannot type: it ends as 戻る
        // would, and the program goes on.
        foundation::LogError("SOFK_00000001",
                             "ソフトウェアキーボードの入力欄の作成に失敗しました。");
        EndDialog(IDCANCEL);
        return true;
    }
    if (!m_textFont) {
        m_ownTextFont.CreatePointFont(120, kelva::ui::kFacePGothic, kelva::ui::FW_BOLD);
        m_textFont = &m_ownTextFont;
    }
    m_textBox.SetFont(*m_textFont);

    // The Enter or Tab that opened the keyboard acts no further.
    kelva::ui::WaitKeyReleased(VK_RETURN);
    kelva::ui::WaitKeyReleased(VK_TAB);
    kelva::ui::RemoveQueuedKeys();

    std::unique_ptr<kelva::ui::CInputMethod> ime;
    if (m_mode == 0) {
        std::string why;
        ime = kelva::ui::CInputMethod::Attach(m_textBox, &why);
        if (!ime) SayWhyNoConversion(why);
    }
    m_typing = std::make_unique<BoxTyping>(*this, std::move(ime));
    m_keyboard = std::make_unique<CSoftKeyboard>(*this, *m_typing, m_mode, GetFlag(), m_support);
    gHookTarget = this;
    m_textBox.SetWindowText(m_text);
    m_textBox.SetFocus();
    return true;
}

void CSoftKeyboardDlg::OnActivate(UINT state, CWnd* other, bool minimized) {
    kelva::ui::CDialog::OnActivate(state, other, minimized);
    if (state == WA_INACTIVE)
        RemoveHook();
    else
        InstallHook();
    if (m_support.m_autoScan == "しない") return;
    if (state == WA_INACTIVE)
        StopTimer();
    else
        RestartTimer();
}

void CSoftKeyboardDlg::InstallHook() {
    if (m_hookId) return;
    m_keyFilter.Reset(kelva::ui::IsKeyDown(VK_TAB), kelva::ui::IsKeyDown(VK_RETURN));
    m_hookId = kelva::ui::AddKeyHook([this](UINT vk, bool down) {
        UINT report = 0;
        const bool swallow = m_keyFilter.OnKey(vk, down, kelva::ui::IsKeyDown(VK_SHIFT), &report);
        if (report && gHookTarget) gHookTarget->PostMessage(report, vk, 0);
        return swallow;
    });
}

void CSoftKeyboardDlg::RemoveHook() {
    if (!m_hookId) return;
    kelva::ui::RemoveKeyHook(m_hookId);
    m_hookId = 0;
}

void CSoftKeyboardDlg::RestartTimer() {
    StopTimer();
    const foundation::CCvOptionSupportData& support = foundation::GetAppOptionData().m_support;
    if (support.m_autoScan != "する" || !IsWindowEnabled() || !GetSafeHwnd()) return;
    if (SetTimer(kKeyboardScanTimer, foundation::AutoScanPeriodMs(support)))
        m_timer = static_cast<int>(kKeyboardScanTimer);
}

void CSoftKeyboardDlg::StopTimer() {
    if (m_timer == -1) return;
    KillTimer(static_cast<UINT_PTR>(m_timer));
    m_timer = -1;
}

void CSoftKeyboardDlg::OnTimer(UINT_PTR id) {
    if (id == kKeyboardScanTimer && m_keyboard) {
        if (!DeferWhileSelecting([this] { OnTimer(kKeyboardScanTimer); }))
            m_keyboard->ScanNext(false);
        return;
    }
    kelva::ui::CDialog::OnTimer(id);
}

LRESULT CSoftKeyboardDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case UWM_KEY_SHIFTTAB:
        case UWM_KEY_TAB:
            if (DeferWhileSelecting([=, this] { WindowProc(msg, wParam, lParam); })) return 0;
            RestartTimer();
            if (m_keyboard) m_keyboard->ScanNext(msg == UWM_KEY_SHIFTTAB);
            break;
        case UWM_KEY_ENTER:
            // A report queued behind the one just handled is the same
            // press: it selects once. The notice posted after the select
            // comes after such a report and before any later one.
            if (m_mouseDown || m_selectReentry) return 0;
            if (DeferWhileSelecting([=, this] { WindowProc(msg, wParam, lParam); })) return 0;
            m_selectReentry = true;
            RestartTimer();
            Select();
            PostMessage(kSelectDone);
            return 0;
        default:
            break;
    }
    m_selectReentry = false;
    return kelva::ui::CDialog::WindowProc(msg, wParam, lParam);
}

bool CSoftKeyboardDlg::DeferWhileSelecting(std::function<void()> action) {
    if (!m_selecting) return false;
    m_deferred.push_back(std::move(action));
    return true;
}

void CSoftKeyboardDlg::Select() {
    if (!m_keyboard) return;
    // The select paints the pressed key at once, which runs the loop: what
    // the user did meanwhile waits until the key has acted.
    m_selecting = true;
    m_keyboard->SelectScanned();
    m_selecting = false;
    std::vector<std::function<void()>> deferred;
    deferred.swap(m_deferred);
    if (m_ended) return;
    for (auto& action : deferred) action();
}

bool CSoftKeyboardDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        RestartTimer();
        const UINT vk = static_cast<UINT>(msg->wParam);
        // A held Enter or Escape acts once.
        if (vk == VK_RETURN || vk == VK_ESCAPE) kelva::ui::WaitKeyReleased(vk);
    }
    return kelva::ui::CDialog::PreTranslateMessage(msg);
}

void CSoftKeyboardDlg::OnMouse(UINT msg, POINT pt) {
    if (!m_keyboard || DeferWhileSelecting([=, this] { OnMouse(msg, pt); })) return;
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            m_mouseDown = 1;
            RestartTimer();
            m_keyboard->OnMouseDown(pt);
            break;
        case WM_LBUTTONUP:
            m_mouseDown = 0;
            m_keyboard->PressKey();
            break;
        default:
            m_keyboard->OnMouseMove(pt);
            break;
    }
}

void CSoftKeyboardDlg::EndKeyboard(int result) {
    m_ended = true;
    // Text still being converted is kept as it stands.
    if (result == 1 && m_typing && m_typing->HasComposition()) m_typing->CompleteComposition();
    if (result == 1) m_text = m_textBox.GetText();
    KeepPlace();
    RemoveHook();
    StopTimer();
    EndDialog(result == 1 ? IDOK : IDCANCEL);
}

void CSoftKeyboardDlg::OnOK() {
    // Enter never ends the keyboard: only "書き込む" does.
}

void CSoftKeyboardDlg::OnCancel() {
    EndKeyboard(2);
}

void CSoftKeyboardDlg::OnClose() {
    EndKeyboard(2);
}

void CSoftKeyboardDlg::KeepPlace() {
    if (m_savedRect && GetSafeHwnd()) *m_savedRect = GetWindowRect();
    if (gHookTarget == this) gHookTarget = nullptr;
}

void CSoftKeyboardDlg::RedrawKeyboard() {
    if (m_canvas) m_canvas->Invalidate();
}

void CSoftKeyboardDlg::InvalidateRect(const RECT&) {
    // The canvas paints whole: its few hundred keys cost nothing to draw.
    RedrawKeyboard();
}

void CSoftKeyboardDlg::UpdateNow() {
    if (m_canvas) m_canvas->UpdateWindow();
}

void CSoftKeyboardDlg::Sleep(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kelva::input
