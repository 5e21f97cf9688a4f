/*
 * Checks a lock that threads and processes share by name, and the form of NamedMutex that also
 * reports whether the name was already held. Threads test nesting and exclusion, while forked
 * children hold a lock or a name so that a clean release can be compared with a kill. Children
 * report through a pipe once they hold it, so the parent does not look too early. Each test makes
 * its PrivateRuntimeFolder before any mutex, since locking depends on that folder.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "testing/test_support.h"

using namespace kelva::platform;
using namespace std::chrono_literals;

namespace {

// Forks a child that takes the mutex, tells the parent through a pipe and
// then waits to be killed or, if release is set, unlocks and exits.
pid_t ChildHolding(const char* name, bool release) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        NamedMutex m(name);
        LockResult r = m.Lock();
        char c = Holds(r) ? 'y' : 'n';
        if (write(fds[1], &c, 1) != 1) _exit(2);
        if (release) {
            // Keeps the lock long enough for the parent to find it taken before it starts waiting.
            usleep(200 * 1000);
            m.Unlock();
            // _exit skips the cleanup and output buffers copied from the test program by the fork.
            _exit(0);
        }
        pause();
        _exit(0);
    }
    // With this copy of the write end closed, a child that dies early makes the read return 0
    // instead of blocking. A failed fork ends the same way, with -1.
    close(fds[1]);
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c != 'y') pid = -1;
    close(fds[0]);
    return pid;
}

}  // namespace

TEST(NamedMutex, ExcludesOtherThreadsAndIsReentrantForTheOwner) {
    kelva::testing::PrivateRuntimeFolder rt;
    NamedMutex a("mutex_Kelva_OptionFile");
    NamedMutex b("mutex_Kelva_OptionFile");
    ASSERT_EQ(a.Lock(), LockResult::Acquired);
    // Ownership goes by thread and name, not by object, so b nests inside a; its Unlock gives back
    // one level and a still holds the lock.
    EXPECT_EQ(b.TryLock(), LockResult::Acquired);  // same thread: nested
    EXPECT_TRUE(b.Unlock());
    std::atomic<int> seen{-1};
    std::thread t([&] {
        NamedMutex c("mutex_Kelva_OptionFile");
        seen = static_cast<int>(c.Lock(30ms));
        LockResult r = c.Lock();  // waits for the release below
        seen = static_cast<int>(r);
        c.Unlock();
    });
    while (seen.load() < 0) std::this_thread::sleep_for(1ms);
    // Stable at this point: the other thread is stuck in its second Lock until a is released.
    EXPECT_EQ(seen.load(), static_cast<int>(LockResult::TimedOut));
    EXPECT_TRUE(a.Unlock());
    t.join();
    EXPECT_EQ(seen.load(), static_cast<int>(LockResult::Acquired));
    EXPECT_FALSE(a.Unlock());  // holds nothing now
}

TEST(NamedMutex, CountsAsOneLockAcrossManyThreads) {
    kelva::testing::PrivateRuntimeFolder rt;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            NamedMutex m("counter");
            for (int k = 0; k < 200; ++k) {
                NamedMutexLock lock(m);
                ASSERT_TRUE(lock.Owns());
                // Reading, yielding and then writing would lose counts without the lock; 8 threads
                // of 200 rounds give 1600.
                int v = counter;
                std::this_thread::yield();
                counter = v + 1;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 1600);
}

TEST(NamedMutexProcessTest, OtherProcessHoldsItUntilReleased) {
    kelva::testing::PrivateRuntimeFolder rt;
    pid_t pid = ChildHolding("mutex_Kelva_support_tool", true);
    ASSERT_GT(pid, 0);
    NamedMutex m("mutex_Kelva_support_tool");
    EXPECT_EQ(m.TryLock(), LockResult::TimedOut);
    EXPECT_EQ(m.Lock(5000ms), LockResult::Acquired);  // a clean release is not abandoned
    m.Unlock();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedMutexProcessTest, KilledHolderReleasesItAtOnceAsAbandoned) {
    kelva::testing::PrivateRuntimeFolder rt;
    pid_t pid = ChildHolding("KprclhhgnaPprqzjNgrxzyebjNcmzrkcZxomS84Z34", false);
    ASSERT_GT(pid, 0);
    NamedMutex m("KprclhhgnaPprqzjNgrxzyebjNcmzrkcZxomS84Z34");
    EXPECT_EQ(m.TryLock(), LockResult::TimedOut);
    kill(pid, SIGKILL);
    // Reaped first, so the holder is surely gone when the timing starts.
    waitpid(pid, nullptr, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m.Lock(5000ms), LockResult::Abandoned);
    // Far below the 5 s limit, so the death itself freed the lock and not the end of the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    // An abandoned lock is still owned by the caller and must be unlocked. The next taker gets a
    // plain Acquired, so the mark does not stick.
    m.Unlock();
    EXPECT_EQ(m.TryLock(), LockResult::Acquired);
    m.Unlock();
}

TEST(NamedMutex, FailsWithoutAUsableRuntimeFolder) {
    kelva::testing::PrivateRuntimeFolder rt;
    std::string file = rt.Path() + "/not-a-folder";
    FILE* f = fopen(file.c_str(), "w");
    fclose(f);
    // Points the runtime folder at a regular file, where nothing can be created.
    setenv("KELVA_RUNTIME_DIR", file.c_str(), 1);
    NamedMutex m("x");
    EXPECT_EQ(m.Lock(), LockResult::Failed);
    EXPECT_FALSE(m.Unlock());
}

TEST(NamedMutex, HoldersOfANameSeeEachOtherUntilTheLastCloses) {
    kelva::testing::PrivateRuntimeFolder rt;
    bool existed = true;
    {
        NamedMutex plain("HCSEQMUT_x");  // a plain opening holds no name
        // Passing existed makes the object hold the name for its lifetime and tells whether
        // another holder was there before it.
        auto first = std::make_unique<NamedMutex>("HCSEQMUT_x", &existed);
        EXPECT_FALSE(existed);
        EXPECT_TRUE(first->Usable());
        {
            NamedMutex second("HCSEQMUT_x", &existed);
            EXPECT_TRUE(existed);
        }
        NamedMutex third("HCSEQMUT_x", &existed);
        EXPECT_TRUE(existed);  // the first still holds it
        NamedMutex other("HCBATMUT_x", &existed);
        EXPECT_FALSE(existed);
        // The third object keeps the name held until the block ends; only then does a new opening
        // count as the first.
        first.reset();
    }
    NamedMutex again("HCSEQMUT_x", &existed);
    EXPECT_FALSE(existed);
}

TEST(NamedMutexProcessTest, KilledHolderOfANameStopsCounting) {
    kelva::testing::PrivateRuntimeFolder rt;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = kelva::testing::ForkChild(
        [&] {
            close(fds[0]);
            bool existed = true;
            NamedMutex m("HCBATMUT_/home/u/a.idx", &existed);
            // y means that the child was the first holder.
            char c = existed ? 'n' : 'y';
            if (write(fds[1], &c, 1) != 1) return 2;
            pause();
            return 0;
        },
        20);
    close(fds[1]);
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    EXPECT_EQ(c, 'y');
    bool existed = false;
    { NamedMutex probe("HCBATMUT_/home/u/a.idx", &existed); }
    // The probe was closed at the end of its own block, so it does not count as a holder in the
    // second probe.
    EXPECT_TRUE(existed);
    kill(pid, SIGKILL);
    // Waits for the child to be gone before the name is tried again; a killed child is reported as
    // 1000 plus the signal.
    EXPECT_EQ(kelva::testing::ChildExitStatus(pid), 1000 + SIGKILL);
    { NamedMutex probe("HCBATMUT_/home/u/a.idx", &existed); }
    EXPECT_FALSE(existed);
}
