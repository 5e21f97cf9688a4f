/*
 * Saves a PNG of the whole top-level window around wnd, even when wnd is a child, by waiting for
 * it to be mapped and freshly drawn and then reading its pixels back.
 */
#include <gtk/gtk.h>

#include <chrono>

#include "ui/message_loop.h"
#include "ui/wnd.h"

namespace kelva::ui {

bool SaveWindowPicture(CWnd& wnd, const std::string& pngPath) {
    GtkWidget* top = wnd.GetWidget() ? gtk_widget_get_toplevel(wnd.GetWidget()) : nullptr;
    if (!top || !GTK_IS_WINDOW(top)) return false;
    using namespace std::chrono_literals;
    PumpUntil([&] { return gtk_widget_get_mapped(top) != 0; }, 1000ms);
    int draws = 0;
    auto counter = +[](GtkWidget*, cairo_t*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return FALSE;
    };
    // Connected after the default handler, so a count means the children are drawn too. It points
    // at the local draws and must be disconnected before returning.
    gulong h = g_signal_connect_after(top, "draw", G_CALLBACK(counter), &draws);
    gtk_widget_queue_draw(top);
    PumpUntil([&] { return draws > 0; }, 1000ms);
    g_signal_handler_disconnect(top, h);
    PumpPending();
    gdk_display_sync(gtk_widget_get_display(top));
    GdkWindow* window = gtk_widget_get_window(top);
    if (!window) return false;
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                               gdk_window_get_height(window));
    if (!pb) return false;
    bool ok = gdk_pixbuf_save(pb, pngPath.c_str(), "png", nullptr, nullptr) != 0;
    g_object_unref(pb);
    return ok;
}

}  // namespace kelva::ui
