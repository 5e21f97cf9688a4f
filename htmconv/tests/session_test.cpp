// Sessions on the caller's block: start with the engine on the library's
// folder, the reasons a start fails, the call-order flag, each thread's
// output buffer, and the end that frees everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "conversion_session.h"
#include "engine_folder.h"
#include "htm_conv_app.h"
#include "platform/file_io.h"
#include "platform/shared_library.h"
#include "qelconv.h"
#include "qelhtm.h"
#include "testing/test_support.h"

namespace kelva::htmconv {
namespace {

// The library's folder with the engine's fake analyser and empty filter
// dictionaries.
class SessionTest : public ::testing::Test {
  protected:
    // The test opens the same library file that the engine uses as its analyser. A shared library
    // is loaded once per process, so the functions called here see the engine's own sessions. The
    // reset clears what an earlier test left in the fake.
    void SetUp() override {
        MakeEngineFolder(folder_);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(fake_.Open(folder_.File("libQelAnlz.so"))) << fake_.Error();
        fake_.Function<void (*)()>("fake_reset")();
    }
    // The allocation failure is a static setting, not part of one session, so a test that stops
    // early would otherwise pass it on to the next.
    void TearDown() override {
        HtmConvTerm(&block_);
        OverrideLibraryFolder("");
        SessionHeap::FailNthAllocation(0);
    }
    int AnalyserSessionsAlive() { return fake_.Function<int (*)()>("fake_sessions_alive")(); }
    // The tests ask with 1 for the system dictionary list and with 2 for the user list, as the
    // engine handed them to the analyser.
    std::string LastInit(int which) {
        return fake_.Function<const char* (*)(int)>("fake_last_init")(which);
    }
    // Valid between a successful start and HtmConvTerm, when the block's context is not null.
    HtmConvContext& Context() { return *static_cast<HtmConvContext*>(block_.context); }

    testing::TempFolder folder_{"htmconv"};
    platform::SharedLibrary fake_;
    HtmConvHandle block_{};
};

TEST_F(SessionTest, StartKeepsFoldersAndListsAndEndFreesEverything) {
    testing::TempFolder tmp{"htmtmp"};
    testing::ScopedEnv env("TMPDIR", tmp.Path().c_str());
    const HtmDictSpec lists{"check.idx", nullptr, "A.idx", "B.idx\tC.idx"};
    // The start must set each field it relies on and read nothing from the block, as callers need
    // not clear it first.
    std::memset(&block_, 0x5A, sizeof block_);  // whatever the caller left there
    // With a null temporary folder the session takes TMPDIR, and the work folder loses its
    // trailing slash: "/work/out/" is kept as "/work/out".
    ASSERT_EQ(HtmConvInitDictSp(&block_, nullptr, "/work/out/", &lists), 1)
        << HtmConvGetError(&block_);

    HtmConvContext& c = Context();
    EXPECT_EQ(block_.callOrder, 0u);
    EXPECT_EQ(block_.startError, 0u);
    EXPECT_EQ(block_.heap, c.heap);
    EXPECT_STREQ(c.tempFolder, tmp.Path().c_str());
    EXPECT_STREQ(c.workFolder, "/work/out");
    // The system list is the third field of the specification followed by the check dictionary,
    // joined by a tab; the fourth field becomes the user list.
    EXPECT_STREQ(c.systemList, "A.idx\tcheck.idx");
    EXPECT_STREQ(c.userList, "B.idx\tC.idx");
    EXPECT_STREQ(c.listA, "A.idx");
    EXPECT_STREQ(c.checkDictionary, "check.idx");
    EXPECT_EQ(c.listFlags, kListAlways | kListSystemGiven | kListUserGiven | kListCheckDictionary);
    EXPECT_EQ(c.engineStarted, 1u);
    EXPECT_EQ(c.firstPass.capacity, kWorkBufferBytes);
    EXPECT_EQ(c.tagText.capacity, kWorkBufferBytes);
    EXPECT_EQ(HtmConvGetError(&block_), 0);
    // The engine runs on the library's own folder with the session's lists.
    const std::string prefix = folder_.Path() + "/";
    // In the first list just the engine's own dictionary carries the folder and the session's
    // names follow as given, while in the second both names have it.
    EXPECT_EQ(LastInit(1), prefix + "QelConv.idx\tA.idx\tcheck.idx");
    EXPECT_EQ(LastInit(2), prefix + "B.idx\t" + prefix + "C.idx");
    EXPECT_EQ(AnalyserSessionsAlive(), 1);

    CHtmConvApp& app = CHtmConvApp::Instance();
    EXPECT_TRUE(app.SessionFlag());
    EXPECT_EQ(app.CurrentSession(), &block_);

    EXPECT_EQ(HtmConvTerm(&block_), 1);
    EXPECT_EQ(block_.context, nullptr);
    EXPECT_EQ(block_.heap, nullptr);
    EXPECT_FALSE(app.SessionFlag());
    EXPECT_EQ(AnalyserSessionsAlive(), 0);
    // Ending twice is allowed and returns 0. With the context gone, the error asked for next is
    // HTMCONV_E_MEMORY.
    EXPECT_EQ(HtmConvTerm(&block_), 0);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_MEMORY);
}

TEST_F(SessionTest, WithoutSpecTheListsAreEmptyAndOnlyTheEngineDictionaryIsUsed) {
    ASSERT_EQ(HtmConvInit(&block_, "/t", "/w"), 1);
    EXPECT_STREQ(Context().systemList, "");
    EXPECT_STREQ(Context().userList, "");
    EXPECT_EQ(Context().listFlags, kListAlways);
    EXPECT_EQ(LastInit(1), folder_.Path() + "/QelConv.idx");
    EXPECT_EQ(LastInit(2), "");
}

TEST_F(SessionTest, AFailedStartReportsWhyAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        int expected;
    };
    // The engine's own codes come through unchanged.
    for (const Case& c : {Case{"no analyser", HCONV_E_NO_ANALYSER},
                          Case{"analyser session refused", HCONV_E_SESSION},
                          Case{"no filter dictionary", HCONV_E_FILTER}}) {
        SCOPED_TRACE(c.what);
        // A folder without the engine's files, used as the library folder in the case without an
        // analyser.
        testing::TempFolder other{"htmbad"};
        if (c.expected == HCONV_E_SESSION) {
            // The loop does not take this back, yet the later starts get past it, so the fake
            // refuses a single session.
            fake_.Function<void (*)(int)>("fake_fail_create")(0x1101);
        } else if (c.expected == HCONV_E_FILTER) {
            std::remove(folder_.File("QELFlt.idx").c_str());
        } else {
            OverrideLibraryFolder(other.Path());
        }
        EXPECT_EQ(HtmConvInit(&block_, nullptr, nullptr), 0);
        EXPECT_EQ(block_.context, nullptr);
        EXPECT_EQ(block_.heap, nullptr);
        // There is no context after a failed start, so the reason is kept in the block. Reading
        // does not clear it, unlike the call-order error.
        EXPECT_EQ(HtmConvGetError(&block_), c.expected);
        EXPECT_EQ(HtmConvGetError(&block_), c.expected);  // kept, not cleared
        EXPECT_FALSE(CHtmConvApp::Instance().SessionFlag());
        EXPECT_EQ(AnalyserSessionsAlive(), 0);
        // Repairs whichever of the two this turn broke, so that the next case fails for its own
        // reason.
        OverrideLibraryFolder(folder_.Path());
        folder_.Write("QELFlt.idx", "");
    }
    // A start that works afterwards clears the reason.
    ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1);
    EXPECT_EQ(HtmConvGetError(&block_), 0);
}

TEST_F(SessionTest, EveryAllocationOfTheStartMayFail) {
    // Each failure gives 2, frees what was made and leaves the engine ended
    // (the sanitizer tree finds anything left over).
    int n = 1;
    // Fails the first allocation of the start, then the second, and so on, until n is beyond the
    // last one and the start succeeds.
    for (;; ++n) {
        SessionHeap::FailNthAllocation(n);
        const int started = HtmConvInitDictSp(&block_, "/t", "/w", nullptr);
        // Switched off before the checks, so that a pending failure cannot hit an allocation made
        // after the start.
        SessionHeap::FailNthAllocation(0);
        if (started) break;
        SCOPED_TRACE(n);
        EXPECT_EQ(block_.context, nullptr);
        EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_MEMORY);
        EXPECT_EQ(AnalyserSessionsAlive(), 0);
        // Ends the loop if the start never succeeds.
        ASSERT_LT(n, 50);
    }
    // The start that worked made fewer than n allocations, so n above 10 means at least ten were
    // failed in turn.
    EXPECT_GT(n, 10);  // the folders come after the engine start
    EXPECT_EQ(AnalyserSessionsAlive(), 1);
}

TEST_F(SessionTest, ACallWithoutSessionIsReportedOnce) {
    HtmConvHandle never{};
    EXPECT_EQ(HtmConvGetError(&never), HTMCONV_E_MEMORY);
    // Asking for the session of a block without one returns null and sets the call-order flag. The
    // next HtmConvGetError reports and clears it, and the one after falls back to
    // HTMCONV_E_MEMORY.
    EXPECT_EQ(SessionOf(&never), nullptr);
    EXPECT_EQ(HtmConvGetError(&never), HTMCONV_E_CALL_ORDER);
    EXPECT_EQ(HtmConvGetError(&never), HTMCONV_E_MEMORY);

    ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1);
    EXPECT_EQ(SessionOf(&block_), block_.context);
    HtmConvTerm(&block_);
    EXPECT_EQ(SessionOf(&block_), nullptr);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_CALL_ORDER);
    EXPECT_EQ(HtmConvGetError(&block_), HTMCONV_E_MEMORY);
}

TEST_F(SessionTest, EachThreadKeepsItsOwnOutputUntilItsNextCall) {
    ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1);
    HtmConvContext& c = Context();
    // Holds both threads until both have written, so the later comparison would catch one thread
    // writing into the other's buffer.
    std::barrier written(2);
    // Each thread writes more than the first 4096 bytes (the buffer
    // grows), waits for the other, finds its text unchanged, and gets the
    // same buffer back, emptied, at its next call.
    auto run = [&](char fill, size_t size, std::string& failure) {
        const uint8_t* mine = nullptr;
        {
            // c.output describes the buffer of the thread that bound it last, so the lock must
            // cover binding, writing and noting the pointer. It is released before the barrier, or
            // the other thread could never write and both would wait for ever.
            std::lock_guard<std::recursive_mutex> lock(CHtmConvApp::Instance().Lock());
            const std::string text(size, fill);
            bool ok = BindOutputBuffer(c);
            // Written in pieces of 1000, so the fifth append, from 4000 to 5000, is the one that
            // crosses 4096 and the text written before it has to survive the growth.
            for (size_t i = 0; ok && i < size; i += 1000)
                ok = AppendOutput(c, text.data() + i, std::min<size_t>(1000, size - i));
            if (!ok) failure = std::string("thread ") + fill + " could not write";
            mine = c.output.data;
        }
        written.arrive_and_wait();
        std::lock_guard<std::recursive_mutex> lock(CHtmConvApp::Instance().Lock());
        // Leaves only after the barrier: a thread that returned before it would keep the other
        // waiting.
        if (!failure.empty()) return;
        if (std::string(reinterpret_cast<const char*>(mine), size) != std::string(size, fill))
            failure = std::string("the text of thread ") + fill + " changed";
        if (!BindOutputBuffer(c) || c.output.data != mine || c.output.used != 0 ||
            c.output.capacity < size)
            failure += std::string(" thread ") + fill + " got another buffer back";
    };
    std::string failA, failB;
    std::thread a(run, 'a', 10000, std::ref(failA));
    std::thread b(run, 'b', 5000, std::ref(failB));
    a.join();
    b.join();
    EXPECT_EQ(failA, "");
    EXPECT_EQ(failB, "");
    EXPECT_EQ(c.threadBufferCount, 2u);
    for (size_t i = 0; i < c.threadBufferCount; ++i)
        EXPECT_EQ(c.threadBuffers[i].capacity % kBufferStep, 0u) << i;
}

TEST_F(SessionTest, AGrowthThatFailsKeepsTheBufferAndSaysMemory) {
    ASSERT_EQ(HtmConvInit(&block_, nullptr, nullptr), 1);
    HtmConvContext& c = Context();
    ASSERT_TRUE(BindOutputBuffer(c));
    ASSERT_TRUE(AppendOutput(c, "abc", 3));
    // The next allocation from a session heap fails. The buffer already holds 3 bytes, so another
    // kOutputBufferBytes cannot fit and has to ask for memory.
    SessionHeap::FailNthAllocation(1);
    const std::string big(kOutputBufferBytes, 'x');
    EXPECT_FALSE(AppendOutput(c, big.data(), big.size()));
    EXPECT_EQ(c.lastError, HTMCONV_E_MEMORY);
    // The text from before survives: a failed growth must not free or replace the old buffer.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c.output.data), c.output.used), "abc");
}

TEST(HtmConvAppTest, TheLockMayBeTakenAgainByItsHolder) {
    std::recursive_mutex& lock = CHtmConvApp::Instance().Lock();
    std::lock_guard<std::recursive_mutex> outer(lock);
    EXPECT_TRUE(lock.try_lock());  // a session function calling another
    // Gives back the second hold; outer still has the first, so the lock stays taken for the
    // thread below.
    lock.unlock();
    bool otherGotIt = true;
    // A recursive mutex refuses another thread, not its holder, so the attempt needs a thread of
    // its own. The join comes before otherGotIt is read.
    std::thread([&] { otherGotIt = lock.try_lock(); }).join();
    EXPECT_FALSE(otherGotIt);
}

TEST(SessionHeapTest, DestroyFreesEveryBlockAndReallocKeepsBytes) {
    SessionHeap heap;
    auto* a = static_cast<char*>(heap.Alloc(10));
    // Ten bytes are the nine digits and the closing zero, which the string comparison after the
    // Realloc relies on.
    std::memcpy(a, "123456789", 10);
    // The pointer is dropped on purpose: this block is left for Destroy to free.
    heap.Alloc(100);
    auto* grown = static_cast<char*>(heap.Realloc(a, 20000));
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "123456789");
    // The part added by Realloc reads as zero to its last byte.
    EXPECT_EQ(grown[19999], 0);
    // The grown block replaces the old one in the count, so there are two and not three, and a may
    // no longer be used.
    EXPECT_EQ(heap.Blocks(), 2u);
    heap.Free(grown);
    EXPECT_EQ(heap.Blocks(), 1u);
    heap.Destroy();
    EXPECT_EQ(heap.Blocks(), 0u);
}

}  // namespace
}  // namespace kelva::htmconv
