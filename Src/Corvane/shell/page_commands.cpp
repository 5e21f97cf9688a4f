/*
 * Builds and runs the windows behind the page commands: a find dialog that stays open between
 * searches, a read-only list of page facts, and a frame window that shows one document. The two
 * dialogs take their layouts from templates registered in code just before the first of them is
 * constructed. The document window runs its own nested message loop with the owner disabled, and
 * closing it only sets a flag that ends that loop, after which Run does the cleaning up.
 */
#include "shell/page_commands.h"

#include "platform/cp932.h"
#include "platform/utf8.h"
#include "ui/message_loop.h"

namespace kelva::shell {

namespace {

using ui::DialogItem;

// The work sits in the initializer of a local static, so it happens once however often this is
// called. Both dialog constructors call it through a comma expression, so the templates exist
// before the base class receives the template number.
void RegisterPageDialogs() {
    static const bool done = [] {
        ui::DialogTemplate find;
        find.caption = "このページの検索";
        find.width = 230;
        find.height = 72;
        find.items = {
            {DialogItem::Static, 0, "検索する文字列:", RECT{7, 9, 77, 21}, 0},
            {DialogItem::Edit, CFindPageDlg::kText, "", RECT{80, 7, 223, 21}, WS_TABSTOP},
            {DialogItem::Button, IDOK, "次を検索(&F)", RECT{7, 28, 77, 44},
             WS_TABSTOP | BS_DEFPUSHBUTTON},
            {DialogItem::Button, CFindPageDlg::kBack, "前を検索(&B)", RECT{80, 28, 150, 44},
             WS_TABSTOP},
            {DialogItem::Button, IDCANCEL, "閉じる", RECT{153, 28, 223, 44}, WS_TABSTOP},
            {DialogItem::Static, CFindPageDlg::kResult, "", RECT{7, 52, 223, 64}, 0},
        };
        ui::RegisterDialogTemplate(CFindPageDlg::kTemplate, find);

        ui::DialogTemplate props;
        props.caption = "プロパティ";
        props.width = 300;
        props.height = 112;
        const char* labels[] = {"タイトル:", "アドレス:", "種類:", "サイズ:", "接続:"};
        for (int i = 0; i < 5; ++i) {
            // Rows are 14 units apart and 12 high: row 4 runs from 63 to 75, clear of the OK
            // button at 88.
            const int top = 7 + i * 14;
            props.items.push_back({DialogItem::Static, 0, labels[i], RECT{7, top, 50, top + 12}, 0});
            props.items.push_back({DialogItem::Static, CPagePropertiesDlg::kFirstValue + UINT(i), "",
                                   RECT{52, top, 293, top + 12}, 0});
        }
        props.items.push_back(
            {DialogItem::Button, IDOK, "OK", RECT{233, 88, 293, 104}, WS_TABSTOP | BS_DEFPUSHBUTTON});
        ui::RegisterDialogTemplate(CPagePropertiesDlg::kTemplate, props);
        return true;
    }();
    (void)done;
}

// Set by Run only while its nested loop is running; not an owning pointer.
CDocumentWnd* gCurrentDocument = nullptr;

}  // namespace

std::string FormatByteSize(size_t bytes) {
    std::string digits = std::to_string(bytes);
    // Commas go in from the right, so the positions still to come do not shift: "1234567" becomes
    // "1234,567" at 4 and "1,234,567" at 1. Stopping above 0 keeps "123" from getting a leading
    // comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
    return digits + " バイト";
}

CFindPageDlg::CFindPageDlg(web::CWebView& web, ui::CWnd* parent)
    : CAutoScanDialog((RegisterPageDialogs(), kTemplate), parent), m_web(web) {
    BindControl(kText, &m_text);
    BindControl(kResult, &m_result);
}

bool CFindPageDlg::OnInitDialog() {
    CAutoScanDialog::OnInitDialog();
    m_text.SetFocus();
    // False is the Windows dialog convention for a focus the handler has already placed; here it
    // is in the text field.
    return false;
}

bool CFindPageDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if ((wParam & 0xFFFF) == kBack) {
        FindNext(true);
        return true;
    }
    return CAutoScanDialog::OnCommand(wParam, lParam);
}

// The base OnOK is not called, so Enter searches again and again without ending the dialog.
void CFindPageDlg::OnOK() {
    FindNext(false);
}

void CFindPageDlg::OnCancel() {
    // The search in the view is ended before the base class closes the dialog.
    m_web.EndFind();
    CAutoScanDialog::OnCancel();
}

void CFindPageDlg::FindNext(bool backward) {
    const std::string text = m_text.GetText();
    if (text.empty()) {
        m_result.SetWindowText("検索する文字列を入れてください。");
        m_text.SetFocus();
        return;
    }
    // Text that cannot be converted to UTF-8 is not searched for and counts as 0 matches, so the
    // user sees the "not found" message; a negative count is kept for a page that does not answer.
    auto utf8 = platform::TryToUtf8(text);
    const int matches = utf8 ? m_web.Find(*utf8, backward, false) : 0;
    if (matches < 0)
        m_result.SetWindowText("ページが応答しないため、検索できませんでした。");
    else if (matches == 0)
        m_result.SetWindowText("「" + text + "」は見つかりませんでした。");
    else
        m_result.SetWindowText(std::to_string(matches) + " 件見つかりました。");
}

CPagePropertiesDlg::CPagePropertiesDlg(const PageFacts& facts, ui::CWnd* parent)
    : CAutoScanDialog((RegisterPageDialogs(), kTemplate), parent), m_facts(facts) {}

bool CPagePropertiesDlg::OnInitDialog() {
    CAutoScanDialog::OnInitDialog();
    // The order must match the labels in RegisterPageDialogs, since value i goes into control
    // kFirstValue + i.
    const std::string* values[] = {&m_facts.title, &m_facts.address, &m_facts.type, &m_facts.size,
                                   &m_facts.connection};
    for (UINT i = 0; i < 5; ++i)
        if (ui::CWnd* item = GetDlgItem(kFirstValue + i)) item->SetWindowText(*values[i]);
    return true;
}

CDocumentWnd* CDocumentWnd::Current() {
    return gCurrentDocument;
}

bool CDocumentWnd::Run(ui::CWnd* owner, const std::string& captionCp932, const std::string& uri,
                       const std::string* text, const std::string& encoding) {
    // Default placement, unless the owner's top-level window is a frame: then the new window takes
    // exactly that frame's rectangle.
    RECT rect{ui::CFrameWnd::kDefaultPosition, ui::CFrameWnd::kDefaultPosition, 0, 0};
    if (auto* top = dynamic_cast<ui::CFrameWnd*>(owner ? owner->GetTopLevel() : nullptr))
        rect = top->GetWindowRect();
    if (!CreateFrame(rect, {})) return false;
    SetWindowText(captionCp932);
    ui::CWnd* area = GetClientArea();
    if (!area || !m_web.Create(area, area->GetClientRect(), 0xE901, nullptr, web::WebViewSettings{})) {
        DestroyWindow();
        return false;
    }
    if (text)
        m_web.ShowText(*text, encoding);
    else
        m_web.Navigate(uri);
    ShowWindow(true);
    SetActiveWindow();
    m_web.FocusPage();
    gCurrentDocument = this;
    // EnableWindow follows the Windows rule of returning true when the window was already
    // disabled. An owner that was disabled before therefore stays so afterwards, because only
    // ownerWasEnabled lets it be enabled again.
    const bool ownerWasEnabled = owner && !owner->EnableWindow(false);
    ui::RunNestedLoop([this] { return m_closed; });
    // The owner is enabled and its top-level window activated before this window is destroyed, so
    // the focus has somewhere to return to.
    if (owner) {
        if (ownerWasEnabled) owner->EnableWindow(true);
        if (ui::CWnd* top = owner->GetTopLevel()) top->SetActiveWindow();
    }
    gCurrentDocument = nullptr;
    DestroyWindow();
    return true;
}

// Esc is taken here, before normal dispatch, so it closes the window even when the page view has
// the focus.
bool CDocumentWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        m_closed = true;
        return true;
    }
    return ui::CFrameWnd::PreTranslateMessage(msg);
}

// The base handler is not called: the window must last until the nested loop has ended, and Run
// then destroys it.
void CDocumentWnd::OnClose() {
    m_closed = true;
}

}  // namespace kelva::shell
