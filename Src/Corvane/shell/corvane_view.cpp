/*
 * Joins one frame's web page to its menu bar, address bar, reading aloud and dialogs. Commands
 * come in through OnCommand and act on m_web or on the frame's options. News from the page comes
 * back through the On... handlers: OnBeforeNavigate clears what belonged to the old page,
 * OnLoadStarted shows activity, and OnLoadFinished runs OnPageLoaded at once or polls until the
 * document is complete. Work that has to wait goes through m_viewWnd, whose messages and timers
 * end in OnViewMessage. MarkButton only notes where the focus belongs; UpdateCommandUi hands it
 * over once the queue is idle. Modal dialogs share the app's one open flag, which is raised before
 * and lowered after each.
 */
#include "shell/corvane_view.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "dialogs/favorite_dlg.h"
#include "dialogs/favorite_rules.h"
#include "foundation/logs.h"
#include "foundation/sys_colors.h"
#include "foundation/ui/message_box.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "foundation/signed_message.h"
#include "shell/address_bar.h"
#include "shell/after_load.h"
#include "shell/corvane_app.h"
#include "shell/corvane_doc.h"
#include "shell/corvane_frame.h"
#include "shell/hiragana_client.h"
#include "shell/html_drill.h"
#include "shell/menu_bar.h"
#include "shell/option_sheet_host.h"
#include "shell/page_commands.h"
#include "shell/pdf_document.h"
#include "shell/pdf_wait_dialog.h"
#include "shell/shell_ids.h"
#include "ui/file_dialog.h"
#include "ui/keyboard.h"
#include "ui/message_loop.h"

namespace kelva::shell {

namespace {

// Reading or replacing a page's whole body (a page with readings can be
// several megabytes) may take seconds on a busy machine, far longer than
// the wait for a question about one element.
constexpr int kBulkScriptWaitMs = 30000;

// The view's window is told that a PDF page's text has been collected.
constexpr UINT kPdfCollected = 0x4470;

// The page's own window.external, with the one property pages may read.
constexpr const char* kExternalScript = R"JS(
try {
  Object.defineProperty(window, "external", {configurable: true, value: Object.freeze(
      Object.defineProperty({}, "xxyyzz", {get() { return "Wibble"; }, enumerable: true}))});
} catch (e) {}
)JS";

// The document's MIME type, then the tag, width, height and type of the
// body's only element when it has exactly one; tab-separated.
constexpr const char* kContentScript = R"JS(
const all = document.body ? document.body.getElementsByTagName("*") : [];
let only = "";
if (all.length === 1) {
  const e = all[0];
  only = [e.tagName, e.getAttribute("width") || "", e.getAttribute("height") || "",
          e.getAttribute("type") || ""].join("\t");
}
return String(document.contentType || "") + "\t" + only;
)JS";

}  // namespace

std::string ToCp932Lossy(const std::string& utf8) {
    return platform::FromUtf8Lossy(utf8);
}

// The limit counts bytes of the CP932 text, not characters, and a title of exactly that many bytes
// passes uncut.
std::string CutPageTitle(const std::string& cp932, size_t limit) {
    if (cp932.size() <= limit) return cp932;
    return platform::TruncateBytes(cp932, limit);
}

// A MIME type of PDF decides at once, and one that is neither HTML nor XHTML is unknown whatever
// the body holds. An HTML page still counts as a PDF when its only element is an EMBED of that
// type filling the page. So "text/html" with an EMBED of 100% by 100% gives kContentPdf, while the
// same EMBED with width "600" gives kContentHtml.
int ClassifyContent(const std::string& mimeType, const OnlyElement& only) {
    if (platform::EqualsNoCase(mimeType, "application/pdf")) return kContentPdf;
    if (!platform::EqualsNoCase(mimeType, "text/html") &&
        !platform::EqualsNoCase(mimeType, "application/xhtml+xml"))
        return kContentUnknown;
    if (platform::EqualsNoCase(only.tag, "EMBED") && only.width == "100%" &&
        only.height == "100%" && platform::EqualsNoCase(only.type, "application/pdf"))
        return kContentPdf;
    return kContentHtml;
}

// The script callers hold this and look up m_web at each call. The page object gets two of them,
// one with the usual wait and one with kBulkScriptWaitMs for whole bodies, while the reading
// cursor has the usual wait only.
CCorvaneView::CCorvaneView(CCorvaneApp& app, CCorvaneFrame& frame)
    : m_app(app),
      m_frame(frame),
      m_page([this](const std::string& body, const std::map<std::string, std::string>& args) {
          return m_web.CallFunction(body, args);
      },
             [this](const std::string& body, const std::map<std::string, std::string>& args) {
                 return m_web.CallFunction(body, args, kBulkScriptWaitMs);
             }),
      m_cursor([this](const std::string& body, const std::map<std::string, std::string>& args) {
          return m_web.CallFunction(body, args);
      }) {
    // The handler holds this as well, so the window must not outlive the view; the destructor
    // destroys it.
    m_viewWnd = platform::CreateWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        return OnViewMessage(msg, w, l);
    });
    m_reading = std::make_unique<CReadingAloud>(*this, m_app.GetProgramFolder(),
                                                m_app.GetOptions().m_speech,
                                                &m_app.GetConfig().m_speechDictionaries);
}

// The order matters. The flag comes first, so that a page closing now no longer posts WM_CLOSE to
// the frame. The collecting threads use their job and post to m_viewWnd, so they are joined while
// both still exist. Reading aloud was given this view to work with and goes before the window
// does.
CCorvaneView::~CCorvaneView() {
    m_destroying = true;
    // A collection broken off may still be at its last page.
    for (auto& collection : m_pdfCollections) {
        collection->pdf.Cancel();
        // Cancel only asks the thread to stop; the join waits until it has. A thread that has
        // already finished still has to be joined, since destroying a joinable std::thread ends
        // the program.
        if (collection->thread.joinable()) collection->thread.join();
    }
    // The scroll timer belongs to the frame's window, so destroying m_viewWnd would not end it.
    StopScrolling();
    m_reading.reset();
    platform::DestroyWindow(m_viewWnd);
    m_web.SetEvents(nullptr);
}

// Builds the web view inside the frame's page area. False means that there is no page area or that
// the web view could not be created. The related view is the one that asked for this window, and
// null stands for none.
bool CCorvaneView::Create(CCorvaneView* related) {
    ui::CWnd* area = m_frame.Window().GetPageArea();
    if (!area) return false;
    m_frame.Window().RemovePagePlaceholder();
    web::WebViewSettings settings;
    web::WebViewSettings::Texts& texts = settings.texts;
    // The web view's own texts are turned from CP932 into UTF-8 here; one that cannot be converted
    // becomes empty and does not make Create fail.
    for (auto [text, cp932] : {std::pair{&texts.downloadTitle, "ダウンロードの保存先"},
                               {&texts.dialogTitle, "ページからのメッセージ"},
                               {&texts.ok, "OK"},
                               {&texts.cancel, "キャンセル"},
                               {&texts.silence, "このページのメッセージを止める(_S)"}})
        *text = platform::TryToUtf8(cp932).value_or("");
    RECT rect = area->GetClientRect();
    // The opener's web view is handed on, so that the new page can be tied to the page that asked
    // for it.
    if (!m_web.Create(area, rect, kControlId, this, settings, related ? &related->m_web : nullptr))
        return false;
    m_web.AddWorldScript(CScriptPage::WorldScript());
    // OnScriptMessage compares with this same channel name, so both places have to change
    // together.
    m_web.AddWorldChannel(CScriptPage::kFocusChannel);
    m_web.AddPageScript(kExternalScript);
    // The page's own pointer presses and moves pass the view's key and
    // mouse handling first (auto-scan, the keyboard's trigger).
    m_web.PreTranslatePointer();
    // Whatever the page leaves free of the page area is the window colour.
    area->SetBackgroundColor(foundation::GetSysColor(foundation::COLOR_WINDOW));
    // Stays true until the first OnBeforeNavigate clears it.
    m_newWindow = related != nullptr;
    return true;
}

// The app gives the start address by a Take call; an empty one leaves the view without a page for
// now.
void CCorvaneView::OnInitialUpdate() {
    std::string start = m_app.TakeStartUrl();
    if (!start.empty()) Navigate(start);
}

CMenuBar* CCorvaneView::MenuBar() const {
    return m_frame.Window().GetMenuBar();
}

CAddressBar* CCorvaneView::AddressBar() const {
    return m_frame.Window().GetAddressBar();
}

void CCorvaneView::Navigate(const std::string& address) {
    if (address.empty()) return;
    // Addresses are kept in CP932; the page view takes UTF-8.
    auto utf8 = platform::TryToUtf8(address);
    // An address that cannot be converted goes on as it stands, so the user's entry is not
    // silently dropped.
    m_web.Navigate(utf8 ? *utf8 : address);
}

void CCorvaneView::Stop() {
    m_web.Stop();
}

// The flag is raised before the refresh starts, because OnLoadFinished reads it to decide whether
// to wait for the document to be complete.
void CCorvaneView::RefreshPage() {
    m_refreshPending = true;
    m_web.Refresh();
}

// Killing the timer first makes a repeated call count its time from now. These timers tick until
// they are killed, so a handler that wants a single tick stops its own timer.
void CCorvaneView::StartViewTimer(UINT_PTR id, UINT ms) {
    platform::KillTimer(m_viewWnd, id);
    platform::SetTimer(m_viewWnd, id, ms);
}

void CCorvaneView::StopViewTimer(UINT_PTR id) {
    platform::KillTimer(m_viewWnd, id);
}

// Receives what the view posts or sends to itself and its timers. Handling these here lets a
// notice from the page return before the work it asked for begins.
LRESULT CCorvaneView::OnViewMessage(UINT msg, WPARAM wParam, LPARAM) {
    if (msg == kPdfCollected) {
        // The notice can arrive after the user has broken off the wait. m_pdfWait is null by then
        // and nothing happens.
        if (m_pdfWait) m_pdfWait->EndIfShown();
        return 0;
    }
    if (msg == UWM_OPEN_KEYBOARD) {
        // A second focus notice before the keyboard opened opens it once.
        StopViewTimer(kKeyboardOpenTimer);
        platform::RemoveQueuedMessages(m_viewWnd, UWM_OPEN_KEYBOARD, UWM_OPEN_KEYBOARD);
        // OnFieldFocus sends 1 for a press and 9 for Tab: after a press the keyboard opens in 100
        // ms, after a Tab in 500 ms.
        const UINT delay = wParam == 1 ? 100 : 500;
        // While the button that focused the field is held, the delay
        // counts from its release.
        m_keyboardAfterRelease = ui::IsKeyDown(VK_LBUTTON) ? delay : 0;
        // With the button down the timer only polls for its release every kReleasePoll; otherwise
        // it runs the delay itself, and m_keyboardAfterRelease is 0 to say so.
        StartViewTimer(kKeyboardOpenTimer, m_keyboardAfterRelease ? kReleasePoll : delay);
        return 0;
    }
    if (msg == UWM_BROWSER_GETDLGCODE) {
        // The page handed the focus on past its first or last field.
        m_frame.CyclePane(wParam ? ID_PREV_PANE : ID_NEXT_PANE);
        return 0;
    }
    if (msg == UWM_BROWSER_DESTROY) {
        // The page closed its window; a view on its way out closes nothing.
        if (!m_destroying) {
            foundation::TraceLog("◆CLOSE:PostMessage(WM_CLOSE)\n");
            platform::PostMessage(m_frame.Handle(), WM_CLOSE, 0, 0);
        }
        return 0;
    }
    if (msg != WM_TIMER) return 0;
    switch (wParam) {
        case kKeyboardOpenTimer:
            // While this is not 0 a tick only looks at the button. Once it is up, the same timer
            // starts again with the full delay and the value goes to 0, so the next tick opens the
            // keyboard. A press held for two seconds thus opens it about 100 ms after the release,
            // not during the press.
            if (m_keyboardAfterRelease) {
                if (ui::IsKeyDown(VK_LBUTTON)) break;
                StartViewTimer(kKeyboardOpenTimer, m_keyboardAfterRelease);
                m_keyboardAfterRelease = 0;
                break;
            }
            StopViewTimer(kKeyboardOpenTimer);
            // Requests queued while the delay ran are dropped, or they would start the timer again
            // and open a second keyboard after this one.
            platform::RemoveQueuedMessages(m_viewWnd, UWM_OPEN_KEYBOARD, UWM_OPEN_KEYBOARD);
            OpenSoftKeyboard();
            break;
        // Writes what the soft keyboard returned into the field that has the focus now. Text that
        // cannot be converted to UTF-8 is not written.
        case kKeyboardWriteTimer: {
            StopViewTimer(kKeyboardWriteTimer);
            CHtmlElementDrill drill;
            auto utf8 = platform::TryToUtf8(m_keyboardText);
            if (utf8) drill.WriteFocusedText(&m_page, *utf8);
            break;
        }
        // Polls on behalf of OnLoadFinished after a refresh. A page that gives no answer counts as
        // not ready and is asked again at the next tick. The timer stops before OnPageLoaded runs,
        // so the after-load work is done once for the refresh.
        case kReadyStateTimer: {
            std::optional<DocInfo> doc = m_page.GetDocument({});
            if (doc && platform::EqualsNoCase(doc->readyState, "complete")) {
                StopViewTimer(kReadyStateTimer);
                OnPageLoaded();
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

// Returns true only for the soft keyboard's own keys, F4 and Alt+K, which then go no further.
// Everything else returns false and reaches its window after the notes taken here. Pointer
// messages count only when they are meant for the page's window.
bool CCorvaneView::PreTranslateViewMessage(MSG* msg) {
    if (msg->hwnd == m_web.GetSafeHwnd()) {
        switch (msg->message) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                // As Enter: auto-scan waits, and the menu bar takes the
                // focus after the next page.
                m_tabFlag = false;
                // OnFieldFocus compares with this time, because the page reports the focus a
                // little after the press.
                m_lastPress = std::chrono::steady_clock::now();
                m_menuBarFocus = true;
                m_frame.SetAutoScan(false);
                return false;
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE:
                // Only a halted auto-scan is started; a mouse moving while it runs leaves its
                // interval alone.
                if (!m_frame.IsAutoScanRunning()) m_frame.SetAutoScan(true);
                return false;
            default:
                break;
        }
    }
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (msg->message == WM_KEYUP) {
        // A key-up of Enter whose press went elsewhere (the press's own
        // release is taken by the wait below).
        if (vk == VK_RETURN && !m_frame.IsAutoScanRunning()) m_frame.SetAutoScan(true);
        return false;
    }
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
    // Each key press drops the mark of an earlier Tab, and the Tab branch below sets it again. A
    // focus change after another key therefore does not pass for a Tab's.
    m_tabFlag = false;
    if (msg->message == WM_KEYDOWN && vk == VK_TAB) {
        // Auto-scan counts its interval again from a Tab of the user's.
        m_frame.SetAutoScan(false);
        // The Tab goes on to the page only after this wait. The flag is set by then, so
        // OnFieldFocus finds it when the page moves the focus.
        ui::WaitKeyReleased(vk);
        m_tabFlag = true;
        m_frame.SetAutoScan(true);
        return false;
    }
    if (msg->message == WM_KEYDOWN && vk == VK_RETURN) {
        // As a click, whose release is the key's own: auto-scan counts its
        // interval again from here, and the menu bar takes the focus after
        // the next page. A page that Enter sets loading before auto-scan's
        // next Tab holds auto-scan until it has loaded.
        ui::WaitKeyReleased(vk);
        m_menuBarFocus = true;
        m_frame.SetAutoScan(true);
        m_enterPending = true;
        // With an interval of 5, a load that starts 4 seconds after Enter makes OnLoadStarted halt
        // auto-scan; one that starts after 6 seconds does not.
        m_enterUntil = std::chrono::steady_clock::now() +
                       std::chrono::seconds(m_app.GetOptions().m_support.m_autoScanInterval);
        return false;
    }
    const bool alt = m_app.ModifiersOfKey(vk).alt;
    // The codes of the function keys follow one another, so three past F1 is F4.
    constexpr UINT kF4 = VK_F1 + 3;
    if (vk != kF4 && !(alt && vk == 'K')) return false;
    m_frame.SetAutoScan(false);
    ui::WaitKeyReleased(vk);
    m_frame.SetAutoScan(true);
    // In the address box the key stays with the box, which keeps the focus.
    if (m_frame.Window().FocusedPane() != FramePane::AddressBar) OpenSoftKeyboard();
    return true;
}

// Opens the soft keyboard by itself when a text or password field gets the focus. The option must
// be "する", and the focus must come from a Tab or a press. A page that moves the focus by script,
// with neither just before, does not bring the keyboard up.
void CCorvaneView::OnFieldFocus() {
    if (m_app.GetOptions().m_support.m_autoKeyboard != "する") return;
    // The page tells of the focus a moment after the press that gave it:
    // a press just before counts as the button still held.
    const bool pressed =
        ui::IsKeyDown(VK_LBUTTON) || std::chrono::steady_clock::now() - m_lastPress < kPressCounts;
    if (!m_tabFlag && !pressed) return;
    const WPARAM trigger = m_tabFlag ? 9 : 1;
    CHtmlElementDrill drill;
    std::string text;
    // The text read here is not used; the two calls only tell whether a field that can be typed
    // into has the focus.
    if (drill.GetFocusedText(&m_page, text) || drill.GetFocusedPassword(&m_page, text))
        platform::PostMessage(m_viewWnd, UWM_OPEN_KEYBOARD, trigger, 0);
}

// The flag is a reference into the app, so a dialog opened elsewhere in the program keeps this one
// from opening. It is lowered before the result is looked at, so cancelling also frees it.
void CCorvaneView::OnOpenLocation() {
    int& dialogOpen = m_app.DialogOpenFlag();
    if (dialogOpen) return;
    EnableUiHiragana(m_frame.IsAccessibilityOn() ? 1 : 0);
    std::string url;
    dialogOpen = 1;
    const bool ok = GetAppServices().openUrlEntry(HiraganaFlag(), url);
    dialogOpen = 0;
    if (!ok) return;
    Navigate(url);
    // Only an address that the user confirmed gets here; a cancelled dialog leaves the history as
    // it was.
    if (CAddressBar* address = AddressBar()) address->AddHistory(url);
}

// Asks which kind of field has the focus before it opens anything: a text field gives mode 0, a
// password field mode 3, and with neither the call ends without a keyboard. A confirmed text is
// kept in m_keyboardText and written by a timer 100 ms later, once the dialog is gone.
void CCorvaneView::OpenSoftKeyboard() {
    int& dialogOpen = m_app.DialogOpenFlag();
    if (dialogOpen) return;
    CHtmlElementDrill drill;
    std::string value;
    int mode;
    if (drill.GetFocusedText(&m_page, value))
        mode = 0;
    else if (drill.GetFocusedPassword(&m_page, value))
        mode = 3;
    else
        return;
    std::string typed;
    dialogOpen = 1;
    const bool ok = GetAppServices().openSoftKeyboard(mode, HiraganaFlag(), typed);
    dialogOpen = 0;
    if (!ok) return;
    m_keyboardText = typed;
    StartViewTimer(kKeyboardWriteTimer, 100);
}

std::string CCorvaneView::GetLocationURL() const {
    std::string url = ToCp932Lossy(m_web.GetUri());
    // Only the escaped space is undone; other escapes stay. "a%20b%20c" becomes "a b c". Each
    // round shortens the text by two bytes and cannot form a new "%20", so the loop ends.
    for (size_t pos; (pos = url.find("%20")) != std::string::npos;) url.replace(pos, 3, " ");
    return url;
}

// A page without a title goes by its address, so the result is empty only when both are.
std::string CCorvaneView::GetPageTitle() const {
    return m_title.empty() ? GetLocationURL() : m_title;
}

// With the accessibility functions off the call is still made, with an empty style sheet. The
// shell:: prefix is needed: inside the class the plain name finds this method and not the free
// function.
void CCorvaneView::ApplyUserStyleSheet() {
    std::string css;
    if (m_frame.IsAccessibilityOn())
        css = m_frame.Options().m_colorSize.GenStyleSheet(m_app.GetConfig());
    auto utf8 = platform::TryToUtf8(css);
    shell::ApplyUserStyleSheet(m_page, {}, utf8 ? *utf8 : std::string(), 0);
}

// Asks the page for its type and the facts about its only element, then lets ClassifyContent
// decide. A page that does not answer with a string stays kContentUnknown.
void CCorvaneView::DetectContentType() {
    m_contentType = kContentUnknown;
    web::ScriptValue answer = m_web.CallFunction(kContentScript, {});
    std::string mime;
    if (answer.IsString()) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = answer.text.find('\t', start)) != std::string::npos;
             start = tab + 1)
            fields.push_back(answer.text.substr(start, tab - start));
        fields.push_back(answer.text.substr(start));
        // Five fields are read below, whatever came. "text/html" followed by a tab and nothing
        // more yields two fields and is filled up with empty ones; a tab inside an attribute would
        // yield more than five, and the surplus is cut off.
        fields.resize(5);
        mime = fields[0];
        m_contentType = ClassifyContent(mime, {fields[1], fields[2], fields[3], fields[4]});
    }
    std::string url = GetLocationURL();
    const char* type = m_contentType == kContentHtml  ? "CONTENT_TYPE_HTML"
                       : m_contentType == kContentPdf ? "CONTENT_TYPE_PDF"
                                                      : "CONTENT_TYPE_UNKNOWN";
    foundation::TraceLog("[PDF] URL=[%s] GETTYPE=[%s] TYPE=[%s]\n", url.c_str(),
                         ToCp932Lossy(mime).c_str(), type);
}

// The page, the verifier, a temporary file under the user's data folder and a way into the app's
// dictionary update are all handed in, so the shell function need not know the view.
int CCorvaneView::ProcessPageManifest() {
    foundation::CSignedMessage verifier;
    return shell::ProcessPageManifest(m_page, verifier,
                                      m_app.GetUserDataFolder() + "Temp/manifest.dat",
                                      [this](const std::string& page, const std::string& base) {
                                          return m_app.StartDictionaryUpdate(page, base);
                                      });
}

void CCorvaneView::ConvertFramesToHiragana() {
    shell::ConvertFramesToHiragana(m_page, {}, 0, HiraganaFlag());
}

// The after-load work, reached from OnLoadFinished or from the ready-state timer. Manifest,
// hiragana and style sheet need a complete document, and the focus handler needs any document at
// all. The menu bar, auto-scan and the load count follow in every case, so a page that cannot be
// asked still gets its buttons back after MenuBarNeutral.
void CCorvaneView::OnPageLoaded() {
    DetectContentType();
    std::optional<DocInfo> doc = m_page.GetDocument({});
    if (doc && platform::EqualsNoCase(doc->readyState, "complete")) {
        ProcessPageManifest();
        ConvertFramesToHiragana();
        ApplyUserStyleSheet();
    }
    if (doc) {
        CHtmlElementDrill drill;
        drill.AttachFocusHandler(&m_page, true);
    }
    RefreshMenuBar();
    m_frame.SetAutoScan(true);
    ++m_loads;
    GetAppServices().pageLoaded(m_frame.Handle());
}

// Notes the button that is to get the focus back and asks for an idle update; UpdateCommandUi does
// the rest. The index is the button's place in the bar counted from 0: 0 and 1 scroll, 2 and 3 go
// back and forward, 8 reads, 15 exits.
void CCorvaneView::MarkButton(int index) {
    if (CMenuBar* bar = MenuBar()) bar->SetCurrentButton(&bar->GetButton(index));
    PostIdleUpdate();
}

void CCorvaneView::PostIdleUpdate() {
    // At most one such message is under way: several calls in a row post one, and UpdateCommandUi
    // lowers the flag for the next.
    if (!m_idlePosted) {
        m_idlePosted = true;
        platform::PostMessage(m_frame.Handle(), WM_IDLEUPDATECMDUI, 0, 0);
    }
}

// Greys the buttons to suit the page's state, then settles the focus that MarkButton asked for.
// The flag is lowered first, ahead of the early returns; if it stayed up, PostIdleUpdate would
// post nothing more.
void CCorvaneView::UpdateCommandUi() {
    m_idlePosted = false;
    CMenuBar* bar = MenuBar();
    if (!bar) return;
    // Favourites wait for the page; read, hiragana, zoom and colour also
    // need the accessibility functions.
    constexpr int kFavourites = 7, kRead = 8, kColour = 12;
    bool busy = m_web.IsLoading();
    bar->GetButton(kFavourites).EnableWindow(!busy);
    for (int i = kRead; i <= kColour; ++i)
        bar->GetButton(i).EnableWindow(!busy && m_frame.IsAccessibilityOn());

    // A negative index means that no button is marked and the focus stays where it is.
    int c = bar->GetCurrentButton();
    if (c < 0) return;
    // These come back once the page has loaded.
    if (c >= kFavourites && c <= kColour && busy) return;
    foundation::CMenuBarButton& b = bar->GetButton(c);
    // TakeResetRefocus stands last on purpose: it uses up its request when called, so it is asked
    // only for a read button that is shown and enabled. Without a request the read button does not
    // take the focus.
    if (bar->IsShown(c) && b.IsWindowEnabled() && (c != kRead || m_frame.TakeResetRefocus())) {
        b.SetFocus();
        bar->SetCurrentButton(nullptr);
        return;
    }
    // The button cannot take it (it is greyed, say smaller at the least
    // zoom): the first button does, once; back and forward leave the focus.
    bar->SetCurrentButton(nullptr);
    // Indexes 2 and 3 are back and forward.
    if (c != 2 && c != 3) bar->FocusFirstButton();
}

void CCorvaneView::RefreshMenuBar() {
    if (CMenuBar* bar = MenuBar()) {
        bar->SetNavigationState(m_canGoBack, m_canGoForward);
        bar->SetAccessibilityOn(m_frame.IsAccessibilityOn());
        bar->ApplyOptions();
    }
    if (CAddressBar* address = AddressBar()) address->UpdateTooltips();
}

// Shows the bar as if the accessibility functions were off while a page is on its way. Only the
// bar changes, not the frame's setting, and RefreshMenuBar puts the real state back after the
// load.
void CCorvaneView::MenuBarNeutral() {
    if (CMenuBar* bar = MenuBar()) {
        bar->SetAccessibilityOn(false);
        bar->ApplyOptions();
    }
    if (CAddressBar* address = AddressBar()) address->UpdateTooltips();
}

// True means that the command belongs to the view, even if it did nothing because a dialog was
// open. False leaves it to the caller. The read commands answer through the reading object
// instead.
bool CCorvaneView::OnCommand(UINT id) {
    switch (id) {
        case ID_MENU_UP:
        case ID_MENU_DOWN:
            OnMenuScroll(id == ID_MENU_UP);
            return true;
        case ID_MENU_BACK:
        case ID_MENU_FORWARD:
            OnMenuBack(id == ID_MENU_BACK);
            return true;
        case ID_MENU_STOP:
            StopReading();
            MarkButton(4);
            m_web.Stop();
            if (CAddressBar* address = AddressBar()) address->StopAnimation(-1);
            RefreshMenuBar();
            return true;
        case ID_MENU_REFRESH:
            OnMenuRefresh();
            return true;
        case ID_MENU_HOME:
            OnMenuHome();
            return true;
        case ID_MENU_FAVORITES:
            OnMenuFavorites();
            return true;
        case ID_MENU_OPTION:
            // The button is marked for the focus return.
            if (m_app.DialogOpenFlag()) return true;
            // Comes after the check of the flag, so choosing the options while another dialog is
            // open does not break off the reading.
            StopReading();
            MarkButton(14);
            RunOptionSheet(m_app, m_frame);
            return true;
        case ID_OPEN_LOCATION:
            OnOpenLocation();
            return true;
        case ID_MENU_READ:
            OnMenuRead();
            return true;
        case ID_READ_REPEAT:
        case ID_READ_FROM_CARET:
        case ID_READ_SPEED_UP:
        case ID_READ_SPEED_DOWN:
        case ID_READ_VOLUME_UP:
        case ID_READ_VOLUME_DOWN:
            return m_reading->OnReadCommand(id);
        case ID_MENU_HIRAGANA:
            OnMenuHiragana();
            return true;
        case ID_MENU_SMALLER:
        case ID_MENU_LARGER:
        case ID_MENU_COLOR:
            OnMenuZoomColor(id);
            return true;
        case ID_MENU_PRINT:
            StopReading();
            MarkButton(13);
            Print();
            return true;
        case ID_MENU_EXIT:
            OnMenuExit();
            return true;
        case ID_FILE_NEW:
        case ID_FILE_SAVE_AS:
        case ID_FILE_PAGE_SETUP:
        case ID_FILE_PRINT_PREVIEW:
        case ID_PAGE_PROPERTIES:
        case ID_FIND_PAGE:
        case ID_VIEW_SOURCE:
            OnPageCommand(id);
            return true;
        default:
            return false;
    }
}

// Null when the frame has no page area; callers pass the result on as the parent of their dialogs.
ui::CWnd* CCorvaneView::TopWindow() const {
    ui::CWnd* area = m_frame.Window().GetPageArea();
    return area ? area->GetTopLevel() : nullptr;
}

void CCorvaneView::Tell(const std::string& cp932) {
    foundation::ShowMessageBox(TopWindow(), cp932, "", foundation::MB_OK, true, HiraganaFlag());
}

// A new window opens even while a dialog is up, so it is handled before the flag. For the others
// the flag covers the whole switch: a case has to leave by break, since a return would keep the
// flag raised and block later dialogs.
void CCorvaneView::OnPageCommand(UINT id) {
    int& dialogOpen = m_app.DialogOpenFlag();
    if (id == ID_FILE_NEW) {
        std::string address = GetLocationURL();
        if (address.empty()) address = m_app.GetOptions().m_etc.m_firstPage;
        // Null also means that the address was already opened in this window, so only a view that
        // was really made is sent there from here.
        if (CCorvaneView* view = OpenInNewWindow(address)) view->Navigate(address);
        return;
    }
    if (dialogOpen) return;
    dialogOpen = 1;
    switch (id) {
        case ID_FIND_PAGE: {
            CFindPageDlg dlg(m_web, TopWindow());
            dlg.SetFlag(HiraganaFlag());
            dlg.DoModal();
            break;
        }
        case ID_PAGE_PROPERTIES: {
            FocusPage();
            CPagePropertiesDlg dlg(GetPageFacts(), TopWindow());
            dlg.SetFlag(HiraganaFlag());
            dlg.DoModal();
            if (CMenuBar* bar = MenuBar()) bar->FocusFirstButton();
            break;
        }
        case ID_FILE_SAVE_AS:
            SavePageAs();
            break;
        case ID_FILE_PAGE_SETUP:
            web::CWebView::RunPageSetupDialog(TopWindow());
            break;
        case ID_FILE_PRINT_PREVIEW:
            ShowPrintPreview();
            break;
        case ID_VIEW_SOURCE:
            ShowSource();
            break;
        default:
            break;
    }
    dialogOpen = 0;
}

// The type comes from the classification made after the load; only if that is unknown does the
// MIME type of the main resource serve, and without one "不明" is shown. The size is that of the
// main resource alone, without the page's pictures.
PageFacts CCorvaneView::GetPageFacts() {
    PageFacts facts;
    facts.title = GetPageTitle();
    facts.address = platform::TruncateBytes(GetLocationURL(), 200);
    web::CWebView::Resource resource;
    const bool have = m_web.GetMainResource(resource);
    facts.type = m_contentType == kContentHtml  ? "HTML ドキュメント"
                 : m_contentType == kContentPdf ? "PDF ドキュメント"
                 : have && !resource.mimeType.empty() ? ToCp932Lossy(resource.mimeType)
                                                      : "不明";
    facts.size = have ? FormatByteSize(resource.data.size()) : "不明";
    switch (m_web.GetSecurity()) {
        case web::PageSecurity::Secure:
            facts.connection = "暗号化されています";
            break;
        case web::PageSecurity::Mixed:
            facts.connection = "暗号化されていない部分があります";
            break;
        default:
            facts.connection = "暗号化されていません";
            break;
    }
    return facts;
}

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    // The length is compared first, or s.size() - n would wrap round for a short name. "A.HTM"
    // ends with ".htm", while "htm" does not.
    return s.size() >= n && platform::EqualsNoCase(s.substr(s.size() - n), tail);
}

// A temporary file of this process for one command's output.
std::string CommandTempFile(const char* name) {
    // The process number keeps two running programs apart. Within one program a command uses the
    // same name each time, so each command deletes its file when it is done.
    return platform::SystemTempFolder() + "/kelva-" + std::to_string(platform::CurrentProcessId()) +
           "-" + name;
}

}  // namespace

// Takes a picture of the page, collects address and title, and opens the favourites dialog only
// when all three are there. PDF pages are left out.
void CCorvaneView::OnMenuFavorites() {
    int& dialogOpen = m_app.DialogOpenFlag();
    if (dialogOpen || IsPdfPage()) return;
    StopReading();
    MarkButton(7);
    // The page as it shows, 240 pixels wide, under a name of its own: the
    // favourites keep it under that name.
    const std::string shot = CommandTempFile("favorite.png");
    char name[64];
    // The mask keeps the random part between 0 and 32767, so the name has the form "/1000_42.JPG"
    // and fits the buffer even with a 64-bit time.
    std::snprintf(name, sizeof name, "/%ld_%d.JPG", static_cast<long>(platform::CurrentTime()),
                  static_cast<int>(std::random_device{}() & 0x7FFF));
    std::string thumbnail = platform::SystemTempFolder() + name;
    // The thumbnail is made only if the snapshot was saved. After a failure of either, the empty
    // name stands for having no picture, and the check below ends the command.
    if (!m_web.SaveSnapshotPng(shot) || !dialogs::MakeThumbnailJpeg(shot, thumbnail))
        thumbnail.clear();
    platform::DeleteFile(shot);
    const std::string url = GetLocationURL(), title = GetPageTitle();
    if (thumbnail.empty() || url.empty() || title.empty()) {
        const std::string text = "お気に入り画面に必要なデータが取得できませんでした。(ロケーション:" +
                                 title + ", URL:" + url + ", 画像ファイル名:" + thumbnail + ")";
        foundation::ReportWarning("COMN_20000010", text.c_str());
        if (!thumbnail.empty()) platform::DeleteFile(thumbnail);
        return;
    }
    EnableUiHiragana(m_frame.IsAccessibilityOn() ? 1 : 0);
    std::string selected;
    dialogOpen = 1;
    const int result = dialogs::RunFavoriteDialog(HiraganaFlag(), title, url, thumbnail,
                                                  GetAppServices().openSoftKeyboard, selected);
    dialogOpen = 0;
    platform::DeleteFile(thumbnail);
    // Closing the dialog in another way, or without a choice, leaves the page as it is.
    if (result == dialogs::kFavViewId && !selected.empty()) Navigate(selected);
}

void CCorvaneView::SavePageAs() {
    std::string name = m_title.empty() ? std::string("page") : m_title;
    // A slash in the title would be taken for a folder: "a/b" is offered as "a_b.mht".
    for (char& c : name)
        if (c == '/') c = '_';
    const char* home = std::getenv("HOME");
    // The place of the chosen filter in the list: 0 for the archive, 1 for HTML only. It counts
    // only when the name has none of the known endings. "x.mht" is saved as an archive even with
    // kind 1, while "x.txt" with kind 1 is saved as HTML.
    int kind = 0;
    std::string path = ui::ChooseSaveFile(
        TopWindow(), "名前を付けて保存", home ? home : "", name + ".mht",
        {{"Web アーカイブ、単一のファイル (*.mht)", {"*.mht", "*.mhtml"}},
         {"Web ページ、HTML のみ (*.htm;*.html)", {"*.htm", "*.html"}}},
        &kind);
    if (path.empty()) return;
    // The kind follows the name's ending when it has one of them.
    const bool htmlOnly = EndsWithNoCase(path, ".htm") || EndsWithNoCase(path, ".html") ||
                          (kind == 1 && !EndsWithNoCase(path, ".mht") &&
                           !EndsWithNoCase(path, ".mhtml"));
    std::string data;
    bool ok;
    if (htmlOnly) {
        web::CWebView::Resource resource;
        ok = m_web.GetMainResource(resource);
        data = std::move(resource.data);
    } else {
        // SaveArchive writes to a path, so the archive takes a detour through a temporary file and
        // is read back; both kinds then reach the user's file by the same ReplaceFile.
        const std::string temp = CommandTempFile("save.mht");
        ok = m_web.SaveArchive(temp);
        std::error_code ec;
        if (ok) {
            auto read = platform::ReadWholeFile(temp, ec);
            ok = read.has_value();
            if (ok) data = std::move(*read);
        }
        std::remove(temp.c_str());
    }
    // Written as a whole: a crash leaves the old file or the new one.
    std::error_code ec;
    if (ok && platform::ReplaceFile(path, data, ec)) return;
    // If ok is still true here, the content was there and the writing failed, so ec holds the
    // reason. Otherwise the page gave no content and nothing was written.
    std::string reason = ok ? ToCp932Lossy(ec.message()) : "ページの内容を取り出せませんでした";
    Tell("ページを保存できませんでした。(" + reason + ")");
}

void CCorvaneView::ShowPrintPreview() {
    const std::string pdf = CommandTempFile("preview.pdf");
    if (!m_web.PrintToPdf(pdf)) {
        std::remove(pdf.c_str());
        Tell("印刷プレビューを作れませんでした。");
        return;
    }
    CDocumentWnd preview;
    preview.Run(TopWindow(), "印刷プレビュー - " + GetPageTitle(), "file://" + pdf);
    // Deleted only after Run has returned, because the preview window shows this very file.
    std::remove(pdf.c_str());
}

void CCorvaneView::ShowSource() {
    web::CWebView::Resource resource;
    if (!m_web.GetMainResource(resource)) {
        Tell("このページのソースを取り出せませんでした。");
        return;
    }
    // The source reads in the encoding the page was shown in.
    web::ScriptValue charset = m_web.CallFunction("return document.characterSet;", {});
    // A page that does not answer leaves the encoding reported with the resource.
    const std::string encoding = charset.IsString() ? charset.text : resource.encoding;
    CDocumentWnd source;
    // The window gets a pointer to the data and not an address; resource therefore has to stay
    // alive until Run returns.
    source.Run(TopWindow(), "ソース - " + GetPageTitle(), "", &resource.data, encoding);
}

void CCorvaneView::Print() {
    // When this environment variable is set its value goes to Print; otherwise Print gets an empty
    // string.
    const char* pdf = std::getenv("KELVA_PRINT_PDF");
    if (!m_web.Print(pdf ? pdf : "")) foundation::TraceLog("print: not started\n");
}

void CCorvaneView::EditCommand(UINT command) {
    using Edit = web::CWebView::EditCommand;
    switch (command) {
        case ID_EDIT_COPY:
            m_web.ExecuteEdit(Edit::Copy);
            break;
        case ID_EDIT_CUT:
            m_web.ExecuteEdit(Edit::Cut);
            break;
        case ID_EDIT_PASTE:
            m_web.ExecuteEdit(Edit::Paste);
            break;
        case ID_EDIT_SELECT_ALL:
            m_web.ExecuteEdit(Edit::SelectAll);
            break;
        case ID_EDIT_UNDO:
            m_web.ExecuteEdit(Edit::Undo);
            break;
        default:
            break;
    }
}

void CCorvaneView::FocusPage() {
    m_web.FocusPage();
}

// Gives one step in the direction of left without going past the end. A speed below 1 counts as 1,
// so a step is 0 only when nothing is left. At speed 30 a rest of 100 goes in steps of 30, 30, 30
// and 10, and a rest of -20 goes in one step of -20.
int ScrollStep(int speed, int left) {
    int s = speed < 1 ? 1 : speed;
    if (left < 0) s = -s;
    return (left < 0 ? -left : left) >= (s < 0 ? -s : s) ? s : left;
}

// Scrolls by a third of the page's height in steps, one per 100 ms. At a height of 600 and a speed
// of 50 that is 200 pixels in four ticks. A second press drops what was left of the first instead
// of adding to it.
void CCorvaneView::OnMenuScroll(bool up) {
    MarkButton(up ? 0 : 1);
    StopScrolling();
    RECT r = m_web.GetClientRect();
    int amount = (r.bottom - r.top) / 3;
    if (amount == 0) return;
    m_scrollLeft = up ? -amount : amount;
    // The timer is set on the frame's window, so the frame gets the ticks and has to hand them to
    // OnScrollTimer. If no timer could be set, m_scrolling stays false.
    m_scrolling = platform::SetTimer(m_frame.Handle(), kScrollTimer, 100) != 0;
}

void CCorvaneView::OnScrollTimer() {
    if (!m_scrolling) return;
    // Read anew at each tick, so a changed speed takes effect in the middle of a scroll.
    int speed = static_cast<int>(m_app.GetOptions().m_menu.m_scrollSpeed);
    int step = ScrollStep(speed, m_scrollLeft);
    m_page.ScrollBy({}, 0, step);
    m_scrollLeft -= step;
    // ScrollStep does not overshoot, so the rest reaches exactly 0 and this test is enough to end.
    if (m_scrollLeft == 0) StopScrolling();
}

void CCorvaneView::StopScrolling() {
    if (m_scrolling) platform::KillTimer(m_frame.Handle(), kScrollTimer);
    m_scrolling = false;
    m_scrollLeft = 0;
}

// A scroll lasts only while its button keeps the focus; moving on breaks it off where it stands.
void CCorvaneView::OnButtonKillFocus(UINT id) {
    if (id == ID_MENU_UP || id == ID_MENU_DOWN) StopScrolling();
}

void CCorvaneView::OnMenuBack(bool back) {
    StopReading();
    // Keeps OnLoadFinished from moving the focus to the first menu button, so that the mark set
    // next decides.
    m_menuBarFocus = false;
    MarkButton(back ? 2 : 3);
    if (CMenuBar* bar = MenuBar()) bar->SetNavigationState(m_canGoBack, m_canGoForward);
    // The web view is asked again here because m_canGoBack holds only the state last reported.
    if (back && m_web.CanGoBack()) m_web.GoBack();
    if (!back && m_web.CanGoForward()) m_web.GoForward();
    RefreshMenuBar();
}

void CCorvaneView::OnMenuRefresh() {
    StopReading();
    m_menuBarFocus = false;
    MarkButton(5);
    // Goes through RefreshPage and not straight to m_web, because the after-load work of a
    // refreshed page has to wait for the complete document.
    RefreshPage();
    MenuBarNeutral();
}

void CCorvaneView::OnMenuHome() {
    StopReading();
    m_menuBarFocus = false;
    MarkButton(6);
    Navigate(m_app.GetOptions().m_etc.m_firstPage);
}

// Turns hiragana on or off in this frame's own copy of the options and has the frame carry it out.
// The bar's state decides which way; the option is asked only when there is no bar.
void CCorvaneView::OnMenuHiragana() {
    StopReading();
    m_menuBarFocus = false;
    MarkButton(9);
    CMenuBar* bar = MenuBar();
    bool on = bar ? bar->IsHiragana() : m_frame.Options().m_hiragana.m_display == "する";
    if (on) {
        m_frame.Options().m_hiragana.m_display = "しない";
        m_frame.ApplySettings(0x03);
    } else {
        m_frame.Options().m_hiragana.m_display = "する";
        m_frame.ApplySettings(0x201);
    }
}

void CCorvaneView::OnMenuZoomColor(UINT id) {
    // Works only while the command numbers run in the order of the buttons: ID_MENU_COLOR has to
    // lie 12 above ID_MENU_UP to match kColour in UpdateCommandUi.
    MarkButton(static_cast<int>(id - ID_MENU_UP));
    foundation::CCvOptionColorSizeData& cs = m_frame.Options().m_colorSize;
    if (id == ID_MENU_SMALLER) cs.ZoomOut(m_app.GetConfig());
    if (id == ID_MENU_LARGER) cs.ZoomIn(m_app.GetConfig());
    if (id == ID_MENU_COLOR) cs.NextColorNumber(m_app.GetConfig());
    m_frame.ApplySettings(0x11);
}

void CCorvaneView::OnMenuExit() {
    MarkButton(15);
    StopReading();
    // SendMessage returns only after the close has been handled, so nothing that uses the view may
    // follow this line.
    platform::SendMessage(m_frame.Handle(), WM_CLOSE, 0, 0);
}

// The bar holds the state, which ShowReadingState sets; without a bar the answer is no.
bool CCorvaneView::IsReading() const {
    CMenuBar* bar = MenuBar();
    return bar && bar->IsReading();
}

void CCorvaneView::StopReading() {
    m_reading->Stop();
}

// One button starts and stops. While reading it stops, but only if the read button is enabled;
// otherwise it starts on the page or the PDF. Auto-scan halts for the time of reading, and each
// end that is handled here starts it again, as OnReadingEnd does when the text runs out.
void CCorvaneView::OnMenuRead() {
    CMenuBar* bar = MenuBar();
    if (bar) bar->SetCurrentButton(nullptr);
    if (IsReading()) {
        // Moves the PDF's position back by one before the reading stops.
        if (IsPdfPage()) m_pdf.StepBack(1);
        if (bar && bar->GetButton(8).IsWindowEnabled()) {
            bar->SetReadingHold(false);
            StopReading();
            bar->FocusButton(8);
            bar->SetCurrentButton(nullptr);
            m_frame.SetAutoScan(true);
        }
        return;
    }
    m_frame.SetAutoScan(false);
    if (!IsPdfPage()) {
        m_reading->Start();
        return;
    }
    // PDF text is read only where the PDF reader can hand it over.
    if (!m_app.IsPdfReadable()) {
        foundation::ShowMessageBox(ui::CWnd::GetActiveWindow(),
                                   "ご使用の環境ではPDFの読み上げはできません。", "",
                                   foundation::MB_OK, true, HiraganaFlag());
        m_frame.Window().BringToTop();
        m_frame.SetAutoScan(true);
        return;
    }
    // The text is collected when first needed and then kept; OnBeforeNavigate drops it with the
    // page.
    if (m_pdf.NeedsExtraction()) PreparePdfText();
    // A PDF read to its end starts again from the top; one stopped midway goes on from its
    // position.
    if (m_pdf.IsReadable() && m_pdf.IsAtEnd()) m_pdf.SetPosition(0);
    m_reading->Start();
}

void CCorvaneView::PreparePdfText() {
    // The collection has its own copy of the document and its own result,
    // so that a box ended by "中止" lets the user go on at once while the
    // collection stops at its next page by itself.
    std::erase_if(m_pdfCollections, [](const std::unique_ptr<PdfCollection>& c) {
        // Collections that were broken off earlier are cleared away here once their thread is
        // done. The thread raises finished near its end, so the join hardly waits; those still
        // running stay in the list.
        if (!c->finished) return false;
        c->thread.join();
        return true;
    });
    m_pdfCollections.push_back(std::make_unique<PdfCollection>());
    // The list holds pointers, so the job stays in its place in memory while other entries come
    // and go; the thread relies on that.
    PdfCollection* job = m_pdfCollections.back().get();
    web::CWebView::Resource resource;
    if (!m_web.GetMainResource(resource)) {
        m_pdfCollections.pop_back();
        m_pdf.Reset(DOC_STATE_FAILED);
    } else {
        job->bytes = std::move(resource.data);
        job->pdf.Reset(DOC_STATE_PREPARE);
        CPreparePdfDlg wait(TopWindow(), job->pdf, HiraganaFlag());
        wait.ClearShown();
        // The thread gets a copy of the handle and the job's address but not this, so it does not
        // touch the view's members.
        const HWND notify = m_viewWnd;
        job->thread = std::thread([job, notify] {
            CollectPdfText(job->bytes, job->pdf);
            job->finished = true;
            platform::PostMessage(notify, kPdfCollected, 0, 0);
        });
        // Set only while the box exists, as it is a local object; OnViewMessage uses it to end the
        // box when the text is ready.
        m_pdfWait = &wait;
        // Counted before the box opens, so that any later activation shows as a difference. The
        // wait below ends at that change, or after 1000 ms if none comes.
        const int activations = m_frame.ActivationCount();
        wait.DoModal();
        m_pdfWait = nullptr;
        // The box took the focus from the frame. The window system tells
        // the frame so in its own time, and a frame that hears of it after
        // reading has started stops reading: reading waits until the frame
        // has the focus back.
        if (wait.WasShown())
            ui::PumpUntil([&] { return m_frame.ActivationCount() != activations; },
                          std::chrono::milliseconds(1000));
        // After a break the job stays in the list with its thread, to be joined by a later call or
        // by the destructor. Otherwise the thread is joined first, so that its result is complete
        // before it is taken over, and the job, being the last entry, is removed.
        if (job->pdf.GetState() == DOC_STATE_BREAK) {
            m_pdf.Reset(DOC_STATE_BREAK);
        } else {
            job->thread.join();
            m_pdf.TakeResult(job->pdf);
            m_pdfCollections.pop_back();
        }
    }
    // A break leaves this null: the user ended the collection and needs no message about it.
    const char* message = nullptr;
    switch (m_pdf.GetState()) {
        case DOC_STATE_EMPTY:
        case DOC_STATE_FAILED:
            message = "このPDFを、読み上げることができませんでした。";
            break;
        case DOC_STATE_PROTECTED:
            message = "このPDFはセキュリティで保護されているため、読み上げることができません。";
            break;
        default:
            break;
    }
    if (message) {
        foundation::ShowMessageBox(ui::CWnd::GetActiveWindow(), message, "", foundation::MB_OK,
                                   true, HiraganaFlag());
        m_frame.Window().BringToTop();
    }
}

// Fetches the next piece of the page for the reading. The text has to be fetched first, since tag,
// paragraph position and paragraph end describe the piece just taken. False means that the page
// gave no document; the end of the text is reported by chunk.end instead.
bool CCorvaneView::GetNextChunk(bool restart, ReadingChunk& chunk) {
    if (!m_page.GetDocument({})) return false;
    chunk.text = m_cursor.GetNextChunk(&m_page, restart);
    chunk.end = chunk.text == CReadingCursor::kEndMarker;
    chunk.link = platform::EqualsNoCase(m_cursor.GetChunkTag(), "A");
    chunk.paragraphPosition = m_cursor.GetParagraphPosition();
    chunk.paragraphEnd = m_cursor.IsParagraphEnd();
    return true;
}

bool CCorvaneView::StartAtCaret() {
    return m_cursor.StartAtCaret(&m_page);
}

// Null tells the reader that the page is not a PDF. The object stays the view's own.
IPdfSentences* CCorvaneView::PdfPage() {
    return IsPdfPage() ? &m_pdf : nullptr;
}

void CCorvaneView::ShowChunk(const std::string& cp932) {
    if (CReadingContentBar* bar = m_frame.Window().GetReadingBar()) bar->SetText(cp932);
}

// The bar with the text being read appears only during reading and only if the option asks for it.
// The layout is worked out again only when that changes something.
void CCorvaneView::ShowReadingState(bool reading) {
    if (CMenuBar* bar = MenuBar()) bar->SetReadingState(reading);
    bool show = reading && m_app.GetOptions().m_speech.m_showReadingContent == "する";
    if (m_frame.Window().IsBarVisible(FrameBar::ReadingBar) != show) {
        m_frame.Window().ShowBar(FrameBar::ReadingBar, show);
        m_frame.Window().RecalcLayout();
    }
}

bool CCorvaneView::GetHold() const {
    CMenuBar* bar = MenuBar();
    return bar && bar->GetReadingHold();
}

void CCorvaneView::SetHold(bool hold) {
    if (CMenuBar* bar = MenuBar()) bar->SetReadingHold(hold);
}

void CCorvaneView::FocusReadButton() {
    if (CMenuBar* bar = MenuBar()) bar->FocusButton(8);
}

// The counterpart to OnMenuRead, which halted auto-scan before the reading began.
void CCorvaneView::OnReadingEnd() {
    if (CMenuBar* bar = MenuBar()) bar->FocusFirstButton();
    m_frame.SetAutoScan(true);
}

int CCorvaneView::HiraganaFlag() const {
    return m_frame.Options().m_hiragana.m_display == "する" ? 1 : 0;
}

// A new frame's view comes back without a page: the caller has to load the address into it or hand
// its web view to the page. Null means that the address was opened in this window, that there was
// no address, or that no frame could be opened. Any setting other than "しない" asks for a new
// window.
CCorvaneView* CCorvaneView::OpenInNewWindow(const std::string& address) {
    GetAppServices().restartDwellClick();
    if (m_app.GetOptions().m_etc.m_newWindow != "しない") {
        CCorvaneFrame* frame = m_app.OpenNewFrame(this);
        return frame ? dynamic_cast<CCorvaneView*>(frame->GetView()) : nullptr;
    }
    if (!address.empty()) {
        Navigate(address);
        return nullptr;
    }
    const char* text = "ＵＲＬが取得できませんでした。";
    foundation::LogWarning("COMN_20000011", text);
    foundation::TraceLog("%s\n", text);
    return nullptr;
}

// Drops what belongs to the page being left. The reading stops before its PDF text is reset, and
// the type stays unknown until DetectContentType runs for the new page.
void CCorvaneView::OnBeforeNavigate(const std::string&) {
    MenuBarNeutral();
    StopReading();
    m_pdf.Reset(DOC_STATE_EMPTY);
    m_contentType = kContentUnknown;
    m_newWindow = false;
}

void CCorvaneView::OnLoadStarted() {
    // (A move within the page loads nothing and starts no load.)
    if (m_enterPending && std::chrono::steady_clock::now() < m_enterUntil)
        m_frame.SetAutoScan(false);  // the loaded page starts it again
    // The first load after an Enter uses up the mark, whether it came in time or not.
    m_enterPending = false;
    if (CAddressBar* address = AddressBar()) address->StartAnimation();
    PostIdleUpdate();
}

void CCorvaneView::OnNavigateComplete(const std::string& uri) {
    if (CAddressBar* address = AddressBar()) {
        std::string url = ToCp932Lossy(uri);
        address->SetAddressText(url);
    }
}

// The back and forward states are taken before OnPageLoaded, because RefreshMenuBar shows them
// from there.
void CCorvaneView::OnLoadFinished(const std::string&) {
    if (CAddressBar* address = AddressBar()) address->StopAnimation(0);
    PostIdleUpdate();
    m_canGoBack = m_web.CanGoBack();
    m_canGoForward = m_web.CanGoForward();
    // A refreshed page's frames may still be loading: its after-load
    // processing waits until the document is complete.
    std::optional<DocInfo> doc = m_page.GetDocument({});
    if (m_refreshPending && !(doc && platform::EqualsNoCase(doc->readyState, "complete"))) {
        m_refreshPending = false;
        // OnPageLoaded then runs from the timer, at the first tick that finds the document
        // complete. A document that cannot be read counts as incomplete.
        StartViewTimer(kReadyStateTimer, 100);
    } else {
        m_refreshPending = false;
        OnPageLoaded();
    }
    // Set by Enter or a click in the page. It is lowered once used, so later loads leave the focus
    // alone.
    if (m_menuBarFocus) {
        if (CMenuBar* bar = MenuBar()) bar->FocusFirstButton();
        m_menuBarFocus = false;
    }
}

void CCorvaneView::OnLoadFailed(const std::string& uri, const std::string& error) {
    foundation::TraceLog("load failed: %s (%s)\n", ToCp932Lossy(uri).c_str(),
                         ToCp932Lossy(error).c_str());
}

void CCorvaneView::OnTitleChanged(const std::string& title) {
    // Converted first and then cut, since the limit counts CP932 bytes. The frame builds its
    // caption from the view's title, so m_title has to be set before OnUpdateFrameTitle.
    m_title = CutPageTitle(ToCp932Lossy(title), kTitleLimit);
    m_frame.GetDocument().SetTitle(m_title);
    m_frame.OnUpdateFrameTitle();
}

void CCorvaneView::OnProgress(int percent) {
    // 40 percent is passed on as 40 of 100, while 100 percent becomes 0 of 0, the same values that
    // OnPageUnresponsive uses to end the display.
    m_frame.SetProgress(percent >= 100 ? 0 : percent, percent >= 100 ? 0 : 100);
}

void CCorvaneView::OnCommandState(bool canGoBack, bool canGoForward) {
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
    if (CMenuBar* bar = MenuBar()) {
        bar->SetNavigationState(canGoBack, canGoForward);
        bar->UpdateButtonStates();
    }
}

// The returned web view is the one the new page loads into, so nothing is navigated here. Null
// means that no separate window was made.
web::CWebView* CCorvaneView::OnNewWindow(const std::string& uri) {
    // The page waits for this answer: nothing may be asked of it here.
    std::string address = ToCp932Lossy(uri);
    foundation::TraceLog("new window for %s\n", address.c_str());
    CCorvaneView* view = OpenInNewWindow(address);
    return view ? &view->m_web : nullptr;
}

void CCorvaneView::OnPageClose() {
    // The view's window only posts WM_CLOSE to the frame, so the page's call returns before the
    // frame begins to close.
    platform::SendMessage(m_viewWnd, UWM_BROWSER_DESTROY, 0, 0);
}

void CCorvaneView::OnFocusLeave(bool backward) {
    // The page and the window's own key binding may both report one Tab.
    platform::RemoveQueuedMessages(m_viewWnd, UWM_BROWSER_GETDLGCODE, UWM_BROWSER_GETDLGCODE);
    // The older report was removed just above, so two reports of one Tab move the focus by one
    // pane and not by two.
    platform::PostMessage(m_viewWnd, UWM_BROWSER_GETDLGCODE, backward ? 1 : 0, 0);
}

void CCorvaneView::OnSecurityChanged(web::PageSecurity security) {
    m_frame.Window().ShowSecureIcon(security == web::PageSecurity::Secure);
}

void CCorvaneView::OnDownloadRefused(const std::string& uri) {
    foundation::TraceLog("download refused: %s\n", ToCp932Lossy(uri).c_str());
    m_frame.Window().SetStatusText("ページが求めたダウンロードを止めました。");
}

void CCorvaneView::OnPageUnresponsive(const std::string& uri) {
    foundation::TraceLog("page unresponsive: %s\n", ToCp932Lossy(uri).c_str());
    if (CAddressBar* address = AddressBar()) address->StopAnimation(-1);
    m_frame.SetProgress(0, 0);
    m_frame.Window().SetStatusText("ページが応答しないため、読み込みを止めました。");
    // OnBeforeNavigate had set the bar to neutral, and a page that hangs may not reach
    // OnPageLoaded, so the bar's real state is put back here.
    RefreshMenuBar();
    PostIdleUpdate();
}

bool CCorvaneView::IsSslIconShown() const {
    return m_frame.Window().IsSecureIconShown();
}

void CCorvaneView::OnScriptMessage(const std::string& channel, const web::ScriptValue&) {
    // Messages on other channels are ignored.
    if (channel == CScriptPage::kFocusChannel) OnFieldFocus();
}

}  // namespace kelva::shell

namespace kelva::shell {

// Makes the view and its web view together; null when Create fails, and the half-made view is then
// destroyed. A related view that is null or of another class counts as none.
std::unique_ptr<IFrameView> MakePageView(CCorvaneFrame& frame, IFrameView* related) {
    auto view = std::make_unique<CCorvaneView>(frame.GetApp(), frame);
    if (!view->Create(dynamic_cast<CCorvaneView*>(related))) return nullptr;
    return view;
}

}  // namespace kelva::shell
