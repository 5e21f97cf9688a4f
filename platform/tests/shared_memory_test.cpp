/*
 * Tests named memory blocks shared between openers and processes: the first opener gets zeroed
 * bytes, later ones see the same bytes, and a block with no holder left starts afresh. Each test
 * begins with a private runtime folder, so its block names cannot meet those of another run. Two
 * tests fork a child, which must leave by _exit, or it would go on to run the rest of the test
 * program a second time.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/folders.h"
#include "testing/test_support.h"

using namespace kelva::platform;

TEST(SharedMemoryProcessTest, FirstOpenerCreatesZeroedBlockOthersShareIt) {
    kelva::testing::PrivateRuntimeFolder rt;
    std::error_code ec;
    bool created = false;
    auto a = SharedMemory::Open("guard:CvUserQelDic", 8, &created, ec);
    ASSERT_TRUE(a) << ec.message();
    EXPECT_TRUE(created);
    const char zeros[8] = {};
    EXPECT_EQ(0, std::memcmp(a->Data(), zeros, 8));
    // Seven letters and the terminating zero fill the 8 bytes exactly, so the block can be
    // compared as a C string.
    std::memcpy(a->Data(), "abcdefg", 8);

    auto b = SharedMemory::Open("guard:CvUserQelDic", 8, &created, ec);
    ASSERT_TRUE(b);
    EXPECT_FALSE(created);
    EXPECT_STREQ(static_cast<char*>(b->Data()), "abcdefg");

    // Another process sees and changes the same bytes.
    pid_t pid = fork();
    // A failed EXPECT in the child would never reach the parent's results, so the child answers by
    // exit code. _exit also skips the destructors of its copies of a, b and rt, which the parent
    // still uses.
    if (pid == 0) {
        std::error_code cec;
        auto c = SharedMemory::Open("guard:CvUserQelDic", 8, nullptr, cec);
        if (!c || std::strcmp(static_cast<char*>(c->Data()), "abcdefg") != 0) _exit(1);
        static_cast<char*>(c->Data())[0] = 'X';
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(static_cast<char*>(a->Data())[0], 'X');
}

TEST(SharedMemory, BlockGoesAwayWithItsLastHolder) {
    kelva::testing::PrivateRuntimeFolder rt;
    std::error_code ec;
    bool created = false;
    {
        auto a = SharedMemory::Open("registry", 1 << 20, &created, ec);
        ASSERT_TRUE(a);
        // The last byte of the 1 MiB block, index 1048575, shows that the whole size is usable and
        // not only its start.
        static_cast<char*>(a->Data())[(1 << 20) - 1] = 7;
        auto b = SharedMemory::Open("registry", 1 << 20, &created, ec);
        a.reset();
        EXPECT_EQ(static_cast<char*>(b->Data())[(1 << 20) - 1], 7);  // b keeps it alive
    }
    // Opening b set created to false, so a true value here comes from this call: with both holders
    // gone, the name yields a new block.
    auto c = SharedMemory::Open("registry", 1 << 20, &created, ec);
    ASSERT_TRUE(c);
    EXPECT_TRUE(created);
    EXPECT_EQ(static_cast<char*>(c->Data())[(1 << 20) - 1], 0);
}

TEST(SharedMemoryProcessTest, BlockLeftByACrashedProcessStartsAfresh) {
    kelva::testing::PrivateRuntimeFolder rt;
    pid_t pid = fork();
    if (pid == 0) {
        std::error_code cec;
        auto c = SharedMemory::Open("left", 16, nullptr, cec);
        if (!c) _exit(1);
        std::memset(c->Data(), 0x55, 16);
        _exit(0);  // no destructor runs: the file stays behind
    }
    // The block is without a holder only once the child has ended, so the wait must come before
    // the parent opens it.
    waitpid(pid, nullptr, 0);
    std::error_code ec;
    bool created = false;
    auto a = SharedMemory::Open("left", 16, &created, ec);
    ASSERT_TRUE(a);
    EXPECT_TRUE(created);
    // The child set all 16 bytes to 0x55, so a single byte is enough to tell old contents from a
    // zeroed block.
    EXPECT_EQ(static_cast<unsigned char*>(a->Data())[3], 0);
}

TEST(SharedMemory, RefusesZeroSizeAndUnusableFolder) {
    kelva::testing::PrivateRuntimeFolder rt;
    std::error_code ec;
    EXPECT_FALSE(SharedMemory::Open("x", 0, nullptr, ec));
    EXPECT_TRUE(ec);
    std::string file = rt.Path() + "/file";
    fclose(fopen(file.c_str(), "w"));
    // With a plain file as the runtime folder, nothing can be created beneath it, so Open has to
    // fail even with a valid size.
    setenv("KELVA_RUNTIME_DIR", file.c_str(), 1);
    EXPECT_FALSE(SharedMemory::Open("x", 8, nullptr, ec));
    EXPECT_TRUE(ec);
}
