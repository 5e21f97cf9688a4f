/*
 * Runs the file helpers on real files in a temporary folder: replacing, appending, truncating,
 * reading, status, and making and deleting. An injected write failure shows that a failed
 * replacement keeps the old contents and leaves nothing extra in the folder.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fault_injection.h"
#include "testing/test_support.h"

namespace {

class FileIoTest : public ::testing::Test {
  protected:
    // The failure counter outlives a single test, so it is disarmed here even when a test stops
    // early; otherwise a later test's write could fail.
    void TearDown() override { kelva::platform::FailNthFileWrite(0); }
    size_t Entries() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_)) ++n;
        return n;
    }
    // Must stay above dir_, which is initialised from it, since members are initialised in the
    // order of their declaration.
    kelva::testing::TempFolder folder_;
    const std::string dir_ = folder_.Path() + "/";
};

TEST_F(FileIoTest, ReplaceFileIsAllOrNothing) {
    std::string path = dir_ + "設定.dat";  // a CP932 name
    std::error_code ec;
    ASSERT_TRUE(kelva::platform::ReplaceFile(path, "first", ec));
    ASSERT_TRUE(kelva::platform::ReplaceFile(path, "second", ec));
    EXPECT_EQ(kelva::platform::ReadWholeFile(path, ec).value_or("?"), "second");

    // Counting starts at this call, so 1 fails the very next write and the two replacements above
    // don't matter.
    kelva::platform::FailNthFileWrite(1);
    EXPECT_FALSE(kelva::platform::ReplaceFile(path, "third", ec));
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_EQ(kelva::platform::ReadWholeFile(path, ec).value_or("?"), "second");
    EXPECT_EQ(Entries(), 1u);  // no temporary file left behind

    EXPECT_FALSE(kelva::platform::ReplaceFile(dir_ + "no/such/folder", "x", ec));
    EXPECT_FALSE(kelva::platform::ReadWholeFile(dir_ + "missing", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST_F(FileIoTest, WriteToFileAppendsOrTruncatesAndStatusReportsKinds) {
    std::string path = dir_ + "log.txt";
    std::error_code ec;
    ASSERT_TRUE(kelva::platform::WriteToFile(path, "a", false, ec));
    // With false the text goes to the end of the file, giving "ab"; with true, below, the old
    // contents are dropped first.
    ASSERT_TRUE(kelva::platform::WriteToFile(path, "b", false, ec));
    EXPECT_EQ(kelva::platform::ReadWholeFile(path, ec).value_or("?"), "ab");
    ASSERT_TRUE(kelva::platform::WriteToFile(path, "c", true, ec));
    EXPECT_EQ(kelva::platform::ReadWholeFile(path, ec).value_or("?"), "c");

    ASSERT_TRUE(kelva::platform::SetModifiedTime(path, 1000000000));
    auto status = kelva::platform::StatPath(path);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isRegular);
    EXPECT_EQ(status->modified, 1000000000);
    EXPECT_TRUE(kelva::platform::CanReadFile(path));
    // A folder is not a readable file, although it exists and StatPath finds it.
    EXPECT_FALSE(kelva::platform::CanReadFile(dir_));
    EXPECT_TRUE(kelva::platform::StatPath(dir_)->isFolder);
    EXPECT_TRUE(kelva::platform::MakeFolder(dir_ + "sub"));
    // Making a folder that already exists counts as a failure.
    EXPECT_FALSE(kelva::platform::MakeFolder(dir_ + "sub"));
    EXPECT_TRUE(kelva::platform::DeleteFile(path));
    EXPECT_FALSE(kelva::platform::PathExists(path));
}

}  // namespace
