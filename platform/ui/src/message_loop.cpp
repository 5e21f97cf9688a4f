/*
 * Joins the platform message queue to the GLib main loop, so that one loop serves posted messages,
 * GTK events and timers. Initialize attaches the queue as a GSource and puts FilterEvent in front
 * of GTK's own event handling. The source's dispatch takes messages off the queue and turns
 * WM_QUIT into gQuit and gExitCode. The outer loop and nested loops both watch gQuit, but just
 * RunMessageLoop clears it.
 */
#include "ui/message_loop.h"

#include <gtk/gtk.h>

#include "platform/message_core.h"
#include "ui/keyboard.h"
#include "ui/wnd.h"
#include "ui_internal.h"

namespace kelva::ui {

namespace {

bool gInitialized = false;
bool gInitResult = false;
bool gQuit = false;
int gExitCode = 0;

// Messages handled per dispatch before GTK gets its turn again, so a
// flood of posts cannot starve painting and input.
constexpr int kDispatchBudget = 64;

gboolean QueuePrepare(GSource*, gint* timeout) {
    int wait = platform::QueueReadyIn();
    *timeout = wait;
    // A wait of 0 means a message is ready now; otherwise the wait becomes the poll timeout, so a
    // message due later still wakes the loop.
    return wait == 0;
}

gboolean QueueCheck(GSource*) {
    return platform::QueueReadyIn() == 0;
}

gboolean QueueDispatch(GSource*, GSourceFunc, gpointer) {
    MSG msg;
    for (int i = 0; i < kDispatchBudget; ++i) {
        if (!platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) break;
        if (msg.message == WM_QUIT) {
            gQuit = true;
            gExitCode = static_cast<int>(msg.wParam);
            // Messages behind WM_QUIT stay in the queue.
            break;
        }
        // A message consumed by the pre-translate chain, such as a dialog key, must not reach the
        // window procedure as well.
        if (!CWnd::PreTranslateChain(&msg)) platform::DispatchMessage(&msg);
    }
    return G_SOURCE_CONTINUE;
}

GSourceFuncs gQueueFuncs = {QueuePrepare, QueueCheck, QueueDispatch, nullptr, nullptr, nullptr};

// A right-button press goes to the application's filter first, as
// WM_RBUTTONDOWN (or WM_RBUTTONDBLCLK) of the window under the pointer.
bool FilterRightButton(GdkEvent* event) {
    if ((event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS) ||
        event->button.button != 3)
        return false;
    CWnd* wnd = detail::WindowOfWidget(gtk_get_event_widget(event));
    if (!wnd) return false;
    // Packs y into the high word and x into the low word: x 10, y 20 gives 0x0014000A.
    LPARAM pt = (static_cast<LPARAM>(event->button.y) << 16) |
                (static_cast<LPARAM>(event->button.x) & 0xFFFF);
    MSG msg{wnd->GetSafeHwnd(), event->type == GDK_BUTTON_PRESS ? WM_RBUTTONDOWN : WM_RBUTTONDBLCLK,
            0, pt, event->button.time};
    return RunAppMessageFilter(&msg);
}

void FilterEvent(GdkEvent* event, gpointer) {
    // The first filter that takes the event ends its journey; GTK then never sees it.
    if (detail::FilterKeyEvent(event)) return;
    if (FilterRightButton(event)) return;
    gtk_main_do_event(event);
}

}  // namespace

bool Initialize() {
    if (gInitialized) return gInitResult;
    // Set before the attempt, so a failed start is remembered and later calls return false without
    // trying again.
    gInitialized = true;
    gInitResult = gtk_init_check(nullptr, nullptr);
    if (!gInitResult) return false;
    GSource* source = g_source_new(&gQueueFuncs, sizeof(GSource));
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // A handler may run a modal loop, which must go on serving the queue.
    g_source_set_can_recurse(source, TRUE);
    g_source_attach(source, nullptr);
    // The context holds its own reference once the source is attached.
    g_source_unref(source);
    GMainContext* context = g_main_context_default();
    // A loop blocked in poll would not notice a new message by itself; the wakeup makes it run
    // QueuePrepare again.
    platform::SetQueueWakeup([context] { g_main_context_wakeup(context); });
    gdk_event_handler_set(FilterEvent, nullptr, nullptr);
    return true;
}

bool IsInitialized() {
    return gInitialized && gInitResult;
}

bool QuitRequested() {
    return gQuit;
}

int RunMessageLoop() {
    while (!gQuit) g_main_context_iteration(nullptr, TRUE);
    // Cleared so that another message loop can be run later.
    gQuit = false;
    return gExitCode;
}

void PumpPending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    // Wakes the loop now and then so the deadline is noticed.
    guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = false;
    for (;;) {
        // Tested before the deadline, so a zero timeout still checks the condition once. A pending
        // quit does not end this wait.
        if (done()) {
            ok = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return ok;
}

bool RunNestedLoop(const std::function<bool()>& done) {
    while (!done()) {
        // gQuit is left set so that the loops further out end too. False tells the caller that its
        // condition was not met.
        if (gQuit) return false;
        g_main_context_iteration(nullptr, TRUE);
    }
    return true;
}

}  // namespace kelva::ui
