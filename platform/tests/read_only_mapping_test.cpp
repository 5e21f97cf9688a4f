/*
 * Checks the read-only mapping of files: contents and size, the error code left by a failed call,
 * and a failure injected on demand. Each test works in its own temporary folder and passes one
 * std::error_code through successive calls, so a check on the code must come right after the call
 * it concerns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/fault_injection.h"
#include "platform/folders.h"
#include "platform/mapped_file.h"
#include "testing/test_support.h"

using namespace kelva::platform;

TEST(ReadOnlyMapping, MapsWholeFilesReadOnly) {
    kelva::testing::TempFolder tmp;
    // A CP932 file name reaches the disk as UTF-8.
    std::string path = FromNativePath(tmp.Path()) + "/音声.dic";
    {
        // The inner scope closes the stream, so the bytes are on disk before the file is mapped.
        std::ofstream out(NativePath(path), std::ios::binary);
        // The explicit length keeps the embedded zero byte, 5 + 1 + 4 = 10; without it the string
        // would end after VOICE.
        out << std::string("VOICE\0DATA", 10);
    }
    std::error_code ec;
    auto map = MappedView::MapReadOnly(path, ec);
    ASSERT_TRUE(map) << ec.message();
    ASSERT_EQ(map->Size(), 10u);
    EXPECT_FALSE(map->Writable());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map->Data()), 10),
              std::string("VOICE\0DATA", 10));

    std::string empty = tmp.Path() + "/empty";
    std::ofstream(empty).close();
    // A file of no bytes still maps successfully: the returned object is set and its byte range is
    // empty, which keeps it distinct from a failure.
    auto none = MappedView::MapReadOnly(empty, ec);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Bytes().empty());
}

TEST(ReadOnlyMapping, ReportsMissingFilesAndFolders) {
    kelva::testing::TempFolder tmp;
    std::error_code ec;
    EXPECT_FALSE(MappedView::MapReadOnly(tmp.Path() + "/missing", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(MappedView::MapReadOnly(tmp.Path(), ec));
    EXPECT_TRUE(ec);
}

TEST(ReadOnlyMapping, HonoursInjectedMappingFailure) {
    kelva::testing::TempFolder tmp;
    std::string path = tmp.Path() + "/data";
    std::ofstream(path) << "bytes";
    std::error_code ec;
    // The count starts here: the first mapping works, the second fails, and the third works again
    // because the injection is spent after one failure.
    FailNthMapping(2);
    EXPECT_TRUE(MappedView::MapReadOnly(path, ec));
    EXPECT_FALSE(MappedView::MapReadOnly(path, ec));
    EXPECT_EQ(ec, std::errc::not_enough_memory);
    auto again = MappedView::MapReadOnly(path, ec);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Size(), 5u);
}
