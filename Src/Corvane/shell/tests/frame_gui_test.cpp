// The main frame on a virtual display: the application started with GTK
// windows, and the program Kelva started from the program folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "input.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "screenshot.h"
#include "shell/gtk_frame_window.h"
#include "shell/shell_ids.h"
#include "shell_fixture.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "x11_close.h"

// The sanitizer suppressions every GUI test process uses
// (gui_test_env.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;
using kelva::ui::testing::CloseTopLevelWindow;

class FrameGuiTest : public ShellFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui::Initialize()) << "no display: run under xvfb-run -a";
        app->SetWindowFactory([] { return std::make_unique<GtkFrameWindow>(); });
    }
    static ui::CFrameWnd& FrameWnd(CCorvaneFrame* frame) {
        return *static_cast<GtkFrameWindow&>(frame->Window()).GetFrameWnd();
    }
    static void PressKey(ui::CWnd& top, UINT vk) {
        ui::testing::PutKeyEvent(top, vk, true);
        ui::testing::PutKeyEvent(top, vk, false);
    }
};

TEST_F(FrameGuiTest, ShowsTheFrameCyclesItsModesWithF12AndSavesItsPlace) {
    Write(UserFolder() + "WinInfo.dat", "[フレーム]\r\n左=40\r\n上=30\r\n右=840\r\n下=630\r\n");
    ASSERT_TRUE(Start());
    CCorvaneFrame* frame = app->GetMainFrame();
    ui::CFrameWnd& wnd = FrameWnd(frame);
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &wnd; }, 3s));
    EXPECT_FALSE(wnd.IsMenuShown());
    EXPECT_EQ(wnd.GetWindowText(), "Kelva V01L40");
    RECT r = wnd.GetWindowRect();
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    EXPECT_TRUE(wnd.IsStatusBarVisible());
    EXPECT_EQ(wnd.GetPaneText(3), "ｶﾅ");

    ui::testing::Screenshot shot = ui::testing::Screenshot::Of(wnd);
    ASSERT_FALSE(shot.Empty());
    // Text in the status bar along the bottom; the page area above it is
    // one plain colour.
    COLORREF page = shot.Pixel(400, 300);
    EXPECT_GT(shot.CountNotNear(RECT{0, 570, 800, 600}, page, 40), 50);
    EXPECT_EQ(shot.CountNotNear(RECT{100, 200, 700, 400}, page, 0), 0);
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    kelva::testing::TempFolder tmp("shot");
    std::string png = keep ? keep : tmp.Path();
    png.append("/main-frame.png");
    EXPECT_TRUE(shot.SavePng(png));

    // F12: without controls, full screen, and back to where it was.
    PressKey(wnd, VK_F1 + 11);
    ASSERT_TRUE(
        ui::PumpUntil([&] { return frame->GetWindowMode() == WindowMode::WithoutControls; }, 2s));
    EXPECT_FALSE(wnd.IsBarSlotVisible(0));
    EXPECT_TRUE(wnd.IsMenuShown());
    EXPECT_TRUE(wnd.IsStatusBarVisible());
    PressKey(wnd, VK_F1 + 11);
    ASSERT_TRUE(
        ui::PumpUntil([&] { return frame->GetWindowMode() == WindowMode::FullScreen; }, 2s));
    SIZE screen = ui::CFrameWnd::ScreenSize();
    EXPECT_TRUE(ui::PumpUntil(
        [&] {
            RECT w = wnd.GetWindowRect();
            return w.left == 0 && w.top == 0 && w.right == screen.cx && w.bottom == screen.cy;
        },
        2s));
    EXPECT_FALSE(wnd.IsStatusBarVisible());
    EXPECT_FALSE(wnd.IsMenuShown());
    PressKey(wnd, VK_F1 + 11);
    ASSERT_TRUE(
        ui::PumpUntil([&] { return frame->GetWindowMode() == WindowMode::WithControls; }, 2s));
    EXPECT_TRUE(ui::PumpUntil(
        [&] {
            RECT w = wnd.GetWindowRect();
            return w.left == 40 && w.top == 30 && w.right == 840 && w.bottom == 630;
        },
        2s));
    // As it was at the start: the bars, and no text menu.
    EXPECT_TRUE(wnd.IsBarSlotVisible(0));
    EXPECT_FALSE(wnd.IsMenuShown());

    // The user moves it; closing keeps the new place for the next start.
    wnd.SetWindowRect(RECT{60, 50, 760, 550});
    ASSERT_TRUE(ui::PumpUntil(
        [&] { return wnd.GetWindowRect().left == 60 && wnd.GetWindowRect().right == 760; }, 2s));
    wnd.PostMessage(WM_CLOSE);
    int result = ui::RunMessageLoop();
    EXPECT_EQ(app->ExitInstance(result), 0);
    std::string winInfo = Read(UserFolder() + "WinInfo.dat");
    EXPECT_NE(winInfo.find("左=60"), std::string::npos) << winInfo;
    EXPECT_NE(winInfo.find("下=550"), std::string::npos) << winInfo;
    EXPECT_NE(Read(UserFolder() + "Option.dat").find("[その他]"), std::string::npos);
}

TEST_F(FrameGuiTest, NoSavedPlaceOpensMaximisedAndTheRightButtonFollowsTheOption) {
    ASSERT_TRUE(Start());
    ui::CFrameWnd& wnd = FrameWnd(app->GetMainFrame());
    EXPECT_TRUE(wnd.IsMaximized());
    RECT work = ui::CFrameWnd::WorkArea();
    EXPECT_TRUE(ui::PumpUntil([&] { return wnd.GetWindowRect().right == work.right; }, 2s));
    MSG msg{wnd.GetClientArea()->GetSafeHwnd(), WM_RBUTTONDOWN, 0, 0, 0};
    app->GetOptions().m_etc.m_rightClick = "しない";
    EXPECT_TRUE(ui::CWnd::PreTranslateChain(&msg));
    app->GetOptions().m_etc.m_rightClick = "する";
    EXPECT_FALSE(ui::CWnd::PreTranslateChain(&msg));
    // Closing a maximised window forgets the place: the next start is
    // maximised too.
    wnd.PostMessage(WM_CLOSE);
    EXPECT_EQ(app->ExitInstance(ui::RunMessageLoop()), 0);
    EXPECT_NE(Read(UserFolder() + "WinInfo.dat").find("右=0"), std::string::npos);
}

TEST_F(FrameGuiTest, AHeldShortcutActsOnceAndPrintScreenPrintsThePage) {
    Write(UserFolder() + "WinInfo.dat", "[フレーム]\r\n左=10\r\n上=10\r\n右=610\r\n下=410\r\n");
    ASSERT_TRUE(Start());
    CCorvaneFrame* frame = app->GetMainFrame();
    FakeView view;
    frame->SetView(&view);
    ui::CFrameWnd& wnd = FrameWnd(frame);
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &wnd; }, 3s));
    // F12 held: its repeats are thrown away; one press, one mode change.
    for (int i = 0; i < 3; ++i) ui::testing::PutKeyEvent(wnd, VK_F1 + 11, true);
    ui::testing::PutKeyEvent(wnd, VK_F1 + 11, false);
    ui::PumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(frame->GetWindowMode(), WindowMode::WithoutControls);
    // PrintScreen going up prints the page of the active frame.
    PressKey(wnd, VK_SNAPSHOT);
    EXPECT_TRUE(ui::PumpUntil([&] { return !view.log.empty(); }, 2s));
    EXPECT_EQ(view.log, (std::vector<std::string>{"print"}));
    wnd.PostMessage(WM_CLOSE);
    EXPECT_EQ(app->ExitInstance(ui::RunMessageLoop()), 0);
    EXPECT_EQ(view.log.back(), "stop");
}

// The program itself, from the program folder of the build.
class KelvaProgramProcessTest : public ShellFoldersTest {
  protected:
    platform::ProcessId StartKelva(const std::vector<std::string>& args = {}) {
        kelva::testing::ScopedEnv noBridge("NO_AT_BRIDGE", "1");
        // In a sanitizer build the program reports what GTK keeps for the
        // life of the process, as the tests' own suppressions say.
        std::string suppressions =
            "suppressions=" + m_tmp.Write("lsan.supp", __lsan_default_suppressions());
        kelva::testing::ScopedEnv lsan("LSAN_OPTIONS", suppressions.c_str());
        std::string error;
        std::string program = KELVA_TEST_DIST_DIR;
        program.append("/Kelva");
        platform::ProcessId pid =
            platform::StartProcess(program, args, KELVA_TEST_DIST_DIR, &error);
        EXPECT_GT(pid, 0) << error;
        return pid;
    }
    kelva::testing::TempFolder m_tmp{"kelva"};

    // Its end, or the kill of a program that did not end in time.
    static platform::ProcessExit WaitForExit(platform::ProcessId pid) {
        platform::ProcessExit exit = platform::WaitForProcess(pid, 20s);
        if (exit.result == platform::WaitResult::TimedOut) {
            platform::EndProcess(pid, SIGKILL);
            platform::WaitForProcess(pid);
        }
        return exit;
    }
};

TEST_F(KelvaProgramProcessTest, StartsShowsItsFrameAndEndsCleanlyOnClose) {
    platform::ProcessId pid = StartKelva();
    ASSERT_GT(pid, 0);
    // The window manager's close, as a close box asks for it.
    EXPECT_TRUE(CloseTopLevelWindow(pid, "Kelva V01L40", 20000)) << "no frame appeared";
    platform::ProcessExit exit = WaitForExit(pid);
    ASSERT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 0);
    std::string log = ErrorLog();
    EXPECT_NE(log.find("起動しました。"), std::string::npos) << log;
    EXPECT_NE(log.find("終了しました。"), std::string::npos) << log;
    EXPECT_NE(Read(UserFolder() + "WinInfo.dat").find("[フレーム]"), std::string::npos);
    EXPECT_NE(Read(UserFolder() + "Option.dat").find("[読み上げ]"), std::string::npos);
    EXPECT_EQ(Read(UserFolder() + "InputURL.dat"), "");
}

TEST_F(KelvaProgramProcessTest, HelpIsPrintedAndADisplayThatCannotOpenEndsWithAFailure) {
    std::string out = m_tmp.File("help.txt");
    std::string command = std::string(KELVA_TEST_DIST_DIR) + "/Kelva --help > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::string help = Read(out);
    EXPECT_NE(help.find("Usage: Kelva [PAGE]"), std::string::npos) << help;
    EXPECT_FALSE(platform::PathExists(UserFolder() + "WinInfo.dat"));  // nothing started

    kelva::testing::ScopedEnv noDisplay("DISPLAY", ":999");
    platform::ProcessId pid = StartKelva();
    ASSERT_GT(pid, 0);
    platform::ProcessExit exit = WaitForExit(pid);
    ASSERT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 1);
}

TEST_F(KelvaProgramProcessTest, ALocalFileGivenByItsPathOpensAsThePage) {
    // This file's strings are CP932; names on the disk and on the screen
    // are UTF-8.
    auto utf8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    std::string page = m_tmp.Write(utf8(u8"手元 #.html"),
                                   "<html><head><meta charset=shift_jis><title>手元のページ</title>"
                                   "</head><body>手元</body></html>");
    platform::ProcessId pid = StartKelva({page});
    ASSERT_GT(pid, 0);
    // The caption is the page's title once it has loaded.
    EXPECT_TRUE(CloseTopLevelWindow(pid, utf8(u8"手元のページ - Kelva V01L40").c_str(), 30000))
        << "the page did not open";
    platform::ProcessExit exit = WaitForExit(pid);
    ASSERT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 0);
}

TEST_F(KelvaProgramProcessTest, ASecondStartWhileTheSupportToolRunsEndsSilently) {
    platform::NamedMutex tool(kSupportToolMutex);
    ASSERT_TRUE(platform::Holds(tool.Lock()));
    platform::ProcessId pid = StartKelva();
    ASSERT_GT(pid, 0);
    platform::ProcessExit exit = WaitForExit(pid);
    ASSERT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 1);
    EXPECT_FALSE(platform::PathExists(UserFolder() + "LogFiles"));  // not a word written
    EXPECT_FALSE(platform::PathExists(UserFolder() + "WinInfo.dat"));
    tool.Unlock();
}

TEST_F(KelvaProgramProcessTest, AnotherCopyTakesSavedOptionsAndIgnoresForgedNotices) {
    // This test's application object is one copy, the program the other.
    platform::MessagePump pump;
    app->SetWindowFactory([] { return std::make_unique<FakeFrameWindow>(); });
    app->SetViewFactory([](CCorvaneFrame&, IFrameView*) { return std::make_unique<FakeView>(); });
    int code = -1;
    ASSERT_TRUE(app->InitInstance({}, &code));
    pump.RunPending();
    auto utf8 = [](const char8_t* text) {
        return std::string(reinterpret_cast<const char*>(text));
    };
    std::string page =
        m_tmp.Write("second.html",
                    "<html><head><meta charset=shift_jis><title>二つ目</title></head>"
                    "<body>二つ目</body></html>");
    platform::ProcessId pid = StartKelva({page});
    ASSERT_GT(pid, 0);
    const std::string socketPath = platform::RuntimeFolder() + "Kelva." + std::to_string(pid);
    auto pumpFor = [&](auto done, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            pump.RunPending();
            std::this_thread::sleep_for(20ms);
        }
        return done();
    };
    ASSERT_TRUE(pumpFor([&] { return platform::PathExists(socketPath); }, 30s)) << "no second copy";
    foundation::COptionData& options = app->GetOptions();
    ASSERT_EQ(options.m_etc.m_rightClick, "する");

    // An applied option is saved and reaches the program, which reloads it.
    options.m_etc.m_rightClick = "しない";
    EXPECT_TRUE(app->BroadcastOptionChange(0x10, true));
    std::this_thread::sleep_for(1s);
    // The file changes behind both copies' backs; notices that are not
    // sound, or not of this user, must not make the program read it.
    Write(UserFolder() + "Option.dat", "[その他]\r\n右クリック=する\r\n");
    const std::string user = app->GetUserName();
    std::string unterminated = MakeInstanceNotice(0x10, user);
    std::fill(unterminated.begin() + 4, unterminated.end(), 'u');
    for (const std::string& forged :
         {MakeInstanceNotice(0x10, user).substr(0, 100), MakeInstanceNotice(0x10, user) + "x",
          MakeInstanceNotice(0x10, "someone-else"), unterminated}) {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, platform::NativePath(socketPath).c_str(),
                     sizeof address.sun_path - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(send(fd, forged.data(), forged.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(forged.size()));
        close(fd);
    }
    std::this_thread::sleep_for(1s);

    // The program's frame closes: it saves what it holds (the option that
    // reached it) and tells this copy, which reads the file again.
    options.m_etc.m_rightClick = "する";
    EXPECT_TRUE(CloseTopLevelWindow(pid, utf8(u8"二つ目 - Kelva V01L40").c_str(), 20000));
    platform::ProcessExit exit = WaitForExit(pid);
    ASSERT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 0);
    EXPECT_NE(Read(UserFolder() + "Option.dat").find("右クリック=しない"), std::string::npos);
    EXPECT_TRUE(pumpFor([&] { return options.m_etc.m_rightClick == "しない"; }, 5s));
    EXPECT_FALSE(platform::PathExists(socketPath));
    platform::PostMessage(app->GetMainFrame()->Handle(), WM_CLOSE, 0, 0);
    pump.RunPending();
    app->ExitInstance(0);
}

}  // namespace

}  // namespace kelva::shell::testing
