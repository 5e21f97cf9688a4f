/*
 * Checks that FullPath makes a path absolute and tidies it, so that different spellings of one
 * path come out as the same string.
 */
#include "platform/full_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/test_support.h"

using kelva::platform::FullPath;

TEST(FullPath, NormalisesAbsolutePaths) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/b/c.dic", "/a/b/c.dic"},
        {"/a//b/./c.dic", "/a/b/c.dic"},
        {"/a/x/../b/c.dic", "/a/b/c.dic"},
        {"/../a", "/a"},
        {"/", "/"},
        {"/a/b/", "/a/b/"},
        {"/A/b", "/A/b"},                  // case is kept: the comparison is byte for byte
        {"/音声/表.dic", "/音声/表.dic"},  // 0x5C trail byte of 表 stays
    };
    // A ".." at the root stays at the root, doubled slashes shrink to one and a trailing slash is
    // kept.
    for (const auto& c : cases) EXPECT_EQ(FullPath(c.in), c.out) << c.in;
    EXPECT_EQ(FullPath(""), "");
}

TEST(FullPath, RelativePathsResolveAgainstCurrentFolder) {
    kelva::testing::TempFolder dir;
    // The current folder belongs to the whole process, so it is saved here and restored at the
    // end.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(FullPath("voice.dic"), cwd + "/voice.dic");
    // No "sub" is created here: the ".." is resolved from the text of the path.
    EXPECT_EQ(FullPath("./sub/../voice.dic"), cwd + "/voice.dic");
    EXPECT_EQ(FullPath("voice.dic"), FullPath(cwd + "/voice.dic"));
    std::filesystem::current_path(old);
}
