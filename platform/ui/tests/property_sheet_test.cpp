// The property sheet: pages created when first shown, OK and Apply over
// the created pages in order stopping at a refusal, Apply following the
// modified marks, and the keys that walk and switch pages.
#include "ui/property_sheet.h"

#include <functional>
#include <string>
#include <vector>

#include "ui/keyboard.h"
#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

constexpr UINT kPageA = 9101;
constexpr UINT kPageB = 9102;
constexpr UINT kField = 1201;
constexpr UINT kRadio1 = 1202;
constexpr UINT kRadio2 = 1203;

// Both templates are child dialogs, since the sheet hosts them as pages.
void RegisterPages() {
    DialogTemplate a;
    a.caption = "一";
    a.width = 120;
    a.height = 60;
    a.child = true;
    // WS_GROUP on the first button alone puts both radio buttons in one group, while WS_TABSTOP on
    // each lets Tab stop at both in turn.
    a.items = {
        {DialogItem::Button, kRadio1, "上", RECT{7, 7, 100, 19},
         WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
        {DialogItem::Button, kRadio2, "下", RECT{7, 22, 100, 34}, WS_TABSTOP | BS_AUTORADIOBUTTON}};
    RegisterDialogTemplate(kPageA, a);
    // The copy carries over the size and the child flag; only the caption and the items differ.
    DialogTemplate b = a;
    b.caption = "二";
    b.items = {{DialogItem::Edit, kField, "", RECT{7, 7, 100, 20}, WS_TABSTOP}};
    RegisterDialogTemplate(kPageB, b);
}

// Pages share one log by reference, so its order shows the order in which the sheet asked them.
// The log must outlive every page that writes to it.
class Page : public CPropertyPage {
  public:
    Page(UINT id, std::vector<std::string>& log) : CPropertyPage(id), m_log(log) {}
    bool refuse = false;
    bool OnApply() override {
        // Logged before the answer is decided, so a refused attempt is recorded too.
        m_log.push_back("apply " + std::to_string(GetTemplateId()));
        return !refuse && CPropertyPage::OnApply();
    }
    std::vector<UINT> clicks;

  protected:
    bool OnCommand(WPARAM w, LPARAM l) override {
        if (HIWORD(w) == BN_CLICKED) clicks.push_back(LOWORD(w));
        return CPropertyPage::OnCommand(w, l);
    }

  private:
    std::vector<std::string>& m_log;
};

// The script runs from a message posted during initialisation, so it acts inside the modal loop
// with the first page already set up.
class Sheet : public CPropertySheet {
  public:
    Sheet() : CPropertySheet("設定", nullptr) {}
    std::function<void(Sheet&)> script;
    bool OnInitDialog() override {
        CPropertySheet::OnInitDialog();
        PostMessage(WM_USER);
        return true;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_USER && script) script(*this);
        return CPropertySheet::WindowProc(msg, w, l);
    }
};

class PropertySheetTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterPages();
    }
    static void Key(UINT vk, bool shift = false, bool ctrl = false) {
        SendKeyStroke(vk, shift, ctrl);
        // The condition is never true, so this pumps for the full 100 ms and the stroke's effects
        // have time to arrive before the caller looks at focus or state.
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    }
};

TEST_F(PropertySheetTest, OkAppliesCreatedPagesInOrderAndStopsAtARefusal) {
    std::vector<std::string> log;
    Page a(kPageA, log), b(kPageB, log);
    Sheet sheet;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    // Each starting value is the opposite of what is expected, so a script that never ran fails
    // the test.
    bool applyAtStart = true, applyWhenModified = false, bCreatedAtStart = true;
    int activeAfterRefusal = -1;
    std::vector<std::string> logAfterRefusal;
    sheet.script = [&](Sheet& s) {
        bCreatedAtStart = b.GetSafeHwnd() != nullptr;
        applyAtStart = s.GetButton(CPropertySheet::kApplyId)->IsWindowEnabled();
        a.SetModified();
        applyWhenModified = s.GetButton(CPropertySheet::kApplyId)->IsWindowEnabled();
        // Apply with only the first page created: the second is not asked.
        s.GetButton(CPropertySheet::kApplyId)->Click();
        // Showing the second page creates it, which brings it into the next OK. Going back to the
        // first page then makes the switch caused by the refusal visible: the active index goes
        // from 0 to 1.
        s.SetActivePage(1);
        b.refuse = true;
        s.SetActivePage(0);
        s.GetButton(IDOK)->Click();
        activeAfterRefusal = s.GetActiveIndex();
        // Copied here because the second OK adds to the same log.
        logAfterRefusal = log;
        b.refuse = false;
        s.GetButton(IDOK)->Click();
    };
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_FALSE(bCreatedAtStart);
    EXPECT_FALSE(applyAtStart);
    EXPECT_TRUE(applyWhenModified);
    EXPECT_EQ(activeAfterRefusal, 1);
    EXPECT_EQ(logAfterRefusal,
              (std::vector<std::string>{"apply 9101", "apply 9101", "apply 9102"}));
    // One entry from Apply, two from the refused OK and two from the accepted one: 1 + 2 + 2 = 5.
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(PropertySheetTest, KeysWalkTheTabsThePageAndTheButtonsAndEnterClicksOnce) {
    std::vector<std::string> log;
    Page a(kPageA, log), b(kPageB, log);
    Sheet sheet;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    std::vector<UINT> walk;
    int afterCtrlTab = -1;
    bool radio2Checked = false;
    sheet.script = [&](Sheet& s) {
        // The walk starts on the first tab, so the first Tab key lands on the second one.
        s.GetTab(0)->SetFocus();
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        for (int i = 0; i < 5; ++i) {
            Key(VK_TAB);
            CWnd* f = CWnd::GetFocus();
            walk.push_back(f ? f->GetDlgCtrlID() : 0);
        }
        // Enter on the second radio button checks it, with one click.
        while (CWnd::GetFocus() != a.GetDlgItem(kRadio2)) Key(VK_TAB);
        Key(VK_RETURN);
        radio2Checked = static_cast<CButton*>(a.GetDlgItem(kRadio2))->GetCheck() == BST_CHECKED;
        // Ctrl+Tab: the second argument is Shift, the third Ctrl.
        Key(VK_TAB, false, true);
        afterCtrlTab = s.GetActiveIndex();
        Key(VK_ESCAPE);
    };
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Tab 2, the radio buttons, OK, Cancel (Apply is disabled).
    EXPECT_EQ(walk, (std::vector<UINT>{CPropertySheet::kFirstTabId + 1, kRadio1, kRadio2,
                                       static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}));
    EXPECT_TRUE(radio2Checked);
    // The walk passed over both radio buttons without clicking them; the single entry comes from
    // Enter.
    EXPECT_EQ(a.clicks, (std::vector<UINT>{kRadio2}));
    EXPECT_EQ(afterCtrlTab, 1);
    // Neither switching pages nor cancelling asks a page to apply.
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace kelva::ui::testing
