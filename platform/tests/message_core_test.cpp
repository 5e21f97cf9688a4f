/*
 * Drives windows, message queues and timers through their Windows-style calls and checks what
 * reaches the window procedures. A posted message waits until the owning thread pumps its queue, a
 * send on the owning thread calls the procedure directly, and a send from another thread waits for
 * the owner to serve it. With a MessagePump alive, timers follow its fake clock and due times can
 * be compared exactly; without one they follow real time. The tests use the main thread's queue in
 * turn, so each has to leave no window or quit message behind for the next.
 */
#include "platform/message_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace kelva::platform;
using std::chrono::milliseconds;

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM w;
    LPARAM l;
    int64_t at;  // pump clock in ms
};

// A window that records what reaches it; destroyed with the fixture.
class Recorder {
  public:
    // The procedure captures this, so a Recorder must stay at one address while its window lives.
    // The message is recorded before onMessage runs, so the list keeps the order of arrival even
    // when the handler posts or sends more. Without a pump the recorded time is 0.
    explicit Recorder(const MessagePump* pump = nullptr) : pump_(pump) {
        hwnd = CreateWindow([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            seen.push_back({h, m, w, l, pump_ ? pump_->Now().count() : 0});
            if (onMessage) return onMessage(m, w, l);
            return 0;
        });
    }
    // Runs while the members still exist, so no later message can reach a dead Recorder through
    // the captured pointer.
    ~Recorder() { DestroyWindow(hwnd); }

    HWND hwnd;
    std::vector<Seen> seen;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;

  private:
    // Not owned. Tests declare the pump before the Recorder, so it is destroyed after it.
    const MessagePump* pump_;
};

// Keeps only the timer messages, as pairs of timer id (carried in the WPARAM) and pump time.
std::vector<std::pair<UINT_PTR, int64_t>> Timers(const Recorder& r) {
    std::vector<std::pair<UINT_PTR, int64_t>> out;
    for (const auto& s : r.seen)
        if (s.msg == WM_TIMER) out.emplace_back(s.w, s.at);
    return out;
}

LRESULT PlainProc(HWND, UINT msg, WPARAM w, LPARAM l) {
    return msg == WM_USER ? static_cast<LRESULT>(w) + l : -1;
}

}  // namespace

TEST(MessageCore, MessageNumbersHaveTheirFixedValues) {
    EXPECT_EQ(WM_CLOSE, 0x0010u);
    EXPECT_EQ(WM_QUIT, 0x0012u);
    EXPECT_EQ(WM_COPYDATA, 0x004Au);
    EXPECT_EQ(WM_TIMER, 0x0113u);
    EXPECT_EQ(WM_USER, 0x0400u);
}

TEST(MessageCore, PlainFunctionAsProcedureAndSameThreadSendIsDirect) {
    HWND h = CreateWindow(PlainProc);
    ASSERT_NE(h, nullptr);
    // Nothing pumps here, so 40 + 2 can only come from SendMessage calling the procedure itself.
    EXPECT_EQ(SendMessage(h, WM_USER, 40, 2), 42);
    EXPECT_EQ(CreateWindow(WindowProc()), nullptr);
    EXPECT_TRUE(DestroyWindow(h));
}

TEST(MessageCore, PostedMessagesArriveInOrderWithTheirParameters) {
    MessagePump pump;
    Recorder a, b;
    // The two messages for a are split by one for b, and the negative LPARAM must come through
    // with its sign.
    ASSERT_TRUE(PostMessage(a.hwnd, WM_USER + 1, 7, -3));
    ASSERT_TRUE(PostMessage(b.hwnd, WM_USER + 2, 8, 9));
    ASSERT_TRUE(PostMessage(a.hwnd, WM_CLOSE, 0, 0));
    EXPECT_TRUE(a.seen.empty());  // nothing runs before the queue is pumped
    EXPECT_EQ(pump.RunPending(), 3u);
    ASSERT_EQ(a.seen.size(), 2u);
    EXPECT_EQ(a.seen[0].msg, WM_USER + 1);
    EXPECT_EQ(a.seen[0].w, 7u);
    EXPECT_EQ(a.seen[0].l, -3);
    EXPECT_EQ(a.seen[1].msg, WM_CLOSE);
    ASSERT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(b.seen[0].hwnd, b.hwnd);
}

TEST(MessageCore, DestroyedWindowIsRefusedAndItsQueuedMessagesDropped) {
    MessagePump pump;
    Recorder other;
    std::vector<int> calls;
    // Must never run: neither the message posted below nor the timer may outlive the window. It
    // would return 1, which sets a real call apart from the 0 of a refused one.
    HWND h = CreateWindow([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        calls.push_back(static_cast<int>(m));
        return 1;
    });
    ASSERT_TRUE(PostMessage(h, WM_USER, 0, 0));
    ASSERT_EQ(SetTimer(h, 5, 100), 5u);
    ASSERT_TRUE(IsWindow(h));
    ASSERT_TRUE(DestroyWindow(h));

    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    // A value no call here returns: a failed TrySendMessage leaves the result untouched, while
    // SendMessage can only report failure as 0.
    LRESULT r = 99;
    EXPECT_FALSE(TrySendMessage(h, WM_USER, 0, 0, &r));
    EXPECT_EQ(r, 99);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(SetTimer(h, 6, 100), 0u);
    EXPECT_FALSE(KillTimer(h, 5));
    EXPECT_FALSE(DestroyWindow(h));
    // Stands for a message taken from the queue before its window was destroyed; dispatch has to
    // check the handle again.
    MSG stale{h, WM_USER, 0, 0, 0};
    EXPECT_EQ(DispatchMessage(&stale), 0);

    // Five periods of the 100 ms timer, none of which may fire.
    pump.Advance(milliseconds(500));
    EXPECT_TRUE(calls.empty());
    // Handles are not reused, and made-up ones are refused too.
    Recorder later;
    EXPECT_NE(later.hwnd, h);
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(uintptr_t{0xdead}), WM_USER, 0, 0));
}

TEST(MessageCore, WindowDestroyingItselfWhileHandlingAMessage) {
    MessagePump pump;
    int calls = 0;
    HWND h = nullptr;
    h = CreateWindow([&](HWND self, UINT, WPARAM, LPARAM) -> LRESULT {
        ++calls;
        // Destroys the window from inside its own call, so the stored procedure has to last until
        // that call returns. The second queued message is then dropped, which leaves calls at 1.
        DestroyWindow(self);
        return 0;
    });
    PostMessage(h, WM_USER, 0, 0);
    PostMessage(h, WM_USER, 0, 0);
    pump.RunPending();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(IsWindow(h));
}

TEST(MessageCore, EightThreadsPostingAtOnceEachMessageArrivesOnceInOrder) {
    constexpr int kThreads = 8;
    constexpr int kEach = 5000;
    constexpr UINT kData = WM_USER + 1, kDone = WM_USER + 2;
    // Written only by the procedure, which runs on this thread, so it needs no lock.
    std::vector<std::vector<LPARAM>> got(kThreads);
    HWND h = CreateWindow([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == kData) got.at(w).push_back(l);
        if (m == kDone) PostQuitMessage(7);
        return 0;
    });
    ASSERT_NE(h, nullptr);

    std::atomic<int> ready{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            // Posters spin until all eight are up, so that their posts really overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // A failed ASSERT in the lambda ends only this poster; kDone is still posted, and the
            // size check below then reports the loss.
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(h, kData, t, i));
        });
    }
    // The owner dispatches while the others post.
    std::thread closer([&] {
        // Joined on a thread of its own because this one is busy in the loop. kDone goes out after
        // every poster has finished, so it queues behind all 40000 data messages and the quit
        // cannot cut any of them off.
        for (auto& p : posters) p.join();
        PostMessage(h, kDone, 0, 0);
    });
    EXPECT_EQ(RunMessageLoop(), 7);
    closer.join();
    DestroyWindow(h);

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(got[t].size(), static_cast<size_t>(kEach)) << "thread " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(got[t][i], i) << "thread " << t;
    }
}

TEST(MessageCore, RemoveQueuedMessagesOfOneNumberForOneWindow) {
    MessagePump pump;
    Recorder a, b;
    constexpr UINT kKey = WM_USER + 10, kOther = WM_USER + 11;
    for (int i = 0; i < 3; ++i) {
        PostMessage(a.hwnd, kKey, i, 0);
        PostMessage(a.hwnd, kOther, i, 0);
        PostMessage(b.hwnd, kKey, i, 0);
    }
    // Takes only a's three kKey messages; its kOther messages and those of b stay queued.
    EXPECT_EQ(RemoveQueuedMessages(a.hwnd, kKey, kKey), 3u);
    EXPECT_EQ(RemoveQueuedMessages(a.hwnd, kKey, kKey), 0u);
    pump.RunPending();
    ASSERT_EQ(a.seen.size(), 3u);
    for (const auto& s : a.seen) EXPECT_EQ(s.msg, kOther);
    EXPECT_EQ(b.seen.size(), 3u);

    // Every window of the thread, leaving a queued quit in place.
    PostMessage(a.hwnd, kKey, 0, 0);
    PostMessage(b.hwnd, kKey, 0, 0);
    PostQuitMessage(0);
    // A null window means all windows of the thread. The range from WM_QUIT up to kKey includes
    // the quit itself, yet the count is 2, not 3, and the pump still finds the quit.
    EXPECT_EQ(RemoveQueuedMessages(nullptr, WM_QUIT, kKey), 2u);
    pump.RunPending();
    EXPECT_TRUE(pump.QuitSeen());
}

TEST(MessageCore, PeekMessageFiltersAndRemoves) {
    MessagePump pump;
    Recorder a, b;
    PostMessage(a.hwnd, WM_USER + 1, 1, 0);
    PostMessage(b.hwnd, WM_USER + 2, 2, 0);
    PostMessage(a.hwnd, WM_USER + 3, 3, 0);
    MSG m;
    // Only looked at, so b's message stays queued.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 3, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, b.hwnd);
    // The message for b also lies in the number range but belongs to another window, so the one
    // with WPARAM 3 is found.
    ASSERT_TRUE(PeekMessage(&m, a.hwnd, WM_USER + 2, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&m, a.hwnd, WM_USER + 2, WM_USER + 3, PM_REMOVE));
    // Of three posted messages one was removed, so those with WPARAM 1 and 2 are left.
    EXPECT_EQ(pump.RunPending(), 2u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageCore, PeekMessageSeesADueTimer) {
    Recorder r;
    SetTimer(r.hwnd, 4, 10);
    MSG m;
    // Without a pump the 10 ms run in real time and are not over yet.
    EXPECT_FALSE(PeekMessage(&m, r.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    std::this_thread::sleep_for(milliseconds(15));
    // The timer is due by now, but a filter that leaves out WM_TIMER must neither return it nor
    // use it up.
    EXPECT_FALSE(PeekMessage(&m, r.hwnd, WM_USER, WM_USER, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, r.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 4u);
    // Taking it restarts the period.
    EXPECT_FALSE(PeekMessage(&m, r.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST(MessageCore, TimersFireInDueOrderOnTheFakeClock) {
    MessagePump pump;
    Recorder r(&pump);
    ASSERT_EQ(SetTimer(r.hwnd, 1, 30), 1u);
    ASSERT_EQ(SetTimer(r.hwnd, 2, 50), 2u);
    pump.Advance(milliseconds(29));
    EXPECT_TRUE(r.seen.empty());
    // Moves from 29 to 100 ms. The clock stops at each due time on the way, so handlers read 30,
    // 50, 60 and so on, not 100, and a timer due exactly at the end still fires.
    pump.Advance(milliseconds(71));
    using V = std::vector<std::pair<UINT_PTR, int64_t>>;
    EXPECT_EQ(Timers(r), (V{{1, 30}, {2, 50}, {1, 60}, {1, 90}, {2, 100}}));
    EXPECT_EQ(pump.Now(), milliseconds(100));
}

TEST(MessageCore, SettingATimerAgainReplacesItAndKillStopsIt) {
    MessagePump pump;
    Recorder r(&pump);
    SetTimer(r.hwnd, 9, 100);
    pump.Advance(milliseconds(250));  // fires at 100 and 200
    // The old timer's next tick at 300 is dropped along with its period.
    SetTimer(r.hwnd, 9, 40);          // restarts from 250 with the new period
    pump.Advance(milliseconds(100));  // 290, 330
    EXPECT_TRUE(KillTimer(r.hwnd, 9));
    EXPECT_FALSE(KillTimer(r.hwnd, 9));
    pump.Advance(milliseconds(1000));
    using V = std::vector<std::pair<UINT_PTR, int64_t>>;
    EXPECT_EQ(Timers(r), (V{{9, 100}, {9, 200}, {9, 290}, {9, 330}}));
    EXPECT_EQ(SetTimer(r.hwnd, 0, 10), 0u);  // 0 is not a timer id
}

TEST(MessageCore, TimerHandlerWorkRunsBeforeTheNextTimer) {
    MessagePump pump;
    Recorder r(&pump);
    r.onMessage = [&](UINT m, WPARAM id, LPARAM) -> LRESULT {
        if (m == WM_TIMER && id == 1) {
            // Queued at 10 ms, when timer 2 is due as well; posted messages go before due timers,
            // so this one comes between the two.
            PostMessage(r.hwnd, WM_USER, 0, 0);
            KillTimer(r.hwnd, 1);  // a one-shot
        }
        return 0;
    };
    SetTimer(r.hwnd, 1, 10);
    SetTimer(r.hwnd, 2, 10);  // same due time: fires after id 1, in setting order
    // Timer 2 fires at 10 and 20 ms, timer 1 only once.
    pump.Advance(milliseconds(25));
    std::vector<std::pair<UINT, WPARAM>> order;
    for (const auto& s : r.seen) order.emplace_back(s.msg, s.w);
    EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{
                         {WM_TIMER, 1}, {WM_USER, 0}, {WM_TIMER, 2}, {WM_TIMER, 2}}));
}

TEST(MessageCore, QuitStopsThePump) {
    MessagePump pump;
    Recorder r(&pump);
    r.onMessage = [](UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_TIMER) PostQuitMessage(3);
        return 0;
    };
    SetTimer(r.hwnd, 1, 100);
    // The quit at 100 ms ends the advance: the other 900 ms are not run and the clock stays where
    // it stopped.
    pump.Advance(milliseconds(1000));
    EXPECT_TRUE(pump.QuitSeen());
    EXPECT_EQ(pump.ExitCode(), 3);
    EXPECT_EQ(Timers(r).size(), 1u);
    EXPECT_EQ(pump.Now(), milliseconds(100));
}

TEST(MessageCore, RealClockTimerWakesGetMessage) {
    int fired = 0;
    HWND h = CreateWindow([&](HWND self, UINT m, WPARAM, LPARAM) -> LRESULT {
        // The count goes up for timer messages only. Waiting for the second shows that the timer
        // repeats and wakes the loop again with nothing posted.
        if (m == WM_TIMER && ++fired == 2) {
            KillTimer(self, 1);
            PostQuitMessage(0);
        }
        return 0;
    });
    SetTimer(h, 1, 10);
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(fired, 2);
    DestroyWindow(h);
}

// A thread that owns one window and runs its loop until told to quit.
class WindowThread {
  public:
    // Returns once the thread has made its window, so hwnd can be used at once. id_ is stored
    // before the promise is set, which makes it safe to read afterwards. A procedure that captures
    // test locals by reference needs them declared before the WindowThread, whose destructor still
    // runs it.
    explicit WindowThread(WindowProc proc) {
        // Shared, so that the promise outlives set_value in the thread.
        auto made = std::make_shared<std::promise<HWND>>();
        auto f = made->get_future();
        thread_ = std::thread([this, made, proc] {
            id_ = std::this_thread::get_id();
            made->set_value(CreateWindow(proc));
            RunMessageLoop();
        });
        hwnd = f.get();
    }
    ~WindowThread() {
        // A test may have called Stop already; destroying a thread that is still joinable would
        // end the program.
        if (thread_.joinable()) Stop();
    }
    void Stop() {
        // Queued behind earlier posts, so those are handled first. A procedure that does not quit
        // on it would make the join wait for ever.
        PostMessage(hwnd, WM_CLOSE, 0, 0);  // the procedures below quit on it
        thread_.join();
    }
    std::thread::id Id() const { return id_; }
    HWND hwnd;

  private:
    std::thread thread_;
    std::thread::id id_;
};

// Ends the loop of the calling thread, so procedures call it from within the window's own thread.
LRESULT QuitOnClose(UINT m) {
    if (m == WM_CLOSE) PostQuitMessage(0);
    return 0;
}

TEST(MessageCore, CrossThreadSendRunsOnTheOwningThread) {
    std::atomic<bool> onOwner{false};
    std::thread::id ownerId;
    WindowThread wt([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER) {
            onOwner = std::this_thread::get_id() == ownerId;
            return static_cast<LRESULT>(w) * l;
        }
        if (m == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            return static_cast<LRESULT>(cds->cbData);
        }
        return QuitOnClose(m);
    });
    // Set before the first send, since the procedure compares against it while serving WM_USER.
    ownerId = wt.Id();
    EXPECT_EQ(SendMessage(wt.hwnd, WM_USER, 6, 7), 42);
    EXPECT_TRUE(onOwner);
    char text[] = "abc";
    COPYDATASTRUCT cds{0, sizeof text, text};
    // The sender is blocked until the procedure returns, so the owner can read the structure and
    // text on this stack. 4 counts the terminating zero of "abc".
    EXPECT_EQ(SendMessage(wt.hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 4);
}

TEST(MessageCore, ThreadsSendingToEachOtherDoNotDeadlock) {
    // Main sends to the worker, whose procedure sends back to main's window
    // while main is still waiting.
    Recorder mine;
    mine.onMessage = [](UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_USER ? 5 : 0; };
    HWND back = mine.hwnd;
    WindowThread wt([back](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER) return SendMessage(back, WM_USER, 0, 0) + 1;
        return QuitOnClose(m);
    });
    // Main's window answers 5 and the worker adds 1.
    EXPECT_EQ(SendMessage(wt.hwnd, WM_USER, 0, 0), 6);
    ASSERT_EQ(mine.seen.size(), 1u);
}

TEST(MessageCore, SendToAWindowWhoseThreadEndsFails) {
    std::promise<HWND> made;
    std::promise<void> release;
    auto releasedFuture = release.get_future();
    std::thread owner([&] {
        made.set_value(CreateWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; }));
        releasedFuture.wait();  // never pumps; ends with its window
    });
    HWND h = made.get_future().get();
    std::thread ender([&] {
        // Gives the send below time to be waiting already when the owner ends.
        std::this_thread::sleep_for(milliseconds(20));
        release.set_value();
    });
    LRESULT r = 0;
    // The procedure would return 1 if it ever ran; the owner's end must turn the wait into a
    // failure instead.
    EXPECT_FALSE(TrySendMessage(h, WM_USER, 0, 0, &r));
    ender.join();
    owner.join();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
}

TEST(MessageCore, PostFromAnotherThreadWakesTheLoop) {
    std::atomic<int> got{0};
    WindowThread wt([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_USER) ++got;
        return QuitOnClose(m);
    });
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostMessage(wt.hwnd, WM_USER, 0, 0));
    // The close is posted after the hundred messages and the thread is then joined, so got is
    // final when it is read.
    wt.Stop();
    EXPECT_EQ(got, 100);
    EXPECT_FALSE(IsWindow(wt.hwnd));  // its thread ended
}

// Another loop serving the queue learns of work only through the wake-up
// and QueueReadyIn; a wake that misses a post would leave a GUI asleep.
TEST(MessageCore, WakeupHookTellsAnotherLoopOfPostsSendsAndTimers) {
    Recorder r;
    std::atomic<int> wakes{0};
    SetQueueWakeup([&] { ++wakes; });
    // -1 means that there is nothing to wait for, 0 that work is ready now, and a larger number is
    // the milliseconds to the next timer.
    EXPECT_EQ(QueueReadyIn(), -1);

    // Joined at once, so the post is complete before the counts are read.
    std::thread([&] { PostMessage(r.hwnd, WM_USER, 1, 0); }).join();
    EXPECT_EQ(wakes.load(), 1);
    EXPECT_EQ(QueueReadyIn(), 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(QueueReadyIn(), -1);

    // A send from another thread wakes the loop, which handles it in Peek.
    std::atomic<LRESULT> sent{0};
    r.onMessage = [](UINT, WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w) * 2; };
    std::thread sender([&] { sent = SendMessage(r.hwnd, WM_USER, 21, 0); });
    while (wakes.load() < 2) std::this_thread::yield();
    EXPECT_EQ(QueueReadyIn(), 0);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));  // handled, not returned
    sender.join();
    EXPECT_EQ(sent.load(), 42);

    // A timer on the real clock: the wait is its period, never longer.
    ASSERT_EQ(SetTimer(r.hwnd, 5, 5000), 5u);
    // Setting a timer wakes the loop too, because a wait already begun may be too long for it.
    EXPECT_EQ(wakes.load(), 3);
    int wait = QueueReadyIn();
    // Leaves a slow machine up to a second between setting the timer and asking.
    EXPECT_GT(wait, 4000);
    EXPECT_LE(wait, 5000);
    {
        MessagePump pump;  // fake clock: only the pump moves timers
        EXPECT_EQ(QueueReadyIn(), -1);
        // The timer set on the real clock now follows the pump, so the whole period passes without
        // sleeping.
        pump.Advance(milliseconds(5000));
        EXPECT_EQ(Timers(r).size(), 1u);
    }
    KillTimer(r.hwnd, 5);

    PostQuitMessage(3);
    EXPECT_EQ(wakes.load(), 4);
    SetQueueWakeup(nullptr);
    PostMessage(r.hwnd, WM_USER, 2, 0);
    EXPECT_EQ(wakes.load(), 4);
    // A range of 0 to 0 takes every number except the quit, which the next peek then removes so
    // that no later test on this thread meets it.
    RemoveQueuedMessages(nullptr, 0, 0);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
}
