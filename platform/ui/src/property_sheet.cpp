/*
 * Runs a modal dialog that shows one of several pages at a time, with a row of tabs above and OK,
 * cancel and apply buttons below. DoModal opens it from a placeholder template, and OnInitDialog
 * then builds tabs and buttons in LayOut and shows the first page. SetActivePage is the path for
 * page changes from tabs and keys, and it creates a page's window when first needed. Pages report
 * edits through SetModified, which decides whether the apply button is enabled. The page objects
 * belong to the caller and must outlive the sheet or be removed first.
 */
#include "ui/property_sheet.h"

#include <algorithm>

#include "ui/dc.h"
#include "ui/keyboard.h"

namespace kelva::ui {

namespace {

// The sheets' own template: the pages and buttons are placed in code.
constexpr UINT kSheetTemplateId = 0xEF00;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMargin = 6;

// A tab: an owner-drawn button, raised and joined to the page when its
// page is shown.
class CSheetTab : public CButton {
  public:
    explicit CSheetTab(const CPropertySheet& sheet, int index) : m_sheet(sheet), m_index(index) {}

    void DrawItem(const DRAWITEMSTRUCT& item) override {
        CDC& dc = *item.pDC;
        RECT r = item.rcItem;
        const bool shown = m_sheet.GetActiveIndex() == m_index;
        const COLORREF face = RGB(0xF0, 0xF0, 0xF0);
        dc.FillSolidRect(r, shown ? face : RGB(0xD8, 0xD8, 0xD8));
        // Tabs in the background start 3 pixels lower, so the shown one stands out. Its frame also
        // reaches one pixel below the button, which moves the bottom edge out of the way.
        RECT edge{r.left, shown ? r.top : r.top + 3, r.right, r.bottom + (shown ? 1 : 0)};
        dc.Draw3dRect(edge, RGB(0xFF, 0xFF, 0xFF), RGB(0x60, 0x60, 0x60));
        // Paints the last row in the face colour, between the side edges, so no line divides the
        // tab from its page.
        if (shown) dc.FillSolidRect(RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom}, face);
        if (const CDialog* dlg = dynamic_cast<const CDialog*>(GetParent()))
            dc.SelectFont(m_font ? m_font : &dlg->GetFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        RECT t{r.left + 2, r.top + (shown ? 0 : 3), r.right - 2, r.bottom};
        dc.DrawText(GetWindowText(), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (item.itemState & ODS_FOCUS) {
            // The context is lent by the caller, so its background colour is put back afterwards.
            COLORREF old = dc.SetBkColor(face);
            dc.DrawFocusRect(RECT{r.left + 3, r.top + 5, r.right - 3, r.bottom - 3});
            dc.SetBkColor(old);
        }
    }
    void SetTabFont(const CFont* font) {
        m_font = font;
        Invalidate();
    }

  private:
    const CPropertySheet& m_sheet;
    int m_index;
    // Borrowed, so the font must outlive its use here. Null means the sheet's own font.
    const CFont* m_font = nullptr;
};

bool IsTabStop(const CWnd* w) {
    return (w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled();
}

}  // namespace

void CPropertyPage::SetModified(bool changed) {
    m_modified = changed;
    // A page outside a sheet just keeps its flag.
    if (m_sheet) m_sheet->OnPageModified();
}

bool CPropertyPage::OnApply() {
    // Clearing the flag also refreshes the apply button. An override that neither calls this nor
    // clears the flag leaves the page counted as modified.
    SetModified(false);
    return true;
}

CPropertySheet::CPropertySheet(std::string caption, CWnd* parent, int firstPage)
    : CDialog(kSheetTemplateId, parent), m_caption(std::move(caption)), m_first(firstPage) {}

CPropertySheet::~CPropertySheet() {
    // Page windows go before the sheet's own, and each page forgets the sheet, so a later
    // SetModified cannot reach a destroyed object.
    RemoveAllPages();
    DestroyWindow();
}

void CPropertySheet::RemoveAllPages() {
    // The pages are the caller's: their panels go, the objects stay.
    for (CPropertyPage* page : m_pages) {
        page->DestroyWindow();
        page->m_sheet = nullptr;
    }
    m_pages.clear();
    m_active = -1;
}

// Only records the page. Its tab is made in LayOut, so pages are to be added before DoModal.
void CPropertySheet::AddPage(CPropertyPage* page) {
    page->m_sheet = this;
    m_pages.push_back(page);
}

CButton* CPropertySheet::GetTab(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabs.size()) ? m_tabs[index].get() : nullptr;
}

CButton* CPropertySheet::GetButton(UINT id) const {
    for (const auto& b : m_buttons)
        if (b->GetDlgCtrlID() == id) return b.get();
    return nullptr;
}

// Answers from the recorded rectangles, not from the window; MoveButton keeps the two in step. An
// unknown id gives an empty rectangle.
RECT CPropertySheet::GetButtonRect(UINT id) const {
    auto it = m_buttonRects.find(id);
    return it == m_buttonRects.end() ? RECT{0, 0, 0, 0} : it->second;
}

void CPropertySheet::MoveButton(UINT id, const RECT& r) {
    if (CButton* b = GetButton(id)) {
        b->MoveWindow(r);
        m_buttonRects[id] = r;
    }
}

void CPropertySheet::ResizeSheet(SIZE size) {
    m_sheetSize = size;
    SetWindowSize(size.cx, size.cy);
}

void CPropertySheet::SetTabFont(const CFont* font) {
    // The cast relies on LayOut, which fills m_tabs with CSheetTab objects.
    for (auto& tab : m_tabs) static_cast<CSheetTab*>(tab.get())->SetTabFont(font);
}

int CPropertySheet::DoModal() {
    DialogTemplate t;
    t.caption = m_caption;
    // A nominal size; LayOut sets the real one once the pages have been measured.
    t.width = 10;
    t.height = 10;
    RegisterDialogTemplate(kSheetTemplateId, t);
    // With no page active, the first SetActivePage neither returns early nor asks an old page for
    // permission.
    m_active = -1;
    int result = CDialog::DoModal();
    // The page objects survive, so the caller can still read their data, and the sheet can be
    // opened again.
    for (CPropertyPage* page : m_pages) page->DestroyWindow();
    m_tabs.clear();
    m_buttons.clear();
    return result;
}

void CPropertySheet::LayOut() {
    // The pages' largest size, each in its own template's units.
    m_pageSize = SIZE{0, 0};
    for (CPropertyPage* page : m_pages) {
        const DialogTemplate* t = FindDialogTemplate(page->GetTemplateId());
        if (!t) continue;
        CFont font;
        font.CreatePointFont(t->fontTenths, t->face);
        RECT px = MapDialogRect(GetDialogBaseUnits(font), RECT{0, 0, t->width, t->height});
        // Width and height grow separately: pages of 200x100 and 150x180 give an area of 200x180,
        // which fits both.
        m_pageSize.cx = std::max<int32_t>(m_pageSize.cx, px.right);
        m_pageSize.cy = std::max<int32_t>(m_pageSize.cy, px.bottom);
    }
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const DialogTemplate* t = FindDialogTemplate(m_pages[i]->GetTemplateId());
        auto tab = std::make_unique<CSheetTab>(*this, static_cast<int>(i));
        tab->Create(t ? t->caption : std::string(),
                    WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP,
                    RECT{0, kMargin, kMinTabWidth, kMargin + kTabHeight}, this,
                    kFirstTabId + static_cast<UINT>(i));
        m_tabs.push_back(std::move(tab));
    }
    const int x = LayOutTabs();
    const int right = m_pageOrigin.x + m_pageSize.cx;
    const int top = m_pageOrigin.y + m_pageSize.cy + kMargin;
    const UINT ids[] = {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), kApplyId};
    const char* captions[] = {"OK", "キャンセル", "適用(&A)"};
    for (int i = 0; i < 3; ++i) {
        // Lines the row up with the page's right edge. The buttons start at right - 252, right -
        // 166 and right - 80, so the last one ends exactly at right.
        int left = right - (3 - i) * (kButtonWidth + kMargin) + kMargin;
        auto b = std::make_unique<CButton>();
        RECT r{left, top, left + kButtonWidth, top + kButtonHeight};
        b->Create(captions[i],
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0) |
                      (i == 2 ? WS_DISABLED : 0),
                  r, this, ids[i]);
        m_buttonRects[ids[i]] = r;
        m_buttons.push_back(std::move(b));
    }
    // A long row of tabs can be wider than the page, so the wider of the two sets the sheet's
    // width.
    m_sheetSize = SIZE{std::max(right, x) + kMargin, top + kButtonHeight + kMargin};
    SetWindowSize(m_sheetSize.cx, m_sheetSize.cy);
}

int CPropertySheet::LayOutTabs() {
    // Wide enough for the text in the interface's 12-point font.
    int x = kMargin;
    for (auto& tab : m_tabs) {
        const int width =
            std::max(kMinTabWidth, static_cast<int>(tab->GetWindowText().size()) * 8 + 16);
        tab->MoveWindow(RECT{x, kMargin, x + width, kMargin + kTabHeight});
        x += width;
    }
    return x;
}

void CPropertySheet::SetTabText(int index, std::string_view cp932) {
    if (CButton* tab = GetTab(index)) {
        tab->SetWindowText(cp932);
        // A new text can change the tab's width, which shifts the tabs after it.
        LayOutTabs();
    }
}

bool CPropertySheet::OnInitDialog() {
    LayOut();
    // The inner max keeps the upper bound at 0 for a sheet without pages, since std::clamp needs
    // ordered bounds. With 3 pages, a first page of 7 becomes 2.
    int first = std::clamp(m_first, 0, std::max(0, GetPageCount() - 1));
    if (!m_pages.empty()) SetActivePage(first);
    return true;
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    if (index == m_active) return true;
    if (CPropertyPage* shown = GetActivePage()) {
        // The shown page can refuse to be left, for instance over invalid input; nothing has
        // changed at that point.
        if (!shown->OnKillActive()) return false;
        shown->ShowWindow(false);
    }
    const int previous = m_active;
    // Set before Create, so code running while the page is built already sees it as the active
    // one. If creation fails, the old index and page come back.
    m_active = index;
    CPropertyPage* page = m_pages[index];
    if (!page->GetSafeHwnd()) {
        if (!page->Create(this, m_pageOrigin)) {
            m_active = previous;
            if (CPropertyPage* back = GetActivePage()) back->ShowWindow(true);
            return false;
        }
    }
    page->ShowWindow(true);
    page->OnSetActive();
    // Each tab compares its index with the active one when drawing, so both the old and the new
    // tab need a repaint.
    for (auto& tab : m_tabs) tab->Invalidate();
    return true;
}

void CPropertySheet::OnPageModified() {
    bool any = false;
    for (CPropertyPage* page : m_pages) any = any || page->IsModified();
    if (CButton* apply = GetButton(kApplyId)) apply->EnableWindow(any);
}

bool CPropertySheet::Apply() {
    // The shown page is checked first, so its refusal stops the whole operation before any page is
    // applied.
    if (CPropertyPage* shown = GetActivePage(); shown && !shown->OnKillActive()) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_pages[i];
        // A page without a window has not been opened in this run, so it has no input to apply.
        if (!page->GetSafeHwnd()) continue;
        if (!page->OnApply()) {
            // Brings the refusing page into view. Pages before it have already been applied and
            // are not rolled back.
            SetActivePage(i);
            return false;
        }
    }
    OnPageModified();
    return true;
}

void CPropertySheet::OnOK() {
    // The dialog stays open if a page refuses.
    if (Apply()) EndDialog(IDOK);
}

bool CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // With 3 tabs, kFirstTabId + 2 selects page 2 and kFirstTabId + 3 falls through to the checks
    // below.
    if (id >= kFirstTabId && id < kFirstTabId + m_tabs.size()) {
        SetActivePage(static_cast<int>(id - kFirstTabId));
        return true;
    }
    if (id == kApplyId) {
        Apply();
        return true;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Gives the keyboard order: tabs, the shown page's controls, then the buttons. It is rebuilt on
// each call because the middle part changes with the page.
std::vector<CWnd*> CPropertySheet::TabOrder() const {
    std::vector<CWnd*> order;
    for (const auto& tab : m_tabs) order.push_back(tab.get());
    if (CPropertyPage* page = GetActivePage())
        for (CWnd* c : page->GetChildren()) order.push_back(c);
    for (const auto& b : m_buttons) order.push_back(b.get());
    return order;
}

CWnd* CPropertySheet::ItemOf(CWnd* target) const {
    const std::vector<CWnd*> order = TabOrder();
    // Focus may be in a child inside a control, so the search climbs the parents until it meets an
    // item in the order. Reaching the sheet itself gives null.
    for (CWnd* w = target; w && w != this; w = w->GetParent())
        if (std::find(order.begin(), order.end(), w) != order.end()) return w;
    return nullptr;
}

bool CPropertySheet::PreTranslateMessage(MSG* msg) {
    return TranslateSheetKey(msg, IsKeyDown(VK_CONTROL), IsKeyDown(VK_SHIFT));
}

// Returning true consumes the key. The modifiers come in as arguments, so the result does not
// depend on reading the keyboard here.
bool CPropertySheet::TranslateSheetKey(MSG* msg, bool ctrl, bool shift) {
    if (msg->message != WM_KEYDOWN) return false;
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    switch (msg->wParam) {
        case VK_TAB:
        case VK_PRIOR:
        case VK_NEXT: {
            const bool pageKey = msg->wParam != VK_TAB;
            if (ctrl && GetPageCount() > 0) {
                const bool back = pageKey ? msg->wParam == VK_PRIOR : shift;
                const int n = GetPageCount();
                // Adding n before the second remainder keeps the index from going negative: from
                // page 0 of 3, back gives -1, then 2. The focus goes to the new tab, as the old
                // page's controls are now hidden. A refused change still consumes the key.
                if (SetActivePage(((m_active + (back ? -1 : 1)) % n + n) % n))
                    if (CButton* tab = GetTab(m_active)) tab->SetFocus();
                return true;
            }
            // Without Ctrl, Page Up and Page Down are left to the focused control.
            if (pageKey) return false;
            const std::vector<CWnd*> order = TabOrder();
            const int n = static_cast<int>(order.size());
            auto at = std::find(order.begin(), order.end(), ItemOf(target));
            int start =
                at == order.end() ? (shift ? 0 : n - 1) : static_cast<int>(at - order.begin());
            // At most one full round, ending at the start itself, so the search stops even if no
            // item can take the focus.
            for (int step = 1; step <= n; ++step) {
                int i = ((shift ? start - step : start + step) % n + n) % n;
                if (IsTabStop(order[i])) {
                    order[i]->SetFocus();
                    break;
                }
            }
            return true;
        }
        case VK_RETURN: {
            // Enter presses the focused button, tabs included; on other controls it acts as OK.
            if (auto* button = dynamic_cast<CButton*>(ItemOf(target))) {
                button->Click();
            } else {
                OnOK();
            }
            return true;
        }
        case VK_ESCAPE:
            OnCancel();
            return true;
        default:
            return false;
    }
}

}  // namespace kelva::ui
