/*
 * Maps files through FileMapping and checks their size and bytes, then the error codes for paths
 * that can't be mapped.
 */
#include "platform/file_mapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/folders.h"
#include "test_runtime_dir.h"

using namespace kelva::platform;

TEST(FileMapping, MapsWholeFilesReadOnly) {
    PrivateRuntimeDir tmp;
    // A CP932 file name reaches the disk as UTF-8.
    std::string path = FromNativePath(tmp.Path()) + "/音声.dic";
    {
        // The inner block closes the stream, so the bytes have reached the file before it is
        // mapped.
        std::ofstream out(NativePath(path), std::ios::binary);
        out << std::string("VOICE\0DATA", 10);
    }
    std::error_code ec;
    auto map = FileMapping::OpenReadOnly(path, ec);
    ASSERT_TRUE(map) << ec.message();
    ASSERT_EQ(map->Size(), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(map->Data()), 10),
              std::string("VOICE\0DATA", 10));

    std::string empty = tmp.Path() + "/empty";
    std::ofstream(empty).close();
    // mmap refuses a length of 0, yet an empty file must open as a valid object with no bytes
    // rather than as an error.
    auto none = FileMapping::OpenReadOnly(empty, ec);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Bytes().empty());
}

TEST(FileMapping, ReportsMissingFilesAndFolders) {
    PrivateRuntimeDir tmp;
    std::error_code ec;
    EXPECT_FALSE(FileMapping::OpenReadOnly(tmp.Path() + "/missing", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    // For a folder only the presence of an error is checked, not which one.
    EXPECT_FALSE(FileMapping::OpenReadOnly(tmp.Path(), ec));
    EXPECT_TRUE(ec);
}
