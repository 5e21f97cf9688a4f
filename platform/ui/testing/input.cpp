/*
 * Builds a single GDK key press or release, queues a copy of it for the window and frees its own.
 */
#include "input.h"

#include <gtk/gtk.h>

#include "ui/keyboard.h"
#include "ui_internal.h"

namespace kelva::ui::testing {

void PutKeyEvent(CWnd& topLevel, UINT vk, bool down) {
    GdkEvent* e = detail::NewKeyEvent(gtk_widget_get_window(topLevel.GetWidget()),
                                      KeyvalFromVirtualKey(vk, false), down, 0);
    gdk_event_put(e);
    gdk_event_free(e);
}

}  // namespace kelva::ui::testing
