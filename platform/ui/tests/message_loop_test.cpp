#include <atomic>
#include <thread>

#include "ui/win_defs.h"
#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

class Probe : public CWnd {
  public:
    Probe() { Create(WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0); }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_USER) {
            seen.push_back({w, std::this_thread::get_id()});
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    }
    void OnTimer(UINT_PTR id) override { timers.push_back(id); }
    std::vector<std::pair<WPARAM, std::thread::id>> seen;
    std::vector<UINT_PTR> timers;
};

using MessageLoop = UiTest;

// A worker's post must wake GTK's loop, which is asleep in poll(), and the
// message must run on the GUI thread, in order.
TEST_F(MessageLoop, PostFromAWorkerThreadRunsOnTheGuiThread) {
    Probe probe;
    HWND hwnd = probe.GetSafeHwnd();
    std::thread worker([hwnd] {
        for (WPARAM i = 1; i <= 3; ++i) platform::PostMessage(hwnd, WM_USER, i, 0);
    });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return probe.seen.size() == 3; }));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(probe.seen[i].first, i + 1);
        EXPECT_EQ(probe.seen[i].second, std::this_thread::get_id());
    }
}

TEST_F(MessageLoop, RealTimerFiresThroughGtkAndQuitEndsTheLoop) {
    Probe probe;
    probe.SetTimer(7, 20);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return probe.timers.size() >= 2; }));
    // Two periods, less the clock's millisecond rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(38));
    EXPECT_EQ(probe.timers[0], 7u);
    probe.KillTimer(7);

    probe.PostMessage(WM_USER, 9, 0);
    platform::PostQuitMessage(5);
    EXPECT_EQ(RunMessageLoop(), 5);
    ASSERT_EQ(probe.seen.size(), 1u);  // what was queued before the quit ran
    EXPECT_FALSE(QuitRequested());
}

// A send from a worker waits for the GUI thread and gets its result.
TEST_F(MessageLoop, SendFromAWorkerThreadGetsTheGuiThreadsResult) {
    Probe probe;
    HWND hwnd = probe.GetSafeHwnd();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        platform::SendMessage(hwnd, WM_USER, 4, 0);
        done = true;
    });
    ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0].second, std::this_thread::get_id());
}

}  // namespace
}  // namespace kelva::ui::testing
