/*
 * Runs a modal message box whose buttons, icon, sound and size are worked out from a style value
 * and a text. The setters store their values before DoModal; OnInitDialog then turns the style
 * into labels, results and visibility, UpdateTexts converts and sets the strings, and
 * LayoutControls measures them and sizes the window. The three buttons are fixed controls, and a
 * box closes with the result stored for the one pressed. The auto-closing variant reuses this
 * set-up, hides its button and ends by timer.
 */
#include "foundation/ui/message_box.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "foundation/standard_message_box.h"
#include "foundation/ui/app_option_data.h"
#include "ui/keyboard.h"
#include "ui/resources.h"

namespace kelva::foundation {

using namespace kelva::ui;

namespace {

// The static's initialiser runs once, when the first box is constructed, so the template exists
// before DoModal needs it. The item order matters: OnInitDialog reads the text item's rectangle as
// items[4].
void RegisterTemplateOnce() {
    static const bool done = [] {
        DialogTemplate t;
        t.caption = "メッセージボックス";
        t.width = 194;
        t.height = 75;
        t.fontTenths = 90;
        t.face = kFacePGothic;
        const DWORD button = WS_TABSTOP | BS_OWNERDRAW;
        // The captions are placeholders: set-up always replaces them.
        t.items = {
            {DialogItem::Button, IDOK, "OK", RECT{10, 40, 65, 65}, button},
            {DialogItem::Button, kMessageBoxMiddle, "MBX2", RECT{70, 40, 125, 65}, button},
            {DialogItem::Button, IDCANCEL, "ｷｬﾝｾﾙ", RECT{130, 40, 185, 65}, button},
            {DialogItem::Custom, kMessageBoxIcon, "", RECT{7, 7, 27, 27}, 0},
            {DialogItem::Custom, kMessageBoxText, "", RECT{7, 7, 185, 27}, 0},
        };
        RegisterDialogTemplate(kMessageBoxTemplate, t);
        return true;
    }();
    (void)done;
}

// Shared by measuring and painting so that both break lines alike. DT_NOPREFIX shows an "&" in a
// message as it is.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX;

// The letter after "&" in a label, or 0.
UINT AccessKey(const std::string& label) {
    size_t amp = label.find('&');
    if (amp == std::string::npos || amp + 1 >= label.size()) return 0;
    // Upper case because the virtual-key codes of letters are the capitals: "OK(&O)" gives 'O'.
    // The unsigned char cast is needed because a byte above 0x7F could be negative, which toupper
    // does not accept.
    return static_cast<UINT>(std::toupper(static_cast<unsigned char>(label[amp + 1])));
}

// Breaks at CR LF pairs; a lone LF stays inside its line. The result has at least one entry: an
// empty text gives one empty line, and "a\r\n" gives "a" and "".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return lines;
        start = end + 2;
    }
}

}  // namespace

HiraganaHooks& GetHiraganaHooks() {
    static HiraganaHooks hooks;
    return hooks;
}

std::function<void(UINT)>& MessageBeepHook() {
    // The default ignores the sound type. OnInitDialog tests the hook before calling it, so an
    // empty function silences the boxes.
    static std::function<void(UINT)> hook = [](UINT) { kelva::ui::MessageBeep(); };
    return hook;
}

// The message text, drawn in the box's bold font.
class CMessageBoxDlg::CTextStatic : public CWnd {
  public:
    std::string text;
    const CFont* font = nullptr;

  protected:
    void OnPaint(CDC& dc) override {
        RECT r = GetClientRect();
        // The font is borrowed, not owned: it points to the dialog's m_bold, the same font
        // LayoutControls measures with. Another font here would no longer fit the measured
        // rectangle.
        if (font) dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.DrawText(text, &r, kTextFormat);
    }
};

// The icon at its own size.
class CMessageBoxDlg::CIconStatic : public CWnd {
  public:
    CBitmap icon;

  protected:
    void OnPaint(CDC& dc) override {
        if (!icon.IsNull()) dc.DrawBitmap(icon, 0, 0);
    }
};

CMessageBoxDlg::CMessageBoxDlg(CWnd* parent, UINT templateId)
    : CAutoScanDialog(templateId, parent),
      m_textCtrl(std::make_unique<CTextStatic>()),
      m_iconCtrl(std::make_unique<CIconStatic>()) {
    RegisterTemplateOnce();
    m_bold.CreatePointFont(120, kFacePGothic, FW_BOLD);
    BindControl(IDOK, &m_first);
    BindControl(kMessageBoxMiddle, &m_middle);
    BindControl(IDCANCEL, &m_last);
    BindControl(kMessageBoxIcon, m_iconCtrl.get());
    BindControl(kMessageBoxText, m_textCtrl.get());
}

// The window goes first: its children are members.
CMessageBoxDlg::~CMessageBoxDlg() {
    DestroyWindow();
}

void CMessageBoxDlg::SetCaption(const std::string& cp932) {
    m_caption = cp932.empty() ? kAppTitle : cp932;
}

CIconButton& CMessageBoxDlg::Button(UINT id) {
    // An id other than the first two yields the last button.
    return id == IDOK ? m_first : id == kMessageBoxMiddle ? m_middle : m_last;
}

void CMessageBoxDlg::DoDataExchange() {}

bool CMessageBoxDlg::OnInitDialog() {
    CAutoScanDialog::OnInitDialog();
    if (m_caption.empty()) m_caption = kAppTitle;
    UINT iconBits = m_style & 0x00F0;
    UINT iconId = iconBits == 0x10   ? IDI_HAND
                  : iconBits == 0x20 ? IDI_QUESTION
                  : iconBits == 0x30 ? IDI_EXCLAMATION
                  : iconBits == 0x40 ? IDI_ASTERISK
                                     : 0;
    // The icon control is hidden when the style names no icon or loading fails; LayoutControls
    // checks this and then reserves no room for it.
    if (iconId == 0 || !LoadIconResource(iconId, m_iconCtrl->icon)) m_iconCtrl->ShowWindow(false);

    struct Set {
        const char *first, *middle, *last;
        int32_t firstResult, middleResult, lastResult;
    };
    // Indexed by the low four bits of the style, from MB_OK (0) to MB_RETRYCANCEL (5). A result of
    // -1 marks a button that is not shown. Two-button sets use the first and last controls, so in
    // MB_YESNO (4) the IDCANCEL control carries IDNO.
    static const Set kSets[] = {
        {"OK(&O)", "", "", IDOK, -1, -1},
        {"OK(&O)", "", "キャンセル(&C)", IDOK, -1, IDCANCEL},
        {"失敗(&A)", "再試行(&R)", "無視(&I)", IDABORT, IDRETRY, IDIGNORE},
        {"はい(&Y)", "いいえ(&N)", "キャンセル(&C)", IDYES, IDNO, IDCANCEL},
        {"はい(&Y)", "", "いいえ(&N)", IDYES, -1, IDNO},
        {"再試行(&R)", "", "キャンセル(&C)", IDRETRY, -1, IDCANCEL},
    };
    UINT set = m_style & 0x000F;
    // Values above 5 fall back to the single OK button.
    const Set& s = kSets[set <= 5 ? set : 0];
    m_firstLabel = s.first;
    m_middleLabel = s.middle;
    m_lastLabel = s.last;
    m_firstResult = s.firstResult;
    m_middleResult = s.middleResult;
    m_lastResult = s.lastResult;
    m_first.ShowWindow(m_firstResult != -1);
    m_middle.ShowWindow(m_middleResult != -1);
    m_last.ShowWindow(m_lastResult != -1);
    for (CIconButton* b : {&m_first, &m_middle, &m_last}) b->SetFont(&m_bold);
    m_textCtrl->font = &m_bold;

    // The margins are the text item's corner, 7 dialog units each way, turned into pixels for the
    // dialog's font. They come from the standard template even when another templateId was given.
    RECT textAt = MapDialogRect(GetUnits(), FindDialogTemplate(kMessageBoxTemplate)->items[4].rect);
    m_marginX = textAt.left;
    m_marginY = textAt.top;
    // Must follow the labels, visibility, fonts and margins, because it ends in LayoutControls,
    // which reads them.
    UpdateTexts();
    // The sound depends on the style bits, not on whether an icon was loaded.
    if (iconBits != 0 && MessageBeepHook()) MessageBeepHook()(iconBits);
    // False tells the dialog not to set the focus itself; UWM_INITIAL_FOCUS does that once the box
    // is shown.
    return false;
}

void CMessageBoxDlg::UpdateTexts() {
    // Conversion works on copies. The members keep the plain strings, so a repeated call does not
    // convert text twice, and PressAccessKey still finds the "&" letters in the original labels.
    std::string caption = m_caption, text = m_text;
    std::string first = m_firstLabel, middle = m_middleLabel, last = m_lastLabel;
    if (m_hiraganaEnabled) {
        const HiraganaHooks& hooks = GetHiraganaHooks();
        if (hooks.pageText)
            text = hooks.pageText(text, GetFlagText(), GetAppOptionData().m_hiragana.m_level);
        if (hooks.uiText) {
            bool on = GetFlag() != 0;
            caption = hooks.uiText(caption, on);
            first = hooks.uiText(first, on);
            middle = hooks.uiText(middle, on);
            last = hooks.uiText(last, on);
        }
    }
    SetWindowText(caption);
    m_textCtrl->text = text;
    m_first.SetWindowText(first);
    m_middle.SetWindowText(middle);
    m_last.SetWindowText(last);
    LayoutControls();
}

// Places the icon and text in one row and the visible buttons centred in a row below, then sizes
// the window to the wider of the two. The horizontal margin x also serves as the gap between icon
// and text, between buttons and between the rows.
void CMessageBoxDlg::LayoutControls() {
    const int x = m_marginX, y = m_marginY;
    SIZE icon{0, 0};
    if (m_iconCtrl->IsWindowVisible() && !m_iconCtrl->icon.IsNull())
        icon = m_iconCtrl->icon.GetSize();
    const bool hasIcon = icon.cx > 0;

    // A one-pixel surface is enough, as it is used just for measuring.
    CDC measure(1, 1);
    measure.SelectFont(&m_bold);
    int textW = 0;
    for (const std::string& line : SplitLines(m_textCtrl->text)) {
        RECT r{0, 0, 0, 0};
        measure.DrawText(line, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        textW = std::max(textW, static_cast<int>(r.right - r.left));
    }
    // The width is that of the longest line, so lines break where the text says; the height is
    // then measured at this width.
    RECT whole{0, 0, textW, 0};
    measure.DrawText(m_textCtrl->text, &whole, DT_CALCRECT | kTextFormat);
    int textH = whole.bottom - whole.top;

    if (hasIcon) m_iconCtrl->MoveWindow(RECT{x, y, x + icon.cx, y + icon.cy});
    // With x 10, a 32-pixel icon and text 16 high, the text starts at 10 + 32 + 10 = 52 and is
    // lowered by (32 - 16) / 2 = 8 to sit level with the icon's middle.
    int textLeft = hasIcon ? 2 * x + icon.cx : x;
    int textTop = y + (textH < icon.cy ? (icon.cy - textH) / 2 : 0);
    m_textCtrl->MoveWindow(RECT{textLeft, textTop, textLeft + textW, textTop + textH});

    int contentW = textW + icon.cx + (hasIcon ? x : 0);
    int rowH = std::max(textH, static_cast<int>(icon.cy));
    std::vector<CIconButton*> shown;
    for (CIconButton* b : {&m_first, &m_middle, &m_last})
        if (b->IsWindowVisible()) shown.push_back(b);
    int rowW = 0;
    for (CIconButton* b : shown) rowW += b->GetClientRect().right;
    // The test keeps the unsigned size() - 1 from wrapping around when no button is shown.
    if (!shown.empty()) rowW += x * static_cast<int>(shown.size() - 1);
    int innerW = std::max(contentW, rowW);
    // With x 10, a content width of 242 and two buttons of 80, rowW is 170 and the first button
    // starts at 10 + (242 - 170) / 2 = 46.
    int bx = x + (innerW - rowW) / 2, by = y + x + rowH;
    for (CIconButton* b : shown) {
        RECT c = b->GetClientRect();
        b->MoveWindow(RECT{bx, by, bx + c.right, by + c.bottom});
        bx += c.right + x;
    }
    int innerH = x + rowH + m_first.GetClientRect().bottom;
    // Adds the outer margins on both sides: an inner width of 242 becomes 262.
    SetClientSize(SIZE{innerW + 2 * x, innerH + 2 * y});
    Invalidate();
}

void CMessageBoxDlg::SetClientSize(SIZE size) {
    // Remembered so that CAutoCloseMessageDlg can shorten the box after the layout.
    m_clientSize = size;
    SetWindowSize(size.cx, size.cy);
}

bool CMessageBoxDlg::PressAccessKey(UINT vk) {
    const std::pair<CIconButton*, const std::string*> buttons[] = {
        {&m_first, &m_firstLabel}, {&m_middle, &m_middleLabel}, {&m_last, &m_lastLabel}};
    for (const auto& [button, label] : buttons) {
        // Hidden buttons are passed over, so a letter works just for what is on screen.
        if (!button->IsWindowVisible() || AccessKey(*label) != vk) continue;
        WaitKeyReleased(vk);
        // The click can end the dialog, so the loop returns at once.
        button->Click();
        return true;
    }
    return false;
}

bool CMessageBoxDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        UINT vk = static_cast<UINT>(msg->wParam);
        // Alt with a letter normally arrives as WM_SYSKEYDOWN, which is why both messages are let
        // in above. A letter that matches no button goes on to the base class.
        if (IsKeyDown(VK_MENU) && vk >= 'A' && vk <= 'Z' && PressAccessKey(vk)) return true;
        if (msg->message == WM_KEYDOWN && (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) {
            EnableAutoScan(false, true);
            // The key is waited out while the scan is paused; the message then still goes to the
            // base class, so a held key acts once.
            WaitKeyReleased(vk);
            EnableAutoScan(true, true);
        }
    }
    return CAutoScanDialog::PreTranslateMessage(msg);
}

LRESULT CMessageBoxDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UWM_INITIAL_FOCUS) {
        // Where the focus starts: the first shown button, or the one that
        // one or two Tab presses reach from there.
        UINT def = m_style & 0x0F00;
        int steps = def == MB_DEFBUTTON2 ? 1 : def == MB_DEFBUTTON3 ? 2 : 0;
        // Hidden buttons are skipped in tab order, so in a Yes/No box MB_DEFBUTTON2 takes one step
        // and lands on the last control, the visible second button.
        CWnd* target = GetNextDlgTabItem(nullptr, false);
        for (int i = 0; i < steps && target; ++i) target = GetNextDlgTabItem(target, false);
        if (target) target->SetFocus();
        return 0;
    }
    return CAutoScanDialog::WindowProc(msg, wParam, lParam);
}

void CMessageBoxDlg::OnShowWindow(bool show, UINT status) {
    CAutoScanDialog::OnShowWindow(show, status);
    // A status of 0 means the box itself was shown, not that its parent changed. Posting puts the
    // focus change after the current show has been handled.
    if (show && status == 0) PostMessage(UWM_INITIAL_FOCUS);
}

void CMessageBoxDlg::OnOK() {
    // The first control has the id IDOK in all sets, but the caller gets the stored result, such
    // as IDYES or IDABORT.
    EndDialog(m_firstResult);
}

void CMessageBoxDlg::OnCancel() {
    // In a Yes/No box this returns IDNO, the result of the last button.
    EndDialog(m_lastResult);
}

bool CMessageBoxDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The middle button has an id of its own, which OnOK and OnCancel do not cover, so its command
    // is caught here.
    if (LOWORD(wParam) == kMessageBoxMiddle) {
        EndDialog(m_middleResult);
        return true;
    }
    return CAutoScanDialog::OnCommand(wParam, lParam);
}

int ShowMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT style,
                   bool hiraganaEnabled, int32_t hiraganaFlag) {
    // The values must be set before DoModal, since OnInitDialog reads them while the window is
    // being set up.
    CMessageBoxDlg box(owner);
    box.SetFlag(hiraganaFlag);
    box.SetCaption(caption);
    box.SetText(text);
    box.SetStyle(style);
    box.EnableHiragana(hiraganaEnabled);
    return box.DoModal();
}

CAutoCloseMessageDlg::CAutoCloseMessageDlg(CWnd* parent) : CMessageBoxDlg(parent) {}

int CAutoCloseMessageDlg::Show() {
    // An empty caption becomes the application title.
    SetCaption("");
    SetText(m_message);
    // The button bits are 0, which selects the set with OK alone, the one button OnInitDialog
    // below has to hide.
    SetStyle(MB_ICONASTERISK);
    EnableHiragana(std::string(GetFlagText()) == "する");
    return DoModal();
}

bool CAutoCloseMessageDlg::OnInitDialog() {
    CMessageBoxDlg::OnInitDialog();
    CIconButton& ok = Button(IDOK);
    ok.ShowWindow(false);
    SIZE size = ClientSize();
    // The base class has already laid the box out with the OK button, so its height is taken off
    // again.
    SetClientSize(SIZE{size.cx, size.cy - ok.GetClientRect().bottom});
    SetTimer(kCloseTimerId, m_timeout);
    return false;
}

void CAutoCloseMessageDlg::OnTimer(UINT_PTR id) {
    if (id != kCloseTimerId) {
        CMessageBoxDlg::OnTimer(id);
        return;
    }
    // Stopped before the dialog ends so that the timer cannot fire again during closing. The
    // result is the same as for a pressed OK.
    KillTimer(kCloseTimerId);
    EndDialog(IDOK);
}

void InstallStandardMessageBox() {
    SetStandardMessageBoxHandler([](const std::string& text) {
        // The owner is whichever window is active when the message comes, and the result is
        // dropped, as OK is the one button shown.
        ShowMessageBox(CWnd::GetActiveWindow(), text, "", MB_OK, false, 0);
    });
}

}  // namespace kelva::foundation
