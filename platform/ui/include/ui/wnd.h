// CWnd: a window of this layer. It wraps one GTK widget and owns one
// message-core window (its HWND), so PostMessage, SendMessage and timers
// reach it, and its WindowProc runs on the GUI thread.
//
// Messages reach the virtual handlers through WindowProc's switch, the
// layer's stand-in for a message map: a derived class overrides a handler,
// or WindowProc itself for numbers without a handler, and calls the base
// for default processing.
//
// Ownership: the creator owns the C++ object; the object owns its widget
// and message-core window, and DestroyWindow (or the destructor) ends both.
// Child windows are listed by their parent in creation order, which is
// also the tab order. Not thread-safe: GUI thread only, except that
// PostMessage to GetSafeHwnd() works from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/win_defs.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace kelva::ui {

class CDC;
class CFont;

// Sounds the display's bell, the alert of a message box.
void MessageBeep();

class CWnd {
  public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // A plain child window that paints itself through OnPaint; rect in the
    // parent's client pixels.
    bool Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // A self-drawn window that holds child windows: OnPaint paints behind
    // them (a bar of buttons).
    bool CreateContainer(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual bool DestroyWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    GtkWidget* GetWidget() const { return m_widget; }
    static CWnd* FromHandle(HWND hwnd);

    CWnd* GetParent() const { return m_parent; }
    // The top-level window this one lives in (itself when top-level).
    CWnd* GetTopLevel();
    bool IsTopLevel() const { return m_parent == nullptr; }
    const std::vector<CWnd*>& GetChildren() const { return m_children; }
    CWnd* GetDlgItem(UINT id) const;
    UINT GetDlgCtrlID() const { return m_id; }
    DWORD GetStyle() const { return m_style; }

    void SetWindowText(std::string_view cp932);
    std::string GetWindowText() const { return m_text; }

    bool EnableWindow(bool enable);  // returns whether it was disabled
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void MoveWindow(const RECT& rect);
    // New size, same place: a child's size, a top-level window's client
    // size.
    void SetWindowSize(int cx, int cy);
    RECT GetClientRect() const;
    // A top-level window's outer rectangle on the screen; a child's place
    // in its parent's client area.
    RECT GetWindowRect() const;
    void Invalidate();
    // The tooltip shown while the pointer rests on the window (CP932;
    // empty: none).
    void SetTooltip(std::string_view cp932);
    // The font of the window's own text and of the widgets inside it (a
    // label's, an edit's); the caller keeps the font.
    void SetFont(const CFont& font);
    // Repaints now: runs the loop until the window has painted (briefly
    // at most, so a hidden window does not hold it up).
    void UpdateWindow();

    // Keyboard focus: this window's widget grabs it. GetFocus gives the
    // layer window holding it in the active window, or null.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // The top-level window of this process that has the system's
    // activation, or null.
    static CWnd* GetActiveWindow();
    // Brings a top-level window to the front and activates it.
    void SetActiveWindow();

    UINT_PTR SetTimer(UINT_PTR id, UINT ms);
    bool KillTimer(UINT_PTR id);
    bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // Called for each message before it is dispatched, first on the window
    // it is meant for, then on each parent up to the top-level window.
    // True means the message was handled and goes no further.
    virtual bool PreTranslateMessage(MSG* msg);
    // Runs the chain above for msg; true when one of them handled it.
    static bool PreTranslateChain(MSG* msg);

    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  protected:
    // Handlers WindowProc calls; each default does the default processing.
    virtual void OnActivate(UINT state, CWnd* other, bool minimized);
    virtual void OnTimer(UINT_PTR id);
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnShowWindow(bool show, UINT status);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* old);
    virtual void OnKillFocus(CWnd* next);
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnClose();
    // Paints the window's client area; rect is the area in pixels.
    virtual void OnPaint(CDC& dc);

    // Makes widget this window's: registers the HWND, connects events and
    // places it at rect in the parent's client area (parent null: a
    // top-level window). Takes over the floating reference.
    bool Attach(GtkWidget* widget, CWnd* parent, UINT id, DWORD style, const RECT& rect);
    // Where this window's children are placed (a GtkFixed).
    virtual GtkWidget* GetClientContainer() const { return m_client; }
    void SetClientContainer(GtkWidget* fixed) { m_client = fixed; }
    // A top-level window that still has an owner (a dialog over another).
    void SetOwner(CWnd* owner);
    CWnd* GetOwner() const { return m_owner; }
    // The layer's own text, applied to the widget by derived classes.
    virtual void ApplyText();
    // True when the window asked to draw itself through OnPaint.
    bool m_paintsItself = false;

  private:
    friend struct WndEvents;
    void Detach();

    HWND m_hWnd = nullptr;
    GtkWidget* m_widget = nullptr;
    GtkWidget* m_client = nullptr;
    bool m_container = false;
    CWnd* m_parent = nullptr;
    CWnd* m_owner = nullptr;
    std::vector<CWnd*> m_children;
    UINT m_id = 0;
    DWORD m_style = 0;
    bool m_enabled = true;
    unsigned m_paints = 0;
    std::string m_text;  // CP932
};

}  // namespace kelva::ui
