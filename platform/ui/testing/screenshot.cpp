/*
 * Copies the pixels of a window or of the screen into memory and answers colour questions about
 * them. Of first makes the window paint: it waits for mapping, counts a fresh draw, pumps the
 * remaining events, syncs with the X server, and then reads. Both capture paths end in FromPixbuf,
 * which packs GDK's rows into one tight array; the counting and PNG code reads that array through
 * Pixel.
 */
#include "screenshot.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "ui/message_loop.h"

namespace kelva::ui::testing {

namespace {

gboolean CountDraw(GtkWidget*, cairo_t*, gpointer count) {
    ++*static_cast<int*>(count);
    return FALSE;
}

// Each channel is compared by itself, limit included: with tol 100, RGB(100, 100, 100) is near
// black and RGB(101, 0, 0) is not.
bool Near(COLORREF a, COLORREF b, int tol) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tol &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

}  // namespace

Screenshot Screenshot::Of(CWnd& wnd) {
    Screenshot shot;
    GtkWidget* top = wnd.GetWidget() ? gtk_widget_get_toplevel(wnd.GetWidget()) : nullptr;
    if (!top || !GTK_IS_WINDOW(top)) return shot;
    using namespace std::chrono_literals;
    PumpUntil([&] { return gtk_widget_get_mapped(top); }, 1000ms);
    // A fresh paint, finished and flushed to the server, then the copy.
    int draws = 0;
    // Connected after the default handler, so a count means the window's own drawing has run. The
    // counter is a local, so the handler has to go before Of returns, also when the wait times
    // out.
    gulong h = g_signal_connect_after(top, "draw", G_CALLBACK(CountDraw), &draws);
    gtk_widget_queue_draw(top);
    PumpUntil([&] { return draws > 0; }, 1000ms);
    g_signal_handler_disconnect(top, h);
    PumpPending();
    gdk_display_sync(gtk_widget_get_display(top));

    GdkWindow* window = gtk_widget_get_window(wnd.GetWidget());
    GtkAllocation a;
    gtk_widget_get_allocation(wnd.GetWidget(), &a);
    int x = 0, y = 0;
    // A child is read out of the top-level's GDK window at its offset there; a top-level is read
    // from its own origin, at the size of its GDK window and not of its allocation.
    if (!GTK_IS_WINDOW(wnd.GetWidget())) {
        window = gtk_widget_get_window(top);
        POINT off = OffsetInTopLevel(wnd);
        x = off.x;
        y = off.y;
    } else {
        a.width = gdk_window_get_width(window);
        a.height = gdk_window_get_height(window);
    }
    return FromPixbuf(gdk_pixbuf_get_from_window(window, x, y, a.width, a.height));
}

Screenshot Screenshot::OfScreen(const RECT& r) {
    using namespace std::chrono_literals;
    // The condition never holds, so the loop runs for the full 200 ms and popups get time to
    // paint.
    PumpUntil([] { return false; }, 200ms);
    gdk_display_sync(gdk_display_get_default());
    return FromPixbuf(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top,
                                                 r.right - r.left, r.bottom - r.top));
}

// Takes over the caller's reference to pb and drops it at the end; a null pb gives an empty shot.
Screenshot Screenshot::FromPixbuf(GdkPixbuf* pb) {
    Screenshot shot;
    if (!pb) return shot;
    shot.m_width = gdk_pixbuf_get_width(pb);
    shot.m_height = gdk_pixbuf_get_height(pb);
    int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
    const guchar* data = gdk_pixbuf_read_pixels(pb);
    shot.m_pixels.resize(static_cast<size_t>(shot.m_width) * shot.m_height);
    for (int row = 0; row < shot.m_height; ++row)
        for (int col = 0; col < shot.m_width; ++col) {
            // Rows may be padded, so they are stepped by stride: with 3 channels and a stride of
            // 32, pixel (2, 1) starts at byte 32 + 6 = 38.
            const guchar* p = data + row * stride + col * channels;
            shot.m_pixels[static_cast<size_t>(row) * shot.m_width + col] = RGB(p[0], p[1], p[2]);
        }
    g_object_unref(pb);
    return shot;
}

COLORREF Screenshot::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFFFFFFFF;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

int Screenshot::CountNear(const RECT& r, COLORREF c, int tolerance) const {
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(m_height, r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(m_width, r.right); ++x)
            if (Near(Pixel(x, y), c, tolerance)) ++n;
    return n;
}

int Screenshot::CountNotNear(const RECT& r, COLORREF c, int tolerance) const {
    int area = (std::min(m_height, r.bottom) - std::max(0, r.top)) *
               (std::min(m_width, r.right) - std::max(0, r.left));
    return std::max(0, area) - CountNear(r, c, tolerance);
}

bool Screenshot::SavePng(const std::string& path) const {
    if (Empty()) return false;
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, m_width, m_height);
    int stride = gdk_pixbuf_get_rowstride(pb);
    guchar* data = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            COLORREF c = Pixel(x, y);
            guchar* p = data + y * stride + x * 3;
            p[0] = GetRValue(c);
            p[1] = GetGValue(c);
            p[2] = GetBValue(c);
        }
    gboolean ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
    return ok;
}

POINT OffsetInTopLevel(CWnd& wnd) {
    GtkWidget* w = wnd.GetWidget();
    GtkWidget* top = gtk_widget_get_toplevel(w);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y);
    return POINT{x, y};
}

}  // namespace kelva::ui::testing
