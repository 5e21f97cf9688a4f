#include "foundation/ui/auto_scan_dialog.h"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/ui/app_option_data.h"
#include "menu_script.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui_fixture.h"

using namespace kelva::foundation;
using kelva::ui::CWnd;
using kelva::ui::DialogItem;
using kelva::ui::DialogTemplate;
using kelva::ui::testing::MenuScript;
using kelva::ui::testing::WaitFor;
using std::chrono::milliseconds;

namespace {

constexpr UINT kDialog = 9201;
constexpr UINT kPanel = 9202;
constexpr UINT kThird = 1001;

void RegisterTemplates() {
    DialogTemplate t;
    t.caption = "お気に入り";
    t.width = 194;
    t.height = 75;
    t.items = {
        {DialogItem::Static, 1000, "どれかを選んでください。", RECT{7, 7, 187, 20}, 0},
        {DialogItem::Button, IDOK, "OK", RECT{7, 50, 57, 64}, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {DialogItem::Button, kThird, "整理", RECT{72, 50, 122, 64}, WS_TABSTOP},
        {DialogItem::Button, IDCANCEL, "キャンセル", RECT{137, 50, 187, 64}, WS_TABSTOP},
    };
    kelva::ui::RegisterDialogTemplate(kDialog, t);
    DialogTemplate panel;
    panel.child = true;
    panel.width = 60;
    panel.height = 20;
    panel.items = {{DialogItem::Button, 1200, "書く", RECT{2, 2, 50, 16}, WS_TABSTOP}};
    kelva::ui::RegisterDialogTemplate(kPanel, panel);
}

void SetOption(const char* autoScan, int seconds) {
    GetAppOptionData().m_support.m_autoScan = autoScan;
    GetAppOptionData().m_support.m_autoScanInterval = seconds;
}

class ScanDialog : public CAutoScanDialog {
  public:
    explicit ScanDialog(CWnd* parent = nullptr) : CAutoScanDialog(kDialog, parent) {}
    UINT FocusId() const {
        CWnd* f = CWnd::GetFocus();
        return f && f->GetParent() == this ? f->GetDlgCtrlID() : 0;
    }
    int ticks = 0;
    std::function<void()> whenActive;  // run once, from the queue, when active

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_USER && whenActive) std::exchange(whenActive, nullptr)();
        return CAutoScanDialog::WindowProc(msg, w, l);
    }

  protected:
    void OnActivate(UINT state, CWnd* other, bool minimized) override {
        CAutoScanDialog::OnActivate(state, other, minimized);
        if (state != WA_INACTIVE && whenActive) PostMessage(WM_USER);
    }
    void OnTimer(UINT_PTR id) override {
        ++ticks;
        CAutoScanDialog::OnTimer(id);
    }
};

class AutoScanTest : public kelva::ui::testing::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterTemplates();
        SetOption("する", 2);
        pump = std::make_unique<kelva::platform::MessagePump>();
    }
    void TearDown() override {
        pump.reset();
        GetAppOptionData().m_support.SetDefaults();
        UiTest::TearDown();
    }
    // Opens the dialog and waits until it is the active window.
    void Open(ScanDialog& d) {
        ASSERT_TRUE(d.Create(nullptr));
        ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    }
    // Moves the fake clock, then lets the synthesised keys arrive. Returns
    // the focused control afterwards.
    UINT AdvanceAndSettle(ScanDialog& d, int ms) {
        UINT before = d.FocusId();
        int ticks = d.ticks;
        pump->Advance(milliseconds(ms));
        if (d.ticks > ticks && CWnd::GetActiveWindow() == &d)
            WaitFor([&] { return d.FocusId() != before; });
        kelva::ui::PumpPending();
        return d.FocusId();
    }
    std::unique_ptr<kelva::platform::MessagePump> pump;
};

TEST_F(AutoScanTest, TimerWalksTheFocusOverTheControlsWhileActive) {
    ScanDialog d;
    Open(d);
    ASSERT_EQ(d.FocusId(), UINT(IDOK));
    EXPECT_EQ(AdvanceAndSettle(d, 1999), UINT(IDOK));
    EXPECT_EQ(AdvanceAndSettle(d, 1), kThird);
    EXPECT_EQ(AdvanceAndSettle(d, 2000), UINT(IDCANCEL));
    EXPECT_EQ(AdvanceAndSettle(d, 2000), UINT(IDOK));  // wraps, the label has no tab stop
    EXPECT_EQ(d.ticks, 3);
}

TEST_F(AutoScanTest, OnlyTheExactYesStartsTheTimer) {
    const char* values[] = {"しない", "", "する ", "yes", "1"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        SetOption(v, 1);
        ScanDialog d;
        Open(d);
        EXPECT_EQ(AdvanceAndSettle(d, 10000), UINT(IDOK));
        EXPECT_EQ(d.ticks, 0);
        d.EnableAutoScan(true, true);
        EXPECT_EQ(AdvanceAndSettle(d, 10000), UINT(IDOK));
        EXPECT_EQ(d.ticks, 0);
    }
}

TEST_F(AutoScanTest, NewIntervalTakesEffectAtTheNextStartOnly) {
    ScanDialog d;
    Open(d);
    SetOption("する", 5);
    EXPECT_EQ(AdvanceAndSettle(d, 2000), kThird);  // still the old period
    // A pause and resume, as around a key press, restarts with the new one.
    d.EnableAutoScan(false, true);
    d.EnableAutoScan(true, true);
    EXPECT_EQ(AdvanceAndSettle(d, 4999), kThird);
    EXPECT_EQ(AdvanceAndSettle(d, 1), UINT(IDCANCEL));
}

TEST_F(AutoScanTest, PauseWithoutApplyLeavesTheTimerUntilTheNextActivation) {
    ScanDialog d;
    Open(d);
    d.EnableAutoScan(false, false);
    EXPECT_EQ(AdvanceAndSettle(d, 2000), kThird);  // keeps running

    // Another window takes the activation and gives it back: nothing starts.
    ScanDialog other;
    other.EnableAutoScan(false, false);
    Open(other);
    d.SetActiveWindow();
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    int ticks = d.ticks;
    EXPECT_EQ(AdvanceAndSettle(d, 10000), kThird);
    EXPECT_EQ(d.ticks, ticks);
}

TEST_F(AutoScanTest, InactiveOrDisabledDialogPressesNothing) {
    ScanDialog d;
    Open(d);
    ScanDialog other;
    other.EnableAutoScan(false, false);
    Open(other);  // d is deactivated: its timer stops
    UINT otherFocus = other.FocusId();
    int ticks = d.ticks;
    pump->Advance(milliseconds(10000));
    kelva::ui::PumpPending();
    EXPECT_EQ(d.ticks, ticks);
    EXPECT_EQ(other.FocusId(), otherFocus);

    // A tick that still arrives while another window is active is ignored.
    d.SetTimer(CAutoScanDialog::kAutoScanTimerId, 1000);
    pump->Advance(milliseconds(1000));
    kelva::ui::PumpPending();
    EXPECT_EQ(d.ticks, ticks + 1);
    EXPECT_EQ(other.FocusId(), otherFocus);
    d.KillTimer(CAutoScanDialog::kAutoScanTimerId);

    // Disabled (a modal dialog of its own is open): activation starts nothing.
    other.DestroyWindow();
    d.EnableWindow(false);
    d.SetActiveWindow();
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    EXPECT_EQ(AdvanceAndSettle(d, 10000), UINT(IDOK));
    EXPECT_EQ(d.ticks, ticks + 1);
}

TEST_F(AutoScanTest, ModalChildScansItselfWhileItsOwnerIsQuiet) {
    ScanDialog owner;
    Open(owner);
    ScanDialog child(&owner);
    std::vector<UINT> childFocus;
    bool ownerEnabled = true;
    int ownerTicks = owner.ticks;
    child.whenActive = [&] {
        ownerEnabled = owner.IsWindowEnabled();
        childFocus.push_back(AdvanceAndSettle(child, 2000));
        childFocus.push_back(AdvanceAndSettle(child, 2000));
        child.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(child.DoModal(), IDCANCEL);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(childFocus, (std::vector<UINT>{kThird, UINT(IDCANCEL)}));
    EXPECT_EQ(owner.ticks, ownerTicks);

    // Active and enabled again, its focus where it was: the owner scans on.
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &owner; }));
    EXPECT_EQ(owner.FocusId(), UINT(IDOK));
    EXPECT_EQ(AdvanceAndSettle(owner, 2000), kThird);
}

// In a menu of a scanning dialog the ticks walk the menu items; menu mode
// is on only while the menu runs, however it closes.
TEST_F(AutoScanTest, TicksWalkTheItemsOfTheDialogsMenu) {
    ScanDialog d;
    Open(d);
    kelva::ui::CMenu menu;
    menu.AppendMenu(501, "追加");
    menu.AppendMenu(502, "整理");
    bool modeInside = false;
    auto tick = [&] { pump->Advance(milliseconds(2000)); };
    MenuScript choose(menu, {[&] { modeInside = kelva::ui::GetMenuMode(); }, tick, tick,
                             [] { kelva::ui::SendKeyStroke(VK_RETURN, false, false); }});
    choose.Start();
    EXPECT_EQ(menu.TrackPopupMenu(&d), 502u);
    EXPECT_TRUE(modeInside);
    EXPECT_FALSE(kelva::ui::GetMenuMode());
    EXPECT_EQ(d.ticks, 2);

    MenuScript cancel(menu, {[] { kelva::ui::SendKeyStroke(VK_ESCAPE, false, false); }});
    cancel.Start();
    EXPECT_EQ(menu.TrackPopupMenu(&d), 0u);
    EXPECT_FALSE(kelva::ui::GetMenuMode());
    // The dialog kept the activation and its focus, and scans on.
    EXPECT_EQ(CWnd::GetActiveWindow(), &d);
    EXPECT_EQ(AdvanceAndSettle(d, 2000), kThird);
}

TEST_F(AutoScanTest, ChildPanelTicksPressNothing) {
    ScanDialog d;
    d.EnableAutoScan(false, false);
    Open(d);
    CAutoScanDialog panel(kPanel, &d);
    ASSERT_TRUE(panel.Create(&d, POINT{4, 4}));
    panel.EnableAutoScan(true, true);  // starts: enabled and allowed
    UINT before = d.FocusId();
    pump->Advance(milliseconds(10000));
    kelva::ui::PumpPending();
    EXPECT_EQ(d.FocusId(), before);
    EXPECT_NE(CWnd::GetActiveWindow(), &panel);
}

// Once on the real clock: the timer runs through GTK's loop, not the pump.
TEST_F(AutoScanTest, RealTimerPressesTabOnce) {
    pump.reset();
    SetOption("する", 1);
    ScanDialog d;
    Open(d);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(kelva::ui::PumpUntil([&] { return d.FocusId() == kThird; }, milliseconds(5000)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(900));
    EXPECT_EQ(d.ticks, 1);
}

}  // namespace
