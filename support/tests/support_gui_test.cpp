// The support tool on a virtual display: its progress box, worked by the
// keyboard as a user would, and the closing table: a Kelva started from
// the program folder is asked to close, ends, and is started again on the
// page it stored.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/app_folders.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "progress_window.h"
#include "screenshot.h"
#include "support_app.h"
#include "testing/test_support.h"
#include "ui/message_loop.h"
#include "x11_close.h"

// Last: Xlib defines names as macros (CurrentTime, None).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern "C" const char* __lsan_default_suppressions();

namespace kelva::support::testing {
namespace {

using namespace std::chrono_literals;

std::string U8(const char8_t* text) {
    return reinterpret_cast<const char*>(text);
}

// A key pressed and released through the X server, as the keyboard does.
void PressKey(unsigned long keysym) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
    XCloseDisplay(display);
}

TEST(ProgressWindowGuiTest, ShowsTheDownloadAndEnterOnCancelStopsIt) {
    ASSERT_TRUE(ui::Initialize());
    std::unique_ptr<IProgressUi> box = MakeProgressWindow();
    box->SetTitle("Kelva 自動バージョンアップ");
    box->SetLine(1, "Kelva バージョンアップ用インストーラをダウンロードしています。");
    ASSERT_EQ(box->Start(), 0);
    box->SetProgress(30, 100);
    auto* window = dynamic_cast<ui::CWnd*>(box.get());
    ASSERT_NE(window, nullptr);
    ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == window; }, 2s);
    auto shot = ui::testing::Screenshot::Of(*window);
    ASSERT_FALSE(shot.Empty());
    if (const char* keep = std::getenv("KELVA_SCREENSHOT_DIR"))
        shot.SavePng(std::string(keep) + "/support-progress.png");
    // The bar is filled about three tenths of its width.
    const RECT all{0, 0, shot.Width(), shot.Height()};
    const int filled = shot.CountNear(all, RGB(0, 90, 170), 8);
    EXPECT_GT(filled, 0);
    const RECT right{shot.Width() / 2, 0, shot.Width(), shot.Height()};
    EXPECT_EQ(shot.CountNear(right, RGB(0, 90, 170), 8), 0);
    EXPECT_FALSE(box->HasUserCancelled());
    // The cancel button has the focus: Enter presses it.
    PressKey(0xff0d);
    EXPECT_TRUE(ui::PumpUntil([&] { return box->HasUserCancelled(); }, 3s));
    EXPECT_EQ(box->Stop(), 0);
}

// Kelva from the program folder, on the test's own user data folder and
// runtime folder (so its instance channel is the test's).
class KelvaClosingProcessTest : public ::testing::Test {
  protected:
    KelvaClosingProcessTest()
        : m_noBridge("NO_AT_BRIDGE", "1"),
          m_lsan(
              "LSAN_OPTIONS",
              ("suppressions=" + m_tmp.Write("lsan.supp", __lsan_default_suppressions())).c_str()) {
    }

    std::string Page(const char* name, const std::string& title) {
        return m_tmp.Write(name, std::string("<html><head><meta charset=\"utf-8\"><title>") +
                                     title + "</title></head><body><p>" + title +
                                     "</p></body></html>");
    }
    static std::string Caption(const std::string& title) { return title + " - Kelva V01L40"; }

    // A Kelva the test leaves running (a failed step) is ended with it.
    struct Running {
        platform::ProcessId pid;
        ~Running() {
            if (pid > 0 &&
                platform::WaitForProcess(pid, 0ms).result == platform::WaitResult::TimedOut)
                WaitForExit(pid, 0ms);
        }
    };
    static platform::ProcessExit WaitForExit(platform::ProcessId pid,
                                             std::chrono::milliseconds timeout) {
        platform::ProcessExit exit = platform::WaitForProcess(pid, timeout);
        if (exit.result == platform::WaitResult::TimedOut) {
            platform::EndProcess(pid, SIGKILL);
            platform::WaitForProcess(pid);
        }
        return exit;
    }

    kelva::testing::TempFolder m_tmp{"closing"};
    kelva::testing::ScopedEnv m_noBridge, m_lsan;
};

TEST_F(KelvaClosingProcessTest, KelvaIsClosedAndStartedAgainOnItsStoredPage) {
    const std::string dist = KELVA_TEST_DIST_DIR "/";
    const SupportFolders folders = SupportFolders::Of(foundation::UserDataFolder(), dist);
    CSupportApp tool(folders, RealSupportPorts(folders));
    SupportPorts ports = RealSupportPorts(folders);
    ASSERT_TRUE(ports.findMainPrograms().empty()) << "a Kelva of this program folder runs already";

    const std::string first = Page("first.html", U8(u8"閉じるページ"));
    std::string error;
    const platform::ProcessId pid =
        platform::StartProcess(folders.mainProgram, {first}, folders.install, &error);
    ASSERT_GT(pid, 0) << error;
    Running firstKelva{pid};
    ASSERT_TRUE(
        ui::testing::WaitForTopLevelWindow(pid, Caption(U8(u8"閉じるページ")).c_str(), 30000));
    EXPECT_EQ(ports.findMainPrograms(), std::vector<platform::ProcessId>{pid});

    // Asked through the program's channel, the window closes and Kelva ends.
    EXPECT_TRUE(tool.CloseMainProgram());
    platform::ProcessExit exit = WaitForExit(pid, 20s);
    EXPECT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 0);
    EXPECT_FALSE(tool.IsMainProgramRunning());

    // Started again with "/navigate", it opens the page it stored.
    const std::string stored = Page("stored.html", U8(u8"戻り先のページ"));
    platform::ReplaceFileOrThrow(folders.temp + "navigate.dat",
                                 "[navigate]\nNavigateURL=file://" + stored);
    ASSERT_TRUE(tool.RunMainProgram({"/navigate"}));
    const std::vector<platform::ProcessId> again = ports.findMainPrograms();
    ASSERT_EQ(again.size(), 1u);
    Running secondKelva{again[0]};
    EXPECT_TRUE(ui::testing::WaitForTopLevelWindow(again[0],
                                                   Caption(U8(u8"戻り先のページ")).c_str(), 30000));
    EXPECT_FALSE(platform::PathExists(folders.temp + "navigate.dat"));
    EXPECT_TRUE(tool.CloseMainProgram());
    exit = WaitForExit(again[0], 20s);
    EXPECT_EQ(exit.result, platform::WaitResult::Exited);
    EXPECT_EQ(exit.code, 0);
}

}  // namespace
}  // namespace kelva::support::testing
