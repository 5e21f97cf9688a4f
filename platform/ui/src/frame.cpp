/*
 * Builds the main window as a vertical stack: menu bar, top bars, client area, bottom bars and
 * status bar. The bar and pane methods do nothing until CreateFrame has run. GTK signals arrive in
 * Events, which posts window messages or passes status bar presses to the pre-translation chain,
 * so the frame's own code sees them as messages. The maximised state is tracked here and is
 * imitated by moving and resizing where no window manager can do it, with m_normalRect holding the
 * rectangle to return to.
 */
#include "ui/frame.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "ui_internal.h"

namespace kelva::ui {

namespace {

// A panel of the frame: a window whose children are placed freely.
class CPanelWnd : public CWnd {
  public:
    bool CreatePanel(CWnd* frame, int height) {
        GtkWidget* fixed = gtk_fixed_new();
        SetClientContainer(fixed);
        // The frame has no free-placement container of its own, so the
        // panel is not put anywhere here: the frame packs it.
        return Attach(fixed, frame, 0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, height});
    }
};

// On X11 this asks whether the running window manager supports the maximise hint, so one that
// can't maximise counts as none. Other display systems are taken to have one.
bool HaveWindowManager(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    if (!GDK_IS_X11_SCREEN(screen)) return true;
    return gdk_x11_screen_supports_net_wm_hint(
        screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

// Some set-ups name no primary monitor; the first one then stands in. Null means no display or no
// monitor, which ScreenSize and WorkArea answer with zeros.
GdkMonitor* PrimaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    return m ? m : gdk_display_get_monitor(display, 0);
}

}  // namespace

// The panel is empty until GetBarSlot first asks for this number, so the other methods test it.
struct CFrameWnd::Slot {
    std::unique_ptr<CPanelWnd> panel;
    bool bottom = false;
};

// stack and lock stay null in a progress pane, which is how the lock methods tell the kinds apart.
// The widgets belong to GTK and go when frame is destroyed.
struct CFrameWnd::Pane {
    StatusPaneDef def;
    GtkWidget* frame = nullptr;
    GtkWidget* content = nullptr;  // label, or drawing area for progress
    GtkWidget* stack = nullptr;    // text panes: the label or the padlock
    GtkWidget* lock = nullptr;
    int position = 0, maximum = 0;
};

// GTK calls these as plain functions and hands back the pointer given at connection, so an object
// passed this way must live as long as the widget. Nesting gives them access to the frame's
// private members.
struct CFrameWnd::Events {
    // One GTK event covers moves and resizes, so both messages are posted. Posting lets GTK finish
    // first, and FALSE leaves its own handling in place.
    static gboolean Configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
        auto* f = static_cast<CFrameWnd*>(self);
        f->PostMessage(WM_MOVE);
        f->PostMessage(WM_SIZE);
        return FALSE;
    }

    // An emulated maximise is unknown to the window manager, so its reports would clear the flag.
    static gboolean State(GtkWidget*, GdkEventWindowState* e, gpointer self) {
        auto* f = static_cast<CFrameWnd*>(self);
        if (!f->m_emulatedMaximize)
            f->m_maximized = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        f->m_minimized = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        return FALSE;
    }

    static void MenuActivate(GtkMenuItem* item, gpointer self) {
        UINT id = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "kelva-id"));
        static_cast<CFrameWnd*>(self)->PostMessage(WM_COMMAND, id, 0);
    }

    // The client area's first window fills it, as a view fills its frame.
    // It is given the whole area after the area placed it at its own size,
    // so its size never holds the window back from shrinking.
    static void ClientAllocated(GtkWidget* fixed, GdkRectangle* a, gpointer) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(fixed));
        if (children) {
            GtkAllocation full{a->x, a->y, a->width, a->height};
            gtk_widget_size_allocate(GTK_WIDGET(children->data), &full);
        }
        g_list_free(children);
    }

    // GTK sends plain presses before the double one, so a double click arrives as two
    // WM_LBUTTONDOWN and then WM_LBUTTONDBLCLK. Triple presses are ignored.
    static gboolean StatusPress(GtkWidget* w, GdkEventButton* e, gpointer self) {
        if (e->button != 1) return FALSE;
        UINT msg = e->type == GDK_BUTTON_PRESS    ? WM_LBUTTONDOWN
                   : e->type == GDK_2BUTTON_PRESS ? WM_LBUTTONDBLCLK
                                                  : 0;
        if (msg == 0) return FALSE;
        auto* f = static_cast<CFrameWnd*>(self);
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(w, f->GetWidget(), static_cast<int>(e->x),
                                              static_cast<int>(e->y), &x, &y))
            return FALSE;
        // y goes in the upper half and x in the lower: (5, 2) packs to 0x20005. The mask keeps a
        // negative x out of y's bits. The point is in frame window coordinates, as StatusPaneAt
        // expects.
        LPARAM pt = (static_cast<LPARAM>(y) << 16) | (static_cast<LPARAM>(x) & 0xFFFF);
        MSG m{f->GetSafeHwnd(), msg, 0, pt, e->time};
        return CWnd::PreTranslateChain(&m) ? TRUE : FALSE;
    }

    // A 16 x 16 padlock: a shackle over a body with a keyhole.
    static gboolean DrawLock(GtkWidget* w, cairo_t* cr, gpointer) {
        double x = (gtk_widget_get_allocated_width(w) - 16) / 2.0;
        double y = (gtk_widget_get_allocated_height(w) - 16) / 2.0;
        cairo_translate(cr, x, y);
        cairo_set_line_width(cr, 2.0);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        cairo_move_to(cr, 4.5, 8);
        cairo_line_to(cr, 4.5, 5.5);
        cairo_arc(cr, 8, 5.5, 3.5, G_PI, 2 * G_PI);
        cairo_line_to(cr, 11.5, 8);
        cairo_stroke(cr);
        cairo_rectangle(cr, 2.5, 7.5, 11, 8);
        cairo_set_source_rgb(cr, 0.85, 0.65, 0.1);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.0);
        cairo_set_source_rgb(cr, 0.45, 0.32, 0.0);
        cairo_stroke(cr);
        cairo_rectangle(cr, 7, 10, 2, 3);
        cairo_fill(cr);
        return TRUE;
    }

    static gboolean DrawProgress(GtkWidget* w, cairo_t* cr, gpointer data) {
        auto* pane = static_cast<Pane*>(data);
        int width = gtk_widget_get_allocated_width(w);
        int height = gtk_widget_get_allocated_height(w);
        if (pane->position <= 0 || pane->maximum <= 0) return TRUE;
        int inner = std::max(width - 4, 0);
        // Widened so that the product can't overflow int. A width of 104 leaves 100 inside the
        // border, and 3 of 4 fills 75 of it.
        int filled =
            static_cast<int>(static_cast<long long>(inner) * pane->position / pane->maximum);
        cairo_set_source_rgb(cr, 0.83, 0.82, 0.78);  // button face
        cairo_rectangle(cr, 2, 2, inner, std::max(height - 4, 0));
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.0, 0.47, 0.84);  // highlight
        cairo_rectangle(cr, 2, 2, filled, std::max(height - 4, 0));
        cairo_fill(cr);
        return TRUE;
    }
};

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    m_slots.clear();
    m_clientArea.reset();
    DestroyWindow();
}

bool CFrameWnd::CreateFrame(const RECT& rect, const std::vector<PopupMenuDef>& menu) {
    if (GetSafeHwnd()) return false;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), m_box);

    m_menuBar = gtk_menu_bar_new();
    for (const PopupMenuDef& popup : menu) {
        GtkWidget* top = gtk_menu_item_new_with_mnemonic(detail::ToGtkMnemonic(popup.text).c_str());
        GtkWidget* sub = gtk_menu_new();
        for (const MenuItemDef& item : popup.items) {
            GtkWidget* entry;
            // An id of 0 marks a separator, so no command can use that number.
            if (item.id == 0) {
                entry = gtk_separator_menu_item_new();
            } else {
                std::string text = item.text;
                std::string hint;
                // "Open\tCtrl+O" splits into the label "Open" and the hint "Ctrl+O". The hint is
                // just shown; no key is bound here.
                if (size_t tab = text.find('\t'); tab != std::string::npos) {
                    hint = text.substr(tab + 1);
                    text.resize(tab);
                }
                entry = gtk_menu_item_new_with_mnemonic(detail::ToGtkMnemonic(text).c_str());
                if (!hint.empty()) {
                    // The hint at the right, as the accelerator column shows it.
                    GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry));
                    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
                    // Removing the label drops the entry's reference, so this one keeps it alive
                    // until the box holds it.
                    g_object_ref(label);
                    gtk_container_remove(GTK_CONTAINER(entry), label);
                    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
                    g_object_unref(label);
                    GtkWidget* hintLabel = gtk_label_new(detail::ToGtkText(hint).c_str());
                    gtk_box_pack_end(GTK_BOX(box), hintLabel, FALSE, FALSE, 0);
                    gtk_container_add(GTK_CONTAINER(entry), box);
                }
                g_object_set_data(G_OBJECT(entry), "kelva-id", GUINT_TO_POINTER(item.id));
                g_signal_connect(entry, "activate", G_CALLBACK(Events::MenuActivate), this);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(sub), entry);
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), sub);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menuBar), top);
    }
    // The items are shown first and the bar is then hidden and kept out of show_all, so a later
    // call on the window can't reveal it; ShowMenu does.
    gtk_widget_show_all(m_menuBar);
    gtk_widget_set_no_show_all(m_menuBar, TRUE);
    gtk_widget_hide(m_menuBar);
    gtk_box_pack_start(GTK_BOX(m_box), m_menuBar, FALSE, FALSE, 0);

    m_topBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(m_box), m_topBox, FALSE, FALSE, 0);
    m_bottomBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    m_statusBar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    gtk_widget_set_margin_start(m_statusBar, 2);
    gtk_widget_set_margin_end(m_statusBar, 2);
    gtk_widget_set_margin_top(m_statusBar, 2);
    gtk_widget_set_margin_bottom(m_statusBar, 2);

    int x = rect.left, y = rect.top;
    // Unless both coordinates are given the system places the window, and the size in rect is
    // ignored as well.
    bool placed = x != kDefaultPosition && y != kDefaultPosition;
    RECT size{0, 0, 800, 600};  // the size of a window the system places
    if (placed)
        size = RECT{0, 0, std::max(rect.right - rect.left, 1), std::max(rect.bottom - rect.top, 1)};
    // The frame needs its window first, because the client panel is attached as its child.
    if (!Attach(window, nullptr, 0, 0, size)) {
        gtk_widget_destroy(window);
        return false;
    }
    if (placed) gtk_window_move(GTK_WINDOW(window), x, y);
    m_normalRect = GetWindowRect();

    auto client = std::make_unique<CPanelWnd>();
    client->CreatePanel(this, 0);
    gtk_box_pack_start(GTK_BOX(m_box), client->GetWidget(), TRUE, TRUE, 0);
    g_signal_connect_after(client->GetWidget(), "size-allocate",
                           G_CALLBACK(Events::ClientAllocated), nullptr);
    m_clientArea = std::move(client);
    gtk_box_pack_start(GTK_BOX(m_box), m_bottomBox, FALSE, FALSE, 0);
    // Presses on the status bar go through the frame's pre-translation.
    GtkWidget* statusEvents = gtk_event_box_new();
    // A box gets no button events of its own, so an event box is wrapped round it.
    gtk_widget_add_events(statusEvents, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(statusEvents, "button-press-event", G_CALLBACK(Events::StatusPress), this);
    gtk_container_add(GTK_CONTAINER(statusEvents), m_statusBar);
    gtk_box_pack_start(GTK_BOX(m_box), statusEvents, FALSE, FALSE, 0);
    gtk_widget_show(statusEvents);
    gtk_widget_show(m_box);
    gtk_widget_show(m_topBox);
    gtk_widget_show(m_bottomBox);
    gtk_widget_show(m_statusBar);

    g_signal_connect(window, "configure-event", G_CALLBACK(Events::Configure), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(Events::State), this);
    return true;
}

// Creates missing slots up to n, so asking for 2 first makes 0 and 1 without panels. bottom and
// height count on the first call for a slot; later calls return the same panel, which the frame
// owns, and DockBarSlot moves it.
CWnd* CFrameWnd::GetBarSlot(int n, bool bottom, int height) {
    if (n < 0 || !m_box) return nullptr;
    while (static_cast<int>(m_slots.size()) <= n) m_slots.push_back(std::make_unique<Slot>());
    Slot& slot = *m_slots[n];
    if (!slot.panel) {
        slot.panel = std::make_unique<CPanelWnd>();
        slot.panel->CreatePanel(this, height);
        g_signal_connect_after(slot.panel->GetWidget(), "size-allocate",
                               G_CALLBACK(Events::ClientAllocated), nullptr);
        slot.bottom = bottom;
        PackSlots();
    }
    return slot.panel.get();
}

// Takes the panels out and packs them again by slot number, since the order of packing sets the
// order on screen and slots may be created or moved in any order. The box drops its reference on
// removal, so the panel has to hold one.
void CFrameWnd::PackSlots() {
    for (auto& slot : m_slots) {
        if (!slot->panel) continue;
        GtkWidget* w = slot->panel->GetWidget();
        if (GtkWidget* parent = gtk_widget_get_parent(w))
            gtk_container_remove(GTK_CONTAINER(parent), w);
    }
    for (auto& slot : m_slots) {
        if (!slot->panel) continue;
        // Docked bars stack from the window's edge inward: at the bottom the
        // first slot is the lowest.
        if (slot->bottom)
            gtk_box_pack_end(GTK_BOX(m_bottomBox), slot->panel->GetWidget(), FALSE, FALSE, 0);
        else
            gtk_box_pack_start(GTK_BOX(m_topBox), slot->panel->GetWidget(), FALSE, FALSE, 0);
    }
}

void CFrameWnd::DockBarSlot(int n, bool bottom) {
    if (n < 0 || n >= static_cast<int>(m_slots.size()) || m_slots[n]->bottom == bottom) return;
    m_slots[n]->bottom = bottom;
    PackSlots();
}

void CFrameWnd::ShowBarSlot(int n, bool show) {
    if (n < 0 || n >= static_cast<int>(m_slots.size()) || !m_slots[n]->panel) return;
    m_slots[n]->panel->ShowWindow(show);
}

bool CFrameWnd::IsBarSlotVisible(int n) const {
    if (n < 0 || n >= static_cast<int>(m_slots.size()) || !m_slots[n]->panel) return false;
    return m_slots[n]->panel->IsWindowVisible();
}

void CFrameWnd::ShowMenu(bool show) {
    m_menuShown = show;
    if (!m_menuBar) return;
    if (show)
        gtk_widget_show(m_menuBar);
    else
        gtk_widget_hide(m_menuBar);
}

void CFrameWnd::SetStatusPanes(const std::vector<StatusPaneDef>& panes) {
    if (!m_statusBar) return;
    // The widgets go before the Pane objects, because DrawProgress reads a Pane through the
    // pointer it was connected with.
    for (auto& p : m_panes) gtk_widget_destroy(p->frame);
    m_panes.clear();
    for (const StatusPaneDef& def : panes) {
        auto pane = std::make_unique<Pane>();
        pane->def = def;
        pane->frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(pane->frame), GTK_SHADOW_IN);
        if (def.progress) {
            pane->content = gtk_drawing_area_new();
            // The address stays the same when pane moves into m_panes below.
            g_signal_connect(pane->content, "draw", G_CALLBACK(Events::DrawProgress), pane.get());
        } else {
            pane->content = gtk_label_new(detail::ToGtkText(def.text).c_str());
            gtk_label_set_xalign(GTK_LABEL(pane->content), def.stretch ? 0.0f : 0.5f);
            gtk_widget_set_margin_start(pane->content, 3);
            gtk_widget_set_margin_end(pane->content, 3);
            if (def.disabled) gtk_widget_set_sensitive(pane->content, FALSE);
            pane->lock = gtk_drawing_area_new();
            gtk_widget_set_size_request(pane->lock, 16, 16);
            g_signal_connect(pane->lock, "draw", G_CALLBACK(Events::DrawLock), nullptr);
            pane->stack = gtk_stack_new();
            // The stack reserves room for the larger child, so switching to the padlock doesn't
            // resize the pane.
            gtk_stack_add_named(GTK_STACK(pane->stack), pane->content, "text");
            gtk_stack_add_named(GTK_STACK(pane->stack), pane->lock, "lock");
        }
        gtk_container_add(GTK_CONTAINER(pane->frame), pane->stack ? pane->stack : pane->content);
        if (!def.stretch) gtk_widget_set_size_request(pane->frame, def.width, -1);
        gtk_box_pack_start(GTK_BOX(m_statusBar), pane->frame, def.stretch, def.stretch, 0);
        gtk_widget_show_all(pane->frame);
        m_panes.push_back(std::move(pane));
    }
}

// The original text is kept for GetPaneText, because the label holds a converted one. In a
// progress pane it is stored but not shown.
void CFrameWnd::SetPaneText(int index, std::string_view cp932) {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
    Pane& p = *m_panes[index];
    p.def.text = std::string(cp932);
    if (!p.def.progress) gtk_label_set_text(GTK_LABEL(p.content), detail::ToGtkText(cp932).c_str());
}

std::string CFrameWnd::GetPaneText(int index) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return {};
    return m_panes[index]->def.text;
}

// Without progress the pane shrinks to 4 pixels and loses its border; 30 of 100 gives it back its
// defined width, and DrawProgress fills the bar from the stored numbers.
void CFrameWnd::SetPaneProgress(int index, int position, int maximum) {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
    Pane& p = *m_panes[index];
    p.position = position;
    p.maximum = maximum;
    bool empty = position <= 0 || maximum <= 0;
    gtk_frame_set_shadow_type(GTK_FRAME(p.frame), empty ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
    gtk_widget_set_size_request(p.frame, empty ? 4 : p.def.width, -1);
    gtk_widget_queue_draw(p.content);
}

// SetPaneText still updates the label behind the padlock, so the current text shows when the lock
// goes.
void CFrameWnd::ShowPaneLock(int index, bool show) {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return;
    Pane& p = *m_panes[index];
    if (!p.stack) return;
    gtk_stack_set_visible_child(GTK_STACK(p.stack), show ? p.lock : p.content);
}

bool CFrameWnd::IsPaneLockShown(int index) const {
    if (index < 0 || index >= static_cast<int>(m_panes.size())) return false;
    const Pane& p = *m_panes[index];
    return p.stack && gtk_stack_get_visible_child(GTK_STACK(p.stack)) == p.lock;
}

// Returns -1 for gaps between panes, for hidden ones and for points off the bar.
int CFrameWnd::StatusPaneAt(POINT pt) const {
    if (!IsStatusBarVisible() || !gtk_widget_get_mapped(m_statusBar)) return -1;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        GtkWidget* frame = m_panes[i]->frame;
        int x = 0, y = 0;
        if (!gtk_widget_get_mapped(frame) ||
            !gtk_widget_translate_coordinates(GetWidget(), frame, pt.x, pt.y, &x, &y))
            continue;
        if (x >= 0 && y >= 0 && x < gtk_widget_get_allocated_width(frame) &&
            y < gtk_widget_get_allocated_height(frame))
            return static_cast<int>(i);
    }
    return -1;
}

void CFrameWnd::ShowStatusBar(bool show) {
    if (!m_statusBar) return;
    if (show)
        gtk_widget_show(m_statusBar);
    else
        gtk_widget_hide(m_statusBar);
}

// Tells the bar's own setting, which can be true while the window isn't on screen; StatusPaneAt
// therefore tests for mapping too.
bool CFrameWnd::IsStatusBarVisible() const {
    return m_statusBar && gtk_widget_get_visible(m_statusBar);
}

void CFrameWnd::SetDecorated(bool on) {
    if (GetWidget()) gtk_window_set_decorated(GTK_WINDOW(GetWidget()), on);
}

bool CFrameWnd::IsDecorated() const {
    return GetWidget() && gtk_window_get_decorated(GTK_WINDOW(GetWidget()));
}

void CFrameWnd::SetKeepAbove(bool on) {
    m_keepAbove = on;
    if (GetWidget()) gtk_window_set_keep_above(GTK_WINDOW(GetWidget()), on);
}

void CFrameWnd::ShowMaximized() {
    GtkWidget* w = GetWidget();
    if (!w) return;
    // Skipped when already maximised, or the maximised rectangle would replace the one to return
    // to.
    if (!IsMaximized()) m_normalRect = GetWindowRect();
    if (HaveWindowManager(w)) {
        gtk_window_maximize(GTK_WINDOW(w));
        // Set without waiting for the State event, so IsMaximized is right at once.
        m_maximized = true;
    } else {
        // Set before the resize, so that State leaves m_maximized alone from here on.
        m_emulatedMaximize = true;
        m_maximized = true;
        RECT work = WorkArea();
        gtk_window_move(GTK_WINDOW(w), work.left, work.top);
        gtk_window_resize(GTK_WINDOW(w), work.right - work.left, work.bottom - work.top);
    }
    ShowWindow(true);
}

void CFrameWnd::ShowNormal() {
    GtkWidget* w = GetWidget();
    if (!w) return;
    if (IsMaximized()) {
        if (m_emulatedMaximize) {
            // Cleared first, so that SetWindowRect treats the rectangle as the normal one and
            // State follows the window manager again.
            m_emulatedMaximize = false;
            m_maximized = false;
            SetWindowRect(m_normalRect);
        } else {
            gtk_window_unmaximize(GTK_WINDOW(w));
            m_maximized = false;
        }
    }
    ShowWindow(true);
}

bool CFrameWnd::IsMaximized() const {
    return m_maximized;
}

bool CFrameWnd::IsMinimized() const {
    return m_minimized;
}

// A maximised or minimised window doesn't report the rectangle it will return to, so the
// remembered one is given.
RECT CFrameWnd::GetNormalRect() const {
    return IsMaximized() || IsMinimized() ? m_normalRect : GetWindowRect();
}

// While maximised, m_normalRect is left alone. Sizes are raised to at least 1 because
// gtk_window_resize refuses smaller ones.
void CFrameWnd::SetWindowRect(const RECT& rect) {
    if (!GetWidget()) return;
    if (!IsMaximized()) m_normalRect = rect;
    gtk_window_move(GTK_WINDOW(GetWidget()), rect.left, rect.top);
    gtk_window_resize(GTK_WINDOW(GetWidget()), std::max(rect.right - rect.left, 1),
                      std::max(rect.bottom - rect.top, 1));
}

// Gives the far corner in desktop coordinates: a primary monitor at x 1920 and 1280 wide gives
// 3200.
SIZE CFrameWnd::ScreenSize() {
    GdkMonitor* m = PrimaryMonitor();
    if (!m) return SIZE{0, 0};
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    return SIZE{r.x + r.width, r.y + r.height};
}

// Leaves out space that the desktop reserves for panels, so an emulated maximise doesn't cover
// them.
RECT CFrameWnd::WorkArea() {
    GdkMonitor* m = PrimaryMonitor();
    if (!m) return RECT{0, 0, 0, 0};
    GdkRectangle r;
    gdk_monitor_get_workarea(m, &r);
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

}  // namespace kelva::ui
