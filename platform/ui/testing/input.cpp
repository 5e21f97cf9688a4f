#include "input.h"

#include <gtk/gtk.h>

#include "ui/keyboard.h"

namespace kelva::ui::testing {

void PutKeyEvent(CWnd& topLevel, UINT vk, bool down) {
    GdkWindow* window = gtk_widget_get_window(topLevel.GetWidget());
    GdkEvent* e = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    e->key.window = GDK_WINDOW(g_object_ref(window));
    e->key.keyval = KeyvalFromVirtualKey(vk, false);
    e->key.time = GDK_CURRENT_TIME;
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gdk_event_put(e);
    gdk_event_free(e);
}

}  // namespace kelva::ui::testing
