// CWebView: a page view (WebKitGTK) as a child window of the window layer.
// It navigates, reports what happens to its page through IWebViewEvents,
// and runs functions in the page. Those functions run in the program's own
// script world: the page's scripts share the document but not the
// program's globals or the wrappers of its DOM objects, so a page that
// replaces DOM methods or prototypes does not change what they do.
// Strings at this interface are UTF-8. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ui/wnd.h"

namespace kelva::web {

class CWebView;

// What a function run in the page gave back. Anything that is not one of
// the plain kinds (an object, an array, a function) is Other, and its
// content is not looked at.
struct ScriptValue {
    enum Kind { Failed, Undefined, Null, Boolean, Number, String, Other };
    Kind kind = Failed;
    bool boolean = false;
    double number = 0;
    std::string text;  // String only, UTF-8
    bool IsString() const { return kind == String; }
};

// How the top page reached the program: over a verified encrypted
// connection, over one that also loaded parts of the page unencrypted, or
// neither (plain, or a certificate that did not check out).
enum class PageSecurity { None, Mixed, Secure };

class IWebViewEvents {
  public:
    virtual ~IWebViewEvents() = default;
    // A navigation of the top page is about to start (never cancelled).
    virtual void OnBeforeNavigate(const std::string& uri) = 0;
    // The top page's load started, committed to the address, finished.
    virtual void OnLoadStarted() = 0;
    virtual void OnNavigateComplete(const std::string& uri) = 0;
    virtual void OnLoadFinished(const std::string& uri) = 0;
    virtual void OnLoadFailed(const std::string& uri, const std::string& error) = 0;
    virtual void OnTitleChanged(const std::string& title) = 0;
    virtual void OnProgress(int percent) = 0;
    virtual void OnCommandState(bool canGoBack, bool canGoForward) = 0;
    // The page asks for a new window for the address: a new view to load
    // it in, or null when the page's new window is not to be opened.
    virtual CWebView* OnNewWindow(const std::string& uri) = 0;
    // The page closed its own window.
    virtual void OnPageClose() = 0;
    // Tab (backward: Shift+Tab) took the focus past the page's last (first)
    // field: it leaves the page, and where it goes is the program's choice.
    virtual void OnFocusLeave(bool backward) = 0;
    // A message the program's own user script posted (focus of a field).
    virtual void OnScriptMessage(const std::string& channel, const ScriptValue& value) = 0;
    // The top page's security changed: once a page is committed, and when
    // a secure page loads something unencrypted.
    virtual void OnSecurityChanged(PageSecurity security) = 0;
    // The page started a download that no action of the user asked for;
    // it was refused. Nothing more by default.
    virtual void OnDownloadRefused(const std::string& uri) { (void)uri; }
    // The page stopped answering while it loaded and was ended. Nothing
    // more by default.
    virtual void OnPageUnresponsive(const std::string& uri) { (void)uri; }
};

struct WebViewSettings {
    // The page view's own context menu on a right click.
    bool contextMenu = true;
    // The texts of the view's own dialogs (UTF-8): where a download is
    // saved; the page's alerts, confirms and prompts, with their buttons
    // and the one that stops this page's dialogs.
    struct Texts {
        std::string downloadTitle, dialogTitle, ok, cancel, silence;
    } texts;
    // How long a loading page may leave the view's questions unanswered
    // before its load is ended.
    int unresponsiveLimitMs = 10000;
};

class CWebView : public ui::CWnd {
  public:
    CWebView();
    ~CWebView() override;

    // A view inside parent filling rect. related: the view whose page asked
    // for this one (null for a first view).
    bool Create(CWnd* parent, const RECT& rect, UINT id, IWebViewEvents* events,
                const WebViewSettings& settings, CWebView* related = nullptr);
    void SetEvents(IWebViewEvents* events) { m_events = events; }

    void Navigate(const std::string& uri);
    void GoBack();
    void GoForward();
    bool CanGoBack() const;
    bool CanGoForward() const;
    void Stop();
    // Loads the page again from the source, not the cache.
    void Refresh();
    std::string GetUri() const;
    std::string GetTitle() const;
    bool IsLoading() const;
    PageSecurity GetSecurity() const { return m_security; }
    void SetZoom(double level);

    // The page's edit commands on its focused field or selection.
    enum class EditCommand { Copy, Cut, Paste, SelectAll, Undo };
    void ExecuteEdit(EditCommand command);
    // Prints the page: with an empty pdfPath through the system's print
    // dialog; otherwise straight into that PDF file, without a dialog.
    // False when printing could not start.
    bool Print(const std::string& pdfPath = {});
    // Prints the page into a PDF file and waits until it is written (the
    // loop keeps running); false on failure or time-out.
    bool PrintToPdf(const std::string& pdfPath, int timeoutMs = 60000);
    // The paper, orientation and margins every print of the program uses:
    // the system's page-setup dialog over owner shows and changes them
    // (false when it could not run); SetLandscape turns the pages without
    // a dialog.
    static bool RunPageSetupDialog(CWnd* owner);
    static void SetLandscape(bool landscape);
    // Puts the keyboard focus into the page.
    void FocusPage();

    // The top document as it came (its bytes, its MIME type and the
    // encoding it was sent in, which may be empty); false when there is
    // none or it did not come within timeoutMs.
    struct Resource {
        std::string data, mimeType, encoding;
    };
    bool GetMainResource(Resource& out, int timeoutMs = 5000);
    // Saves the page with its pictures and style sheets as one web
    // archive file (MHTML); false on failure or time-out.
    bool SaveArchive(const std::string& path, int timeoutMs = 30000);

    // Finds text in the page from the current match on (backward: towards
    // the top), round the end, ignoring case unless matchCase; the match is
    // selected and scrolled into view. Returns the number of matches, 0
    // when there is none, -1 when the page did not answer.
    int Find(const std::string& text, bool backward, bool matchCase, int timeoutMs = 3000);
    // Ends a find: the highlight of the matches goes (the selection stays).
    void EndFind();
    // Shows bytes as plain text in this view, read in the given encoding
    // (a name such as "UTF-8" or "Shift_JIS").
    void ShowText(const std::string& bytes, const std::string& encoding);

    // Runs body as the body of an async function in the program's script
    // world of the top document, with the named string arguments as its
    // parameters, and waits for its result (the GUI loop keeps running).
    // Failed when the page threw, or no answer came within timeoutMs. Not
    // from inside a handler of the page's new-window request: the page
    // process waits for that handler and cannot answer.
    ScriptValue CallFunction(const std::string& body,
                             const std::map<std::string, std::string>& args, int timeoutMs = 3000);

    // A user script of the program's world run in every frame at document
    // start; channels it may post to (window.webkit.messageHandlers.<name>).
    void AddWorldScript(const std::string& source);
    void AddWorldChannel(const std::string& name);
    // A script of the page's own world run in every frame at document
    // start.
    void AddPageScript(const std::string& source);

    // Waits until the page has drawn its next two frames (what a change of
    // its style looks like is then on the screen); false on time-out.
    bool WaitForPaint(int timeoutMs = 3000);

    // A picture of the visible page as a PNG file; false on failure.
    bool SaveSnapshotPng(const std::string& path, int timeoutMs = 5000);

    // The name of the program's script world.
    static const char* WorldName();

    // The page's alerts, confirms and prompts show in a dialog of the view's
    // own that leaves the program free; the page waits for the answer. A
    // navigation, Stop or the view's end closes it as cancelled, and the
    // page then shows no more until the next page.
    // AnswerScriptDialog answers it (ok false: cancelled; text: a prompt's
    // answer); nothing when none is open.
    void AnswerScriptDialog(bool ok, const std::string& text = {});
    bool HasScriptDialog() const { return m_scriptDialog != nullptr; }
    // Until the next page, the page's dialogs are answered at once as
    // cancelled, without being shown.
    void SilenceScriptDialogs();
    bool AreScriptDialogsSilenced() const { return m_dialogsSilenced; }

    // Windows a page's script may open for one press of a key or a button.
    static constexpr int kWindowsPerGesture = 2;

    struct Signals;
    struct Guard;

  private:
    void SetSecurity(PageSecurity security);
    // The guards against what a page may do on its own (page_guard.cpp).
    void StartGuard();
    void StopGuard();
    void NoteNavigation(const std::string& uri, bool userGesture);
    bool TakeWindowGesture(bool userGesture);
    void CloseScriptDialog();
    void EndUnresponsivePage();

    IWebViewEvents* m_events = nullptr;
    PageSecurity m_security = PageSecurity::None;
    void* m_manager = nullptr;  // WebKitUserContentManager*
    int m_findOptions = -1;  // of the last search, for the next match
    void* m_window = nullptr;   // the top-level GtkWidget whose focus chain it is in
    std::string m_channel;
    WebViewSettings m_settings;

    // What the user's last press of a key or button in the page still
    // allows: windows opened by its script, and one download.
    int m_windowBudget = 0;
    int m_downloadBudget = 0;
    bool m_programNavigation = false;     // the next navigation is the program's
    std::set<std::string> m_gestureUris;  // navigations a gesture started
    void* m_scriptDialog = nullptr;       // WebKitScriptDialog*, while open
    void* m_dialogWindow = nullptr;       // GtkWidget* showing it
    bool m_dialogsSilenced = false;
    // The watch over a loading page: a question asked every tick; the time
    // the oldest unanswered one was asked (0: none), and a Stop pending.
    unsigned m_watchTimer = 0;
    int64_t m_askedAt = 0;
    int64_t m_stopAt = 0;
    unsigned m_askId = 0;  // answers to older questions are not counted
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kelva::web
