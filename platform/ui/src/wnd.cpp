/*
 * Puts a window with a handle, messages and overridable handlers on top of a GTK widget. Attach
 * ties the two together: it gets a handle from the platform layer, records it in the handle map,
 * tags the widget and connects the WndEvents functions. Those turn GTK signals into messages that
 * arrive in WindowProc, which calls the On... handlers; keys go through PreTranslateChain first.
 * Detach undoes this, whether the destruction starts in DestroyWindow or in GTK. gActive and
 * gMenuOwner are shared by the windows of the process and decide which one counts as active.
 */
#include "ui/wnd.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <unordered_map>

#include "ui/dc.h"
#include "ui/keyboard.h"
#include "ui/message_loop.h"
#include "ui_internal.h"

namespace kelva::ui {

namespace {

constexpr const char* kWndKey = "kelva-wnd";

// The map is allocated once and not freed, so a CWnd destroyed during static destruction can still
// look itself up and erase its entry.
std::unordered_map<HWND, CWnd*>& Handles() {
    static auto* handles = new std::unordered_map<HWND, CWnd*>;
    return *handles;
}

CWnd* gActive = nullptr;     // the top-level window GTK reports active
CWnd* gMenuOwner = nullptr;  // its popup menu holds the input for now

// Attach tags just the outer widget, so the walk goes up: a focused tree view inside its scroller
// leads to the window that owns the scroller.
CWnd* WndOfWidget(GtkWidget* w) {
    for (; w; w = gtk_widget_get_parent(w))
        if (auto* wnd = static_cast<CWnd*>(g_object_get_data(G_OBJECT(w), kWndKey))) return wnd;
    return nullptr;
}

// A press with wasDown false gives 1, a release 0x80000001; WindowProc splits the latter into a
// count of 1 and flags 0x8000.
LPARAM KeyLParam(bool down, bool wasDown) {
    LPARAM l = 1;  // repeat count
    if (wasDown) l |= LPARAM(1) << 30;
    if (!down) l |= LPARAM(1) << 31;
    return l;
}

RECT RectOf(GtkWidget* w) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    return RECT{0, 0, a.width, a.height};
}

}  // namespace

// GTK signal handlers, given access to the window's insides.
struct WndEvents {
    // Reached when GTK destroys the widget by itself. Detach disconnects this handler before its
    // own gtk_widget_destroy, so that call does not come back here.
    static void Destroyed(GtkWidget*, gpointer self) { static_cast<CWnd*>(self)->Detach(); }

    static void ActiveChanged(GObject* obj, GParamSpec*, gpointer self) {
        auto* wnd = static_cast<CWnd*>(self);
        bool active = gtk_window_is_active(GTK_WINDOW(obj));
        // The grab of its own popup menu does not deactivate a window.
        if (wnd == gMenuOwner || (active && gActive == wnd)) return;
        // The state is updated before WM_ACTIVATE goes out, so a handler that asks GetActiveWindow
        // gets the new answer. If another window became active first, the late deactivation of
        // this one leaves gActive alone and still sends WA_INACTIVE.
        if (active) {
            gActive = wnd;
        } else if (gActive == wnd) {
            gActive = nullptr;
            detail::ForgetKeyState();
        }
        wnd->SendMessage(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    }

    static gboolean DeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
        static_cast<CWnd*>(self)->SendMessage(WM_CLOSE);
        return TRUE;  // the window decides in OnClose whether it goes
    }

    // The top-level window sees every key first: the pre-translation chain
    // runs from the focused window up before GTK hands the key on.
    static gboolean TopLevelKey(GtkWidget* widget, GdkEventKey* e, gpointer self) {
        // A key the input method takes (for the text being converted) is
        // not the window's.
        if (detail::InputMethodTakesKey(gtk_window_get_focus(GTK_WINDOW(widget)), e)) return TRUE;
        UINT vk = VirtualKeyFromKeyval(e->keyval);
        // Keys with no virtual key code are left to GTK and not recorded as the last key.
        if (vk == 0) return FALSE;
        // A page view hands a key it did not use back to the window: the
        // same event again, which has been pre-translated already. The
        // toolkit may still act on it (a menu's access key), except Tab: a
        // Tab that took the focus out of the page would move it a second
        // time from where it went.
        static guint32 lastTime = 0;
        static guint lastKeyval = 0;
        static GdkEventType lastType = GDK_NOTHING;
        // Time 0 does not count as a match, since events without a time stamp would look alike.
        const bool again = e->time != 0 && e->time == lastTime && e->keyval == lastKeyval &&
                           e->type == lastType;
        lastTime = e->time;
        lastKeyval = e->keyval;
        lastType = e->type;
        if (again) return vk == VK_TAB ? TRUE : FALSE;
        bool down = e->type == GDK_KEY_PRESS;
        // The message starts at the window that holds the focus; with no such window the top-level
        // one stands in.
        CWnd* target = WndOfWidget(gtk_window_get_focus(GTK_WINDOW(widget)));
        if (!target) target = static_cast<CWnd*>(self);
        MSG msg{target->GetSafeHwnd(), down ? WM_KEYDOWN : WM_KEYUP, vk, KeyLParam(down, false),
                e->time};
        return CWnd::PreTranslateChain(&msg) ? TRUE : FALSE;
    }

    // Runs for a self-painted child once TopLevelKey has let the key pass. TRUE keeps the key from
    // going up to the parent widgets; a key with no virtual code does go on.
    static gboolean ControlKey(GtkWidget*, GdkEventKey* e, gpointer self) {
        UINT vk = VirtualKeyFromKeyval(e->keyval);
        if (vk == 0) return FALSE;
        bool down = e->type == GDK_KEY_PRESS;
        static_cast<CWnd*>(self)->SendMessage(down ? WM_KEYDOWN : WM_KEYUP, vk,
                                              KeyLParam(down, false));
        return TRUE;
    }

    static gboolean Focus(GtkWidget*, GdkEventFocus* e, gpointer self) {
        static_cast<CWnd*>(self)->SendMessage(e->in ? WM_SETFOCUS : WM_KILLFOCUS);
        return FALSE;
    }

    static gboolean Button(GtkWidget* w, GdkEventButton* e, gpointer self) {
        if (e->button != 1) return FALSE;
        auto* wnd = static_cast<CWnd*>(self);
        // Packs y into the high word and x into the low word, cutting fractions: x 10.7, y 20.2
        // gives 20 * 65536 + 10 = 1310730. WindowProc takes it apart again.
        LPARAM pt = (static_cast<LPARAM>(e->y) << 16) | (static_cast<LPARAM>(e->x) & 0xFFFF);
        if (e->type == GDK_BUTTON_PRESS) {
            if (gtk_widget_get_can_focus(w)) gtk_widget_grab_focus(w);
            wnd->SendMessage(WM_LBUTTONDOWN, 0, pt);
        } else if (e->type == GDK_2BUTTON_PRESS) {
            // GDK sends a plain press for the second click before this event, so the window gets
            // WM_LBUTTONDOWN and then WM_LBUTTONDBLCLK.
            wnd->SendMessage(WM_LBUTTONDBLCLK, 0, pt);
        } else if (e->type == GDK_BUTTON_RELEASE) {
            wnd->SendMessage(WM_LBUTTONUP, 0, pt);
        }
        return TRUE;
    }

    // Connected by PreTranslatePointer. It offers a pointer event to the pre-translation chain
    // before GTK's default handling; TRUE ends the event there. Triple clicks and buttons other
    // than the first pass by untouched.
    static gboolean PointerFirst(GtkWidget*, GdkEvent* e, gpointer self) {
        UINT msg;
        double x, y;
        guint32 time;
        if (e->type == GDK_MOTION_NOTIFY) {
            msg = WM_MOUSEMOVE;
            x = e->motion.x;
            y = e->motion.y;
            time = e->motion.time;
        } else {
            if (e->button.button != 1) return FALSE;
            msg = e->type == GDK_BUTTON_PRESS    ? WM_LBUTTONDOWN
                  : e->type == GDK_2BUTTON_PRESS ? WM_LBUTTONDBLCLK
                  : e->type == GDK_BUTTON_RELEASE ? WM_LBUTTONUP
                                                  : 0;
            if (msg == 0) return FALSE;
            x = e->button.x;
            y = e->button.y;
            time = e->button.time;
        }
        LPARAM pt = (static_cast<LPARAM>(y) << 16) | (static_cast<LPARAM>(x) & 0xFFFF);
        MSG m{static_cast<CWnd*>(self)->GetSafeHwnd(), msg, 0, pt, time};
        return CWnd::PreTranslateChain(&m) ? TRUE : FALSE;
    }

    static gboolean DrawBackground(GtkWidget* w, cairo_t* cr, gpointer color) {
        // The colour travels inside the user-data pointer, so nothing is allocated or freed for
        // it. Red is the low byte: 0x0000FF fills with 1.0, 0, 0.
        COLORREF c = static_cast<COLORREF>(GPOINTER_TO_UINT(color));
        cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                             ((c >> 16) & 0xFF) / 255.0);
        cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(w),
                        gtk_widget_get_allocated_height(w));
        cairo_fill(cr);
        return FALSE;  // the children paint over it
    }

    static gboolean Motion(GtkWidget*, GdkEventMotion* e, gpointer self) {
        LPARAM pt = (static_cast<LPARAM>(e->y) << 16) | (static_cast<LPARAM>(e->x) & 0xFFFF);
        static_cast<CWnd*>(self)->SendMessage(WM_MOUSEMOVE, 0, pt);
        return FALSE;
    }

    static gboolean Leave(GtkWidget*, GdkEventCrossing* e, gpointer self) {
        // A pointer grab of our own (a held button) is no leaving.
        if (e->mode == GDK_CROSSING_NORMAL) static_cast<CWnd*>(self)->SendMessage(WM_MOUSELEAVE);
        return FALSE;
    }

    static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer self) {
        CDC dc(cr);
        // UpdateWindow waits for this counter to change.
        ++static_cast<CWnd*>(self)->m_paints;
        static_cast<CWnd*>(self)->OnPaint(dc);
        // TRUE stops the draw signal, so GTK's own drawing, child widgets included, does not
        // follow; DrawBehind returns FALSE to let it.
        return TRUE;
    }
    // A self-drawn window with children: it paints first, then they do.
    static gboolean DrawBehind(GtkWidget*, cairo_t* cr, gpointer self) {
        Draw(nullptr, cr, self);
        return FALSE;
    }
};

namespace detail {

void SetMenuOwner(CWnd* owner) {
    gMenuOwner = owner;
}

CWnd* WindowOfWidget(GtkWidget* widget) {
    return WndOfWidget(widget);
}

}  // namespace detail

void MessageBeep() {
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
}

CWnd::CWnd() = default;

// Virtual calls made from here on resolve to CWnd's own versions, since the derived part is
// already gone.
CWnd::~CWnd() {
    DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    auto it = Handles().find(hwnd);
    return it == Handles().end() ? nullptr : it->second;
}

bool CWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    GtkWidget* area = gtk_drawing_area_new();
    // Has to be set before Attach, which chooses the signal handlers by it; the same goes for
    // m_container in CreateContainer.
    m_paintsItself = true;
    return Attach(area, parent, id, style, rect);
}

bool CWnd::CreateContainer(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    GtkWidget* fixed = gtk_fixed_new();
    // A GtkFixed has no GDK window by default and so would get no input events of its own.
    gtk_widget_set_has_window(fixed, TRUE);
    m_paintsItself = true;
    m_container = true;
    SetClientContainer(fixed);
    return Attach(fixed, parent, id, style, rect);
}

// Fails for a null widget or a window that already has a handle, so a CWnd can be attached again
// only after Detach.
bool CWnd::Attach(GtkWidget* widget, CWnd* parent, UINT id, DWORD style, const RECT& rect) {
    if (m_hWnd || !widget) return false;
    m_hWnd = platform::CreateWindow(
        [this](HWND, UINT msg, WPARAM w, LPARAM l) { return WindowProc(msg, w, l); });
    if (!m_hWnd) return false;
    Handles()[m_hWnd] = this;
    // Takes over the floating reference, so m_widget stays valid until the unref in Detach even if
    // its container lets go of it.
    m_widget = GTK_WIDGET(g_object_ref_sink(widget));
    g_object_set_data(G_OBJECT(widget), kWndKey, this);
    m_parent = parent;
    m_id = id;
    m_style = style;
    g_signal_connect(widget, "destroy", G_CALLBACK(WndEvents::Destroyed), this);

    // Top-level windows get the key handlers that feed the pre-translation chain and are not shown
    // here, whatever the style says. Others get focus handlers and, if they paint themselves, key
    // and mouse handlers too.
    if (GTK_IS_WINDOW(widget)) {
        g_signal_connect(widget, "notify::is-active", G_CALLBACK(WndEvents::ActiveChanged), this);
        g_signal_connect(widget, "delete-event", G_CALLBACK(WndEvents::DeleteEvent), this);
        g_signal_connect(widget, "key-press-event", G_CALLBACK(WndEvents::TopLevelKey), this);
        g_signal_connect(widget, "key-release-event", G_CALLBACK(WndEvents::TopLevelKey), this);
        gtk_window_set_default_size(GTK_WINDOW(widget), rect.right - rect.left,
                                    rect.bottom - rect.top);
        gtk_window_move(GTK_WINDOW(widget), rect.left, rect.top);
        if (m_paintsItself) g_signal_connect(widget, "draw", G_CALLBACK(WndEvents::Draw), this);
    } else {
        gtk_widget_add_events(widget, GDK_FOCUS_CHANGE_MASK | GDK_KEY_PRESS_MASK |
                                          GDK_KEY_RELEASE_MASK | GDK_BUTTON_PRESS_MASK |
                                          GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_LEAVE_NOTIFY_MASK);
        g_signal_connect(widget, "focus-in-event", G_CALLBACK(WndEvents::Focus), this);
        g_signal_connect(widget, "focus-out-event", G_CALLBACK(WndEvents::Focus), this);
        if (m_paintsItself) {
            gtk_widget_set_can_focus(widget, (style & WS_TABSTOP) != 0);
            g_signal_connect(
                widget, "draw",
                m_container ? G_CALLBACK(WndEvents::DrawBehind) : G_CALLBACK(WndEvents::Draw),
                this);
            g_signal_connect(widget, "key-press-event", G_CALLBACK(WndEvents::ControlKey), this);
            g_signal_connect(widget, "key-release-event", G_CALLBACK(WndEvents::ControlKey), this);
            g_signal_connect(widget, "button-press-event", G_CALLBACK(WndEvents::Button), this);
            g_signal_connect(widget, "button-release-event", G_CALLBACK(WndEvents::Button), this);
            g_signal_connect(widget, "motion-notify-event", G_CALLBACK(WndEvents::Motion), this);
            g_signal_connect(widget, "leave-notify-event", G_CALLBACK(WndEvents::Leave), this);
        }
        gtk_widget_set_size_request(widget, rect.right - rect.left, rect.bottom - rect.top);
        // Without a client container in the parent the widget is neither placed nor listed in
        // m_children, though m_parent is set.
        if (parent && parent->GetClientContainer()) {
            gtk_fixed_put(GTK_FIXED(parent->GetClientContainer()), widget, rect.left, rect.top);
            parent->m_children.push_back(this);
        }
        if (style & WS_DISABLED) EnableWindow(false);
        if (style & WS_VISIBLE) gtk_widget_show(widget);
    }
    return true;
}

// Clearing m_hWnd first makes a nested call return at once. The children go while this window's
// widget still exists, then the shared pointers and the handle. The signal handlers are
// disconnected before gtk_widget_destroy, so the destruction does not call back into this object.
void CWnd::Detach() {
    if (!m_hWnd) return;
    HWND hwnd = m_hWnd;
    m_hWnd = nullptr;
    // Each child erases itself from m_children in its own Detach, so the loop runs over a copy.
    for (CWnd* child : std::vector<CWnd*>(m_children)) child->DestroyWindow();
    m_children.clear();
    if (m_parent) std::erase(m_parent->m_children, this);
    if (gActive == this) {
        gActive = nullptr;
        detail::ForgetKeyState();
    }
    if (gMenuOwner == this) gMenuOwner = nullptr;
    platform::DestroyWindow(hwnd);
    Handles().erase(hwnd);
    GtkWidget* widget = m_widget;
    m_widget = nullptr;
    m_client = nullptr;
    g_signal_handlers_disconnect_by_data(widget, this);
    g_object_set_data(G_OBJECT(widget), kWndKey, nullptr);
    gtk_widget_destroy(widget);
    g_object_unref(widget);
}

bool CWnd::DestroyWindow() {
    if (!m_hWnd) return false;
    Detach();
    return true;
}

// Follows m_parent, not m_owner, so a dialog attached without a parent is its own top level.
CWnd* CWnd::GetTopLevel() {
    CWnd* w = this;
    while (w->m_parent) w = w->m_parent;
    return w;
}

// Looks at direct children only; with duplicate ids the one attached first wins, and null means
// none.
CWnd* CWnd::GetDlgItem(UINT id) const {
    for (CWnd* c : m_children)
        if (c->m_id == id) return c;
    return nullptr;
}

void CWnd::SetWindowText(std::string_view cp932) {
    m_text = std::string(cp932);
    ApplyText();
}

void CWnd::ApplyText() {
    if (m_widget && GTK_IS_WINDOW(m_widget))
        gtk_window_set_title(GTK_WINDOW(m_widget), detail::ToGtkText(m_text).c_str());
    else
        Invalidate();
}

bool CWnd::EnableWindow(bool enable) {
    bool wasDisabled = !m_enabled;
    m_enabled = enable;
    // A top-level window stays drawn as it is; the modal dialog over it
    // keeps the input away.
    if (m_widget && !GTK_IS_WINDOW(m_widget)) gtk_widget_set_sensitive(m_widget, enable);
    // Sent on a change only: wasDisabled equal to enable means the state flipped, such as true and
    // true when a disabled window is enabled.
    if (wasDisabled == enable) SendMessage(WM_ENABLE, enable ? 1 : 0);
    return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
    return m_hWnd && m_enabled;
}

void CWnd::ShowWindow(bool show) {
    if (!m_widget) return;
    // A repeated call sends no WM_SHOWWINDOW and does not raise the window again.
    if (show == IsWindowVisible()) return;
    SendMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!m_widget) return;  // closed while told
    if (show) {
        gtk_widget_show(m_widget);
        if (GTK_IS_WINDOW(m_widget)) gtk_window_present(GTK_WINDOW(m_widget));
    } else {
        gtk_widget_hide(m_widget);
    }
}

bool CWnd::IsWindowVisible() const {
    return m_widget && gtk_widget_get_visible(m_widget);
}

void CWnd::MoveWindow(const RECT& rect) {
    if (!m_widget) return;
    if (GTK_IS_WINDOW(m_widget)) {
        gtk_window_move(GTK_WINDOW(m_widget), rect.left, rect.top);
        gtk_window_resize(GTK_WINDOW(m_widget), rect.right - rect.left, rect.bottom - rect.top);
        return;
    }
    gtk_widget_set_size_request(m_widget, rect.right - rect.left, rect.bottom - rect.top);
    if (m_parent && m_parent->GetClientContainer())
        gtk_fixed_move(GTK_FIXED(m_parent->GetClientContainer()), m_widget, rect.left, rect.top);
}

RECT CWnd::GetWindowRect() const {
    if (!m_widget) return RECT{0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    if (GTK_IS_WINDOW(m_widget)) {
        gtk_window_get_position(GTK_WINDOW(m_widget), &x, &y);
        gtk_window_get_size(GTK_WINDOW(m_widget), &w, &h);
    } else {
        GtkAllocation a;
        gtk_widget_get_allocation(m_widget, &a);
        x = a.x;
        y = a.y;
        w = a.width;
        h = a.height;
        GtkWidget* holder = gtk_widget_get_parent(m_widget);
        // GTK starts a widget with a 1 by 1 allocation, so that size is taken to mean no layout
        // has happened.
        if (w <= 1 && h <= 1 && holder && GTK_IS_FIXED(holder)) {
            // Not laid out yet: where it was put, and the size it asked for.
            gtk_container_child_get(GTK_CONTAINER(holder), m_widget, "x", &x, "y", &y, nullptr);
            gtk_widget_get_size_request(m_widget, &w, &h);
        }
    }
    return RECT{x, y, x + w, y + h};
}

void CWnd::SetWindowSize(int cx, int cy) {
    if (!m_widget) return;
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (GTK_IS_WINDOW(m_widget)) {
        if (m_client) gtk_widget_set_size_request(m_client, cx, cy);
        // gtk_window_resize needs sizes above zero, while a size request of 0 is allowed: cx -5
        // requests 0 and resizes to 1.
        gtk_window_resize(GTK_WINDOW(m_widget), std::max(cx, 1), std::max(cy, 1));
        return;
    }
    gtk_widget_set_size_request(m_widget, cx, cy);
}

RECT CWnd::GetClientRect() const {
    if (!m_widget) return RECT{0, 0, 0, 0};
    GtkWidget* area = m_client ? m_client : m_widget;
    RECT r = RectOf(area);
    if (r.right <= 1 && r.bottom <= 1) {  // not laid out yet: what was asked
        int w = 0, h = 0;
        gtk_widget_get_size_request(area, &w, &h);
        // An unset size request is -1, which becomes 0 here.
        r = RECT{0, 0, std::max(w, 0), std::max(h, 0)};
    }
    return r;
}

void CWnd::Invalidate() {
    if (m_widget) gtk_widget_queue_draw(m_widget);
}

void CWnd::SetTooltip(std::string_view cp932) {
    if (!m_widget) return;
    if (cp932.empty()) {
        gtk_widget_set_tooltip_text(m_widget, nullptr);
        return;
    }
    gtk_widget_set_tooltip_text(m_widget, detail::ToGtkText(cp932).c_str());
}

// Queues a redraw and pumps messages until Draw has counted one or the window is gone, with a
// limit of 200 ms. Other handlers may run meanwhile, so callers must expect state to change under
// them.
void CWnd::UpdateWindow() {
    if (!m_widget || !gtk_widget_is_drawable(m_widget)) return;
    unsigned before = m_paints;
    HWND self = m_hWnd;
    Invalidate();
    // The handle is tested first, so m_paints is not read once the window has been destroyed in
    // the loop.
    PumpUntil([&] { return FromHandle(self) != this || m_paints != before; },
              std::chrono::milliseconds(200));
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (m_widget) {
        if (GTK_IS_WINDOW(m_widget))
            gtk_window_present(GTK_WINDOW(m_widget));
        else if (GTK_IS_SCROLLED_WINDOW(m_widget))
            gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(m_widget)));  // a multi-line box
        else
            gtk_widget_grab_focus(m_widget);
    }
    return old;
}

// Null while no window of the process is active, even if one of them remembers a focus widget.
CWnd* CWnd::GetFocus() {
    if (!gActive || !gActive->m_widget) return nullptr;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gActive->m_widget));
    return focus ? WndOfWidget(focus) : nullptr;
}

CWnd* CWnd::GetActiveWindow() {
    return gActive;
}

void CWnd::SetActiveWindow() {
    if (m_widget && GTK_IS_WINDOW(m_widget)) gtk_window_present(GTK_WINDOW(m_widget));
}

// The transient link is made only if both ends have widgets and this one is a top-level window;
// m_owner is stored in either case.
void CWnd::SetOwner(CWnd* owner) {
    m_owner = owner;
    if (m_widget && GTK_IS_WINDOW(m_widget) && owner && owner->m_widget) {
        GtkWidget* top = gtk_widget_get_toplevel(owner->m_widget);
        if (GTK_IS_WINDOW(top)) gtk_window_set_transient_for(GTK_WINDOW(m_widget), GTK_WINDOW(top));
    }
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms) {
    return platform::SetTimer(m_hWnd, id, ms);
}

bool CWnd::KillTimer(UINT_PTR id) {
    return platform::KillTimer(m_hWnd, id);
}

bool CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return platform::PostMessage(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return platform::SendMessage(m_hWnd, msg, wParam, lParam);
}

void CWnd::PreTranslatePointer() {
    if (!m_widget || m_pointerFirst) return;
    // Guards against connecting the handlers twice, which could run the chain twice for one event.
    m_pointerFirst = true;
    gtk_widget_add_events(m_widget,
                          GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event"})
        g_signal_connect(m_widget, signal, G_CALLBACK(WndEvents::PointerFirst), this);
}

void CWnd::SetBackgroundColor(COLORREF color) {
    if (!m_widget) return;
    // Removes the former colour's handler; otherwise each change would leave one more to run at
    // every draw.
    if (m_background) g_signal_handler_disconnect(m_widget, m_background);
    m_background = g_signal_connect(m_widget, "draw", G_CALLBACK(WndEvents::DrawBackground),
                                    GUINT_TO_POINTER(color));
    gtk_widget_queue_draw(m_widget);
}

bool CWnd::PreTranslateMessage(MSG*) {
    return false;
}

// The application filter comes first, then the window of the message and its ancestors through
// m_parent. True means the message is used up.
bool CWnd::PreTranslateChain(MSG* msg) {
    if (RunAppMessageFilter(msg)) return true;
    for (CWnd* w = FromHandle(msg->hwnd); w; w = w->m_parent) {
        // Kept because the handler may destroy w; the handle can then be looked up without
        // touching the object.
        HWND self = w->m_hWnd;
        if (w->PreTranslateMessage(msg)) return true;
        if (!FromHandle(self)) return true;  // the handler destroyed the window: nothing left
    }
    return false;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ACTIVATE:
            OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)),
                       HIWORD(wParam) != 0);
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_COMMAND:
            // 0 says the command was handled, 1 that it was not.
            return OnCommand(wParam, lParam) ? 0 : 1;
        case WM_SHOWWINDOW:
            OnShowWindow(wParam != 0, static_cast<UINT>(lParam));
            return 0;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam),
                          POINT{LOWORD(lParam), static_cast<int32_t>(HIWORD(lParam))});
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam),
                        POINT{LOWORD(lParam), static_cast<int32_t>(HIWORD(lParam))});
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            return DefWindowProc(msg, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM, LPARAM) {
    if (msg == WM_CLOSE) DestroyWindow();
    return 0;
}

void CWnd::OnActivate(UINT, CWnd*, bool) {}
void CWnd::OnTimer(UINT_PTR) {}
bool CWnd::OnCommand(WPARAM, LPARAM) {
    return false;
}
void CWnd::OnShowWindow(bool, UINT) {}
void CWnd::OnKeyDown(UINT, UINT, UINT) {}
void CWnd::OnKeyUp(UINT, UINT, UINT) {}
void CWnd::OnSetFocus(CWnd*) {}
void CWnd::OnKillFocus(CWnd*) {}
void CWnd::OnLButtonDown(UINT, POINT) {}
void CWnd::OnLButtonUp(UINT, POINT) {}
// A class that overrides this without calling it keeps the window open. Closing from the window
// frame runs DeleteEvent, WM_CLOSE, OnClose, DefWindowProc and then DestroyWindow.
void CWnd::OnClose() {
    DefWindowProc(WM_CLOSE, 0, 0);
}
void CWnd::OnPaint(CDC&) {}

}  // namespace kelva::ui
