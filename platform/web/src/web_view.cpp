/*
 * Wraps a WebKitGTK view as a child window. Create builds the widget with its own content manager
 * and connects the signals, which the static handlers turn into calls on IWebViewEvents; commands
 * go the other way, straight to WebKit. Calls that need an answer start an asynchronous operation
 * and then run the main loop in WaitFor until the callback has set a flag or the time is up, so
 * other events, even the view's own, can be handled in the middle of them. Navigation, stopping
 * and new windows also feed the limits kept in page_guard.cpp. Print setups are shared by all
 * views.
 */
#include "web/web_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace kelva::web {

namespace {

// Names the script world used by CallFunction, AddWorldScript and AddWorldChannel. Scripts there
// see the page's document but not its script variables, and the page does not see theirs.
constexpr const char* kWorld = "kelva";
// 16u << 20 is 16777216, counted in bytes of the converted text; a string of exactly that size
// still passes.
constexpr size_t kStringLimit = 16u << 20;  // longer answers are not taken

WebKitWebView* ViewOf(const CWebView* view) {
    GtkWidget* w = view->GetWidget();
    return w ? WEBKIT_WEB_VIEW(w) : nullptr;
}

// Several WebKit getters return null for something not known yet, such as a title; a std::string
// must not be built from that.
std::string Str(const char* s) {
    return s ? std::string(s) : std::string();
}

// Copies a script's value into a plain struct that no longer depends on the script engine.
// Objects, arrays and functions have no counterpart and come out as Other.
ScriptValue ToScriptValue(JSCValue* value) {
    ScriptValue out;
    if (!value) return out;
    if (jsc_value_is_undefined(value)) {
        out.kind = ScriptValue::Undefined;
    } else if (jsc_value_is_null(value)) {
        out.kind = ScriptValue::Null;
    } else if (jsc_value_is_boolean(value)) {
        out.kind = ScriptValue::Boolean;
        out.boolean = jsc_value_to_boolean(value);
    } else if (jsc_value_is_number(value)) {
        out.kind = ScriptValue::Number;
        out.number = jsc_value_to_double(value);
    } else if (jsc_value_is_string(value)) {
        char* s = jsc_value_to_string(value);
        std::string text = Str(s);
        // The converted string belongs to the caller and is freed as soon as it has been copied.
        g_free(s);
        if (text.size() > kStringLimit) {
            // A string over the limit is dropped whole, not cut, so a caller does not mistake a
            // part for the full answer.
            out.kind = ScriptValue::Other;
        } else {
            out.kind = ScriptValue::String;
            out.text = std::move(text);
        }
    } else {
        out.kind = ScriptValue::Other;
    }
    return out;
}

// Waits, running the loop, until done is set or the time is up; on time-out
// the call is cancelled and left behind (its state lives on the heap until
// its callback comes, if it ever does: a page process that hangs never
// answers).
bool WaitFor(const bool& done, int timeoutMs, GCancellable* cancel) {
    bool timedOut = false;
    // The loop below sleeps until some source has work; this timer makes sure that it wakes even
    // when no answer comes.
    guint timer = g_timeout_add(
        static_cast<guint>(timeoutMs),
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut);
    while (!done && !timedOut) g_main_context_iteration(nullptr, TRUE);
    // A timer that has fired has already removed itself. One that has not must go now, since it
    // would write to a variable on this stack frame after the return.
    if (!timedOut) g_source_remove(timer);
    if (!done) g_cancellable_cancel(cancel);
    // The answer wins over the clock: if both arrive in the same turn of the loop, the call still
    // counts as done.
    return done;
}

}  // namespace

// The callbacks are static for GLib's sake, and take the CWebView as their last argument, except
// ContextMenu.
struct CWebView::Signals {
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, CWebView* self) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
            type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(nav);
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            std::string uri = Str(webkit_uri_request_get_uri(request));
            // The address is noted here, before a download can grow out of the navigation, because
            // DownloadStarted looks for it among the noted ones.
            self->NoteNavigation(uri, webkit_navigation_action_is_user_gesture(action));
            // A request for a new window is not a navigation of this view; it reaches the listener
            // through Create.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->m_events)
                self->m_events->OnBeforeNavigate(uri);
        }
        return FALSE;  // the default decision
    }
    // Secure only for an https page whose certificate checked out; a
    // certificate the user let through is still not a secure page.
    static PageSecurity SecurityOf(WebKitWebView* view) {
        GTlsCertificate* certificate = nullptr;
        GTlsCertificateFlags errors = G_TLS_CERTIFICATE_VALIDATE_ALL;
        // The call fails for a page that did not come over TLS, which therefore has no security to
        // show.
        if (!webkit_web_view_get_tls_info(view, &certificate, &errors)) return PageSecurity::None;
        return certificate && errors == 0 ? PageSecurity::Secure : PageSecurity::None;
    }
    static void InsecureContent(WebKitWebView*, WebKitInsecureContentEvent, CWebView* self) {
        // Only a secure page can be lowered to mixed. A page that was not secure stays as it is,
        // and the next commit judges afresh.
        if (self->m_security == PageSecurity::Secure) self->SetSecurity(PageSecurity::Mixed);
    }
    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, CWebView* self) {
        if (!self->m_events) return;
        std::string uri = Str(webkit_web_view_get_uri(view));
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                self->m_events->OnLoadStarted();
                break;
            case WEBKIT_LOAD_COMMITTED:
                // The certificate is that of the committed page, so this is the moment to ask. The
                // security is reported before OnNavigateComplete, and the listener knows it by
                // then.
                self->SetSecurity(SecurityOf(view));
                self->m_events->OnNavigateComplete(uri);
                break;
            case WEBKIT_LOAD_FINISHED:
                self->m_events->OnLoadFinished(uri);
                break;
            default:
                break;
        }
    }
    static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               CWebView* self) {
        if (self->m_events)
            self->m_events->OnLoadFailed(Str(uri), error ? Str(error->message) : "");
        // FALSE leaves WebKit to show its own error page.
        return FALSE;
    }
    static void TitleChanged(WebKitWebView* view, GParamSpec*, CWebView* self) {
        if (self->m_events) self->m_events->OnTitleChanged(Str(webkit_web_view_get_title(view)));
    }
    static void ProgressChanged(WebKitWebView* view, GParamSpec*, CWebView* self) {
        double p = webkit_web_view_get_estimated_load_progress(view);
        // Rounds to the nearest percent: 0.337 gives 33.7, plus 0.5 is 34.2, cut to 34.
        if (self->m_events) self->m_events->OnProgress(static_cast<int>(p * 100 + 0.5));
    }
    static void HistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                               CWebView* self) {
        // The list's own arguments are not needed; both directions are asked of the view again, so
        // they reflect the list as it now stands.
        if (self->m_events) self->m_events->OnCommandState(self->CanGoBack(), self->CanGoForward());
    }
    static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action, CWebView* self) {
        // Null refuses the window. The listener is asked after the gesture has been paid for, so a
        // refused script does not reach it, and a window the listener declines still uses up a
        // part of the budget.
        if (!self->m_events) return nullptr;
        // A page's script opens windows only for a press of the user's,
        // and only a few for each.
        if (!self->TakeWindowGesture(webkit_navigation_action_is_user_gesture(action)))
            return nullptr;
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        CWebView* view = self->m_events->OnNewWindow(Str(webkit_uri_request_get_uri(request)));
        // WebKit wants the new view to be related to the one that asked, which is what the related
        // argument of CWebView::Create is for.
        return view ? view->GetWidget() : nullptr;
    }
    // The page moves the focus on past its ends through the window's own
    // focus chain; that step is the program's.
    static gboolean WindowFocus(GtkWidget* window, GtkDirectionType direction, CWebView* self) {
        if (!self->m_events || !GTK_IS_WINDOW(window) || !self->GetWidget()) return FALSE;
        if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        // The window sends this signal for every move of its focus. Only a move that starts in
        // this view, or in a widget inside it, is the page's.
        if (!focus || (focus != self->GetWidget() && !gtk_widget_is_ancestor(focus, self->GetWidget())))
            return FALSE;
        // The argument is true for a step backwards. TRUE as the result then keeps the window from
        // moving the focus a second time.
        self->m_events->OnFocusLeave(direction == GTK_DIR_TAB_BACKWARD);
        return TRUE;
    }
    static void Close(WebKitWebView*, CWebView* self) {
        // The page only asks to be closed; nothing is destroyed here.
        if (self->m_events) self->m_events->OnPageClose();
    }
    static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                gpointer allowed) {
        // The user data is a mere flag, 1 or null, fixed when the view was created. TRUE
        // suppresses the menu.
        return allowed ? FALSE : TRUE;
    }
    static void ScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              CWebView* self) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        JSCValue* value = webkit_javascript_result_get_js_value(result);
#pragma GCC diagnostic pop
        // The value is borrowed from the result, so it is converted here and not released.
        ScriptValue v = ToScriptValue(value);
        if (self->m_events) self->m_events->OnScriptMessage(self->m_channel, v);
    }
};

CWebView::CWebView() = default;

CWebView::~CWebView() {
    // The guard stops first, while the widget is still there to close a dialog on and to clear the
    // stored pointer from.
    StopGuard();
    if (GetWidget()) {
        WebKitWebView* view = ViewOf(this);
        // The widget, its history list and the manager can outlive this object, so every handler
        // that carries this pointer is taken off each of them.
        g_signal_handlers_disconnect_by_data(view, this);
        WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
        g_signal_handlers_disconnect_by_data(list, this);
        if (m_manager) g_signal_handlers_disconnect_by_data(m_manager, this);
    }
    // Null here means that there was no window or that it died earlier, in which case the weak
    // pointer has cleared the member.
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        // GLib would otherwise write null into this member when the window dies, after the
        // object's memory is gone.
        g_object_remove_weak_pointer(G_OBJECT(m_window), &m_window);
    }
    if (m_manager) g_object_unref(m_manager);
}

const char* CWebView::WorldName() {
    return kWorld;
}

bool CWebView::Create(CWnd* parent, const RECT& rect, UINT id, IWebViewEvents* events,
                      const WebViewSettings& settings, CWebView* related) {
    // One object holds one view for its whole life; a second call changes nothing.
    if (GetWidget()) return false;
    m_events = events;
    m_settings = settings;
    // Each view gets its own manager, so scripts and channels added to one do not show up in
    // another. The reference is released in the destructor.
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    m_manager = manager;
    GtkWidget* widget;
    if (related && related->GetWidget()) {
        // A related view shares the web process of the other, which WebKit needs for windows
        // opened by a page's script.
        widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", ViewOf(related),
                                         "user-content-manager", manager, nullptr));
    } else {
        widget = GTK_WIDGET(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
    }
    WebKitSettings* ws = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget));
    // Scripts may then open windows only on a gesture, and TakeWindowGesture limits how many.
    webkit_settings_set_javascript_can_open_windows_automatically(ws, FALSE);
    // This applies to pages that do not name their own encoding.
    webkit_settings_set_default_charset(ws, "shift_jis");
    if (!Attach(widget, parent, id, WS_CHILD | WS_VISIBLE, rect)) {
        // A new widget carries a floating reference that nobody has taken yet; sinking it and then
        // releasing it frees the widget.
        g_object_ref_sink(widget);
        g_object_unref(widget);
        return false;
    }
    // ViewOf reads the attached widget, so the signals cannot be connected before Attach has
    // succeeded.
    WebKitWebView* view = ViewOf(this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::DecidePolicy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(Signals::LoadChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(Signals::LoadFailed), this);
    g_signal_connect(view, "notify::title", G_CALLBACK(Signals::TitleChanged), this);
    g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(Signals::ProgressChanged),
                     this);
    g_signal_connect(view, "create", G_CALLBACK(Signals::Create), this);
    g_signal_connect(view, "close", G_CALLBACK(Signals::Close), this);
    g_signal_connect(view, "insecure-content-detected", G_CALLBACK(Signals::InsecureContent),
                     this);
    g_signal_connect(view, "context-menu", G_CALLBACK(Signals::ContextMenu),
                     settings.contextMenu ? GINT_TO_POINTER(1) : nullptr);
    g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed",
                     G_CALLBACK(Signals::HistoryChanged), this);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    // If the parent is not inside a window yet, there is no focus signal to listen to, and
    // OnFocusLeave is not sent for this view.
    if (GTK_IS_WINDOW(top)) {
        g_signal_connect(top, "focus", G_CALLBACK(Signals::WindowFocus), this);
        m_window = top;
        // The window may be destroyed before the view; GLib then sets m_window to null, and the
        // destructor leaves it alone.
        g_object_add_weak_pointer(G_OBJECT(top), &m_window);
    }
    // Handlers run in the order of connection, so for a load event the listener is told before the
    // guard resets its own state.
    StartGuard();
    gtk_widget_show(widget);
    return true;
}

void CWebView::Navigate(const std::string& uri) {
    if (!GetWidget()) return;
    // What the user asked the program to open may be saved as a download.
    CloseScriptDialog();
    // NoteNavigation uses this mark to remember the address as if a gesture had led there.
    // Together with the budget of one, it lets DownloadStarted accept the file if the address
    // turns out to be a download.
    m_programNavigation = true;
    m_downloadBudget = 1;
    webkit_web_view_load_uri(ViewOf(this), uri.c_str());
}
void CWebView::GoBack() {
    // A script waiting in a dialog would hold the page, so the dialog is closed before the history
    // is used. Unlike Navigate, this grants no download.
    CloseScriptDialog();
    if (GetWidget()) webkit_web_view_go_back(ViewOf(this));
}
void CWebView::GoForward() {
    CloseScriptDialog();
    if (GetWidget()) webkit_web_view_go_forward(ViewOf(this));
}
bool CWebView::CanGoBack() const {
    return GetWidget() && webkit_web_view_can_go_back(ViewOf(this));
}
bool CWebView::CanGoForward() const {
    return GetWidget() && webkit_web_view_can_go_forward(ViewOf(this));
}
void CWebView::Stop() {
    if (!GetWidget()) return;
    // A page that sits in an alert cannot react to the stop, so its dialog is answered first.
    CloseScriptDialog();
    webkit_web_view_stop_loading(ViewOf(this));
    // A page whose script does not let go is ended by the watch.
    if (IsLoading()) m_stopAt = g_get_monotonic_time() / 1000;
}
void CWebView::Refresh() {
    CloseScriptDialog();
    // The page is fetched anew and not taken from the cache.
    if (GetWidget()) webkit_web_view_reload_bypass_cache(ViewOf(this));
}
std::string CWebView::GetUri() const {
    return GetWidget() ? Str(webkit_web_view_get_uri(ViewOf(this))) : std::string();
}
std::string CWebView::GetTitle() const {
    return GetWidget() ? Str(webkit_web_view_get_title(ViewOf(this))) : std::string();
}
void CWebView::SetSecurity(PageSecurity security) {
    // Stored before the listener is told, so that the member already has the new value during the
    // call.
    m_security = security;
    if (m_events) m_events->OnSecurityChanged(security);
}

bool CWebView::IsLoading() const {
    return GetWidget() && webkit_web_view_is_loading(ViewOf(this));
}
void CWebView::SetZoom(double level) {
    if (GetWidget()) webkit_web_view_set_zoom_level(ViewOf(this), level);
}

void CWebView::ExecuteEdit(EditCommand command) {
    if (!GetWidget()) return;
    // Copy is the starting value, which is why its case below has nothing to do.
    const char* name = WEBKIT_EDITING_COMMAND_COPY;
    switch (command) {
        case EditCommand::Copy:
            break;
        case EditCommand::Cut:
            name = WEBKIT_EDITING_COMMAND_CUT;
            break;
        case EditCommand::Paste:
            name = WEBKIT_EDITING_COMMAND_PASTE;
            break;
        case EditCommand::SelectAll:
            name = WEBKIT_EDITING_COMMAND_SELECT_ALL;
            break;
        case EditCommand::Undo:
            name = WEBKIT_EDITING_COMMAND_UNDO;
            break;
    }
    webkit_web_view_execute_editing_command(ViewOf(this), name);
}

namespace {

// The page setup of every print, once the user has chosen one.
GtkPageSetup*& PageSetup() {
    // Returned by reference so that callers can replace the pointer itself. The setup is shared by
    // the whole process and is null until one is chosen or SetLandscape makes one.
    static GtkPageSetup* setup = nullptr;
    return setup;
}

WebKitPrintOperation* NewPrintOperation(WebKitWebView* view) {
    // The caller owns the operation and must release it. Without a stored setup, the operation
    // keeps its default page.
    WebKitPrintOperation* op = webkit_print_operation_new(view);
    if (PageSetup()) webkit_print_operation_set_page_setup(op, PageSetup());
    return op;
}

// A print operation straight into a PDF file, without a dialog; it holds
// itself until it has finished, and then calls done with whether it went
// well (a failure is also said on the standard error).
void PrintPdf(WebKitWebView* view, const std::string& pdfPath, std::function<void(bool)> done) {
    WebKitPrintOperation* op = NewPrintOperation(view);
    // Only the file printer is needed: looking for network printers can
    // hold the print up for tens of seconds where there are none.
    g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
    GFile* file = g_file_new_for_path(pdfPath.c_str());
    // The print settings take the target as a URI and not as a path, so special characters in the
    // name need the escaping done here.
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(op, settings);
    g_object_unref(settings);
    struct Job {
        std::function<void(bool)> done;
        bool failed = false;
    };
    // The job lives on the heap because printing goes on after this function has returned; the
    // finished handler deletes it.
    auto* job = new Job{std::move(done)};
    g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, Job* j) {
                         std::fprintf(stderr, "printing failed: %s\n",
                                      error ? error->message : "?");
                         // Only noted here: WebKit sends finished after failed, and the job must
                         // still exist for that handler to read.
                         j->failed = true;
                     }),
                     job);
    g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, Job* j) {
                         if (j->done) j->done(!j->failed);
                         delete j;
                         // This gives back the reference from NewPrintOperation, which has kept
                         // the operation alive until now.
                         g_object_unref(o);
                     }),
                     job);
    webkit_print_operation_print(op);
}

}  // namespace

bool CWebView::PrintToPdf(const std::string& pdfPath, int timeoutMs) {
    if (!GetWidget()) return false;
    // Shared with the callback, because after a time-out the print may still finish and write its
    // result when this call is long over.
    auto state = std::make_shared<std::pair<bool, bool>>(false, false);  // done, ok
    PrintPdf(ViewOf(this), pdfPath, [state](bool ok) { *state = {true, ok}; });
    // WaitFor wants something to cancel, but the print is not tied to it: after a time-out the
    // printing goes on by itself.
    GCancellable* cancel = g_cancellable_new();
    bool inTime = WaitFor(state->first, timeoutMs, cancel);
    g_object_unref(cancel);
    // False can mean a failed print as well as one that is not finished yet.
    return inTime && state->second;
}

bool CWebView::RunPageSetupDialog(CWnd* owner) {
    // Without an owner, or with one outside a window, the dialog opens with no parent.
    GtkWidget* top = owner && owner->GetWidget() ? gtk_widget_get_toplevel(owner->GetWidget()) : nullptr;
    GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(
        GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, PageSetup(), nullptr);
    // (Cancelled, the dialog hands back the old setup.)
    if (!chosen) return false;
    // The dialog's answer comes with a reference of its own, so the stored one can be released
    // first even if both are the same object.
    if (PageSetup()) g_object_unref(PageSetup());
    PageSetup() = chosen;
    return true;
}

void CWebView::SetLandscape(bool landscape) {
    // The setup is changed in place, so the orientation holds for the later prints of every view,
    // and a paper size chosen earlier is kept.
    if (!PageSetup()) PageSetup() = gtk_page_setup_new();
    gtk_page_setup_set_orientation(PageSetup(), landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                          : GTK_PAGE_ORIENTATION_PORTRAIT);
}

bool CWebView::Print(const std::string& pdfPath) {
    if (!GetWidget()) return false;
    // An empty path means asking the user; this call then returns once the dialog has been
    // answered.
    if (pdfPath.empty()) {
        WebKitPrintOperation* op = NewPrintOperation(ViewOf(this));
        GtkWidget* top = gtk_widget_get_toplevel(GetWidget());
        WebKitPrintOperationResponse r =
            webkit_print_operation_run_dialog(op, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
        g_object_unref(op);
        return r == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
    }
    PrintPdf(ViewOf(this), pdfPath, nullptr);
    // True says only that the print has started. A later failure goes to the standard error;
    // PrintToPdf is the call that waits for the outcome.
    return true;
}

bool CWebView::GetMainResource(Resource& out, int timeoutMs) {
    if (!GetWidget()) return false;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(ViewOf(this));
    if (!resource) return false;
    // Cleared before the response is read. On a later failure the type and encoding may be filled
    // in while the data is empty, so the caller must go by the result.
    out = {};
    if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
        out.mimeType = Str(webkit_uri_response_get_mime_type(response));
        SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
        if (headers) {
            GHashTable* params = nullptr;
            // From "text/html; charset=euc-jp" this takes "euc-jp". Without a charset the lookup
            // gives null and the encoding stays empty.
            if (soup_message_headers_get_content_type(headers, &params) && params) {
                out.encoding = Str(static_cast<const char*>(g_hash_table_lookup(params, "charset")));
                g_hash_table_destroy(params);
            }
        }
    }
    struct Fetch {
        bool done = false, ok = false;
        std::string data;
    };
    // Two owners share the state: the callback through this heap pointer, and the wait through the
    // copy below. Whichever ends last frees it, so an answer after the time-out writes to living
    // memory.
    auto* holder = new std::shared_ptr<Fetch>(std::make_shared<Fetch>());
    std::shared_ptr<Fetch> fetch = *holder;
    // The loop runs during the wait, and the view could move on to another page and drop this
    // resource.
    g_object_ref(resource);
    GCancellable* cancel = g_cancellable_new();
    webkit_web_resource_get_data(
        resource, cancel,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* h = static_cast<std::shared_ptr<Fetch>*>(data);
            gsize length = 0;
            guchar* bytes =
                webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), res, &length, nullptr);
            // Null stands for an error, cancellation included; ok then stays false while done
            // still ends the wait.
            if (bytes) {
                (*h)->data.assign(reinterpret_cast<const char*>(bytes), length);
                (*h)->ok = true;
                g_free(bytes);
            }
            (*h)->done = true;
            delete h;
        },
        holder);
    bool inTime = WaitFor(fetch->done, timeoutMs, cancel);
    g_object_unref(cancel);
    g_object_unref(resource);
    if (!inTime || !fetch->ok) return false;
    // The callback has finished by now, so the data can be moved out without a copy.
    out.data = std::move(fetch->data);
    return true;
}

bool CWebView::SaveArchive(const std::string& path, int timeoutMs) {
    if (!GetWidget()) return false;
    struct Save {
        bool done = false, ok = false;
    };
    // Shared between the wait and the callback in the same way as in GetMainResource.
    auto* holder = new std::shared_ptr<Save>(std::make_shared<Save>());
    std::shared_ptr<Save> save = *holder;
    WebKitWebView* view = ViewOf(this);
    // An event handled during the wait could destroy the widget; the reference keeps the view
    // valid until the end of this call.
    g_object_ref(view);
    GFile* file = g_file_new_for_path(path.c_str());
    GCancellable* cancel = g_cancellable_new();
    webkit_web_view_save_to_file(
        view, file, WEBKIT_SAVE_MODE_MHTML, cancel,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* h = static_cast<std::shared_ptr<Save>*>(data);
            GError* error = nullptr;
            (*h)->ok = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), res, &error);
            // The error's text is not passed on; the caller learns only that saving failed.
            if (error) g_error_free(error);
            (*h)->done = true;
            delete h;
        },
        holder);
    bool inTime = WaitFor(save->done, timeoutMs, cancel);
    g_object_unref(cancel);
    g_object_unref(file);
    g_object_unref(view);
    return inTime && save->ok;
}

int CWebView::Find(const std::string& text, bool backward, bool matchCase, int timeoutMs) {
    // The result is 0 for no match, -1 when no answer came in time, and otherwise the number of
    // matches.
    if (!GetWidget() || text.empty()) return 0;
    WebKitFindController* find = webkit_web_view_get_find_controller(ViewOf(this));
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!matchCase) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    // This state is on the stack, unlike in the other waits, so both handlers must be disconnected
    // before the function returns.
    struct Answer {
        bool done = false;
        int matches = 0;
    } answer;
    auto onFound = +[](WebKitFindController*, guint count, Answer* a) {
        // A match reported without a count still is a match: a count of 0 becomes 1, so that it is
        // not taken for a failure.
        a->matches = count > 0 ? static_cast<int>(count) : 1;
        a->done = true;
    };
    auto onFailed = +[](WebKitFindController*, Answer* a) { a->done = true; };
    // Connected before the search begins, so that its answer cannot be missed.
    gulong found = g_signal_connect(find, "found-text", G_CALLBACK(onFound), &answer);
    gulong failed = g_signal_connect(find, "failed-to-find-text", G_CALLBACK(onFailed), &answer);
    // The same search again goes on to the next (or previous) match.
    const char* current = webkit_find_controller_get_search_text(find);
    // The direction is left out of the comparison and of m_findOptions. Looking for "cat" forwards
    // and then backwards therefore continues the same search, while a change of matchCase starts a
    // new one.
    if (current && text == current && static_cast<int>(options) == m_findOptions) {
        if (backward)
            webkit_find_controller_search_previous(find);
        else
            webkit_find_controller_search_next(find);
    } else {
        // 1000 is the highest number of matches to be counted.
        webkit_find_controller_search(
            find, text.c_str(), options | (backward ? WEBKIT_FIND_OPTIONS_BACKWARDS : 0), 1000);
        m_findOptions = static_cast<int>(options);
    }
    GCancellable* cancel = g_cancellable_new();
    bool inTime = WaitFor(answer.done, timeoutMs, cancel);
    g_object_unref(cancel);
    g_signal_handler_disconnect(find, found);
    g_signal_handler_disconnect(find, failed);
    return inTime ? answer.matches : -1;
}

void CWebView::EndFind() {
    if (!GetWidget()) return;
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(ViewOf(this)));
    // No set of options has this value, so the next Find starts a new search even for the same
    // text.
    m_findOptions = -1;
}

void CWebView::ShowText(const std::string& bytes, const std::string& encoding) {
    if (!GetWidget()) return;
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    // As plain text, markup in the bytes is shown and not interpreted. An empty encoding is passed
    // as null, which leaves the choice to WebKit.
    webkit_web_view_load_bytes(ViewOf(this), data, "text/plain",
                               encoding.empty() ? nullptr : encoding.c_str(), nullptr);
    g_bytes_unref(data);
}

void CWebView::FocusPage() {
    if (GetWidget()) gtk_widget_grab_focus(GetWidget());
}

ScriptValue CWebView::CallFunction(const std::string& body,
                                   const std::map<std::string, std::string>& args, int timeoutMs) {
    // An empty result also comes back after a time-out and when the script throws, so the caller
    // cannot tell these cases apart.
    if (!GetWidget()) return {};
    GVariantBuilder builder;
    // The arguments reach the body as named variables holding strings. They are not pasted into
    // its source, so quotes in a value cannot break the script; the values must be valid UTF-8.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : args)
        g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(value.c_str()));
    struct Call {
        bool done = false;
        ScriptValue result;
    };
    // One reference for this wait, one for the callback.
    auto* call = new std::shared_ptr<Call>(std::make_shared<Call>());
    std::shared_ptr<Call> mine = *call;
    WebKitWebView* view = ViewOf(this);
    g_object_ref(view);
    GCancellable* cancel = g_cancellable_new();
    // The body runs as an async function: it may use await, and the answer comes when its promise
    // settles.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), g_variant_builder_end(&builder),
        kWorld, nullptr, cancel,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* holder = static_cast<std::shared_ptr<Call>*>(data);
            Call* c = holder->get();
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), res, &error);
            // A script that throws gives an error and no value; done is still set, so the wait
            // ends at once and does not run into the time limit.
            if (value) {
                c->result = ToScriptValue(value);
                g_object_unref(value);
            }
            if (error) g_error_free(error);
            c->done = true;
            delete holder;
        },
        call);
    bool inTime = WaitFor(mine->done, timeoutMs, cancel);
    g_object_unref(cancel);
    g_object_unref(view);
    if (!inTime) return {};
    return mine->result;
}

bool CWebView::WaitForPaint(int timeoutMs) {
    // The first frame callback runs before a frame is painted, and the second one before the frame
    // after that, by which time the first has been drawn.
    ScriptValue v = CallFunction(
        "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));"
        "return true;",
        {}, timeoutMs);
    if (v.kind != ScriptValue::Boolean) return false;
    // The frame reaches the window a moment after the page drew it.
    bool done = false;
    // These 50 ms come on top of timeoutMs. The loop below does not end before the timer has
    // fired, so the pointer to the local flag stays good.
    guint t = g_timeout_add(
        50,
        [](gpointer d) -> gboolean {
            *static_cast<bool*>(d) = true;
            return G_SOURCE_REMOVE;
        },
        &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    (void)t;
    return true;
}

void CWebView::AddWorldScript(const std::string& source) {
    // The manager exists from Create on; a call before that is dropped without a word.
    if (!m_manager) return;
    // The script runs in every frame before the page's own scripts, but just in documents loaded
    // from now on, so it should be added before Navigate.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(WEBKIT_USER_CONTENT_MANAGER(m_manager), script);
    // The manager keeps its own reference to the script.
    webkit_user_script_unref(script);
}

void CWebView::AddWorldChannel(const std::string& name) {
    if (!m_manager) return;
    m_channel = name;
    // For the name "keys" this makes "script-message-received::keys", so the handler hears that
    // channel alone.
    std::string signal = "script-message-received::" + name;
    // Connected before the channel is registered, so that no message can arrive while nobody
    // listens.
    g_signal_connect(m_manager, signal.c_str(), G_CALLBACK(Signals::ScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_in_world(
        WEBKIT_USER_CONTENT_MANAGER(m_manager), name.c_str(), kWorld);
}

void CWebView::AddPageScript(const std::string& source) {
    if (!m_manager) return;
    // No world is named here, so the script shares the page's own variables and functions, and the
    // two can see and change each other's.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(WEBKIT_USER_CONTENT_MANAGER(m_manager), script);
    webkit_user_script_unref(script);
}

bool CWebView::SaveSnapshotPng(const std::string& path, int timeoutMs) {
    if (!GetWidget()) return false;
    struct Shot {
        bool done = false;
        cairo_surface_t* surface = nullptr;
        // The last owner releases the picture, so one that arrives after the time-out is freed as
        // well.
        ~Shot() {
            if (surface) cairo_surface_destroy(surface);
        }
    };
    auto* holder = new std::shared_ptr<Shot>(std::make_shared<Shot>());
    std::shared_ptr<Shot> shot = *holder;
    WebKitWebView* view = ViewOf(this);
    g_object_ref(view);
    GCancellable* cancel = g_cancellable_new();
    // The picture covers the visible part of the page, not its full length.
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancel,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* h = static_cast<std::shared_ptr<Shot>*>(data);
            (*h)->surface =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            (*h)->done = true;
            delete h;
        },
        holder);
    bool inTime = WaitFor(shot->done, timeoutMs, cancel);
    g_object_unref(cancel);
    g_object_unref(view);
    // An answer without a surface means that the snapshot failed.
    if (!inTime || !shot->surface) return false;
    return cairo_surface_write_to_png(shot->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace kelva::web
