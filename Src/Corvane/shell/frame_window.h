// IFrameWindow: what the main frame's logic asks of its window on the
// screen. The program gives it a GTK window (gtk_frame_window.h); tests
// give it a window of their own, so that the frame's rules run without a
// display. Coordinates are screen pixels. User-interface thread only.
#pragma once

#include <string>

#include "platform/message_core.h"
#include "platform/win_types.h"
#include "ui/win_defs.h"

namespace kelva::ui {
class CWnd;
}

namespace kelva::shell {

class CMenuBar;
class CAddressBar;
class CReadingContentBar;

// Show commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;

// Where the window was and how it was shown (show command and the normal,
// not maximised rectangle).
struct WINDOWPLACEMENT {
    UINT length;  // sizeof(WINDOWPLACEMENT) when valid, 0 when none saved
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// The bars of a frame.
enum class FrameBar { MenuBar, AddressBar, ReadingBar, StatusBar };

// Where the keyboard focus is, seen from a frame: none in the active
// window, or one of the frame's panes, or some other window.
enum class FramePane { None, MenuBar, AddressBar, View, Elsewhere };

// The frame's message handler, which the window calls for every message
// that reaches it; the returned pair says whether it was handled.
class IFrameMessages {
  public:
    virtual ~IFrameMessages() = default;
    virtual bool OnFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    // Called first for every key and posted message meant for the frame or
    // a window inside it; true swallows it.
    virtual bool PreTranslateFrameMessage(MSG* msg) = 0;
};

class IFrameWindow {
  public:
    virtual ~IFrameWindow() = default;

    // Creates the window (hidden) with its bars and status panes. rect is
    // the outer rectangle; x or y of kDefaultPosition leaves the place to
    // the system. False when it cannot be made.
    static constexpr int32_t kDefaultPosition = INT32_MIN;
    virtual bool Create(IFrameMessages* owner, const RECT& rect, bool topmost) = 0;
    virtual void Destroy() = 0;
    virtual HWND Handle() const = 0;

    virtual void SetTitle(const std::string& cp932) = 0;
    virtual void Show(int showCmd) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsActive() const = 0;
    virtual void BringToTop() = 0;

    // The default menu on or off.
    virtual void SetMenu(bool shown) = 0;
    virtual bool HasMenu() const = 0;
    // Caption and frame (the saved style) on, or everything off.
    virtual void SetCaption(bool shown) = 0;
    virtual bool HasCaption() const = 0;
    virtual void SetTopmost(bool topmost) = 0;
    virtual bool IsTopmost() const = 0;

    virtual void ShowBar(FrameBar bar, bool show) = 0;
    virtual bool IsBarVisible(FrameBar bar) const = 0;
    // The address bar at the top or the bottom of the frame.
    virtual void SetAddressBarAtBottom(bool bottom) = 0;
    virtual void RecalcLayout() = 0;

    virtual bool GetPlacement(WINDOWPLACEMENT& placement) const = 0;
    virtual void SetPlacement(const WINDOWPLACEMENT& placement) = 0;
    virtual RECT GetWindowRect() const = 0;
    virtual void MoveWindow(const RECT& rect) = 0;
    virtual bool IsMaximized() const = 0;
    virtual bool IsMinimized() const = 0;

    virtual SIZE ScreenSize() const = 0;
    // The screen less an always-on-top task bar.
    virtual RECT WorkArea() const = 0;
    virtual int CaptionHeight() const = 0;

    // Status-bar message pane (pane 0) text, and the progress pane.
    virtual void SetStatusText(const std::string& cp932) = 0;
    virtual std::string GetStatusText() const = 0;
    virtual void SetProgress(int position, int maximum) = 0;
    // The padlock of a secure page in the status bar's secure-page pane.
    virtual void ShowSecureIcon(bool show) { m_secureIcon = show; }
    virtual bool IsSecureIconShown() const { return m_secureIcon; }
    // Whether a point of the window (its own pixels, as its pointer
    // messages carry them) lies in the status bar's secure-page pane.
    virtual bool IsOnSecurePane(POINT) const { return false; }

    // The bars and the page area (none in a window without them).
    virtual CMenuBar* GetMenuBar() { return nullptr; }
    virtual CAddressBar* GetAddressBar() { return nullptr; }
    virtual CReadingContentBar* GetReadingBar() { return nullptr; }
    virtual ui::CWnd* GetPageArea() const { return nullptr; }
    virtual FramePane FocusedPane() const { return FramePane::None; }
    // The page area's stand-in goes when the view comes.
    virtual void RemovePagePlaceholder() {}

  private:
    bool m_secureIcon = false;
};

}  // namespace kelva::shell
