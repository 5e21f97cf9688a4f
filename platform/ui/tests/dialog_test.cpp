#include "ui/dialog.h"

#include <functional>

#include "input.h"
#include "menu_script.h"
#include "ui/controls.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

constexpr UINT kTemplate = 9001;
constexpr UINT kThird = 1001;
constexpr UINT kLabel = 1002;

void RegisterTestDialog() {
    DialogTemplate t;
    t.caption = "確認";
    t.width = 194;
    t.height = 75;
    t.items = {
        {DialogItem::Static, kLabel, "保存しますか？", RECT{7, 7, 187, 30}, 0},
        {DialogItem::Button, IDOK, "はい(&Y)", RECT{7, 50, 57, 64}, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {DialogItem::Button, kThird, "いいえ(&N)", RECT{72, 50, 122, 64}, WS_TABSTOP},
        {DialogItem::Button, IDCANCEL, "キャンセル", RECT{137, 50, 187, 64}, WS_TABSTOP},
    };
    RegisterDialogTemplate(kTemplate, t);
}

// A dialog that runs a script once it is shown, from its own queue, so the
// script's keys go through the modal loop like a person's.
class ScriptedDialog : public CDialog {
  public:
    explicit ScriptedDialog(CWnd* parent = nullptr) : CDialog(kTemplate, parent) {}
    std::function<void(ScriptedDialog&)> script;
    std::function<bool(MSG*)> preTranslate;
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, WPARAM>> notices;

    std::function<void(ScriptedDialog&)> atInit;
    bool shown = false;

    bool OnInitDialog() override {
        CDialog::OnInitDialog();
        if (atInit) atInit(*this);
        PostMessage(WM_USER);
        return true;
    }
    void OnShowWindow(bool show, UINT status) override {
        shown = shown || show;
        CDialog::OnShowWindow(show, status);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_USER && script) script(*this);
        if (msg == WM_ACTIVATE || msg == WM_ENTERMENULOOP || msg == WM_EXITMENULOOP ||
            msg == WM_ENABLE)
            notices.emplace_back(msg, w);
        if (msg == WM_COMMAND) commands.push_back(LOWORD(w));
        return CDialog::WindowProc(msg, w, l);
    }
    bool PreTranslateMessage(MSG* msg) override {
        if (preTranslate && preTranslate(msg)) return true;
        return CDialog::PreTranslateMessage(msg);
    }
    bool OnCommand(WPARAM w, LPARAM l) override {
        if (LOWORD(w) == kThird) {
            EndDialog(IDNO);
            return true;
        }
        return CDialog::OnCommand(w, l);
    }
    UINT FocusId() {
        CWnd* f = GetFocus();
        return f ? f->GetDlgCtrlID() : 0;
    }
};

class DialogTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        RegisterTestDialog();
    }
};

// Keys reach the dialog only once it is the active window.
void WhenActive(ScriptedDialog& d, std::function<void()> then) {
    WaitFor([&] { return CWnd::GetActiveWindow() == &d; });
    then();
}

TEST_F(DialogTest, ModalDialogEndsWithItsResult) {
    struct Case {
        const char* what;
        std::function<void(ScriptedDialog&)> act;
        int result;
    };
    const Case cases[] = {
        {"EndDialog from a posted message", [](ScriptedDialog& d) { d.EndDialog(42); }, 42},
        {"Enter on the focused default button",
         [](ScriptedDialog& d) { WhenActive(d, [] { SendKeyStroke(VK_RETURN, false, false); }); },
         IDOK},
        {"Esc cancels",
         [](ScriptedDialog& d) { WhenActive(d, [] { SendKeyStroke(VK_ESCAPE, false, false); }); },
         IDCANCEL},
        {"Tab then Enter presses the next button",
         [](ScriptedDialog& d) {
             WhenActive(d, [] {
                 SendKeyStroke(VK_TAB, false, false);
                 SendKeyStroke(VK_RETURN, false, false);
             });
         },
         IDNO},
        {"Shift+Tab wraps back to the last button",
         [](ScriptedDialog& d) {
             WhenActive(d, [] {
                 SendKeyStroke(VK_TAB, true, false);
                 SendKeyStroke(VK_RETURN, false, false);
             });
         },
         IDCANCEL},
        {"closing the window cancels", [](ScriptedDialog& d) { d.SendMessage(WM_CLOSE); },
         IDCANCEL},
        {"destroyed from outside", [](ScriptedDialog& d) { d.DestroyWindow(); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialog d;
        d.script = c.act;
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(d.GetSafeHwnd(), nullptr);
    }
    // Ended while initialising: the result comes back and nothing shows.
    ScriptedDialog early;
    early.atInit = [](ScriptedDialog& d) { d.EndDialog(IDABORT); };
    EXPECT_EQ(early.DoModal(), IDABORT);
    EXPECT_FALSE(early.shown);
}

// WM_QUIT ends the modal loop with -1 and stays for the outer loop.
TEST_F(DialogTest, QuitDuringAModalLoopReachesTheOuterLoop) {
    ScriptedDialog d;
    d.script = [](ScriptedDialog&) { platform::PostQuitMessage(3); };
    EXPECT_EQ(d.DoModal(), -1);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(RunMessageLoop(), 3);
    EXPECT_FALSE(QuitRequested());
}

TEST_F(DialogTest, MissingTemplateGivesMinusOne) {
    CDialog d(4242);
    EXPECT_EQ(d.DoModal(), -1);
}

TEST_F(DialogTest, SyntheticTabWalksTabStopsInOrderAndSkipsDisabled) {
    ScriptedDialog d;
    ASSERT_TRUE(d.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    EXPECT_EQ(d.FocusId(), UINT(IDOK));  // first tab stop; the label has none

    std::vector<UINT> seen;
    for (int i = 0; i < 3; ++i) {
        SendKeyStroke(VK_TAB, false, false);
        UINT before = d.FocusId();
        WaitFor([&] { return d.FocusId() != before; });
        seen.push_back(d.FocusId());
    }
    EXPECT_EQ(seen, (std::vector<UINT>{kThird, IDCANCEL, IDOK}));

    d.GetDlgItem(kThird)->EnableWindow(false);
    SendKeyStroke(VK_TAB, false, false);
    WaitFor([&] { return d.FocusId() != UINT(IDOK); });
    EXPECT_EQ(d.FocusId(), UINT(IDCANCEL));
    SendKeyStroke(VK_TAB, true, false);
    WaitFor([&] { return d.FocusId() != UINT(IDCANCEL); });
    EXPECT_EQ(d.FocusId(), UINT(IDOK));
    EXPECT_TRUE(WaitFor([] { return !IsKeyDown(VK_SHIFT); }));
    d.DestroyWindow();
}

// The pre-translation chain sees a key on the focused control first, then
// on the dialog; a handler that takes it stops it there.
TEST_F(DialogTest, PreTranslationRunsFromControlToDialogAndCanSwallow) {
    ScriptedDialog d;
    std::vector<HWND> targets;
    d.preTranslate = [&](MSG* m) {
        if (m->message != WM_KEYDOWN || m->wParam != VK_TAB) return false;
        targets.push_back(m->hwnd);
        return targets.size() == 1;  // the first Tab is swallowed
    };
    ASSERT_TRUE(d.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    SendKeyStroke(VK_TAB, false, false);
    SendKeyStroke(VK_TAB, false, false);
    ASSERT_TRUE(WaitFor([&] { return targets.size() == 2; }));
    EXPECT_EQ(targets[0], d.GetDlgItem(IDOK)->GetSafeHwnd());
    WaitFor([&] { return d.FocusId() == kThird; });
    EXPECT_EQ(d.FocusId(), kThird);  // one Tab moved the focus, not two
    d.DestroyWindow();
}

// A held key sends repeats; waiting for its release and dropping what
// queued meanwhile makes it act once.
TEST_F(DialogTest, HeldKeyActsOnceAfterWaitingForItsRelease) {
    ScriptedDialog d;
    int tabs = 0;
    d.preTranslate = [&](MSG* m) {
        if (m->message != WM_KEYDOWN || m->wParam != VK_TAB) return false;
        ++tabs;
        CWnd* next = d.GetNextDlgTabItem(CWnd::GetFocus(), false);
        next->SetFocus();
        WaitKeyReleased(VK_TAB);
        return true;
    };
    ASSERT_TRUE(d.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    for (int i = 0; i < 4; ++i) PutKeyEvent(d, VK_TAB, true);  // down and three repeats
    PutKeyEvent(d, VK_TAB, false);
    ASSERT_TRUE(WaitFor([&] { return tabs > 0 && !IsKeyDown(VK_TAB); }));
    PumpPending();
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(d.FocusId(), kThird);

    // A key still down when the process loses its last active window is
    // forgotten: its release will go elsewhere, and a wait must not hang.
    d.preTranslate = nullptr;
    PutKeyEvent(d, VK_SPACE, true);
    ASSERT_TRUE(WaitFor([] { return IsKeyDown(VK_SPACE); }));
    d.DestroyWindow();
    EXPECT_FALSE(IsKeyDown(VK_SPACE));
    WaitKeyReleased(VK_SPACE);
}

// A modal dialog over another disables and deactivates it; when it ends,
// its owner is enabled and active again.
TEST_F(DialogTest, ModalChildDisablesItsOwnerUntilItEnds) {
    ScriptedDialog owner;
    ASSERT_TRUE(owner.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &owner; }));
    bool ownerEnabledInside = true;
    CWnd* activeInside = nullptr;
    ScriptedDialog child(&owner);
    child.script = [&](ScriptedDialog& d) {
        WaitFor([&] { return CWnd::GetActiveWindow() == &d; });
        ownerEnabledInside = owner.IsWindowEnabled();
        activeInside = CWnd::GetActiveWindow();
        d.EndDialog(IDOK);
    };
    owner.notices.clear();
    EXPECT_EQ(child.DoModal(), IDOK);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_EQ(activeInside, &child);
    EXPECT_TRUE(owner.IsWindowEnabled());
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &owner; }));
    // Deactivated for the child, then active again.
    std::vector<std::pair<UINT, WPARAM>> activations;
    for (auto n : owner.notices)
        if (n.first == WM_ACTIVATE) activations.push_back(n);
    ASSERT_GE(activations.size(), 2u);
    EXPECT_EQ(activations.front().second, WPARAM(WA_INACTIVE));
    EXPECT_EQ(activations.back().second, WPARAM(WA_ACTIVE));
    owner.DestroyWindow();
}

// Menu mode turns the synthesised Tab into Down, so it walks menu items.
TEST_F(DialogTest, PopupMenuTellsItsOwnerAndTabWalksItemsInMenuMode) {
    ScriptedDialog d;
    ASSERT_TRUE(d.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    CMenu menu;
    menu.AppendMenu(501, "開く(&O)");
    menu.AppendMenu(502, "閉じる(&C)");
    menu.AppendMenu(503, "終了(&X)");
    d.notices.clear();
    auto tab = [] { SendKeyStroke(VK_TAB, false, false); };
    MenuScript choose(menu, {[] { SetMenuMode(true); }, tab, tab,
                             [] { SendKeyStroke(VK_RETURN, false, false); }});
    choose.Start();
    UINT chosen = menu.TrackPopupMenu(&d);
    SetMenuMode(false);
    EXPECT_EQ(chosen, 502u);
    std::vector<UINT> loop;
    for (auto n : d.notices)
        if (n.first == WM_ENTERMENULOOP || n.first == WM_EXITMENULOOP) loop.push_back(n.first);
    EXPECT_EQ(loop, (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
    ASSERT_TRUE(WaitFor([&] { return !d.commands.empty(); }));
    EXPECT_EQ(d.commands.back(), 502u);
    EXPECT_EQ(CWnd::GetActiveWindow(), &d);  // the menu never deactivated it

    // Closed with Esc: the loop still ends with its exit notice.
    d.notices.clear();
    MenuScript cancel(menu, {[] { SendKeyStroke(VK_ESCAPE, false, false); }});
    cancel.Start();
    EXPECT_EQ(menu.TrackPopupMenu(&d), 0u);
    ASSERT_EQ(d.notices.size(), 2u);
    EXPECT_EQ(d.notices.back().first, WM_EXITMENULOOP);
    d.DestroyWindow();
}

}  // namespace
}  // namespace kelva::ui::testing
