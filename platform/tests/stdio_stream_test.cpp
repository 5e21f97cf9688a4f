/*
 * Checks the stdio helpers: opening streams by CP932 path or by the null device name, telling
 * plain files from other things, and renaming over an existing file. The rename test depends on
 * its order: it writes different text to both files, moves one onto the other, then reads the
 * target to see which text survived.
 */
#include "platform/stdio_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_support.h"

namespace {

TEST(StdioStream, NullDeviceNameReadsEmptyAndSwallowsWrites) {
    for (const char* name : {"NUL", "nul", "Nul"}) {
        EXPECT_TRUE(kelva::platform::IsNullDeviceName(name)) << name;
        std::FILE* in = kelva::platform::OpenStream(name, "rb");
        ASSERT_NE(in, nullptr) << name;
        EXPECT_EQ(std::fgetc(in), EOF);
        std::fclose(in);
    }
    // The match covers the whole name, so NUL with an extension or with one more letter stays an
    // ordinary file name.
    EXPECT_FALSE(kelva::platform::IsNullDeviceName("NUL.txt"));
    EXPECT_FALSE(kelva::platform::IsNullDeviceName("dir/NULL"));
    std::FILE* out = kelva::platform::OpenStream("NUL", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_GE(std::fputs("gone", out), 0);
    std::fclose(out);
}

TEST(StdioStream, OpensCp932PathsAndRenamesOverTarget) {
    kelva::testing::TempFolder dir;
    const std::string base = dir.Path() + "/";
    const std::string from = base + "辞書.tmp";  // CP932 literal
    const std::string to = base + "辞書.idx";
    std::FILE* f = kelva::platform::OpenStream(from, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    f = kelva::platform::OpenStream(to, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old", f);
    std::fclose(f);
    // The assignment inside the argument keeps the stream in f, so that it can be closed on the
    // next line.
    EXPECT_FALSE(kelva::platform::IsTerminal(f = kelva::platform::OpenStream(to, "rb")));
    std::fclose(f);
    EXPECT_TRUE(kelva::platform::IsPlainFileOrMissing(to));
    // A name that does not exist yet passes, while folders and devices are refused, the null
    // device name included.
    EXPECT_TRUE(kelva::platform::IsPlainFileOrMissing(base + "missing"));
    EXPECT_FALSE(kelva::platform::IsPlainFileOrMissing(dir.Path()));
    EXPECT_FALSE(kelva::platform::IsPlainFileOrMissing("/dev/null"));
    EXPECT_FALSE(kelva::platform::IsPlainFileOrMissing("NUL"));
    ASSERT_TRUE(kelva::platform::RenameFile(from, to));
    f = kelva::platform::OpenStream(to, "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    // Only 3 of the 8 bytes are filled; the zeroed buffer supplies the terminator for the string
    // comparison.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "new");
    std::fclose(f);
    EXPECT_EQ(kelva::platform::OpenStream(from, "rb"), nullptr);
    // The first rename took the source away, so repeating it has nothing to move and returns
    // false.
    EXPECT_FALSE(kelva::platform::RenameFile(from, to));
}

}  // namespace
