/*
 * Shows a GTK popup menu with the blocking behaviour of a Win32 one. Items carry their command id
 * as object data, and activating one writes that id to m_chosen. TrackPopupMenu opens the menu,
 * runs a nested message loop until "deactivate" clears m_open, then posts the choice to the owner
 * as WM_COMMAND and also returns it.
 */
#include "ui/menu.h"

#include <gtk/gtk.h>

#include "ui/message_loop.h"
#include "ui_internal.h"

namespace kelva::ui {

namespace {

constexpr const char* kIdKey = "kelva-menu-id";

void ItemActivated(GtkMenuItem* item, gpointer chosen) {
    *static_cast<UINT*>(chosen) = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kIdKey));
}

void Deactivated(GtkMenuShell*, gpointer open) {
    *static_cast<bool*>(open) = false;
}

}  // namespace

// A new widget starts with a floating reference; sinking it makes this object an owner, which the
// destructor's unref balances.
CMenu::CMenu() : m_menu(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {}

CMenu::~CMenu() {
    gtk_widget_destroy(m_menu);
    g_object_unref(m_menu);
}

void CMenu::AppendMenu(UINT id, std::string_view textCp932) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(detail::ToGtkMnemonic(textCp932).c_str());
    g_object_set_data(G_OBJECT(item), kIdKey, GUINT_TO_POINTER(id));
    // The handler keeps the address of m_chosen, so this object must stay at the same place in
    // memory while its items exist.
    g_signal_connect(item, "activate", G_CALLBACK(ItemActivated), &m_chosen);
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), item);
}

void CMenu::AppendSeparator() {
    GtkWidget* item = gtk_separator_menu_item_new();
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), item);
}

UINT CMenu::TrackPopupMenu(CWnd* owner, POINT at) {
    // Returns 0 when the menu is already open or the owner has no widget, the same value as for a
    // menu closed without a choice. An item id of 0 could not be told from either.
    if (m_open || !owner || !owner->GetWidget()) return 0;
    HWND hwnd = owner->GetSafeHwnd();
    m_chosen = 0;
    m_open = true;
    CWnd* top = owner->GetTopLevel();
    detail::SetMenuOwner(top);
    platform::SendMessage(hwnd, WM_ENTERMENULOOP, 0, 0);
    gulong handler = g_signal_connect(m_menu, "deactivate", G_CALLBACK(Deactivated), &m_open);
    GtkWidget* anchor = gtk_widget_get_toplevel(owner->GetWidget());
    // The menu grabs the input for the device and time of the event that
    // opened it; opened from code, that is the keyboard, now.
    GdkEvent* trigger = gtk_get_current_event();
    if (!trigger) trigger = detail::NewKeyEvent(gtk_widget_get_window(anchor), 0, true, 0);
    // The offsets count from the top-left corner of the owner's toplevel widget, so the point is
    // relative to that corner, not to the screen.
    g_object_set(m_menu, "rect-anchor-dx", int(at.x), "rect-anchor-dy", int(at.y), nullptr);
    gtk_menu_popup_at_widget(GTK_MENU(m_menu), anchor, GDK_GRAVITY_NORTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
    gdk_event_free(trigger);
    // A menu that could not grab the input closes at once; the loop ends.
    if (!gtk_widget_get_visible(m_menu)) m_open = false;
    RunNestedLoop([this] { return !m_open; });
    // RunNestedLoop gives up early when a quit is requested, which can leave the menu on screen.
    if (m_open) gtk_menu_shell_cancel(GTK_MENU_SHELL(m_menu));
    m_open = false;
    // The handler is connected anew at each opening, so it has to go or handlers would pile up.
    g_signal_handler_disconnect(m_menu, handler);
    detail::SetMenuOwner(nullptr);
    // The grab has gone; the owner has the input again.
    if (CWnd::FromHandle(hwnd)) top->SetActiveWindow();
    platform::SendMessage(hwnd, WM_EXITMENULOOP, 0, 0);
    // Posted, not sent, so the owner handles the command from the queue after this call has
    // finished its own work.
    if (m_chosen != 0) platform::PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(m_chosen, 0), 0);
    return m_chosen;
}

void CMenu::Cancel() {
    // Closing the menu emits "deactivate", which ends the loop in TrackPopupMenu.
    if (m_open) gtk_menu_shell_cancel(GTK_MENU_SHELL(m_menu));
}

}  // namespace kelva::ui
