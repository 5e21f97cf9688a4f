// CCorvaneView: the browser view of a frame. It hosts the page view, runs
// the sixteen menu-bar commands, follows the page's navigation events
// (the address, the title, the menu bar's state), runs the after-load
// processing on every completed page (the page manifest and the hiragana
// conversion through their services, and the style sheet of the frame's
// colours and zoom), and opens a page's new window in a new frame. The
// page is reached only through the page interface. GUI thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/app_services.h"
#include "shell/page_commands.h"
#include "shell/page_interface.h"
#include "shell/pdf_text.h"
#include "shell/reading_aloud.h"
#include "shell/reading_cursor.h"
#include "web/web_view.h"

namespace kelva::shell {

inline constexpr int kContentUnknown = 1;
inline constexpr int kContentHtml = 2;
inline constexpr int kContentPdf = 3;

// The content type of a page from its document's MIME type and, when its
// body holds exactly one element, that element's tag, width, height and
// type attributes: a PDF document, or an HTML page whose only element
// embeds a PDF at full size.
struct OnlyElement {
    std::string tag, width, height, type;
};
int ClassifyContent(const std::string& mimeType, const OnlyElement& only);

// One step of the up and down buttons' scrolling: the option's speed (at
// least 1) towards what is left, or what is left when that is less.
int ScrollStep(int speed, int left);

class CCorvaneApp;
class CCorvaneFrame;
class CMenuBar;
class CAddressBar;
class CPreparePdfDlg;

class CCorvaneView : public IFrameView, public web::IWebViewEvents, public IReadingHost {
  public:
    static constexpr UINT kControlId = 0xE900;
    static constexpr size_t kTitleLimit = 95;

    CCorvaneView(CCorvaneApp& app, CCorvaneFrame& frame);
    ~CCorvaneView() override;

    // The page view in the frame's page area; related: the view whose page
    // asked for this window. False: no view (and so no frame).
    bool Create(CCorvaneView* related = nullptr);
    // Opens the application's start address once per program run.
    void OnInitialUpdate();

    // IFrameView
    void Stop() override;
    void RefreshPage() override;
    void ApplyUserStyleSheet() override;
    void OnPageLoaded() override;
    // The after-load steps before the style sheet: the page's signed
    // manifest (1 when it started a dictionary update), and the readings
    // of the page and its frames when hiragana display is on.
    int ProcessPageManifest();
    void ConvertFramesToHiragana();
    void StopReading() override;
    bool IsReading() const override;
    std::string GetPageTitle() const override;
    std::string GetLocationURL() const override;
    // Prints the page through the system's print dialog; with the
    // environment variable KELVA_PRINT_PDF naming a file, straight into that
    // PDF file instead (for tests and unattended runs).
    void Print() override;
    void EditCommand(UINT command) override;
    void FocusPage() override;
    void OnButtonKillFocus(UINT id) override;
    bool PreTranslateViewMessage(MSG* msg) override;
    void OnScrollTimer() override;
    void StopScrolling() override;
    void Navigate(const std::string& address) override;
    void UpdateCommandUi() override;
    bool OnCommand(UINT id) override;

    // The software keyboard for the page's focused text or password
    // field; its text is written into the field 100 ms after OK.
    void OpenSoftKeyboard();
    // The URL entry dialog (Ctrl+L, Ctrl+O): its address is opened and
    // added to the address history.
    void OnOpenLocation();
    void OnMenuFavorites();
    // Timers of the view's own window.
    static constexpr UINT_PTR kKeyboardWriteTimer = 91;
    static constexpr UINT_PTR kKeyboardOpenTimer = 92;
    static constexpr UINT_PTR kReadyStateTimer = 94;
    static constexpr UINT UWM_OPEN_KEYBOARD = 0x440E;
    HWND ViewWindow() const { return m_viewWnd; }

    // The address a page's new window opens (or this view goes to when new
    // windows are not wanted); the new view, or null.
    CCorvaneView* OpenInNewWindow(const std::string& address);

    IPageInterface& Page() { return m_page; }
    CReadingCursor& ReadingCursor() { return m_cursor; }
    CReadingAloud& ReadingAloud() { return *m_reading; }
    CAccessiblePdf& PdfText() { return m_pdf; }
    // The content of the page: kContentUnknown, kContentHtml or kContentPdf.
    int GetContentType() const { return m_contentType; }
    bool IsPdfPage() const { return m_contentType == kContentPdf; }
    web::CWebView& Web() { return m_web; }
    bool IsNewWindow() const { return m_newWindow; }
    int GetPageLoadCount() const { return m_loads; }

    // web::IWebViewEvents
    void OnBeforeNavigate(const std::string& uri) override;
    void OnLoadStarted() override;
    void OnNavigateComplete(const std::string& uri) override;
    void OnLoadFinished(const std::string& uri) override;
    void OnLoadFailed(const std::string& uri, const std::string& error) override;
    void OnTitleChanged(const std::string& title) override;
    void OnProgress(int percent) override;
    void OnCommandState(bool canGoBack, bool canGoForward) override;
    web::CWebView* OnNewWindow(const std::string& uri) override;
    void OnPageClose() override;
    void OnFocusLeave(bool backward) override;
    void OnScriptMessage(const std::string& channel, const web::ScriptValue& value) override;
    // The padlock in the status bar while a secure page is shown; a page
    // with unencrypted parts or a plain page takes it away.
    void OnSecurityChanged(web::PageSecurity security) override;
    // A download the page started on its own, and a page that stopped
    // answering while it loaded, are said in the status bar.
    void OnDownloadRefused(const std::string& uri) override;
    void OnPageUnresponsive(const std::string& uri) override;
    bool IsSslIconShown() const;

  private:
    CMenuBar* MenuBar() const;
    CAddressBar* AddressBar() const;
    void MarkButton(int index);
    void PostIdleUpdate();
    void RefreshMenuBar();
    void MenuBarNeutral();
    void OnMenuScroll(bool up);
    void OnMenuBack(bool back);
    void OnMenuRefresh();
    void OnMenuHome();
    void OnMenuHiragana();
    void OnMenuZoomColor(UINT id);
    void OnMenuExit();
    void OnMenuRead();
    void DetectContentType();
    // Save as, page setup, print preview, properties, find, a new window
    // and the page source.
    void OnPageCommand(UINT id);
    PageFacts GetPageFacts();
    void SavePageAs();
    void ShowPrintPreview();
    void ShowSource();
    ui::CWnd* TopWindow() const;
    // Tells the user in the program's message box.
    void Tell(const std::string& cp932);
    LRESULT OnViewMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Collects the PDF page's text off this thread while the wait box
    // shows; the outcome lands in m_pdf, and the user is told of a
    // document that cannot be read.
    void PreparePdfText();
    void OnFieldFocus();
    void StartViewTimer(UINT_PTR id, UINT ms);
    void StopViewTimer(UINT_PTR id);

    // IReadingHost
    bool GetNextChunk(bool restart, ReadingChunk& chunk) override;
    bool StartAtCaret() override;
    IPdfSentences* PdfPage() override;
    void ShowChunk(const std::string& cp932) override;
    void ShowReadingState(bool reading) override;
    bool IsReadingState() const override { return IsReading(); }
    bool GetHold() const override;
    void SetHold(bool hold) override;
    void FocusReadButton() override;
    void OnReadingEnd() override;
    int HiraganaFlag() const override;

    CCorvaneApp& m_app;
    CCorvaneFrame& m_frame;
    web::CWebView m_web;
    CScriptPage m_page;
    CReadingCursor m_cursor;
    std::unique_ptr<CReadingAloud> m_reading;
    int m_contentType = kContentUnknown;
    CAccessiblePdf m_pdf;  // the PDF page's sentences
    // Collections of PDF text on their threads, until they have ended.
    struct PdfCollection {
        std::string bytes;
        CAccessiblePdf pdf;
        std::atomic<bool> finished{false};
        std::thread thread;
    };
    std::vector<std::unique_ptr<PdfCollection>> m_pdfCollections;
    CPreparePdfDlg* m_pdfWait = nullptr;  // while the wait box runs
    HWND m_viewWnd = nullptr;  // the view's timers and its keyboard message
    bool m_tabFlag = false;    // the last key in the view was Tab
    bool m_destroying = false;
    // A press in the page this long before a field's focus notice gave it.
    static constexpr std::chrono::milliseconds kPressCounts{1000};
    static constexpr UINT kReleasePoll = 50;  // ms, while the button is held
    std::chrono::steady_clock::time_point m_lastPress{};
    UINT m_keyboardAfterRelease = 0;  // the keyboard's delay, once released
    // Enter was pressed, and auto-scan's next Tab is not yet due.
    bool m_enterPending = false;
    std::chrono::steady_clock::time_point m_enterUntil{};
    bool m_refreshPending = false;
    std::string m_keyboardText;  // CP932, written by the write-back timer
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_newWindow = false;
    bool m_menuBarFocus = true;
    bool m_idlePosted = false;  // an idle update is queued
    int m_loads = 0;
    int m_scrollLeft = 0;  // pixels the up or down button has still to scroll
    bool m_scrolling = false;
    std::string m_title;  // CP932, cut
};

// The view factory of the program: a page view in each new frame.
std::unique_ptr<IFrameView> MakePageView(CCorvaneFrame& frame, IFrameView* related);

// UTF-8 to CP932; characters without a CP932 form become "?".
std::string ToCp932Lossy(const std::string& utf8);
// The title cut to its first limit bytes when longer, never inside a
// double-byte character.
std::string CutPageTitle(const std::string& cp932, size_t limit);

}  // namespace kelva::shell
