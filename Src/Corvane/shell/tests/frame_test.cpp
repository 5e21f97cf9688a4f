// The main frame's rules over a fake window: window modes, placement,
// accessibility, the option-change flags, instance notices, auto-scan and
// the close sequence.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/ui/frame_hooks.h"
#include "shell/shell_ids.h"
#include "shell_fixture.h"

namespace kelva::shell::testing {

namespace {

// Drives a frame through its messages and checks what comes out at its fakes. Each test starts
// with one open frame that has a FakeFrameWindow for its window and a FakeView for its page;
// commands and notices go in through SendMessage, and the effects are read from the window's
// fields, the two logs and the options. The frame's own options, the application's options and the
// options file are separate stores, and several tests give them different values to see which one
// a step reads or writes. Work that is posted or left to idle time shows only after the pump has
// run.
class FrameTest : public ShellTest {
  protected:
    // What opening the frame leaves queued is delivered here and the window's log emptied, so that
    // the exact log comparisons in the tests see only their own steps.
    FrameTest() {
        frame = app->OpenNewFrame();
        window = &WindowOf(frame);
        frame->SetView(&view);
        pump.RunPending();
        window->log.clear();
    }
    // SendMessage returns after the handler has run, so direct effects can be checked at once;
    // only posted and idle work needs the pump.
    LRESULT Command(UINT id) { return platform::SendMessage(frame->Handle(), WM_COMMAND, id, 0); }

    FakeView view;
    CCorvaneFrame* frame = nullptr;
    FakeFrameWindow* window = nullptr;
};

TEST_F(FrameTest, F12CyclesThreeModesAndComesBackToThePlacementItLeft) {
    // Gives the frame a normal placement to come back to, one that differs from the full screen's
    // 0, 0, 1280, 1024 on every side.
    window->UserMove(RECT{40, 60, 840, 660});
    EXPECT_EQ(frame->GetWindowMode(), WindowMode::WithControls);
    struct Step {
        WindowMode mode;
        bool menu, caption, menuBar, addressBar, statusBar;
        const char* option;
    } steps[] = {
        {WindowMode::WithoutControls, true, true, false, false, true, "操作部なし"},
        {WindowMode::FullScreen, false, false, false, false, false, "全画面表示"},
        // Back as the window was made: without the text menu.
        {WindowMode::WithControls, false, true, true, true, true, "操作部あり"},
    };
    // The mode carries over from one round to the next, so the rows must stand in the order of the
    // cycle. Each change must also reach the application's options as the text in option, which
    // doubles as the label of a failure.
    for (const Step& s : steps) {
        Command(ID_TOGGLE_CONTROLS);
        pump.RunPending();
        EXPECT_EQ(frame->GetWindowMode(), s.mode) << s.option;
        EXPECT_EQ(window->menu, s.menu) << s.option;
        EXPECT_EQ(window->caption, s.caption) << s.option;
        EXPECT_EQ(window->IsBarVisible(FrameBar::MenuBar), s.menuBar) << s.option;
        EXPECT_EQ(window->IsBarVisible(FrameBar::AddressBar), s.addressBar) << s.option;
        EXPECT_EQ(window->IsBarVisible(FrameBar::StatusBar), s.statusBar) << s.option;
        EXPECT_EQ(app->GetOptions().m_etc.m_windowMode, s.option);
        if (s.mode == WindowMode::FullScreen) {
            EXPECT_EQ(window->rect.left, 0);
            EXPECT_EQ(window->rect.right, window->screen.cx);
            EXPECT_EQ(window->rect.bottom, window->screen.cy);
        } else {
            EXPECT_EQ(window->rect.left, 40) << s.option;
            EXPECT_EQ(window->rect.bottom, 660) << s.option;
        }
    }
    EXPECT_FALSE(window->topmost);
}

TEST_F(FrameTest, FullScreenKeepsTheTopmostStyleForTheWayBack) {
    // Set before the second frame is opened, because the frame made by the fixture was created
    // without the option. Full screen then takes the style off, and leaving it must put it back.
    app->GetOptions().m_etc.m_topmost = "する";
    auto* second = app->OpenNewFrame();
    FakeFrameWindow& w = WindowOf(second);
    EXPECT_TRUE(w.topmost);
    second->ApplyWindowMode(WindowMode::FullScreen, true);
    EXPECT_FALSE(w.topmost);
    second->ApplyWindowMode(WindowMode::WithControls, true);
    EXPECT_TRUE(w.topmost);
}

TEST_F(FrameTest, AccessibilityOffAndOnRestoresTheWindowsDisplay) {
    auto& own = frame->Options();
    // Three values unlike those of the switched-off state (しない, -1 and 100), so that both losing
    // them and restoring them can be seen.
    own.m_hiragana.m_display = "する";
    own.m_colorSize.m_colorNumber = 2;
    own.m_colorSize.m_zoom = 150;

    Command(ID_ACCESSIBILITY_OFF);
    EXPECT_FALSE(frame->IsAccessibilityOn());
    EXPECT_EQ(own.m_hiragana.m_display, "しない");
    EXPECT_EQ(own.m_colorSize.m_colorNumber, -1);
    EXPECT_EQ(own.m_colorSize.m_zoom, 100u);
    EXPECT_EQ(view.log, (std::vector<std::string>{"refresh"}));  // 0x53 reloads the page
    // A second switch-off must not store the display again: it would put 100 over the remembered
    // 150, and switching on below would bring back the wrong zoom.
    Command(ID_ACCESSIBILITY_OFF);                               // already off: nothing
    EXPECT_EQ(view.log.size(), 1u);
    EXPECT_EQ(own.m_colorSize.m_zoom, 100u);

    Command(ID_ACCESSIBILITY_ON);
    EXPECT_TRUE(frame->IsAccessibilityOn());
    EXPECT_EQ(own.m_hiragana.m_display, "する");
    EXPECT_EQ(own.m_colorSize.m_colorNumber, 2);
    EXPECT_EQ(own.m_colorSize.m_zoom, 150u);

    // The address bar's button switches both ways, keeping the software
    // keyboard from opening during the reload.
    app->GetOptions().m_support.m_autoKeyboard = "する";
    // The application's option itself is changed for the time of the reload. It reads しない until
    // the idle update puts する back, which is why it is checked on both sides of the pump.
    Command(ID_ACCESSIBILITY_TOGGLE);
    EXPECT_FALSE(frame->IsAccessibilityOn());
    EXPECT_EQ(app->GetOptions().m_support.m_autoKeyboard, "しない");
    pump.RunPending();  // the idle update
    EXPECT_EQ(app->GetOptions().m_support.m_autoKeyboard, "する");
    Command(ID_ACCESSIBILITY_TOGGLE);
    EXPECT_TRUE(frame->IsAccessibilityOn());
    EXPECT_EQ(own.m_colorSize.m_zoom, 150u);
}

TEST_F(FrameTest, OptionFlagsActInTheirOrder) {
    app->GetOptions().m_etc.m_maximize = "する";
    app->GetOptions().m_etc.m_topmost = "する";
    app->GetOptions().m_menu.m_position = "下";
    // The cases share one frame and run in order, and a switch made by one holds for the next.
    // Flags combine: 0x211 is 0x200, 0x10 and 0x1, giving "loaded", "style" and the address bar's
    // move. Where 0x2 is set too, as in 0x13, the page is refreshed and the style sheet is not
    // applied separately.
    struct Case {
        UINT message;
        WPARAM flags;
        std::vector<std::string> view, window;
    } cases[] = {
        {UWM_OPTION_CHANGED, 0x1, {}, {"address-bottom", "layout"}},
        {UWM_OPTION_CHANGED, 0x2 | 0x10, {"refresh"}, {}},
        {UWM_OPTION_CHANGED, 0x10, {"style"}, {}},
        {UWM_OPTION_CHANGED, 0x4 | 0x8, {}, {"show 3"}},
        {UWM_OPTION_CHANGED, 0x200, {}, {}},  // not an option-change flag
        {UWM_APPLY_SETTINGS, 0x4, {}, {}},    // not an apply flag
        {UWM_APPLY_SETTINGS, 0x211, {"style", "loaded"}, {"address-bottom", "layout"}},
        {UWM_APPLY_SETTINGS, 0x13, {"refresh"}, {"address-bottom", "layout"}},
        {UWM_APPLY_SETTINGS, 0x53 | 0x10, {"refresh"}, {"address-bottom", "layout"}},
        // Accessibility is off now: the style sheet is left alone.
        {UWM_APPLY_SETTINGS, 0x10, {}, {}},
        {UWM_APPLY_SETTINGS, 0x33, {"refresh"}, {"address-bottom", "layout"}},
    };
    for (const Case& c : cases) {
        view.log.clear();
        window->log.clear();
        platform::SendMessage(frame->Handle(), c.message, c.flags, 0);
        EXPECT_EQ(view.log, c.view) << std::hex << c.message << " " << c.flags;
        EXPECT_EQ(window->log, c.window) << std::hex << c.message << " " << c.flags;
    }
    // The fake stores the topmost style without logging it, so the table cannot show it and the
    // field is checked here.
    EXPECT_TRUE(window->topmost);
}

TEST_F(FrameTest, ReloadingWindowSettingsKeepsTheWindowsOwnDisplay) {
    auto& own = frame->Options();
    own.m_hiragana.m_display = "する";
    own.m_colorSize.m_zoom = 130;
    own.m_colorSize.m_colorNumber = 1;
    auto& global = app->GetOptions();
    global.m_hiragana.m_form = "ひらがなのみ";
    global.m_colorSize.m_textColor = RGB(1, 2, 3);
    // Unlike the window's own 130, so a reload that copied the whole colour and size block would
    // be caught. Only the display switch, the zoom and the colour number stay the window's; the
    // form and the text colour follow the application.
    global.m_colorSize.m_zoom = 200;
    platform::SendMessage(frame->Handle(), UWM_OPTION_CHANGED, kReloadWindowSettings, 0);
    EXPECT_EQ(own.m_hiragana.m_form, "ひらがなのみ");
    EXPECT_EQ(own.m_colorSize.m_textColor, RGB(1, 2, 3));
    EXPECT_EQ(own.m_hiragana.m_display, "する");
    EXPECT_EQ(own.m_colorSize.m_zoom, 130u);
    EXPECT_EQ(own.m_colorSize.m_colorNumber, 1);
}

TEST_F(FrameTest, ResetDisplayStopsReadingAndShowsThePageAsItIs) {
    view.reading = true;
    frame->Options().m_colorSize.m_zoom = 180;
    Command(ID_RESET_DISPLAY);
    EXPECT_EQ(view.log, (std::vector<std::string>{"stop-reading", "refresh"}));
    EXPECT_EQ(frame->Options().m_colorSize.m_zoom, 100u);
    EXPECT_TRUE(frame->IsAccessibilityOn());
    view.log.clear();
    Command(ID_ACCESSIBILITY_OFF);
    // Switching off refreshes the page and logs it; without this the check below would find that
    // entry instead of one from the reset.
    view.log.clear();
    Command(ID_RESET_DISPLAY);  // only while the functions are on
    EXPECT_TRUE(view.log.empty());
}

TEST_F(FrameTest, AutoScanSendsTabWhileActiveAndNotReading) {
    // Counts the tabs in place of sending them, so the scan can be followed without a keyboard or
    // a focused window.
    class CountingFrame : public CCorvaneFrame {
      public:
        using CCorvaneFrame::CCorvaneFrame;
        int tabs = 0;

      protected:
        void SendTabKey() override { ++tabs; }
    };
    auto w = std::make_unique<FakeFrameWindow>();
    // Taken before the move, since the frame owns the window from then on.
    FakeFrameWindow& fake = *w;
    CountingFrame counting(*app, *app->GetDocument(), std::move(w));
    ASSERT_TRUE(counting.LoadFrame(false));
    FakeView reader;
    counting.SetView(&reader);
    // The switch and the interval, in seconds, must be set before the activation below, which
    // starts the scan.
    app->GetOptions().m_support.m_autoScan = "する";
    app->GetOptions().m_support.m_autoScanInterval = 2;
    fake.active = true;
    platform::SendMessage(counting.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_TRUE(counting.IsAutoScanRunning());
    // With an interval of 2 seconds the ticks fall at 2000 and 4000 ms, so 4100 ms holds exactly
    // two, with 100 ms to spare.
    pump.Advance(std::chrono::milliseconds(4100));
    EXPECT_EQ(counting.tabs, 2);
    reader.reading = true;
    // This passes the tick due at 6000 ms. The scan has not been stopped, but a page being read
    // aloud gets no tab.
    pump.Advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(counting.tabs, 2);
    platform::SendMessage(counting.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(counting.IsAutoScanRunning());
    EXPECT_EQ(reader.log, (std::vector<std::string>{"stop-reading"}));
    // Three more intervals pass without a tab, so the timer has really ended with the
    // deactivation.
    pump.Advance(std::chrono::milliseconds(6000));
    EXPECT_EQ(counting.tabs, 2);
}

// Builds the 264-byte block of an instance notice: four bytes of flags, then a 260-byte name field
// filled up with zeros. A longer name is cut at 260, and a name of exactly 260 leaves no
// terminating zero, which one case below relies on.
std::vector<char> Notice(uint32_t flags, const std::string& name) {
    std::vector<char> block(264, '\0');
    std::memcpy(block.data(), &flags, 4);
    std::memcpy(block.data() + 4, name.data(), std::min<size_t>(name.size(), 260));
    return block;
}

TEST_F(FrameTest, OnlyAWholeNoticeOfThisUserReloadsTheOptions) {
    app->GetUserDataFolder();  // records the user name
    const std::string me = app->GetUserName();
    // The file says しない while the copy in memory is set to する before each case, so the value in
    // memory tells whether the file was read again.
    foundation::COptionData saved;
    saved.SetPath(UserFolder());
    saved.m_etc.m_rightClick = "しない";
    ASSERT_TRUE(saved.Save());
    struct Case {
        const char* name;
        ULONG_PTR type;
        std::vector<char> block;
        // The size told to the receiver, apart from the real length of the block: the "short" case
        // passes a full block but declares only 8 bytes of it.
        DWORD size;
        bool reloads;
    } cases[] = {
        {"another user", 0, Notice(0x2, "someone-else"), 264, false},
        {"type 1", 1, Notice(0x2, me), 264, false},
        {"short", 0, Notice(0x2, me), 8, false},
        {"no end to the name", 0, Notice(0x2, std::string(260, 'x')), 264, false},
        {"this user", 0, Notice(0x2, me), 264, true},
    };
    for (Case& c : cases) {
        app->GetOptions().m_etc.m_rightClick = "する";
        view.log.clear();
        COPYDATASTRUCT data{c.type, c.size, c.block.data()};
        LRESULT r =
            platform::SendMessage(frame->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        // The answer is 1 for refused notices too, so it says nothing about whether the options
        // were reloaded; only the option and the view's log do.
        EXPECT_EQ(r, 1) << c.name;
        EXPECT_EQ(app->GetOptions().m_etc.m_rightClick, c.reloads ? "しない" : "する") << c.name;
        EXPECT_EQ(view.log,
                  c.reloads ? std::vector<std::string>{"refresh"} : std::vector<std::string>{})
            << c.name;
    }
}

// The support tool's request closes this user's windows that show a page;
// one still without a page title stays, as does everything on a request
// in another user's name.
TEST_F(FrameTest, TheSupportToolsRequestClosesTheWindowsThatShowAPage) {
    app->GetUserDataFolder();  // records the user name
    FakeView otherView;
    CCorvaneFrame* untitled = app->OpenNewFrame();
    untitled->SetView(&otherView);
    // Run with an empty page title, so this frame counts as one that shows no page yet.
    untitled->OnUpdateFrameTitle();
    view.title = "ページ";
    frame->OnUpdateFrameTitle();
    // The request travels in the same block as an option notice, with its own flag. It is sent to
    // one frame only, yet it concerns all of this user's windows; the pump then lets the closing
    // finish.
    auto request = [&](const std::string& name) {
        std::vector<char> block = Notice(foundation::kCloseWindowsRequest, name);
        COPYDATASTRUCT data{0, 264, block.data()};
        platform::SendMessage(frame->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        pump.RunPending();
    };
    request("someone-else");
    EXPECT_EQ(app->GetDocument()->Frames().size(), 2u);
    request(app->GetUserName());
    EXPECT_EQ(app->GetDocument()->Frames(), std::vector<CCorvaneFrame*>{untitled});
    EXPECT_EQ(view.log, std::vector<std::string>{"stop"});
    // The fixture's first frame is closed by now, so the member moves on to the one that is left.
    frame = untitled;
}

TEST_F(FrameTest, ClosingSavesThePlaceByTheWindowsState) {
    auto closeAndRead = [&](CCorvaneFrame* f) {
        // A marker that no window here has: a right edge of 3 afterwards means the place was kept,
        // 0 that it was emptied, and anything else that it was saved.
        app->GetWindowInfo().m_frameRect = RECT{1, 2, 3, 4};
        auto* second = app->OpenNewFrame();  // keeps the program running
        platform::SendMessage(f->Handle(), WM_CLOSE, 0, 0);
        RECT r = app->GetWindowInfo().m_frameRect;
        // The closed frame must not be used again, so the next round works on the survivor. The
        // member window still belongs to the first frame, which is why later rounds go through
        // WindowOf(frame).
        frame = second;
        return r;
    };
    window->rect = RECT{50, 60, 650, 560};
    RECT r = closeAndRead(frame);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 560);

    WindowOf(frame).maximized = true;
    r = closeAndRead(frame);
    EXPECT_EQ(r.right, 0);  // emptied: the next start is maximised

    WindowOf(frame).minimized = true;
    r = closeAndRead(frame);
    EXPECT_EQ(r.right, 3);  // kept

    frame->ApplyWindowMode(WindowMode::FullScreen, true);
    r = closeAndRead(frame);
    EXPECT_EQ(r.right, 3);  // kept
    EXPECT_FALSE(pump.QuitSeen());
}

TEST_F(FrameTest, TheLastFrameEndsTheProgramWithTheWindowsDisplaySaved) {
    auto* second = app->OpenNewFrame();
    ASSERT_EQ(app->GetMainFrame(), frame);
    // Different zooms show whose display was written back: 170 after the first frame closes, 140
    // after the second.
    second->Options().m_colorSize.m_zoom = 140;
    frame->Options().m_colorSize.m_zoom = 170;
    platform::SendMessage(frame->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(view.log, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(app->GetMainFrame(), second);  // the program goes on
    EXPECT_EQ(app->GetDocument()->Frames().size(), 1u);
    EXPECT_FALSE(pump.QuitSeen());
    EXPECT_EQ(app->GetOptions().m_colorSize.m_zoom, 170u);

    // Switched off, the window writes back what it had before.
    platform::SendMessage(second->Handle(), WM_COMMAND, ID_ACCESSIBILITY_OFF, 0);
    bool dwellEnded = false;
    GetAppServices().destroyDwellClick = [&] { dwellEnded = true; };
    platform::SendMessage(second->Handle(), WM_CLOSE, 0, 0);
    pump.RunPending();
    EXPECT_TRUE(pump.QuitSeen());
    EXPECT_TRUE(dwellEnded);
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->GetOptions().m_colorSize.m_zoom, 140u);
    // Read into a fresh object, since the application's own options would show 140 even if nothing
    // had been saved.
    foundation::COptionData onDisk;
    onDisk.SetPath(UserFolder());
    onDisk.Load();
    EXPECT_EQ(onDisk.m_colorSize.m_zoom, 140u);
}

TEST_F(FrameTest, TheCaptionIsThePageTitleAndTheApplicationTitle) {
    // The caption has room for the 94 letters but for neither of the two characters after them,
    // and no part of one may be left at the cut. The application title is added after the cut and
    // stays whole.
    const std::string head(94, 't');
    view.title = head;
    view.title.append("題名");
    frame->OnUpdateFrameTitle();
    std::string expected = head;
    expected.append(" - Kelva V01L40");
    EXPECT_EQ(window->title, expected);
    view.title = "";
    frame->OnUpdateFrameTitle();
    EXPECT_EQ(window->title, "Kelva V01L40");
}

TEST_F(FrameTest, TheButtonsReachTheFrameThroughItsHooksOnceStarted) {
    // The fixture's application has not been through InitInstance, so the hooks are still empty.
    EXPECT_FALSE(foundation::GetFrameHooks().showCommandHelp);
    auto started = std::make_unique<CCorvaneApp>();
    started->SetWindowFactory([] { return std::make_unique<FakeFrameWindow>(); });
    int code = 0;
    ASSERT_TRUE(started->InitInstance({}, &code));
    CCorvaneFrame* main = started->GetMainFrame();
    const foundation::FrameHooks& hooks = foundation::GetFrameHooks();
    hooks.showCommandHelp(ID_UNUSABLE_BUTTON);
    EXPECT_EQ(WindowOf(main).status, "このボタンは使用できません");
    main->Options().m_colorSize.m_colorNumber = 1;
    EXPECT_EQ(hooks.colorSetIndex(), 1);
    COLORREF text = 0, back = 0;
    EXPECT_TRUE(hooks.presetColors(0, text, back));
    // -1 is the colour number of a window without a colour set, so there is no preset to hand out
    // and the answer is false.
    EXPECT_FALSE(hooks.presetColors(-1, text, back));
    // The hooks lead into this application's frame, so they must be emptied when it goes; a call
    // left behind would reach a destroyed object.
    started.reset();
    EXPECT_FALSE(foundation::GetFrameHooks().showCommandHelp);
}

TEST_F(FrameTest, PrintScreenPrintsTheActiveFramesPage) {
    app->OnHookKey(VK_SNAPSHOT);
    EXPECT_TRUE(view.log.empty());  // no frame is active
    // The key itself names no window, so the frame to print is found by asking which one is
    // active.
    window->active = true;
    app->OnHookKey(VK_F1);
    EXPECT_TRUE(view.log.empty());
    app->OnHookKey(VK_SNAPSHOT);
    EXPECT_EQ(view.log, (std::vector<std::string>{"print"}));
}

TEST_F(FrameTest, TheRightButtonIsSwallowedWhenTheOptionSaysSo) {
    MSG msg{frame->Handle(), WM_RBUTTONDOWN, 0, 0, 0};
    app->GetOptions().m_etc.m_rightClick = "する";
    EXPECT_FALSE(app->PreTranslateMessage(&msg));
    // True means the message is used up and goes no further. The option is read at each press, so
    // a change acts without a restart.
    app->GetOptions().m_etc.m_rightClick = "しない";
    EXPECT_TRUE(app->PreTranslateMessage(&msg));
}

TEST_F(FrameTest, APressOnThePadlockOpensThePagesProperties) {
    window->securePane = RECT{300, 580, 340, 600};
    const HWND other = reinterpret_cast<HWND>(0x7777);
    // A mouse message packs y into the high 16 bits and x into the low 16. Both points have y =
    // 590, inside 580 to 600; x = 310 lies on the pane, while 345 is past its right edge of 340.
    const LPARAM onPane = (590 << 16) | 310, beside = (590 << 16) | 345;
    struct Case {
        UINT message;
        bool padlock;
        LPARAM point;
        bool toFrame;
        bool opens;
    } cases[] = {
        {WM_LBUTTONDOWN, true, onPane, true, true},
        {WM_LBUTTONDBLCLK, true, onPane, true, true},
        {WM_LBUTTONDOWN, false, onPane, true, false},  // no secure page
        {WM_LBUTTONDOWN, true, beside, true, false},
        {WM_LBUTTONUP, true, onPane, true, false},
        {WM_RBUTTONDOWN, true, onPane, true, false},
        {WM_LBUTTONDOWN, true, onPane, false, false},  // another window's point
    };
    for (const Case& c : cases) {
        view.commands.clear();
        window->ShowSecureIcon(c.padlock);
        MSG msg{c.toFrame ? frame->Handle() : other, c.message, 0, c.point, 0};
        // The press counts as used up exactly when the properties open, although the view answers
        // false to the command. Every other message must pass on untouched and send the view
        // nothing.
        EXPECT_EQ(frame->PreTranslateFrameMessage(&msg), c.opens) << c.message << " " << c.point;
        EXPECT_EQ(view.commands, c.opens ? std::vector<UINT>{ID_PAGE_PROPERTIES}
                                         : std::vector<UINT>{})
            << c.message << " " << c.point;
    }
}

}  // namespace

}  // namespace kelva::shell::testing
