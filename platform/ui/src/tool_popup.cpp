/*
 * Drives a GTK popup window that is shown, moved and raised without taking the focus, and that can
 * be cut to a shape made of rectangles. CreatePopup has to come first: the other methods do
 * nothing while GetWidget gives null.
 */
#include "ui/tool_popup.h"

#include <gtk/gtk.h>

namespace kelva::ui {

bool CToolPopupWnd::CreatePopup(const RECT& rect) {
    // An override-redirect window: no window manager places, frames or
    // activates it, and it stacks above the normal windows.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_set_size_request(window, rect.right - rect.left, rect.bottom - rect.top);
    // Attach reads this flag to decide whether to connect the draw handler, so it is set
    // beforehand.
    m_paintsItself = true;
    return Attach(window, nullptr, 0, WS_POPUP, rect);
}

void CToolPopupWnd::ShowNoActivate() {
    GtkWidget* w = GetWidget();
    if (!w) return;
    gtk_widget_show(w);
    if (GdkWindow* g = gtk_widget_get_window(w)) gdk_window_raise(g);
}

void CToolPopupWnd::MoveTopmost(POINT pt) {
    GtkWidget* w = GetWidget();
    if (!w) return;
    gtk_window_move(GTK_WINDOW(w), pt.x, pt.y);
    if (GdkWindow* g = gtk_widget_get_window(w)) gdk_window_raise(g);
}

void CToolPopupWnd::Raise() {
    GtkWidget* w = GetWidget();
    if (!w) return;
    if (GdkWindow* g = gtk_widget_get_window(w)) gdk_window_raise(g);
}

// Turns edges into origin and size: {10, 5, 30, 25} becomes x 10, y 5, 20 wide, 20 high. An empty
// list gives an empty region, which is not the same as no shape; ClearShape passes null for that.
void CToolPopupWnd::SetShape(const std::vector<RECT>& rects) {
    GtkWidget* w = GetWidget();
    if (!w) return;
    std::vector<cairo_rectangle_int_t> parts;
    parts.reserve(rects.size());
    for (const RECT& r : rects)
        parts.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    cairo_region_t* region =
        cairo_region_create_rectangles(parts.data(), static_cast<int>(parts.size()));
    gtk_widget_shape_combine_region(w, region);
    cairo_region_destroy(region);
}

void CToolPopupWnd::ClearShape() {
    if (GtkWidget* w = GetWidget()) gtk_widget_shape_combine_region(w, nullptr);
}

}  // namespace kelva::ui
