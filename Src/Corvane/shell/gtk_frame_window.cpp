/*
 * Puts a frame's window on the screen through the ui library's CFrameWnd and passes its keys and
 * messages to the owner before the library sees them. Create builds the window, its bars, status
 * panes and page placeholder, and sets m_wnd last; until then the calls that need the window do
 * nothing or give an empty answer. Bars and panes are reached by fixed numbers, which Create and
 * the later calls must agree on. Nearly all state is read back from the window itself; only the
 * caption setting is kept here.
 */
#include "shell/gtk_frame_window.h"

#include "foundation/sys_colors.h"
#include "shell/address_bar.h"
#include "shell/corvane_app.h"
#include "shell/corvane_frame.h"
#include "shell/menu_bar.h"
#include "shell/shell_ids.h"
#include "ui/dc.h"
#include "ui/frame.h"

namespace kelva::shell {

namespace {

// Slot numbers shared by Create, ShowBar, IsBarVisible and SetAddressBarAtBottom; a bar created in
// one slot but shown through another number would not respond.
enum Slot { kMenuBarSlot = 0, kAddressBarSlot = 1, kReadingBarSlot = 2 };
// The status panes' places (see Create): message, progress, secure page.
constexpr int kSecurePane = 2;
constexpr int kMenuBarHeight = 72;
constexpr int kAddressBarHeight = 34;
constexpr int kReadingBarHeight = 40;
// A fixed figure that CaptionHeight reports; it is not measured from the real window's decoration.
constexpr int kCaptionHeight = 24;

// The default menu. The hints after a tab show the keys of the
// accelerator table.
const std::vector<ui::PopupMenuDef>& DefaultMenu() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every later frame.
    static const std::vector<ui::PopupMenuDef> menu = {
        {"ﾌｧｲﾙ(&F)",
         {{ID_FILE_NEW, "新規作成(&N)\tCtrl+N"},
          {ID_FILE_SAVE_AS, "名前を付けて保存(&A)..."},
          {0, ""},
          {ID_FILE_PAGE_SETUP, "ページ設定(&U)..."},
          {ID_FILE_PRINT_PREVIEW, "印刷プレビュー(&V)..."},
          {0, ""},
          {ID_PAGE_PROPERTIES, "プロパティ(&R)..."},
          {ID_APP_CLOSE, "閉じる"}}},
        {"編集(&E)",
         {{ID_EDIT_UNDO, "元に戻す(&U)\tCtrl+Z"},
          {0, ""},
          {ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
          {ID_EDIT_COPY, "ｺﾋﾟｰ(&C)\tCtrl+C"},
          {ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
          {0, ""},
          {ID_EDIT_SELECT_ALL, "すべて選択(A)\tCtrl+A"},
          {0, ""},
          {ID_FIND_PAGE, "このページの検索(&F)\tCtrl+F"}}},
        {"表示(&V)",
         {{ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰ(&B)"},
          {ID_TOGGLE_CONTROLS, "Web操作部分の表示/非表示(&T)\tF12"},
          {0, ""},
          {ID_VIEW_SOURCE, "ソースの表示(&C)"}}},
        {"メニューボタン",
         {{ID_MENU_UP, "上へ(&U)"},
          {ID_MENU_DOWN, "下へ(&D)"},
          {0, ""},
          {ID_MENU_BACK, "前のページ(&B)\tAlt+←"},
          {ID_MENU_FORWARD, "次のページ(&F)\tAlt+→"},
          {ID_MENU_STOP, "止める(&E)\tEsc"},
          {ID_MENU_REFRESH, "もう一度(&R)\tF5"},
          {0, ""},
          {ID_MENU_HOME, "最初のページ(&H)\tAlt+Home"},
          {ID_MENU_FAVORITES, "お気に入り(&I)...\tCtrl+I"},
          {0, ""},
          {ID_MENU_READ, "読み上げ(&S)\tF7"},
          {ID_MENU_HIRAGANA, "ひらがな表示(&H)\tF8"},
          {ID_MENU_SMALLER, "小さく(&M)\tF9"},
          {ID_MENU_LARGER, "大きく(&L)\tF10"},
          {ID_MENU_COLOR, "色変更(&K)\tF11"},
          {0, ""},
          {ID_MENU_PRINT, "印刷(&P)...\tCtrl+P"},
          {ID_MENU_OPTION, "オプション(&N)...\tF1"},
          {ID_MENU_EXIT, "終了(&C)"}}},
    };
    return menu;
}

// Where the page view goes: an empty page in a sunken border.
class PagePlaceholder : public ui::CWnd {
  protected:
    void OnPaint(ui::CDC& dc) override {
        RECT r = GetClientRect();
        // The fill covers the whole rectangle, border included, so the border has to be drawn
        // after it.
        dc.FillSolidRect(r, foundation::GetSysColor(foundation::COLOR_WINDOW));
        dc.Draw3dRect(r, foundation::GetSysColor(foundation::COLOR_BTNSHADOW),
                      foundation::GetSysColor(foundation::COLOR_BTNHIGHLIGHT));
    }
};

}  // namespace

// The real window behind GtkFrameWindow. It holds its owner as a plain pointer, neither owned nor
// checked for null, so the owner must be given and must outlive the window's messages.
class GtkFrameWindow::Wnd : public ui::CFrameWnd {
  public:
    explicit Wnd(IFrameMessages* owner) : m_owner(owner) {}

    bool PreTranslateMessage(MSG* msg) override {
        // The library's own key handling runs only when the frame has not swallowed the message.
        return m_owner->PreTranslateFrameMessage(msg) || ui::CFrameWnd::PreTranslateMessage(msg);
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        // The owner's result counts only when it reports the message as handled. A WM_CLOSE it
        // leaves unhandled stops at the next line and does not reach the base class, so closing
        // needs a call to Destroy.
        if (m_owner->OnFrameMessage(msg, wParam, lParam, &result)) return result;
        if (msg == WM_CLOSE) return 0;  // the frame decides
        return ui::CFrameWnd::WindowProc(msg, wParam, lParam);
    }

  private:
    IFrameMessages* m_owner;
};

GtkFrameWindow::GtkFrameWindow() = default;
GtkFrameWindow::~GtkFrameWindow() {
    // The page and the bars sit inside the window, so they go first. The explicit resets fix this
    // order whatever the order in which the members are declared.
    m_page.reset();
    m_menuBar.reset();
    m_addressBar.reset();
    m_readingBar.reset();
    m_wnd.reset();
}

// Everything is built in locals, so a failure on the way returns false with m_wnd still null and
// the half-made bars released before their window. Messages that arrive meanwhile already reach
// the owner, while Handle still gives null. A second call after success is refused, even after
// Destroy, as m_wnd then remains set.
bool GtkFrameWindow::Create(IFrameMessages* owner, const RECT& rect, bool topmost) {
    if (m_wnd) return false;
    auto wnd = std::make_unique<Wnd>(owner);
    if (!wnd->CreateFrame(rect, DefaultMenu())) return false;
    ui::CWnd* menuSlot = wnd->GetBarSlot(kMenuBarSlot, false, kMenuBarHeight);
    ui::CWnd* addressSlot = wnd->GetBarSlot(kAddressBarSlot, false, kAddressBarHeight);
    ui::CWnd* readingSlot = wnd->GetBarSlot(kReadingBarSlot, true, kReadingBarHeight);
    // The bars, in the frame's order: menu bar, address bar, reading bar.
    if (auto* frame = dynamic_cast<CCorvaneFrame*>(owner)) {
        // Only an owner that is a CCorvaneFrame gets bars; with another owner the slots stay empty
        // and the bar members null. The members are filled once all three bars exist, so there is
        // never only a part of them.
        auto menuBar = std::make_unique<CMenuBar>(frame->GetApp(), frame);
        if (!menuBar->Create(menuSlot)) return false;
        auto addressBar = std::make_unique<CAddressBar>(frame->GetApp(), frame);
        if (!addressBar->Create(addressSlot)) return false;
        auto readingBar = std::make_unique<CReadingContentBar>();
        if (!readingBar->Create(readingSlot, frame->GetApp().GetFont24())) return false;
        m_menuBar = std::move(menuBar);
        m_addressBar = std::move(addressBar);
        m_readingBar = std::move(readingBar);
    }
    // The order here sets the pane numbers used elsewhere: 0 for the status text, 1 for the
    // progress, kSecurePane for the padlock. A pane inserted before these would shift them.
    wnd->SetStatusPanes({
        {0, "レディ", 0, true, false, false},
        {ID_PANE_PROGRESS, "-", 100, false, true, true},
        {ID_PANE_SECURE, "-", 20, false, true, false},
        {ID_INDICATOR_KANA, "ｶﾅ", 30, false, true, false},
        {ID_INDICATOR_CAPS, "CAP", 34, false, true, false},
        {ID_INDICATOR_NUM, "NUM", 36, false, true, false},
        {ID_INDICATOR_SCRL, "SCRL", 38, false, true, false},
    });
    wnd->SetKeepAbove(topmost);
    m_page = std::make_unique<PagePlaceholder>();
    m_page->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, wnd->GetClientArea(), 0);
    m_wnd = std::move(wnd);
    return true;
}

void GtkFrameWindow::Destroy() {
    if (m_page) m_page->DestroyWindow();
    // The object stays until this one goes: a handler of its own may be
    // what closes it.
    if (m_wnd) m_wnd->DestroyWindow();
}

HWND GtkFrameWindow::Handle() const {
    // A destroyed window has no handle.
    return m_wnd ? m_wnd->GetSafeHwnd() : nullptr;
}

void GtkFrameWindow::SetTitle(const std::string& cp932) {
    if (m_wnd) m_wnd->SetWindowText(cp932);
}

void GtkFrameWindow::Show(int showCmd) {
    if (!m_wnd) return;
    // Commands other than hide and maximise show the normal window, SW_SHOWMINIMIZED included, so
    // a frame saved while minimised does not open minimised.
    if (showCmd == SW_HIDE)
        m_wnd->ShowWindow(false);
    else if (showCmd == SW_SHOWMAXIMIZED)
        m_wnd->ShowMaximized();
    else
        m_wnd->ShowNormal();
}

bool GtkFrameWindow::IsVisible() const {
    return m_wnd && m_wnd->IsWindowVisible();
}

bool GtkFrameWindow::IsActive() const {
    return m_wnd && ui::CWnd::GetActiveWindow() == m_wnd.get();
}

void GtkFrameWindow::BringToTop() {
    // A hidden window is left alone; this call does not show it.
    if (m_wnd && m_wnd->IsWindowVisible()) m_wnd->SetActiveWindow();
}

void GtkFrameWindow::SetMenu(bool shown) {
    if (m_wnd) m_wnd->ShowMenu(shown);
}

bool GtkFrameWindow::HasMenu() const {
    return m_wnd && m_wnd->IsMenuShown();
}

void GtkFrameWindow::SetCaption(bool shown) {
    // Recorded even without a window, and before the window changes, so HasCaption already gives
    // the new value to a handler that asks during the change.
    m_caption = shown;
    if (m_wnd) m_wnd->SetDecorated(shown);
}

bool GtkFrameWindow::HasCaption() const {
    return m_caption;
}

void GtkFrameWindow::SetTopmost(bool topmost) {
    if (m_wnd) m_wnd->SetKeepAbove(topmost);
}

bool GtkFrameWindow::IsTopmost() const {
    return m_wnd && m_wnd->IsKeepAbove();
}

void GtkFrameWindow::ShowBar(FrameBar bar, bool show) {
    if (!m_wnd) return;
    switch (bar) {
        case FrameBar::MenuBar:
            m_wnd->ShowBarSlot(kMenuBarSlot, show);
            break;
        case FrameBar::AddressBar:
            m_wnd->ShowBarSlot(kAddressBarSlot, show);
            break;
        case FrameBar::ReadingBar:
            m_wnd->ShowBarSlot(kReadingBarSlot, show);
            break;
        case FrameBar::StatusBar:
            m_wnd->ShowStatusBar(show);
            break;
    }
}

bool GtkFrameWindow::IsBarVisible(FrameBar bar) const {
    if (!m_wnd) return false;
    switch (bar) {
        case FrameBar::MenuBar:
            return m_wnd->IsBarSlotVisible(kMenuBarSlot);
        case FrameBar::AddressBar:
            return m_wnd->IsBarSlotVisible(kAddressBarSlot);
        case FrameBar::ReadingBar:
            return m_wnd->IsBarSlotVisible(kReadingBarSlot);
        case FrameBar::StatusBar:
            return m_wnd->IsStatusBarVisible();
    }
    return false;
}

void GtkFrameWindow::SetAddressBarAtBottom(bool bottom) {
    // The menu bar goes with it.
    if (!m_wnd) return;
    // Both slots move together; the reading bar stays where Create put it.
    m_wnd->DockBarSlot(kMenuBarSlot, bottom);
    m_wnd->DockBarSlot(kAddressBarSlot, bottom);
}

void GtkFrameWindow::RecalcLayout() {
    // The boxes lay the bars out again by themselves.
}

bool GtkFrameWindow::GetPlacement(WINDOWPLACEMENT& p) const {
    if (!m_wnd) return false;
    p.length = sizeof(WINDOWPLACEMENT);
    p.flags = 0;
    // Maximised is tested first, so a window that reports both states is saved as maximised.
    p.showCmd = m_wnd->IsMaximized()   ? SW_SHOWMAXIMIZED
                : m_wnd->IsMinimized() ? SW_SHOWMINIMIZED
                                       : SW_SHOWNORMAL;
    // Filler: SetPlacement does not read these two points.
    p.ptMinPosition = POINT{-1, -1};
    p.ptMaxPosition = POINT{-1, -1};
    p.rcNormalPosition = m_wnd->GetNormalRect();
    return true;
}

void GtkFrameWindow::SetPlacement(const WINDOWPLACEMENT& p) {
    if (!m_wnd) return;
    // A maximised window is first made normal, so that the rectangle applies to its normal state.
    // Maximising comes last, which leaves that rectangle as the one to return to.
    if (m_wnd->IsMaximized()) m_wnd->ShowNormal();
    m_wnd->SetWindowRect(p.rcNormalPosition);
    if (p.showCmd == SW_SHOWMAXIMIZED) m_wnd->ShowMaximized();
}

RECT GtkFrameWindow::GetWindowRect() const {
    return m_wnd ? m_wnd->GetWindowRect() : RECT{0, 0, 0, 0};
}

void GtkFrameWindow::MoveWindow(const RECT& rect) {
    if (m_wnd) m_wnd->SetWindowRect(rect);
}

bool GtkFrameWindow::IsMaximized() const {
    return m_wnd && m_wnd->IsMaximized();
}

bool GtkFrameWindow::IsMinimized() const {
    return m_wnd && m_wnd->IsMinimized();
}

SIZE GtkFrameWindow::ScreenSize() const {
    // A static call that needs no window, so the frame can work out its rectangle before it calls
    // Create.
    return ui::CFrameWnd::ScreenSize();
}

RECT GtkFrameWindow::WorkArea() const {
    return ui::CFrameWnd::WorkArea();
}

int GtkFrameWindow::CaptionHeight() const {
    return kCaptionHeight;
}

void GtkFrameWindow::SetStatusText(const std::string& cp932) {
    if (m_wnd) m_wnd->SetPaneText(0, cp932);
}

std::string GtkFrameWindow::GetStatusText() const {
    return m_wnd ? m_wnd->GetPaneText(0) : std::string();
}

void GtkFrameWindow::SetProgress(int position, int maximum) {
    if (m_wnd) m_wnd->SetPaneProgress(1, position, maximum);
}

void GtkFrameWindow::ShowSecureIcon(bool show) {
    // The padlock's state lives in the pane, not in the base class's flag; without a window the
    // request is dropped.
    if (m_wnd) m_wnd->ShowPaneLock(kSecurePane, show);
}

bool GtkFrameWindow::IsSecureIconShown() const {
    return m_wnd && m_wnd->IsPaneLockShown(kSecurePane);
}

bool GtkFrameWindow::IsOnSecurePane(POINT pt) const {
    return m_wnd && m_wnd->StatusPaneAt(pt) == kSecurePane;
}

ui::CFrameWnd* GtkFrameWindow::GetFrameWnd() const {
    // Lent, not given: the window still belongs to this object.
    return m_wnd.get();
}

ui::CWnd* GtkFrameWindow::GetPageArea() const {
    return m_wnd ? m_wnd->GetClientArea() : nullptr;
}

FramePane GtkFrameWindow::FocusedPane() const {
    ui::CWnd* focus = ui::CWnd::GetFocus();
    if (!focus || !m_wnd) return FramePane::None;
    // The focus usually rests on a control inside a bar or the page, so the search climbs through
    // its parents. The loop ends before w is null, so a bar that was not created cannot match.
    // Focus on the frame itself, or in another window, falls through to Elsewhere.
    for (ui::CWnd* w = focus; w; w = w->GetParent()) {
        if (w == m_menuBar.get()) return FramePane::MenuBar;
        if (w == m_addressBar.get()) return FramePane::AddressBar;
        if (w == m_wnd->GetClientArea()) return FramePane::View;
    }
    return FramePane::Elsewhere;
}

void GtkFrameWindow::RemovePagePlaceholder() {
    // The window goes before its object. With m_page empty afterwards, a repeated call and Destroy
    // both pass over it.
    if (m_page) m_page->DestroyWindow();
    m_page.reset();
}

}  // namespace kelva::shell
