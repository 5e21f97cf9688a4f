// What a page may not do to the user on its own: save files without being
// asked, trap the user in its alerts, flood the screen with windows, or
// hold a load for ever with a script that never lets go.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "web/web_view.h"

namespace kelva::web {

namespace {

// Limits what a page can do without the user. Key and button presses refill small budgets for
// windows and downloads, and NoteNavigation remembers the addresses that the user or the program
// asked for; DownloadStarted needs both an address and a budget before it lets a file through.
// Script dialogs become GTK windows, one at a time, and the page's script waits until
// AnswerScriptDialog closes its request. While a page loads, a timer keeps asking it a trivial
// question and ends its process when the answer stays out too long. StartGuard needs the widget to
// exist already, and StopGuard must run before the CWebView goes away, since the handlers hold a
// bare pointer to it.
constexpr const char* kSelfKey = "kelva-web-view";
constexpr guint kWatchTickMs = 500;
// After Stop, a question unanswered this long ends the page.
constexpr int64_t kStopGraceMs = 1000;
// Navigations a gesture started that are remembered at most.
constexpr size_t kGestureUriLimit = 32;

// The monotonic clock counts microseconds and does not jump when the system time is set, so
// differences of two readings are true waiting times. CWebView::Stop stamps m_stopAt in the same
// unit.
int64_t NowMs() {
    return g_get_monotonic_time() / 1000;
}

WebKitWebView* GuardViewOf(const CWebView* view) {
    GtkWidget* w = view->GetWidget();
    return w ? WEBKIT_WEB_VIEW(w) : nullptr;
}

// StartGuard stores the pointer on the widget and StopGuard sets it to null, so a download that
// turns up after the guard has stopped finds no owner rather than a dead one.
CWebView* SelfOf(WebKitWebView* view) {
    return view ? static_cast<CWebView*>(g_object_get_data(G_OBJECT(view), kSelfKey)) : nullptr;
}

// For a widget that is not in a window yet, GTK hands back the topmost container, which need not
// be a window; hence the second test.
GtkWindow* ToplevelOf(GtkWidget* widget) {
    GtkWidget* top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
    return top && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// The file name a page suggests, without any folder in it.
std::string BaseName(const char* suggested) {
    // "a/b/c.txt" becomes "c.txt". "dir/" leaves nothing after the slash and so becomes
    // "download", as do a null suggestion, "." and "..".
    std::string name = suggested ? suggested : "";
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..") name = "download";
    return name;
}

// The result may point into text, so the string must outlive the use of it; DecideDestination
// keeps its title in a local for that reason.
const char* OrDefault(const std::string& text, const char* fallback) {
    return text.empty() ? fallback : text.c_str();
}

}  // namespace

// The handlers are static because GLib calls plain C functions; being nested in CWebView, they can
// still reach its members through the self pointer given at connection.
struct CWebView::Guard {
    // Every press of a key or a button in the page is a gesture of the
    // user's: its script may open a few windows and start one download.
    static gboolean Input(GtkWidget*, GdkEvent*, CWebView* self) {
        // The budgets are set, not added to: ten presses in a row leave no more than one does.
        // FALSE passes the event on to the page.
        self->m_windowBudget = kWindowsPerGesture;
        self->m_downloadBudget = 1;
        return FALSE;
    }

    static void LoadChanged(WebKitWebView*, WebKitLoadEvent event, CWebView* self) {
        // Silence belongs to the page that was left. It is lifted at the commit and not at the
        // start, because until then the old page's script can still run and raise dialogs.
        if (event == WEBKIT_LOAD_COMMITTED) self->m_dialogsSilenced = false;
        if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) {
            // A new number makes a late answer from before this point count for nothing, and a
            // zero time lets the next tick of Watch ask afresh.
            ++self->m_askId;
            self->m_askedAt = 0;
        }
    }

    static void ProcessGone(WebKitWebView*, WebKitWebProcessTerminationReason, CWebView* self) {
        // The script that raised the dialog is gone with its process, so its window must not stay
        // on the screen.
        self->CloseScriptDialog();
        ++self->m_askId;
        self->m_askedAt = 0;
    }

    // Downloads of every view come to the shared context.
    static void DownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
        CWebView* self = SelfOf(webkit_download_get_web_view(download));
        WebKitURIRequest* request = webkit_download_get_request(download);
        std::string uri = request ? std::string(webkit_uri_request_get_uri(request)) : "";
        // The address is used up even when the budget turns out to be empty, because erase runs
        // before the budget is tested. One remembered navigation therefore covers one download at
        // most, and a download without a known view is refused.
        bool asked = self && self->m_gestureUris.erase(uri) > 0 && self->m_downloadBudget > 0;
        if (!asked) {
            webkit_download_cancel(download);
            if (self && self->m_events) self->m_events->OnDownloadRefused(uri);
            return;
        }
        --self->m_downloadBudget;
        // No CWebView is handed over here: a download can outlast it, so DecideDestination looks
        // the owner up again.
        g_signal_connect(download, "decide-destination", G_CALLBACK(DecideDestination), nullptr);
        g_signal_connect(download, "failed",
                         G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer) {
                             // A cancelled download is an ordinary outcome, such as closing the
                             // chooser, and is not reported as a failure.
                             if (error && !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                           WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
                                 std::fprintf(stderr, "download failed: %s\n", error->message);
                         }),
                         nullptr);
    }

    // The user chooses where the file goes, seeing its name; a file that is
    // there already is replaced only when the user says so.
    static gboolean DecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
        WebKitWebView* view = webkit_download_get_web_view(download);
        CWebView* self = SelfOf(view);
        // The owner may have gone since the download began; the title then falls back to GTK's own
        // translated text.
        std::string title = self ? self->m_settings.texts.downloadTitle : std::string();
        GtkWidget* chooser = gtk_file_chooser_dialog_new(
            OrDefault(title, g_dgettext("gtk30", "Save File")),
            ToplevelOf(view ? GTK_WIDGET(view) : nullptr), GTK_FILE_CHOOSER_ACTION_SAVE,
            g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, g_dgettext("gtk30", "_Save"),
            GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
        gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
        const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        // The special folder is null where the user has none set up, and the home folder takes its
        // place.
        gtk_file_chooser_set_current_folder(fc, folder ? folder : g_get_home_dir());
        gtk_file_chooser_set_current_name(fc, BaseName(suggested).c_str());
        gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
        // The chooser is answered long after this handler has returned, so the download is kept
        // alive by a reference that DestinationChosen gives back.
        g_object_ref(download);
        g_signal_connect(chooser, "response", G_CALLBACK(DestinationChosen), download);
        gtk_widget_show(chooser);
        // TRUE claims the decision; the destination itself follows from DestinationChosen.
        return TRUE;
    }

    static void DestinationChosen(GtkDialog* chooser, gint response, WebKitDownload* download) {
        // Closing the window gives a response other than ACCEPT, and a chosen place without a
        // local path gives null. Both end in the cancel branch, so the download is not left
        // waiting for a destination.
        char* path = response == GTK_RESPONSE_ACCEPT
                         ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))
                         : nullptr;
        if (path) {
            // The dialog asked before a file of the name was replaced.
            webkit_download_set_allow_overwrite(download, TRUE);
            webkit_download_set_destination(download, path);
            g_free(path);
        } else {
            webkit_download_cancel(download);
        }
        gtk_widget_destroy(GTK_WIDGET(chooser));
        g_object_unref(download);
    }

    static gboolean ScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, CWebView* self) {
        WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
        // Only one dialog is open at a time, because m_scriptDialog and m_dialogWindow hold a
        // single pair. A further request returns without a window, which lets the page's script go
        // on.
        if (self->m_dialogsSilenced || self->m_scriptDialog) {
            // Answered at once: cancelled, and the page may be left.
            if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            return TRUE;
        }
        const WebViewSettings::Texts& texts = self->m_settings.texts;
        // The window is not made modal, so the program's own controls still take input while the
        // page's script waits.
        GtkWidget* window = gtk_dialog_new();
        gtk_window_set_title(GTK_WINDOW(window), OrDefault(texts.dialogTitle, ""));
        gtk_window_set_transient_for(GTK_WINDOW(window), ToplevelOf(GTK_WIDGET(view)));
        gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
        gtk_container_set_border_width(GTK_CONTAINER(window), 12);
        GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(window));
        gtk_box_set_spacing(GTK_BOX(area), 12);
        GtkWidget* label = gtk_label_new(webkit_script_dialog_get_message(dialog));
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
        gtk_label_set_selectable(GTK_LABEL(label), TRUE);
        // Large, as the program's own boxes are.
        PangoAttrList* large = pango_attr_list_new();
        pango_attr_list_insert(large, pango_attr_scale_new(1.6));
        gtk_label_set_attributes(GTK_LABEL(label), large);
        pango_attr_list_unref(large);
        gtk_box_pack_start(GTK_BOX(area), label, TRUE, TRUE, 0);
        GtkWidget* entry = nullptr;
        if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            entry = gtk_entry_new();
            gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(dialog));
            gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
            gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 0);
            // DialogResponse finds the entry under this name; for the other kinds of dialog it
            // finds null and sends an empty text.
            g_object_set_data(G_OBJECT(window), "entry", entry);
        }
        gtk_dialog_add_button(GTK_DIALOG(window), OrDefault(texts.silence, "Stop dialogs"),
                              GTK_RESPONSE_REJECT);
        // An alert has nothing to refuse, so it gets no Cancel button.
        if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
            gtk_dialog_add_button(GTK_DIALOG(window), OrDefault(texts.cancel, "Cancel"),
                                  GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(window), OrDefault(texts.ok, "OK"), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_OK);
        g_signal_connect(window, "response", G_CALLBACK(DialogResponse), self);
        // Holding a reference is what allows the answer to come later: without it the request
        // would be over when this handler returns. AnswerScriptDialog closes the request and drops
        // the reference.
        webkit_script_dialog_ref(dialog);
        self->m_scriptDialog = dialog;
        self->m_dialogWindow = window;
        gtk_widget_show_all(window);
        gtk_window_present(GTK_WINDOW(window));
        if (entry) gtk_widget_grab_focus(entry);
        return TRUE;
    }

    static void DialogResponse(GtkDialog* window, gint response, CWebView* self) {
        if (response == GTK_RESPONSE_REJECT) self->SilenceScriptDialogs();
        // The text has to be read here, since AnswerScriptDialog destroys the window and the entry
        // with it.
        std::string text;
        if (auto* entry = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), "entry")))
            text = gtk_entry_get_text(GTK_ENTRY(entry));
        // Every response but OK counts as a no, the silence button and closing the window
        // included.
        self->AnswerScriptDialog(response == GTK_RESPONSE_OK, text);
    }

    // Asks the page a question that takes no time (whether it could copy);
    // a page whose script never lets go does not answer it.
    static gboolean Watch(gpointer data) {
        auto* self = static_cast<CWebView*>(data);
        WebKitWebView* view = GuardViewOf(self);
        // Nothing is measured while the page is idle or while a dialog is open, since the page
        // then waits for the user and not on its own script. Clearing m_stopAt here also forgets a
        // Stop that has already taken effect.
        if (!view || !webkit_web_view_is_loading(view) || self->m_scriptDialog) {
            self->m_askedAt = 0;
            self->m_stopAt = 0;
            ++self->m_askId;
            return G_SOURCE_CONTINUE;
        }
        int64_t now = NowMs();
        // Zero means that no question is open. The answer sets it back to zero, so a healthy page
        // is asked again on a later tick.
        if (self->m_askedAt == 0) {
            self->m_askedAt = now;
            struct Question {
                // StopGuard replaces m_alive, and this weak pointer then expires; the callback
                // tests it before it touches self.
                std::weak_ptr<bool> alive;
                CWebView* self;
                unsigned id;
            };
            auto* q = new Question{self->m_alive, self, self->m_askId};
            webkit_web_view_can_execute_editing_command(
                view, WEBKIT_EDITING_COMMAND_COPY, nullptr,
                [](GObject* source, GAsyncResult* res, gpointer d) {
                    auto* q = static_cast<Question*>(d);
                    // What the page answers does not matter, only that it answers.
                    webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(source),
                                                                       res, nullptr);
                    // The number must still match, or a late answer to an old question would clear
                    // the time of a newer one and hide a hang.
                    if (!q->alive.expired() && q->self->m_askId == q->id) q->self->m_askedAt = 0;
                    delete q;
                },
                q);
            return G_SOURCE_CONTINUE;
        }
        // The wait runs from the question, not from Stop. If a question asked at 10000 is still
        // open and Stop was pressed meanwhile, the tick at 10500 sees 500 and waits on, and the
        // tick at 11000 sees 1000 and ends the page. Without Stop, unresponsiveLimitMs decides.
        int64_t waited = now - self->m_askedAt;
        if (waited >= self->m_settings.unresponsiveLimitMs ||
            (self->m_stopAt != 0 && waited >= kStopGraceMs))
            self->EndUnresponsivePage();
        return G_SOURCE_CONTINUE;
    }
};

void CWebView::StartGuard() {
    WebKitWebView* view = GuardViewOf(this);
    g_object_set_data(G_OBJECT(view), kSelfKey, this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(Guard::Input), this);
    g_signal_connect(view, "key-press-event", G_CALLBACK(Guard::Input), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(Guard::LoadChanged), this);
    g_signal_connect(view, "script-dialog", G_CALLBACK(Guard::ScriptDialog), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(Guard::ProcessGone), this);
    // The signal sits on the context that the views share, so it is connected once for the
    // process. Connected twice, the second run would find the address already used up and cancel
    // the download that the first had just accepted.
    static bool downloads = false;
    if (!downloads) {
        downloads = true;
        g_signal_connect(webkit_web_view_get_context(view), "download-started",
                         G_CALLBACK(Guard::DownloadStarted), nullptr);
    }
    m_watchTimer = g_timeout_add(kWatchTickMs, Guard::Watch, this);
}

void CWebView::StopGuard() {
    // The open dialog goes first, while the page can still be answered and the window destroyed in
    // the usual way.
    CloseScriptDialog();
    if (m_watchTimer) g_source_remove(m_watchTimer);
    m_watchTimer = 0;
    *m_alive = false;
    // The fresh pointer drops the old one, which makes the weak pointers held by open questions
    // expire.
    m_alive = std::make_shared<bool>(true);
    if (GetWidget()) g_object_set_data(G_OBJECT(GuardViewOf(this)), kSelfKey, nullptr);
}

void CWebView::NoteNavigation(const std::string& uri, bool userGesture) {
    // The program's mark is good for one navigation, the next one noted, and is cleared whether or
    // not that one needed it.
    bool program = m_programNavigation;
    m_programNavigation = false;
    if (userGesture || program) {
        // At the limit the whole set is dropped: the 33rd address leaves just itself. The price is
        // that an older address may lose its right to a download.
        if (m_gestureUris.size() >= kGestureUriLimit) m_gestureUris.clear();
        m_gestureUris.insert(uri);
    } else {
        // A script that goes to the same address by itself takes back the permission an earlier
        // gesture gave, so it cannot live off that gesture.
        m_gestureUris.erase(uri);
    }
}

bool CWebView::TakeWindowGesture(bool userGesture) {
    // WebKit's word that a gesture was behind the request is not enough; the budget must also have
    // a window left. With a budget of 2, a third window from the same press is refused.
    if (!userGesture || m_windowBudget <= 0) return false;
    --m_windowBudget;
    return true;
}

void CWebView::AnswerScriptDialog(bool ok, const std::string& text) {
    auto* dialog = static_cast<WebKitScriptDialog*>(m_scriptDialog);
    if (!dialog) return;
    // Cleared before anything else happens, so that a second call on the way finds no dialog and
    // does not close or release it twice.
    m_scriptDialog = nullptr;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, ok);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // A prompt is cancelled by leaving its text unset, which the script can tell from an
            // empty answer.
            if (ok) webkit_script_dialog_prompt_set_text(dialog, text.c_str());
            break;
        default:
            break;
    }
    // Closing hands the answer over and lets the script run on; the reference released next is the
    // one ScriptDialog took.
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    if (auto* window = static_cast<GtkWidget*>(m_dialogWindow)) {
        m_dialogWindow = nullptr;
        gtk_widget_destroy(window);
    }
    // The time the user took over the dialog must not count as the page's own silence.
    ++m_askId;
    m_askedAt = 0;
}

void CWebView::CloseScriptDialog() {
    // The page being left or stopped shows no more, so that a loop of its
    // dialogs cannot hold the user.
    m_dialogsSilenced = true;
    auto* dialog = static_cast<WebKitScriptDialog*>(m_scriptDialog);
    // The flag above is set even when no dialog is open, and it holds until the next load commits.
    if (!dialog) return;
    // Leaving the page is what the user wants when a question before it is
    // left is still open.
    AnswerScriptDialog(webkit_script_dialog_get_dialog_type(dialog) ==
                       WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
}

void CWebView::SilenceScriptDialogs() {
    // This stops later dialogs only. The one that is open stays until it is answered, which
    // DialogResponse does right after this call.
    m_dialogsSilenced = true;
}

void CWebView::EndUnresponsivePage() {
    // The address is read before the process is ended, and the listener is told last, when the
    // dialog is closed and the watch is reset. Ending the process works where a request to stop
    // does not, because it needs no help from the running script.
    std::string uri = GetUri();
    CloseScriptDialog();
    m_askedAt = 0;
    m_stopAt = 0;
    ++m_askId;
    webkit_web_view_terminate_web_process(GuardViewOf(this));
    if (m_events) m_events->OnPageUnresponsive(uri);
}

}  // namespace kelva::web
