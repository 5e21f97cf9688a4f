// The page commands that open a window of their own: finding text in the
// page, the page's properties, the print preview and the page's source.
// GUI thread only.
#pragma once

#include <string>

#include "foundation/ui/auto_scan_dialog.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "web/web_view.h"

namespace kelva::shell {

// Finds the typed text in the page, forward (Enter, "次を検索") or back
// ("前を検索"), round the page's end; each match is selected and shown, and
// the dialog says how many there are or that there is none.
class CFindPageDlg : public foundation::CAutoScanDialog {
  public:
    static constexpr UINT kTemplate = 2101;
    static constexpr UINT kText = 1001, kBack = 1002, kResult = 1003;
    CFindPageDlg(web::CWebView& web, ui::CWnd* parent);

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

  private:
    void FindNext(bool backward);
    web::CWebView& m_web;
    ui::CEdit m_text;
    ui::CStatic m_result;
};

// What is known of the page shown: its title, address, type, size and
// connection (CP932 texts).
struct PageFacts {
    std::string title, address, type, size, connection;
};
class CPagePropertiesDlg : public foundation::CAutoScanDialog {
  public:
    static constexpr UINT kTemplate = 2102;
    static constexpr UINT kFirstValue = 1011;  // the five values in order
    CPagePropertiesDlg(const PageFacts& facts, ui::CWnd* parent);

  protected:
    bool OnInitDialog() override;

  private:
    PageFacts m_facts;
};

// A window of its own with a page view that shows one document (the print
// preview's PDF, the page source), run until the user closes it by Esc or
// the close box; the owner waits meanwhile.
class CDocumentWnd : public ui::CFrameWnd {
  public:
    // Shows the address (or, with text set, those bytes as plain text in
    // the encoding) under the caption over owner and returns when it is
    // closed; false when the window could not be made.
    bool Run(ui::CWnd* owner, const std::string& captionCp932, const std::string& uri,
             const std::string* text = nullptr, const std::string& encoding = {});
    web::CWebView& Web() { return m_web; }
    // The window open now, or null (for tests).
    static CDocumentWnd* Current();

    bool PreTranslateMessage(MSG* msg) override;

  protected:
    void OnClose() override;

  private:
    web::CWebView m_web;
    bool m_closed = false;
};

// The page's size as shown ("12,345 バイト").
std::string FormatByteSize(size_t bytes);

}  // namespace kelva::shell
