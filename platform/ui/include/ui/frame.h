// CFrameWnd: a program's main window. From top to bottom: an optional menu
// bar of popup menus, bar slots docked at the top, the client area, bar
// slots docked at the bottom, and a status bar of panes. Slots and the
// client area are windows of this layer (GetBarSlot, GetClientArea) in
// which the program creates its own bars and views. Left presses on the
// status bar reach the frame's pre-translation.
//
// Without a window manager (a bare virtual display) the window still
// behaves: it is placed where it is asked to be, and maximising places it
// over the work area until it is restored. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/wnd.h"

typedef struct _GtkWidget GtkWidget;

namespace kelva::ui {

inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;

// A menu bar: popups of items; item id 0 is a separator. Texts are CP932
// with "&" before the access key; a tab starts the key hint shown at the
// right.
struct MenuItemDef {
    UINT id;
    std::string text;
};
struct PopupMenuDef {
    std::string text;
    std::vector<MenuItemDef> items;
};

struct StatusPaneDef {
    UINT id;
    std::string text;  // CP932
    int width;         // pixels; the stretching pane takes what is left
    bool stretch;
    bool disabled;  // shown greyed
    bool progress;  // draws a progress bar instead of text
};

class CFrameWnd : public CWnd {
  public:
    static constexpr int32_t kDefaultPosition = INT32_MIN;

    CFrameWnd();
    ~CFrameWnd() override;

    // The window, hidden, with its outer rectangle (x or y of
    // kDefaultPosition: where the system puts it) and the menu built (not
    // shown). False when it exists already.
    bool CreateFrame(const RECT& rect, const std::vector<PopupMenuDef>& menu);

    // Bar slot n (0, 1, ...) is made on first use, docked at the top or the
    // bottom with the given height; slots keep their order from the edge
    // inward (at the top the first is the highest, at the bottom the
    // lowest).
    CWnd* GetBarSlot(int n, bool bottom, int height);
    // Docks an existing slot at the other side.
    void DockBarSlot(int n, bool bottom);
    void ShowBarSlot(int n, bool show);
    bool IsBarSlotVisible(int n) const;
    // The client area; its first child window is kept at its full size.
    CWnd* GetClientArea() const { return m_clientArea.get(); }

    void ShowMenu(bool show);
    bool IsMenuShown() const { return m_menuShown; }

    void SetStatusPanes(const std::vector<StatusPaneDef>& panes);
    void SetPaneText(int index, std::string_view cp932);
    std::string GetPaneText(int index) const;
    // Progress: position / maximum of the bar; a position or maximum of 0
    // or below shrinks the pane to 4 pixels without its border.
    void SetPaneProgress(int index, int position, int maximum);
    // A padlock drawn in a text pane in place of its text, or the text
    // again.
    void ShowPaneLock(int index, bool show);
    bool IsPaneLockShown(int index) const;
    // The pane under a point of the window (its own pixels), or -1. A left
    // press or double click on the status bar is pre-translated as
    // WM_LBUTTONDOWN or WM_LBUTTONDBLCLK for the frame, with such a point.
    int StatusPaneAt(POINT pt) const;
    void ShowStatusBar(bool show);
    bool IsStatusBarVisible() const;

    // The caption and frame (the window manager's decoration).
    void SetDecorated(bool on);
    bool IsDecorated() const;
    void SetKeepAbove(bool on);
    bool IsKeepAbove() const { return m_keepAbove; }

    void ShowMaximized();
    void ShowNormal();
    bool IsMaximized() const;
    bool IsMinimized() const;
    // The rectangle it has when neither maximised nor minimised (its outer
    // rectangle on the screen is GetWindowRect).
    RECT GetNormalRect() const;
    void SetWindowRect(const RECT& rect);

    static SIZE ScreenSize();
    static RECT WorkArea();

  private:
    struct Slot;
    struct Pane;
    struct Events;
    void PackSlots();

    GtkWidget* m_box = nullptr;
    GtkWidget* m_menuBar = nullptr;
    GtkWidget* m_topBox = nullptr;
    GtkWidget* m_bottomBox = nullptr;
    GtkWidget* m_statusBar = nullptr;
    std::unique_ptr<CWnd> m_clientArea;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<std::unique_ptr<Pane>> m_panes;
    bool m_menuShown = false;
    bool m_keepAbove = false;
    bool m_maximized = false;  // as the window manager (or our stand-in) says
    bool m_minimized = false;
    bool m_emulatedMaximize = false;
    RECT m_normalRect{0, 0, 0, 0};
};

}  // namespace kelva::ui
