/*
 * These tests run real message boxes in their modal loops and check the result code, labels,
 * layout, beeps and timing. Since DoModal blocks, each test hands its box a script beforehand; the
 * box posts itself a message on activation and runs the script from inside the loop. A script has
 * to bring about the end of the box, by a key, by EndDialog or by letting its time run out, or the
 * call never returns. Values measured in a script are copied to locals of the test and compared
 * there or after the box has closed. The fixture collects beeps through a global hook, which it
 * replaces again after each test.
 */
#include "foundation/ui/message_box.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/standard_message_box.h"
#include "foundation/ui/app_option_data.h"
#include "input.h"
#include "platform/message_core.h"
#include "screenshot.h"
#include "testing/test_support.h"
#include "ui/keyboard.h"
#include "ui/resources.h"
#include "ui_fixture.h"

using namespace kelva::foundation;
using kelva::ui::CWnd;
using kelva::ui::SendKeyStroke;
using kelva::ui::testing::OffsetInTopLevel;
using kelva::ui::testing::PutKeyEvent;
using kelva::ui::testing::Screenshot;
using kelva::ui::testing::WaitFor;

namespace {

// A box that runs a script from its own queue once it is active, so the
// script's keys go through the modal loop as a person's would.
template <typename Base>
class Scripted : public Base {
  public:
    using Base::Base;
    // Set this before the box is shown. It is used up by its first run, and an empty one leaves
    // the box behaving like Base.
    std::function<void(Scripted&)> script;
    using Base::ClientSize;

  protected:
    // Without a window manager a new window may miss the focus when the
    // one before it has just gone; ask again until it has it.
    static constexpr UINT_PTR kActivateTimer = 99;
    void OnShowWindow(bool show, UINT status) override {
        Base::OnShowWindow(show, status);
        if (show) this->SetTimer(kActivateTimer, 100);
    }
    // Ticks repeat until one finds the box active, and only that tick stops the timer. Other ids
    // go on to Base, so that a timer of the box itself is still handled.
    void OnTimer(UINT_PTR id) override {
        if (id != kActivateTimer) return Base::OnTimer(id);
        if (CWnd::GetActiveWindow() == this)
            this->KillTimer(kActivateTimer);
        else
            this->SetActiveWindow();
    }
    void OnActivate(UINT state, CWnd* other, bool minimized) override {
        Base::OnActivate(state, other, minimized);
        // Posting instead of calling lets the activation finish first, so the script starts from
        // the message queue.
        if (state != WA_INACTIVE && script) this->PostMessage(WM_USER + 7);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_USER + 7 && script) {
            // Once the initial focus has been placed.
            kelva::ui::PumpPending();
            // The member is emptied before the script runs, so an activation caused by the script
            // itself finds nothing to post and cannot start it a second time.
            std::exchange(script, nullptr)(*this);
            return 0;
        }
        return Base::WindowProc(msg, w, l);
    }
};
using Box = Scripted<CMessageBoxDlg>;
using AutoBox = Scripted<CAutoCloseMessageDlg>;

// The window below a box: records every key and command that reaches it.
class DialogOwner : public kelva::ui::CDialog {
  public:
    static constexpr UINT kTemplate = 9401;
    // Register is static because it runs while the base class is still being constructed. It has
    // to put the template in place before CDialog is given its id.
    DialogOwner() : CDialog(Register()) {}
    // Keys and commands share this list in order of arrival. A command has bit 0x10000 set, so
    // IDOK is stored as 0x10001 and cannot be mistaken for a virtual key code.
    std::vector<UINT> keys;

    bool PreTranslateMessage(MSG* msg) override {
        // The key is noted before the base class can consume it, so keys that the dialog itself
        // handles are listed too.
        if (msg->message == WM_KEYDOWN) keys.push_back(static_cast<UINT>(msg->wParam));
        return CDialog::PreTranslateMessage(msg);
    }

  protected:
    bool OnCommand(WPARAM w, LPARAM) override {
        // The command is not passed on to CDialog, so pressing the default button is recorded
        // without the base class acting on it.
        keys.push_back(0x10000 | LOWORD(w));
        return true;
    }

  private:
    static UINT Register() {
        kelva::ui::DialogTemplate t;
        t.caption = "下の窓";
        t.width = 120;
        t.height = 40;
        // With a default button here, an Enter that slipped through from the box above could show
        // up as a command as well as a key.
        t.items = {{kelva::ui::DialogItem::Button, IDOK, "OK", RECT{10, 10, 60, 25},
                    WS_TABSTOP | BS_DEFPUSHBUTTON}};
        kelva::ui::RegisterDialogTemplate(kTemplate, t);
        return kTemplate;
    }
};

// The letter goes down and up while Alt (VK_MENU) is held; in another order it would be a plain
// letter and not a button's access key.
void Alt(CWnd& box, UINT letter) {
    PutKeyEvent(box, VK_MENU, true);
    PutKeyEvent(box, letter, true);
    PutKeyEvent(box, letter, false);
    PutKeyEvent(box, VK_MENU, false);
}

class MessageBoxTest : public kelva::ui::testing::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        kelva::ui::SetResourceFolder(KELVA_TEST_RESOURCE_DIR);
        // The hook captures this fixture, which is why TearDown must replace it before the object
        // goes away.
        MessageBeepHook() = [this](UINT bits) { beeps.push_back(bits); };
    }
    void TearDown() override {
        MessageBeepHook() = [](UINT) {};
        // Undoes the handler that the file error test installs, so that no later test meets it.
        SetStandardMessageBoxHandler(nullptr);
        UiTest::TearDown();
    }
    // Runs one box to its end and returns what DoModal gave. The caption is set empty on purpose:
    // the label test relies on this when it expects kAppTitle in the title bar.
    int Run(Box& box, UINT style, std::function<void(Box&)> script,
            const std::string& text = "保存しますか？") {
        box.SetText(text);
        box.SetCaption("");
        box.SetStyle(style);
        box.script = std::move(script);
        return box.DoModal();
    }
    std::vector<UINT> beeps;
};

TEST_F(MessageBoxTest, EachButtonSetReturnsTheRightCode) {
    // The factories capture the key by value, since the script they return runs later, inside the
    // box's loop.
    auto key = [](UINT vk) { return [vk](Box&) { SendKeyStroke(vk, false, false); }; };
    auto alt = [](UINT letter) { return [letter](Box& b) { Alt(b, letter); }; };
    // Keys queued while Tab is held are dropped: Enter comes once the
    // focus has moved, as a person would press it.
    auto tabEnter = [](Box&) {
        CWnd* before = CWnd::GetFocus();
        SendKeyStroke(VK_TAB, false, false);
        WaitFor([&] { return CWnd::GetFocus() != before; });
        SendKeyStroke(VK_RETURN, false, false);
    };
    struct Case {
        const char* what;
        UINT style;
        std::function<void(Box&)> act;
        int result;
    };
    // Esc answers with the last button: IDCANCEL for OK/Cancel, IDNO for Yes/No, and -1 where that
    // button is hidden. In a two-button set Tab goes straight from the first to the last, while
    // with three buttons it lands on the middle one. The set numbers end at 5 (MB_RETRYCANCEL), so
    // 9 falls back to a lone OK.
    const std::vector<Case> cases = {
        {"OK, Enter", MB_OK, key(VK_RETURN), IDOK},
        {"OK, Esc: the last button is hidden", MB_OK, key(VK_ESCAPE), -1},
        {"set above 5 is OK", 9, key(VK_RETURN), IDOK},
        {"OK/Cancel, Esc", MB_OKCANCEL, key(VK_ESCAPE), IDCANCEL},
        {"OK/Cancel, Tab and Enter", MB_OKCANCEL, tabEnter, IDCANCEL},
        {"OK/Cancel, Alt+O", MB_OKCANCEL, alt('O'), IDOK},
        {"Abort/Retry/Ignore, Alt+A", MB_ABORTRETRYIGNORE, alt('A'), IDABORT},
        {"Abort/Retry/Ignore, Alt+R", MB_ABORTRETRYIGNORE, alt('R'), IDRETRY},
        {"Abort/Retry/Ignore, Alt+I", MB_ABORTRETRYIGNORE, alt('I'), IDIGNORE},
        {"Abort/Retry/Ignore, Tab and Enter", MB_ABORTRETRYIGNORE, tabEnter, IDRETRY},
        {"Yes/No/Cancel, Alt+N", MB_YESNOCANCEL, alt('N'), IDNO},
        {"Yes/No/Cancel, Alt+Y", MB_YESNOCANCEL, alt('Y'), IDYES},
        {"Yes/No/Cancel, focus on the second", MB_YESNOCANCEL | MB_DEFBUTTON2, key(VK_RETURN),
         IDNO},
        {"Yes/No/Cancel, focus on the third", MB_YESNOCANCEL | MB_DEFBUTTON3, key(VK_RETURN),
         IDCANCEL},
        {"Yes/No with a warning, Esc", MB_YESNO | MB_ICONEXCLAMATION, key(VK_ESCAPE), IDNO},
        {"Yes/No, Alt+N", MB_YESNO, alt('N'), IDNO},
        {"Yes/No, Alt+C is no key of it", MB_YESNO,
         [](Box& b) {
             // Alt+C must leave the box open. The Enter after it then presses the focused first
             // button, so IDYES shows that the letter did nothing.
             Alt(b, 'C');
             SendKeyStroke(VK_RETURN, false, false);
         },
         IDYES},
        {"Retry/Cancel, Alt+R", MB_RETRYCANCEL, alt('R'), IDRETRY},
        {"Retry/Cancel, Enter", MB_RETRYCANCEL, key(VK_RETURN), IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box box;
        EXPECT_EQ(Run(box, c.style, c.act), c.result);
    }
}

TEST_F(MessageBoxTest, LabelsButtonsIconAndBeep) {
    // A null label means that the button must be hidden. Two-button sets use the first and last
    // places and leave the middle one out.
    struct Case {
        UINT style;
        const char *first, *middle, *last;
        bool icon;
    };
    const std::vector<Case> cases = {
        {MB_OK, "OK(&O)", nullptr, nullptr, false},
        {MB_OKCANCEL | MB_ICONHAND, "OK(&O)", nullptr, "キャンセル(&C)", true},
        {MB_ABORTRETRYIGNORE | MB_ICONQUESTION, "失敗(&A)", "再試行(&R)", "無視(&I)", true},
        {MB_YESNOCANCEL | MB_ICONASTERISK, "はい(&Y)", "いいえ(&N)", "キャンセル(&C)", true},
        {MB_YESNO | MB_ICONEXCLAMATION, "はい(&Y)", nullptr, "いいえ(&N)", true},
        {MB_RETRYCANCEL | 0x50, "再試行(&R)", nullptr, "キャンセル(&C)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The vector belongs to the fixture and outlives each box, so beeps of the previous case
        // have to go first.
        beeps.clear();
        Box box;
        Run(box, c.style, [&](Box& b) {
            // These ids name places in the row, not answers. For Abort/Retry/Ignore the button
            // found under IDOK carries the Abort label, and pressing it returns IDABORT.
            std::pair<UINT, const char*> want[] = {
                {IDOK, c.first}, {kMessageBoxMiddle, c.middle}, {IDCANCEL, c.last}};
            std::vector<CWnd*> shown;
            for (auto [id, label] : want) {
                EXPECT_EQ(b.Button(id).IsWindowVisible(), label != nullptr) << id;
                if (label) {
                    EXPECT_EQ(b.Button(id).GetWindowText(), label);
                    shown.push_back(&b.Button(id));
                }
            }
            EXPECT_EQ(b.GetDlgItem(kMessageBoxIcon)->IsWindowVisible(), c.icon);
            // The row is centred: as much room left of it as right of it.
            int left = OffsetInTopLevel(*shown.front()).x;
            // The room on the right is the client width less the last button's left edge and its
            // width. An odd remainder cannot be halved evenly, for example 101 into 50 and 51,
            // hence the tolerance of one pixel below.
            int right = b.ClientSize().cx - OffsetInTopLevel(*shown.back()).x -
                        shown.back()->GetClientRect().right;
            EXPECT_NEAR(left, right, 1);
            EXPECT_EQ(b.GetWindowText(), kAppTitle);  // no caption given
            b.EndDialog(0);
        });
        // The beep goes with the icon bits, also for 0x50, which has no icon.
        if (c.style & 0xF0) {
            EXPECT_EQ(beeps, std::vector<UINT>{c.style & 0xF0});
        } else {
            EXPECT_TRUE(beeps.empty());
        }
    }
}

TEST_F(MessageBoxTest, LayoutFollowsTheLongestLineAndCentresOnTheIcon) {
    // Positions are read while the box is open and handed out through captured locals, because the
    // box is gone once this returns.
    auto measure = [&](const std::string& text, UINT style) {
        Box box;
        SIZE size{};
        POINT textAt{};
        Run(
            box, style,
            [&](Box& b) {
                size = b.ClientSize();
                textAt = OffsetInTopLevel(*b.GetDlgItem(kMessageBoxText));
                b.EndDialog(0);
            },
            text);
        return std::make_pair(size, textAt);
    };
    const std::string shortLine = "短い行";
    const std::string longLine = "こちらはずっと長い行になっています。";
    auto [both, bothAt] = measure(shortLine + "\r\n" + longLine + "\r\n" + shortLine, MB_OK);
    auto [alone, aloneAt] = measure(longLine, MB_OK);
    auto [little, littleAt] = measure(shortLine, MB_OK);
    // Three lines are as wide as the longest of them alone, so the short lines add height but no
    // width.
    EXPECT_EQ(both.cx, alone.cx);
    EXPECT_GT(both.cy, alone.cy);
    EXPECT_LT(little.cx, alone.cx);

    // With an icon (32 x 32): the text starts right of it and, being one
    // line lower than the icon, is centred on it.
    auto [withIcon, iconTextAt] = measure(shortLine, MB_ICONASTERISK);
    int margin = littleAt.x;
    // The margin appears on both sides of the icon: with a margin of 10 the text would start at 10
    // + 32 + 10 = 52.
    EXPECT_EQ(iconTextAt.x, 2 * margin + 32);
    EXPECT_GT(iconTextAt.y, littleAt.y);
}

TEST_F(MessageBoxTest, HeldEnterEndsTheBoxOnceAndNothingReachesTheOwner) {
    DialogOwner owner;
    ASSERT_TRUE(owner.Create(nullptr));
    // The owner has to be active before the box opens, so that it is the window that gets the
    // activation back, along with any keys still queued.
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &owner; }));
    Box box(&owner);
    int result = Run(box, MB_YESNO, [](Box& b) {
        // The first key down already ends the box. The four repeats and the release are still on
        // their way, and they are what must not reach the owner.
        for (int i = 0; i < 5; ++i) PutKeyEvent(b, VK_RETURN, true);  // held: repeats
        PutKeyEvent(b, VK_RETURN, false);
    });
    EXPECT_EQ(result, IDYES);
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &owner; }));
    // Anything left in the queue is delivered now. Without this the list could look empty merely
    // because a stray key had not arrived yet.
    kelva::ui::PumpPending();
    EXPECT_TRUE(owner.keys.empty());
}

TEST_F(MessageBoxTest, AutoClosingBoxEndsAfterItsTimeOnTheFakeClock) {
    // Held by pointer so that it can be dropped halfway, before the later boxes run.
    auto pump = std::make_unique<kelva::platform::MessagePump>();
    AutoBox box;
    box.SetMessage("ページを印刷中です。");
    box.SetTimeout(3000);
    bool openBefore = false;
    SIZE size{};
    box.script = [&](AutoBox& b) {
        EXPECT_FALSE(b.Button(IDOK).IsWindowVisible());
        size = b.ClientSize();
        // 2999 ms leave the box one short of its limit, and it must still be running. The single
        // millisecond after that makes 3000 and ends it, which Show reports as IDOK.
        pump->Advance(std::chrono::milliseconds(2999));
        openBefore = b.IsModalRunning();
        pump->Advance(std::chrono::milliseconds(1));
    };
    EXPECT_EQ(box.Show(), IDOK);
    EXPECT_TRUE(openBefore);
    EXPECT_EQ(box.GetWindowText(), kAppTitle);
    pump.reset();

    // Shorter than the same box with its button, by the button's height.
    Box plain;
    SIZE plainSize{};
    int buttonHeight = 0;
    // MB_OK is zero, so this style is a lone OK button with an icon. Equal widths mean that the
    // auto-closing box leaves the same room beside its text.
    Run(
        plain, MB_ICONASTERISK,
        [&](Box& b) {
            plainSize = b.ClientSize();
            buttonHeight = b.Button(IDOK).GetClientRect().bottom;
            b.EndDialog(0);
        },
        "ページを印刷中です。");
    EXPECT_EQ(size.cx, plainSize.cx);
    EXPECT_EQ(size.cy, plainSize.cy - buttonHeight);

    // Enter ends it with IDOK, Esc with -1.
    for (auto [vk, want] : {std::pair{VK_RETURN, IDOK}, std::pair{VK_ESCAPE, -1}}) {
        AutoBox keyed;
        keyed.SetMessage("ページを印刷中です。");
        keyed.script = [vk](AutoBox&) { SendKeyStroke(vk, false, false); };
        EXPECT_EQ(keyed.Show(), want);
    }
}

TEST_F(MessageBoxTest, FileErrorsShowTheProgramsBox) {
    InstallStandardMessageBox();
    std::string seenText, seenCaption;
    bool hadButton = false;
    // Nothing of the box is reachable from here: a timer looks for it.
    HWND watcher = kelva::platform::CreateWindow([&](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg != WM_TIMER) return 0;
        // Ticks before the box is active find another window or none, and simply wait for the next
        // one.
        if (auto* box = dynamic_cast<CMessageBoxDlg*>(CWnd::GetActiveWindow())) {
            // Stopping the timer first keeps a later tick from reading the box again and sending a
            // second Enter.
            kelva::platform::KillTimer(h, 1);
            seenText = box->GetText();
            seenCaption = box->GetWindowText();
            hadButton = box->Button(IDOK).IsWindowVisible();
            SendKeyStroke(VK_RETURN, false, false);
        }
        return 0;
    });
    kelva::platform::SetTimer(watcher, 1, 20);
    ShowStandardMessageBox("ファイル User.css の書き込みに失敗しました。");
    kelva::platform::DestroyWindow(watcher);
    EXPECT_EQ(seenText, "ファイル User.css の書き込みに失敗しました。");
    EXPECT_EQ(seenCaption, kAppTitle);
    EXPECT_TRUE(hadButton);
}

// A message box as it looks, saved to look at.
TEST_F(MessageBoxTest, Screenshot) {
    Box box;
    Run(
        box, MB_YESNOCANCEL | MB_ICONEXCLAMATION,
        [](Box& b) {
            Screenshot s = Screenshot::Of(b);
            ASSERT_FALSE(s.Empty());
            kelva::testing::TempFolder tmp("shot");
            // With the variable set, the picture goes to that folder. Otherwise it goes to the
            // temporary folder made just above.
            const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
            EXPECT_TRUE(s.SavePng((keep ? std::string(keep) : tmp.Path()) + "/message-box.png"));
            // The warning triangle at the top left, the text's ink right of it.
            POINT icon = OffsetInTopLevel(*b.GetDlgItem(kMessageBoxIcon));
            EXPECT_GT(
                s.CountNear(RECT{icon.x, icon.y, icon.x + 32, icon.y + 32}, RGB(250, 204, 26), 8),
                100);
            POINT text = OffsetInTopLevel(*b.GetDlgItem(kMessageBoxText));
            RECT tr = b.GetDlgItem(kMessageBoxText)->GetClientRect();
            // The text's own client size is moved to its place in the box to get the area
            // searched. The wide tolerance of 80 also counts the greyish edge pixels of smoothed
            // letters as ink.
            EXPECT_GT(s.CountNear(RECT{text.x, text.y, text.x + tr.right, text.y + tr.bottom},
                                  RGB(0, 0, 0), 80),
                      30);
            b.EndDialog(0);
        },
        "ページの変更を保存しますか？\r\n保存しないと、入力した文字は消えます。");
}

}  // namespace
