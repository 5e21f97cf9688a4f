// CPropertySheet and CPropertyPage: a modal dialog of pages behind a row of
// tabs, with OK, Cancel and Apply under them. Each page is a child dialog
// template whose caption is its tab's text; a page is created the first
// time it is shown, so pages never opened are never created or applied.
// OK and Apply run OnApply on each created page in tab order and stop at a
// page that refuses (it is then shown); Apply is enabled while a page is
// marked modified. Keyboard: Tab and Shift+Tab walk the tabs, the shown
// page's controls and the three buttons; Ctrl+Tab and Ctrl+Shift+Tab (or
// Ctrl+PageDown / PageUp) change pages; Enter clicks the focused button,
// radio button or check box (else OK); Esc cancels. GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"

namespace kelva::ui {

class CPropertySheet;

class CPropertyPage : public CDialog {
  public:
    explicit CPropertyPage(UINT templateId) : CDialog(templateId) {}

    // Marks the page changed (enables the sheet's Apply) or unchanged.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }
    CPropertySheet* GetSheet() const { return m_sheet; }

    // The page's changes take effect: true when they did (the page is then
    // unmodified), false to keep the sheet open on this page.
    virtual bool OnApply();
    // The page is shown, or about to be left (false: it stays, for a value
    // that is not acceptable).
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }

    // The sheet handles the keys of its pages.
    bool PreTranslateMessage(MSG*) override { return false; }

  private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
};

class CPropertySheet : public CDialog {
  public:
    static constexpr UINT kApplyId = 12321;
    static constexpr UINT kFirstTabId = 0x7F00;  // clear of Apply (12321) and the pages
    static constexpr int kTabHeight = 40;
    static constexpr int kMinTabWidth = 50;

    // A sheet titled caption over parent, showing page firstPage first.
    CPropertySheet(std::string caption, CWnd* parent, int firstPage = 0);
    ~CPropertySheet() override;

    // The pages in tab order; the sheet does not own them.
    void AddPage(CPropertyPage* page);
    // Lets the pages go (a sheet that owns its pages calls it before they
    // are deleted).
    void RemoveAllPages();
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages[index]; }
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return m_active < 0 ? nullptr : m_pages[m_active]; }
    // Shows the page (creating it the first time); false when the page shown
    // refused to be left.
    bool SetActivePage(int index);
    CButton* GetTab(int index) const;
    // A tab's text; the tabs widen to hold it.
    void SetTabText(int index, std::string_view cp932);
    CButton* GetButton(UINT id) const;
    // Where OK (IDOK), Cancel (IDCANCEL) or Apply (kApplyId) sits, in the
    // sheet's client pixels.
    RECT GetButtonRect(UINT id) const;
    void MoveButton(UINT id, const RECT& r);
    // The client area's size.
    SIZE GetSheetSize() const { return m_sheetSize; }
    void ResizeSheet(SIZE size);
    // The tabs' text font (the caller keeps it); null: the sheet's own.
    void SetTabFont(const CFont* font);

    int DoModal() override;
    // OnApply on every created page in tab order; false at a refusal.
    bool Apply();
    // A page's modified mark changed: Apply follows the pages.
    void OnPageModified();

    bool PreTranslateMessage(MSG* msg) override;

  protected:
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    // The sheet's own keys (Tab, Ctrl+Tab, the page keys, Enter, Esc) with
    // Ctrl and Shift as they were when the key went down: a caller that
    // waited for the key to come up may have seen them released meanwhile.
    bool TranslateSheetKey(MSG* msg, bool ctrl, bool shift);
    // The order Tab walks: tabs, the shown page's controls, the buttons.
    std::vector<CWnd*> TabOrder() const;
    // The window a key went to, or its ancestor that TabOrder lists.
    CWnd* ItemOf(CWnd* target) const;
    // Where pages sit in the sheet's client area, and their largest size.
    POINT PageOrigin() const { return m_pageOrigin; }
    SIZE PageSize() const { return m_pageSize; }

  private:
    void LayOut();
    int LayOutTabs();  // the right end of the last tab

    std::string m_caption;
    std::vector<CPropertyPage*> m_pages;
    std::vector<std::unique_ptr<CButton>> m_tabs;
    std::vector<std::unique_ptr<CButton>> m_buttons;
    int m_active = -1;
    int m_first;
    POINT m_pageOrigin{6, 6 + kTabHeight};
    SIZE m_pageSize{0, 0};
    SIZE m_sheetSize{0, 0};
    std::map<UINT, RECT> m_buttonRects;
};

}  // namespace kelva::ui
