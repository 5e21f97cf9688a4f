/*
 * Reads the pointer through GDK, injects left-button events through the X11 XTest extension, and
 * keeps named pointers on a window's widget. The pointer functions report failure when there is no
 * display or seat. The property functions store their values as GObject data, so a property lives
 * no longer than the widget.
 */
#include "ui/pointer.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "ui_internal.h"

namespace kelva::ui {

namespace {

GdkDevice* Pointer() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

std::string PropKey(const char* name) {
    // The prefix keeps window properties apart from other data stored on the same widget.
    return std::string("kelva-prop:") + name;
}

}  // namespace

bool GetCursorPos(POINT* pt) {
    GdkDevice* pointer = Pointer();
    if (!pointer || !pt) return false;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    *pt = POINT{x, y};
    return true;
}

PointerTarget WindowUnderPointer() {
    PointerTarget target;
    GdkDevice* pointer = Pointer();
    if (!pointer) return target;
    // The display's topmost window at the pointer, if it is one of ours.
    GdkWindow* window = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
    if (!window) return target;
    // Set before the widget lookup: a window of this program that belongs to no CWnd gives
    // ownWindow true and wnd null.
    target.ownWindow = true;
    gpointer widget = nullptr;
    gdk_window_get_user_data(window, &widget);
    if (widget) target.wnd = detail::WindowOfWidget(GTK_WIDGET(widget));
    return target;
}

bool SendLeftButton(bool down) {
    GdkDisplay* display = gdk_display_get_default();
    // XTest speaks to an X server, so another GDK backend, such as Wayland, returns false here.
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x, &event, &error, &major, &minor)) return false;
    // The last argument is a delay in milliseconds; CurrentTime is 0, so the event comes at once.
    // A press holds the button down until a call with false releases it.
    XTestFakeButtonEvent(x, 1, down ? True : False, CurrentTime);
    // Xlib buffers requests; without the flush the event could wait until some later call.
    XFlush(x);
    return true;
}

// The value is stored without a destroy function, so whatever it points to stays the caller's to
// free. A null value removes the entry.
void SetProp(CWnd& wnd, const char* name, void* value) {
    if (GtkWidget* w = wnd.GetWidget())
        g_object_set_data(G_OBJECT(w), PropKey(name).c_str(), value);
}

void* GetProp(const CWnd& wnd, const char* name) {
    GtkWidget* w = wnd.GetWidget();
    return w ? g_object_get_data(G_OBJECT(w), PropKey(name).c_str()) : nullptr;
}

void* RemoveProp(CWnd& wnd, const char* name) {
    GtkWidget* w = wnd.GetWidget();
    // Stealing takes the entry off the widget and hands its value back in one step.
    return w ? g_object_steal_data(G_OBJECT(w), PropKey(name).c_str()) : nullptr;
}

}  // namespace kelva::ui
