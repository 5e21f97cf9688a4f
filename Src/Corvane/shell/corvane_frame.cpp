/*
 * Runs one browser window: messages enter through OnFrameMessage, commands go on to OnCommand, and
 * those the frame does not know are offered to its view. Each frame works on its own copy of the
 * colour, zoom and hiragana settings, and OnClose writes the display, colour number and zoom back
 * to the shared options. To change the display, a method alters that copy and then sends flags
 * through ApplySettings, which arrive in OnApplySettings. ApplyWindowMode switches the window's
 * look, and m_applying keeps the moves it causes from being taken for the user's.
 */
#include "shell/corvane_frame.h"

#include <cstdlib>
#include <cstring>

#include "foundation/logs.h"
#include "shell/address_bar.h"
#include "shell/corvane_app.h"
#include "shell/corvane_doc.h"
#include "shell/key_filter.h"
#include "shell/menu_bar.h"
#include "shell/shell_ids.h"
#include "ui/keyboard.h"

namespace kelva::shell {

namespace {

constexpr size_t kTitleLimit = 95;

// Options keep their answers as text. Anything but this exact word, an empty string included,
// counts as no.
bool Yes(const std::string& value) {
    return value == "する";
}

const char* ShowCommandName(UINT cmd) {
    switch (cmd) {
        case SW_HIDE:
            return "SW_HIDE";
        case SW_SHOWNORMAL:
            return "SW_SHOWNORMAL";
        case SW_SHOWMINIMIZED:
            return "SW_SHOWMINIMIZED";
        case SW_SHOWMAXIMIZED:
            return "SW_SHOWMAXIMIZED";
        default:
            return "?";
    }
}

}  // namespace

// The saved values start equal to the current ones, so switching accessibility on before it was
// ever switched off gives back what was configured.
CCorvaneFrame::CCorvaneFrame(CCorvaneApp& app, CCorvaneDoc& doc,
                             std::unique_ptr<IFrameWindow> window)
    : m_app(app), m_doc(doc), m_window(std::move(window)) {
    const foundation::COptionData& options = m_app.GetOptions();
    m_options.m_colorSize = options.m_colorSize;
    m_options.m_hiragana = options.m_hiragana;
    m_options.m_savedHiraganaDisplay = options.m_hiragana.m_display;
    m_savedColorNumber = options.m_colorSize.m_colorNumber;
    m_savedZoom = options.m_colorSize.m_zoom;
}

// m_view is cleared first, so a call into the frame while the view is being destroyed finds no
// view. The view goes before its window. For a frame closed through the document, this is the
// second call of Destroy.
CCorvaneFrame::~CCorvaneFrame() {
    m_view = nullptr;
    m_ownedView.reset();
    if (m_window) m_window->Destroy();
}

bool CCorvaneFrame::LoadFrame(bool firstFrame) {
    const RECT& saved = m_app.GetWindowInfo().m_frameRect;
    RECT rect{IFrameWindow::kDefaultPosition, IFrameWindow::kDefaultPosition, 0, 0};
    if (!IsRectEmpty(saved)) {
        ScreenFacts facts{m_window->ScreenSize(), m_window->WorkArea(), m_window->CaptionHeight()};
        rect = InitialFrameRect(saved, firstFrame, facts, [] { return std::rand(); });
    }
    bool topmost = Yes(m_app.GetOptions().m_etc.m_topmost);
    if (!m_window->Create(this, rect, topmost)) return false;
    m_window->SetMenu(false);
    OnCreateBars();
    // Read after SetMenu(false) and the creation of the bars: this is the look ApplyWindowMode
    // returns to when full screen ends.
    m_savedCaption = m_window->HasCaption();
    m_savedMenu = m_window->HasMenu();
    m_savedTopmost = m_window->IsTopmost();
    OnUpdateFrameTitle();
    return true;
}

// The menu and address bars show only in the mode with controls; the status bar is missing only in
// full screen. The caption is not touched here, since ActivateFrame applies full screen later. The
// focus message is posted, so it is handled after creation has finished.
void CCorvaneFrame::OnCreateBars() {
    m_window->SetProgress(m_progressPos, m_progressMax);
    OnBarEvent(BarEvent::MenuBarAccessibilityOn);
    m_window->SetAddressBarAtBottom(m_app.GetOptions().m_menu.m_position == "下");
    WindowMode mode = WindowModeFromName(m_app.GetOptions().m_etc.m_windowMode);
    m_window->ShowBar(FrameBar::MenuBar, mode == WindowMode::WithControls);
    m_window->ShowBar(FrameBar::AddressBar, mode == WindowMode::WithControls);
    m_window->ShowBar(FrameBar::StatusBar, mode != WindowMode::FullScreen);
    m_window->ShowBar(FrameBar::ReadingBar, false);
    m_window->RecalcLayout();
    platform::PostMessage(Handle(), UWM_INITIAL_FOCUS, 0, 0);
}

// On a hidden window, -1 and SW_SHOWNORMAL become maximised or normal as m_maximize says; on a
// visible one, -1 becomes SW_SHOWNORMAL. Other commands, such as SW_SHOWMINIMIZED, pass unchanged.
// Full screen is applied before Show, so the window does not first appear with its caption.
void CCorvaneFrame::ActivateFrame(int showCmd) {
    if ((showCmd == -1 || showCmd == SW_SHOWNORMAL) && !m_window->IsVisible())
        showCmd = Yes(m_app.GetOptions().m_etc.m_maximize) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    if (showCmd == -1) showCmd = SW_SHOWNORMAL;
    if (WindowModeFromName(m_app.GetOptions().m_etc.m_windowMode) == WindowMode::FullScreen)
        ApplyWindowMode(WindowMode::FullScreen, true);
    m_window->Show(showCmd);
}

// The mode is read off the window each time instead of being stored, so it follows what is really
// shown. The have test keeps the queries from running without a window.
WindowMode CCorvaneFrame::GetWindowMode() const {
    bool have = m_window && m_window->Handle();
    return CurrentWindowMode(have, have && m_window->HasCaption(),
                             have && m_window->IsBarVisible(FrameBar::MenuBar));
}

void CCorvaneFrame::ApplyWindowMode(WindowMode mode, bool) {
    foundation::TraceLog("■■ウィンドウの現在の表示状態 0x%x\n", m_placement.showCmd);
    foundation::TraceLog("%s (%d,%d)-(%d,%d)\n", ShowCommandName(m_placement.showCmd),
                         m_placement.rcNormalPosition.left, m_placement.rcNormalPosition.top,
                         m_placement.rcNormalPosition.right, m_placement.rcNormalPosition.bottom);
    // The calls below can bring WM_SIZE and WM_MOVE. Without this flag RememberPlacement could
    // store a half-switched window over the placement the user chose.
    m_applying = true;
    bool full = mode == WindowMode::FullScreen;
    // The first mode is the window as it was made; the second one has the
    // default menu.
    m_window->SetMenu(mode == WindowMode::WithoutControls ||
                      (mode == WindowMode::WithControls && m_savedMenu));
    m_window->SetCaption(full ? false : m_savedCaption);
    m_window->SetTopmost(full ? false : m_savedTopmost);
    m_window->ShowBar(FrameBar::MenuBar, mode == WindowMode::WithControls);
    m_window->ShowBar(FrameBar::AddressBar, mode == WindowMode::WithControls);
    m_window->ShowBar(FrameBar::StatusBar, !full);
    m_window->RecalcLayout();
    if (full) {
        SIZE screen = m_window->ScreenSize();
        m_window->MoveWindow(RECT{0, 0, screen.cx, screen.cy});
    } else if (m_placement.length != 0) {
        // RememberPlacement fills in length, so 0 marks that no placement was stored, and the
        // window then stays where it is.
        m_window->SetPlacement(m_placement);
    }
    m_applying = false;
}

// Full screen is left out so that m_placement keeps the place to return to. The Windows structure
// needs its length filled in before the query, and working on a local copy keeps the old placement
// when the query fails.
void CCorvaneFrame::RememberPlacement() {
    if (m_applying || GetWindowMode() == WindowMode::FullScreen) return;
    WINDOWPLACEMENT p{};
    p.length = sizeof(WINDOWPLACEMENT);
    if (m_window->GetPlacement(p)) m_placement = p;
}

// The new mode also goes into the shared options, so frames opened later start in it.
void CCorvaneFrame::OnToggleControls() {
    WindowMode next = NextWindowMode(GetWindowMode());
    ApplyWindowMode(next, true);
    m_app.GetOptions().m_etc.m_windowMode = WindowModeName(next);
}

// SendMessage returns after OnApplySettings has finished, so callers must change m_options before
// they call this.
bool CCorvaneFrame::ApplySettings(WPARAM flags) {
    platform::SendMessage(Handle(), UWM_APPLY_SETTINGS, flags, 0);
    return true;
}

void CCorvaneFrame::Relayout() {
    m_window->SetAddressBarAtBottom(m_app.GetOptions().m_menu.m_position == "下");
    OnBarEvent(BarEvent::MenuBarAccessibilityOn);
    OnBarEvent(BarEvent::MenuBarReloadOptions);
    OnBarEvent(BarEvent::AccessibilityTipUpdated);
    m_window->RecalcLayout();
}

void CCorvaneFrame::SetAccessibilityButton(bool on) {
    m_accessibilityOn = on;
    OnBarEvent(BarEvent::AccessibilityTipUpdated);
    OnBarEvent(on ? BarEvent::MenuBarAccessibilityOn : BarEvent::MenuBarAccessibilityOff);
    OnBarEvent(BarEvent::MenuBarReloadOptions);
    platform::PostMessage(Handle(), WM_IDLEUPDATECMDUI, 0, 0);
}

void CCorvaneFrame::OnOptionChanged(WPARAM flags) {
    foundation::COptionData& options = m_app.GetOptions();
    // Relayout comes first because it sets the menu bar to its accessibility-on state; an off flag
    // handled after it then has the last word.
    if (flags & kRelayoutBars) Relayout();
    if (flags & kAccessibilityOn) SetAccessibilityButton(true);
    if (flags & kAccessibilityOff) SetAccessibilityButton(false);
    if ((flags & kReloadPage) && m_view) m_view->RefreshPage();
    if ((flags & kMaximizeByOption) && Yes(options.m_etc.m_maximize))
        m_window->Show(SW_SHOWMAXIMIZED);
    if (flags & kTopmostByOption) m_window->SetTopmost(Yes(options.m_etc.m_topmost));
    // A page that was just refreshed is not styled separately, and with accessibility off the user
    // style sheet is left alone.
    if ((flags & kReapplyStyleSheet) && !(flags & kReloadPage) && m_accessibilityOn && m_view)
        m_view->ApplyUserStyleSheet();
    if (flags & kReloadWindowSettings) {
        // Display, colour number and zoom belong to this window and survive the copy. A frame at
        // zoom 150 stays at 150 when the shared options say 100, but takes over their other colour
        // and hiragana fields.
        std::string display = m_options.m_hiragana.m_display;
        int32_t number = m_options.m_colorSize.m_colorNumber;
        uint32_t zoom = m_options.m_colorSize.m_zoom;
        m_options.m_colorSize = options.m_colorSize;
        m_options.m_hiragana = options.m_hiragana;
        m_options.m_hiragana.m_display = display;
        m_options.m_colorSize.m_colorNumber = number;
        m_options.m_colorSize.m_zoom = zoom;
    }
}

// Serves changes to this frame's own settings, so unlike OnOptionChanged it copies nothing from
// the shared options and leaves the maximised and topmost states alone.
void CCorvaneFrame::OnApplySettings(WPARAM flags) {
    if (flags & kRelayoutBars) Relayout();
    if (flags & kAccessibilityOn) SetAccessibilityButton(true);
    if (flags & kAccessibilityOff) SetAccessibilityButton(false);
    if ((flags & kReloadPage) && m_view) m_view->RefreshPage();
    if ((flags & kReapplyStyleSheet) && !(flags & kReloadPage) && m_accessibilityOn && m_view)
        m_view->ApplyUserStyleSheet();
    if ((flags & kRerunAfterLoad) && m_view) m_view->OnPageLoaded();
}

// Call this only while accessibility is on: a second call would save the neutral values over the
// user's. Display する, colour 3 and zoom 150 are set aside and become しない, -1 and 100;
// SwitchAccessibilityOn brings the three back.
void CCorvaneFrame::SwitchAccessibilityOff() {
    m_options.m_savedHiraganaDisplay = m_options.m_hiragana.m_display;
    m_savedColorNumber = m_options.m_colorSize.m_colorNumber;
    m_savedZoom = m_options.m_colorSize.m_zoom;
    m_options.m_hiragana.m_display = "しない";
    m_options.m_colorSize.m_colorNumber = -1;
    m_options.m_colorSize.m_zoom = 100;
}

void CCorvaneFrame::SwitchAccessibilityOn() {
    m_options.m_hiragana.m_display = m_options.m_savedHiraganaDisplay;
    m_options.m_colorSize.m_colorNumber = m_savedColorNumber;
    m_options.m_colorSize.m_zoom = m_savedZoom;
}

// Changes the shared option, so it holds for all frames until OnIdleUpdate restores it. The flag
// is set only if the option was on, which keeps a user's own しない from being turned into する.
void CCorvaneFrame::SuppressKeyboardForReload() {
    std::string& autoKeyboard = m_app.GetOptions().m_support.m_autoKeyboard;
    if (autoKeyboard == "する") {
        autoKeyboard = "しない";
        m_keyboardSuppressed = true;
    }
}

// The settings are switched before ApplySettings because it applies them at once.
// m_accessibilityOn is left to SetAccessibilityButton, which OnApplySettings calls for the
// accessibility flags. The idle message is posted, so the focus and the keyboard option are put
// back after that work.
void CCorvaneFrame::OnToggleAccessibility() {
    m_accessibilityRefocus = true;
    SuppressKeyboardForReload();
    if (m_accessibilityOn) {
        SwitchAccessibilityOff();
        ApplySettings(0x53);
    } else {
        SwitchAccessibilityOn();
        ApplySettings(0x33);
    }
    platform::PostMessage(Handle(), WM_IDLEUPDATECMDUI, 0, 0);
}

// Without the early return, values changed since the last switch would be replaced by the older
// saved ones. Unlike the toggle, this neither moves the focus nor suppresses the keyboard.
void CCorvaneFrame::OnAccessibilityOn() {
    if (m_accessibilityOn) return;
    SwitchAccessibilityOn();
    ApplySettings(0x33);
}

void CCorvaneFrame::OnAccessibilityOff() {
    if (!m_accessibilityOn) return;
    SwitchAccessibilityOff();
    ApplySettings(0x53);
}

// Both flags are cleared as they are served, so later idle messages only update the view's
// commands.
void CCorvaneFrame::OnIdleUpdate() {
    if (m_accessibilityRefocus) {
        OnBarEvent(BarEvent::FocusAccessibilityButton);
        m_accessibilityRefocus = false;
    }
    if (m_keyboardSuppressed) {
        m_app.GetOptions().m_support.m_autoKeyboard = "する";
        m_keyboardSuppressed = false;
    }
    if (m_view) m_view->UpdateCommandUi();
}

void CCorvaneFrame::OnResetDisplay() {
    if (!m_accessibilityOn) return;
    m_resetRefocus = true;
    if (m_view && m_view->IsReading()) {
        m_view->StopReading();
        SetAutoScan(true);
    }
    // Nothing is set aside here, unlike in SwitchAccessibilityOff, so these are the values OnClose
    // writes back if accessibility is still on. The flags 0x13 are the bits that 0x33 and 0x53
    // share, without the 0x20 or 0x40 in which those two differ.
    m_options.m_hiragana.m_display = "しない";
    m_options.m_colorSize.m_colorNumber = -1;
    m_options.m_colorSize.m_zoom = 100;
    ApplySettings(0x13);
}

// The old timer is stopped first, so a restart begins a full interval; 3 seconds give 3000 ms.
// With restart false it just stops. m_autoScanRunning stays false when SetTimer fails, so no
// missing timer is killed later.
void CCorvaneFrame::SetAutoScan(bool restart) {
    if (m_autoScanRunning) platform::KillTimer(Handle(), kAutoScanTimer);
    m_autoScanRunning = false;
    const foundation::CCvOptionSupportData& support = m_app.GetOptions().m_support;
    if (restart && support.m_autoScan == "する") {
        UINT ms = static_cast<UINT>(support.m_autoScanInterval) * 1000;
        m_autoScanRunning = platform::SetTimer(Handle(), kAutoScanTimer, ms) != 0;
    }
}

void CCorvaneFrame::SendTabKey() {
    ui::SendKeyStroke(VK_TAB, false, false);
}

void CCorvaneFrame::OnTimer(UINT_PTR id) {
    if (id == kScrollTimer && m_view) m_view->OnScrollTimer();
    if (id != kAutoScanTimer) return;
    if (m_view && m_view->IsReading()) return;
    // SendTabKey names no window, so the key is held back while another window is active. The
    // timer keeps running, and a later tick can send it.
    if (m_window->IsActive()) SendTabKey();
}

// Auto scan restarts when the window becomes active again, but reading and scrolling stopped here
// are not resumed.
void CCorvaneFrame::OnActivate(bool active) {
    if (!active) {
        SetAutoScan(false);
        if (m_view && m_view->IsReading()) m_view->StopReading();
        if (m_view) m_view->StopScrolling();
        return;
    }
    ++m_activations;
    SetAutoScan(true);
}

void CCorvaneFrame::OnActivateApp(bool active) {
    if (active) GetAppServices().restartDwellClick();
}

// The update check comes last because it can stop for a question and, after a yes, lead to the
// program closing.
void CCorvaneFrame::OnStartInputSupport() {
    GetAppServices().startDwellClick();
    m_window->BringToTop();
    OnBarEvent(BarEvent::FocusFirstMenuButton);
    // Once a run (this comes once, at start-up), with the window up.
    if (m_app.GetMainFrame() == this)
        m_app.CheckForUpdate(m_options.m_hiragana.m_display == "する" ? 1 : 0);
}

void CCorvaneFrame::OnBarEvent(BarEvent event) {
    CMenuBar* menuBar = m_window->GetMenuBar();
    CAddressBar* addressBar = m_window->GetAddressBar();
    switch (event) {
        case BarEvent::MenuBarAccessibilityOn:
        case BarEvent::MenuBarAccessibilityOff:
            if (menuBar) menuBar->SetAccessibilityOn(event == BarEvent::MenuBarAccessibilityOn);
            break;
        case BarEvent::MenuBarReloadOptions:
            if (menuBar) menuBar->ApplyOptions();
            break;
        case BarEvent::AccessibilityTipUpdated:
            if (addressBar) {
                addressBar->SetAccessibilityButton(true, m_accessibilityOn);
                addressBar->UpdateTooltips();
            }
            break;
        case BarEvent::FocusFirstMenuButton:
            if (menuBar) menuBar->FocusFirstButton();
            break;
        case BarEvent::FocusAccessibilityButton:
            if (addressBar) addressBar->GetAccessibilityButton().SetFocus();
            break;
    }
}

// An id outside these groups, or a missing bar, leaves the text empty and so clears the status
// text. The range test relies on the menu button ids running on from ID_MENU_UP to ID_MENU_EXIT.
void CCorvaneFrame::ShowCommandHelp(UINT id) {
    std::string text;
    if (id == ID_UNUSABLE_BUTTON) {
        text = "このボタンは使用できません";
    } else if (id >= ID_MENU_UP && id <= ID_MENU_EXIT) {
        if (CMenuBar* menuBar = m_window->GetMenuBar()) text = menuBar->GetTooltipText(id);
    } else if (id == ID_ACCESSIBILITY_TOGGLE) {
        if (CAddressBar* addressBar = m_window->GetAddressBar())
            text = addressBar->GetTooltipText(id);
    }
    m_window->SetStatusText(text);
}

void CCorvaneFrame::CyclePane(UINT command) {
    bool next = command == ID_NEXT_PANE;
    CMenuBar* menuBar = m_window->GetMenuBar();
    CAddressBar* addressBar = m_window->GetAddressBar();
    FramePane pane = m_window->FocusedPane();
    if (pane == FramePane::None || !m_view) {
        if (menuBar) menuBar->FocusFirstButton();
        return;
    }
    if (pane == FramePane::Elsewhere) return;
    // The panes count as 0 menu bar, 1 address bar and 2 page, and a step past either end wraps
    // round. With the bars on top, next adds 1: address bar 1 goes to 2, the page, and page 2 goes
    // to 3, the menu bar. Otherwise next subtracts 1: page 2 goes to the address bar, and menu bar
    // 0 goes to -1, the page.
    int current = pane == FramePane::MenuBar ? 0 : pane == FramePane::AddressBar ? 1 : 2;
    bool barsOnTop = m_app.GetOptions().m_menu.m_position == "上";
    int target = current + (next == barsOnTop ? 1 : -1);
    if (target < 0 || target == 2) {
        m_view->FocusPage();
    } else if (target == 0 || target > 2) {
        // Forward enters the bar at its first button, backward at its last. A hidden bar takes no
        // focus, which then stays where it is.
        if (menuBar && m_window->IsBarVisible(FrameBar::MenuBar))
            next ? menuBar->FocusFirstButton() : menuBar->FocusLastButton();
    } else if (addressBar && m_window->IsBarVisible(FrameBar::AddressBar)) {
        foundation::CMenuBarButton& button = addressBar->GetAccessibilityButton();
        // Going backward, the accessibility button is the first stop if it can take the focus;
        // otherwise the edit field is.
        if (!next && button.IsWindowVisible() && button.IsWindowEnabled())
            button.SetFocus();
        else
            addressBar->GetEdit().SetFocus();
    }
}

// The focus picks the receiver. With the focus in neither the page nor the address bar the command
// is dropped, though OnCommand still reports it as handled.
void CCorvaneFrame::ForwardEditCommand(UINT command) {
    switch (m_window->FocusedPane()) {
        case FramePane::View:
            if (m_view) m_view->EditCommand(command);
            break;
        case FramePane::AddressBar:
            if (CAddressBar* addressBar = m_window->GetAddressBar())
                addressBar->EditCommand(command);
            break;
        default:
            break;
    }
}

void CCorvaneFrame::OnButtonKillFocus(UINT id) {
    if (m_view) m_view->OnButtonKillFocus(id);
}

// A position beyond the maximum is cut, so 120 of 100 becomes 100. Both values are kept because
// OnCreateBars passes them to the window.
void CCorvaneFrame::SetProgress(int position, int maximum) {
    m_progressMax = maximum;
    m_progressPos = position > maximum ? maximum : position;
    m_window->SetProgress(m_progressPos, m_progressMax);
}

std::string CCorvaneFrame::GetLocationURL() const {
    return m_view ? m_view->GetLocationURL() : std::string();
}

// The limit cuts the page title alone, before the program name is added. OnCopyData recognises a
// window with a page by the "- " before that name, so the two must change together.
void CCorvaneFrame::OnUpdateFrameTitle() {
    std::string title = m_view ? m_view->GetPageTitle() : std::string();
    if (title.empty())
        m_caption = kAppTitle;
    else
        m_caption = CutTitle(title, kTitleLimit) + " - " + kAppTitle;
    m_window->SetTitle(m_caption);
}

void CCorvaneFrame::OnCopyData(const COPYDATASTRUCT* data) {
    // Any process may send this: only a whole notice with a terminated name
    // counts.
    if (!data || data->dwData != 0 || !data->lpData) return;
    auto notice = foundation::ParseInstanceNotice(
        std::string_view(static_cast<const char*>(data->lpData), data->cbData));
    if (!notice) return;
    foundation::TraceLog("dwType=0x%x , DIR=%s \n", notice->flags, notice->userName.c_str());
    if (m_app.GetUserName() != notice->userName) return;
    if (notice->flags == foundation::kCloseWindowsRequest) {
        // The support tool's request: the windows that show a page close,
        // each as its close box would close it; a window still without a
        // page title stays.
        const std::string suffix = std::string("- ") + kAppTitle;
        // WM_CLOSE is posted because OnClose changes the list this loop walks. The caption's
        // length is tested before the subtraction, which would wrap round for a caption shorter
        // than the suffix.
        for (CCorvaneFrame* frame : m_doc.Frames()) {
            const std::string& caption = frame->GetCaption();
            if (caption.size() >= suffix.size() &&
                caption.compare(caption.size() - suffix.size(), suffix.size(), suffix) == 0)
                platform::PostMessage(frame->Handle(), WM_CLOSE, 0, 0);
        }
        return;
    }
    // The options are read again before the frames hear of the change. Passing false keeps this
    // copy from sending a notice of its own, or two copies could go on notifying each other.
    m_app.GetOptions().Load();
    m_app.BroadcastOptionChange(notice->flags, false);
}

void CCorvaneFrame::OnClose() {
    if (m_view) m_view->Stop();
    RECT& saved = m_app.GetWindowInfo().m_frameRect;
    // Full screen, a mode switch in progress and a minimised window all leave the earlier
    // rectangle in place. A maximised window is stored as an empty one, which InitInstance turns
    // back into a maximised start.
    if (!m_applying && GetWindowMode() != WindowMode::FullScreen) {
        if (m_window->IsMaximized())
            saved = RECT{0, 0, 0, 0};
        else if (!m_window->IsMinimized())
            saved = m_window->GetWindowRect();
    }
    if (m_doc.IsModified()) return;  // never: the document is not stored

    foundation::COptionData& options = m_app.GetOptions();
    // With accessibility off the current values are the neutral ones, so the saved ones are
    // written instead: a zoom of 150 set aside is kept, not the 100 in use.
    if (m_accessibilityOn) {
        options.m_hiragana.m_display = m_options.m_hiragana.m_display;
        options.m_colorSize.m_colorNumber = m_options.m_colorSize.m_colorNumber;
        options.m_colorSize.m_zoom = m_options.m_colorSize.m_zoom;
    } else {
        options.m_hiragana.m_display = m_options.m_savedHiraganaDisplay;
        options.m_colorSize.m_colorNumber = m_savedColorNumber;
        options.m_colorSize.m_zoom = m_savedZoom;
    }
    // Must follow the assignments above, because this call saves the options.
    m_app.NotifyOtherInstances(0);

    // The main role passes to the first other open frame. If there is none, this frame is still
    // the main one below, and EndApplication closes it, so CloseFrame is not called again.
    if (m_app.GetMainFrame() == this) {
        for (CCorvaneFrame* other : m_doc.Frames()) {
            if (other != this) {
                m_app.SetMainFrame(other);
                break;
            }
        }
    }
    if (m_app.GetMainFrame() == this) {
        GetAppServices().destroyDwellClick();
        m_app.EndApplication();
        return;
    }
    m_doc.CloseFrame(this);
}

bool CCorvaneFrame::OnCommand(UINT id) {
    switch (id) {
        case ID_TOGGLE_CONTROLS:
            OnToggleControls();
            return true;
        case ID_ACCESSIBILITY_TOGGLE:
            OnToggleAccessibility();
            return true;
        case ID_ACCESSIBILITY_ON:
            OnAccessibilityOn();
            return true;
        case ID_ACCESSIBILITY_OFF:
            OnAccessibilityOff();
            return true;
        case ID_RESET_DISPLAY:
            OnResetDisplay();
            return true;
        // The view is asked first and can take over the exit. Otherwise WM_CLOSE is posted, so
        // this command's handler returns before the frame closes.
        case ID_MENU_EXIT:
            if (m_view && m_view->OnCommand(id)) return true;
            platform::PostMessage(Handle(), WM_CLOSE, 0, 0);
            return true;
        case ID_APP_CLOSE:
            platform::PostMessage(Handle(), WM_CLOSE, 0, 0);
            return true;
        case ID_EDIT_COPY:
        case ID_EDIT_CUT:
        case ID_EDIT_PASTE:
        case ID_EDIT_SELECT_ALL:
        case ID_EDIT_UNDO:
            ForwardEditCommand(id);
            return true;
        case ID_NEXT_PANE:
        case ID_PREV_PANE:
            CyclePane(id);
            return true;
        case ID_VIEW_STATUS_BAR:
            m_window->ShowBar(FrameBar::StatusBar, !m_window->IsBarVisible(FrameBar::StatusBar));
            m_window->RecalcLayout();
            return true;
        default:
            // The menu-bar commands are the view's; edit, location and
            // view commands reach the dialogs, which are not part of the
            // frame.
            return m_view && m_view->OnCommand(id);
    }
}

void CCorvaneFrame::OnOpenLocation() {
    if (m_view) m_view->OnCommand(ID_OPEN_LOCATION);
}

// The view is offered a key before it can become a command. The accelerator is looked up with
// ModifiersOfKey, since the application's key filter may have waited until Ctrl or Alt was up
// again.
bool CCorvaneFrame::PreTranslateFrameMessage(MSG* msg) {
    // The padlock of a secure page opens the page's properties.
    if ((msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK) &&
        msg->hwnd == Handle() && m_window->IsSecureIconShown()) {
        // lParam packs two signed 16-bit coordinates; without the casts, -1 would be read as
        // 65535.
        const POINT pt{static_cast<int16_t>(msg->lParam & 0xFFFF),
                       static_cast<int16_t>((msg->lParam >> 16) & 0xFFFF)};
        if (m_window->IsOnSecurePane(pt)) {
            if (m_view) m_view->OnCommand(ID_PAGE_PROPERTIES);
            return true;
        }
    }
    if (m_view && m_view->PreTranslateViewMessage(msg)) return true;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
    UINT vk = static_cast<UINT>(msg->wParam);
    UINT command = FindAccelerator(vk, m_app.ModifiersOfKey(vk));
    if (command == 0) return false;
    platform::SendMessage(Handle(), WM_COMMAND, command, 0);
    return true;
}

// True means the message was handled and *result is its answer. False leaves it to the caller,
// which is also the outcome for a command that neither the frame nor its view knows.
bool CCorvaneFrame::OnFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (msg) {
        case WM_CLOSE:
            OnClose();
            return true;
        case WM_ACTIVATE:
            // The high word tells whether the window is minimised, so only the low word is
            // compared.
            OnActivate((wParam & 0xFFFF) != WA_INACTIVE);
            return true;
        case WM_ACTIVATEAPP:
            OnActivateApp(wParam != 0);
            return true;
        case WM_TIMER:
            OnTimer(wParam);
            return true;
        case WM_SIZE:
        case WM_MOVE:
            RememberPlacement();
            return true;
        case WM_COPYDATA:
            OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            *result = 1;
            return true;
        case WM_COMMAND:
            return OnCommand(static_cast<UINT>(wParam & 0xFFFF));
        case UWM_INITIAL_FOCUS:
            OnBarEvent(BarEvent::FocusFirstMenuButton);
            return true;
        case UWM_START_INPUT_SUPPORT:
            OnStartInputSupport();
            return true;
        case UWM_OPTION_CHANGED:
            OnOptionChanged(wParam);
            return true;
        case UWM_APPLY_SETTINGS:
            OnApplySettings(wParam);
            return true;
        case WM_IDLEUPDATECMDUI:
            OnIdleUpdate();
            return true;
        default:
            return false;
    }
}

}  // namespace kelva::shell
