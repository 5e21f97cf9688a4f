// Events, mutexes and waits for several objects, across threads. These
// run under ThreadSanitizer too.
#include "sync_objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "last_error.h"
#include "thread.h"

namespace kelva::quvo {
namespace {

using namespace std::chrono_literals;

// Tests the waiting primitives with real threads: events, recursive mutexes, waits for several
// objects, the per-thread error slot and a worker that can be suspended. WaitAny lets a test write
// its objects in place; their order matters, since the lowest signalled index wins. Threads
// synchronise through atomics or the objects under test and are joined before those go out of
// scope. Time checks set lower bounds, while long limits such as 5000 ms turn a missed wake-up
// into a failure instead of a hang.
int WaitAny(std::initializer_list<KernelHandle*> objects, uint32_t ms) {
    std::vector<KernelHandle*> list(objects);
    return WaitForAny(list, ms);
}

TEST(EventTest, AutoResetReleasesOneWaitAndManualStaysSet) {
    // The first argument chooses manual reset, the second the initial state, so both start set.
    EventHandle automatic(false, true), manual(true, true);
    EXPECT_TRUE(automatic.wait(0));
    // The first wait used up the signal, so this one times out and records that as an error.
    EXPECT_FALSE(automatic.wait(0));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_TIMEOUT);
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(10));
}

TEST(EventTest, WaitTimesOutAfterItsTimeAndWakesOnSet) {
    EventHandle event(true, false);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    std::thread setter([&] {
        std::this_thread::sleep_for(10ms);
        event.set();
    });
    EXPECT_TRUE(event.wait(kInfinite));
    setter.join();
}

// A pulse leaves nothing behind for threads that start waiting later, so one pulse could come too
// early and be lost. The test therefore repeats it until the waiters are through. An auto-reset
// event lets one go per pulse, so its three waiters need at least three.
TEST(EventTest, PulseReleasesWaitersThenLeavesEventClear) {
    for (bool manual : {true, false}) {
        EventHandle event(manual, false);
        const int waiters = 3;
        std::atomic<int> released{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < waiters; ++i)
            threads.emplace_back([&] {
                if (event.wait(kInfinite)) ++released;
            });
        // Pulse until every waiter is registered and at least one is let go.
        while (released == 0) {
            event.pulse();
            std::this_thread::sleep_for(1ms);
        }
        // Even right after a pulse that released somebody, the event must not stay set.
        EXPECT_FALSE(event.isSet());
        // The rest leave by a pulse each (auto) or together (manual).
        while (released < waiters) {
            event.pulse();
            std::this_thread::sleep_for(1ms);
        }
        for (auto& t : threads) t.join();
        EXPECT_FALSE(event.isSet()) << "manual " << manual;
        EXPECT_FALSE(event.wait(0));
    }
}

TEST(WaitForAnyTest, ReturnsTheLowestSignalledIndex) {
    EventHandle a(true, false), b(true, false), c(true, false);
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), kWaitTimedOut);
    // The events are set from last to first and, being manual, stay set. Each new one therefore
    // has to win over those behind it: 2, then 1, then 0.
    c.set();
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 2);
    b.set();
    EXPECT_EQ(WaitAny({&a, &b, &c}, 0), 1);
    a.set();
    EXPECT_EQ(WaitAny({&a, &b, &c}, kInfinite), 0);
}

TEST(WaitForAnyTest, WakesWithTheIndexOfTheEventSetLater) {
    for (int which = 0; which < 3; ++which) {
        // The middle event resets itself and the outer two do not, so both kinds are woken by a
        // late set.
        EventHandle events[3] = {{true, false}, {false, false}, {true, false}};
        std::thread setter([&] {
            std::this_thread::sleep_for(5ms);
            events[which].set();
        });
        EXPECT_EQ(WaitAny({&events[0], &events[1], &events[2]}, 5000), which);
        setter.join();
    }
}

TEST(WaitForAnyTest, TimesOutWhenNothingIsSet) {
    EventHandle a(true, false), b(false, false);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitAny({&a, &b}, 25), kWaitTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
}

TEST(WaitForAnyTest, TakesOnlyTheObjectItReturns) {
    EventHandle first(false, true), second(false, true);
    // Both are signalled, and taking the second as well would lose its signal without telling the
    // caller.
    EXPECT_EQ(WaitAny({&first, &second}, 0), 0);
    EXPECT_TRUE(second.isSet()) << "the auto-reset event after the winner is untouched";
}

TEST(WaitForAnyTest, WaitsForEventsAndAMutexHeldByAnotherThread) {
    MutexHandle mutex;
    EventHandle stop(true, false);
    std::atomic<bool> held{false}, release{false};
    // The mutex has to be held by another thread, because it is recursive and this thread could
    // simply take its own again.
    std::thread owner([&] {
        ASSERT_TRUE(mutex.wait(kInfinite));
        held = true;
        while (!release) std::this_thread::sleep_for(1ms);
        mutex.release();
    });
    while (!held) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(WaitAny({&stop, &mutex}, 10), kWaitTimedOut);
    release = true;
    // Returning index 1 also means that the mutex has been acquired, so this thread now owns it
    // and has to release it.
    EXPECT_EQ(WaitAny({&stop, &mutex}, 5000), 1);
    EXPECT_TRUE(mutex.ownedByCaller());
    EXPECT_TRUE(mutex.release());
    owner.join();

    // An event before the mutex in the list wins over a free mutex.
    stop.set();
    EXPECT_EQ(WaitAny({&stop, &mutex}, 0), 0);
    // The mutex was free but was not the object returned, so it must not have been taken along the
    // way.
    EXPECT_FALSE(mutex.ownedByCaller());
}

TEST(MutexTest, IsRecursiveForItsOwnerAndExcludesOthers) {
    MutexHandle mutex;
    ASSERT_TRUE(mutex.wait(0));
    // A second wait by the owner succeeds and counts: two waits need two releases. After the first
    // release the count is 1 and others are still shut out; after the second the mutex is free.
    ASSERT_TRUE(mutex.wait(0));
    std::thread other([&] {
        EXPECT_FALSE(mutex.wait(0));
        EXPECT_FALSE(mutex.release()) << "only the owner releases";
        EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_SYSTEM);
    });
    other.join();
    EXPECT_TRUE(mutex.release());
    std::thread stillHeld([&] { EXPECT_FALSE(mutex.wait(0)); });
    stillHeld.join();
    EXPECT_TRUE(mutex.release());
    std::thread free([&] {
        EXPECT_TRUE(mutex.wait(0));
        EXPECT_TRUE(mutex.release());
    });
    free.join();
}

TEST(MutexTest, LockWithZeroWaitReportsBusyWhileAnotherThreadHoldsIt) {
    MutexHandle mutex;
    MutexLock held(mutex);
    ASSERT_TRUE(held);
    std::thread other([&] {
        // A lock that may not wait reports BUSY, where a plain wait that runs out reports TIMEOUT.
        MutexLock attempt(mutex, 0);
        EXPECT_FALSE(attempt);
        EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_BUSY);
    });
    other.join();
}

TEST(MutexTest, KeepsACounterConsistentUnderContention) {
    MutexHandle mutex;
    int counter = 0;  // guarded by mutex only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                // Taken and released in each round, so the threads really alternate. An unguarded
                // increment could lose updates and end below 4 x 500 = 2000.
                MutexLock lock(mutex);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 2000);
}

TEST(LastErrorTest, IsKeptPerThread) {
    LastErrorSlot::set(QUVO_ERR_MEMORY);
    std::thread other([] {
        // A new thread starts with OK whatever its creator has recorded, and its own error must
        // not come back to the creator.
        EXPECT_EQ(LastErrorSlot::get(), QUVO_OK);
        LastErrorSlot::set(QUVO_ERR_READ);
    });
    other.join();
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MEMORY);
}

// A worker that counts its steps until told to quit. It can be held up between steps through the
// run gate, which suspend and resume control.
class CountingThread : public Thread {
  public:
    // Ends the thread here, because run() uses quit and steps, and these members are gone by the
    // time the base class destructor runs.
    ~CountingThread() override {
        quit.set();
        wait(kInfinite);
    }
    EventHandle quit{true, false};
    std::atomic<int> steps{0};

  protected:
    // Works while the gate is open; stops only between steps.
    uint32_t run() override {
        // quit comes first, so it wins while the gate is open as well; otherwise a running worker
        // would never notice it.
        KernelHandle* objects[] = {&quit, &runGate()};
        for (;;) {
            // The 7 becomes the thread's exit code, which the tests can tell from a default of
            // zero.
            if (WaitForAny(objects, kInfinite) == 0) return 7;
            ++steps;
            std::this_thread::sleep_for(100us);
        }
    }
};

TEST(ThreadTest, RunsEndsWithItsCodeAndRefusesASecondStartWhileRunning) {
    CountingThread thread;
    EXPECT_TRUE(thread.wait(0)) << "a thread never started counts as ended";
    ASSERT_TRUE(thread.start());
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.exitCode(), kStillActive);
    // Refused while running, and the running thread is not disturbed by it.
    EXPECT_FALSE(thread.start());
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_BUSY);
    EXPECT_FALSE(thread.wait(10));
    thread.quit.set();
    EXPECT_TRUE(thread.wait(5000));
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.exitCode(), 7u);
    // It can run again once ended.
    thread.quit.reset();
    ASSERT_TRUE(thread.start());
    thread.quit.set();
    EXPECT_TRUE(thread.wait(5000));
}

TEST(ThreadTest, SuspendStopsTheWorkerAtItsNextStepUntilResumedAsOftenAsSuspended) {
    CountingThread thread;
    ASSERT_TRUE(thread.start());
    while (thread.steps < 3) std::this_thread::yield();
    // Both calls return the count from before: suspend gives 0 and then 1, leaving it at 2. The
    // resumes below give 2, 1 and finally 0, where nothing was suspended and the count stays at
    // zero.
    EXPECT_EQ(thread.suspend(), 0u);
    EXPECT_EQ(thread.suspend(), 1u);
    // The step in progress may still finish; none starts after it.
    int paused = thread.steps;
    std::this_thread::sleep_for(20ms);
    EXPECT_LE(thread.steps, paused + 1);
    EXPECT_EQ(thread.resume(), 2u);
    std::this_thread::sleep_for(20ms);
    EXPECT_LE(thread.steps, paused + 1) << "still suspended once";
    paused = thread.steps;
    EXPECT_EQ(thread.resume(), 1u);
    while (thread.steps == paused) std::this_thread::yield();
    EXPECT_EQ(thread.resume(), 0u);
    // A suspended worker still sees its other events.
    thread.suspend();
    // The gate is closed, but the worker waits for quit in the same call and so ends without being
    // resumed.
    thread.quit.set();
    EXPECT_TRUE(thread.wait(5000));
}

}  // namespace
}  // namespace kelva::quvo
