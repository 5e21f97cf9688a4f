#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace {

class FileIoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelva-fileio-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
    }
    void TearDown() override {
        platform::FailNthWriteForTests(0);
        std::filesystem::remove_all(dir_);
    }
    size_t Entries() const {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_)) ++n;
        return n;
    }
    std::string dir_;
};

TEST_F(FileIoTest, ReplaceFileIsAllOrNothing) {
    std::string path = dir_ + "設定.dat";  // a CP932 name
    std::error_code ec;
    ASSERT_TRUE(platform::ReplaceFile(path, "first", ec));
    ASSERT_TRUE(platform::ReplaceFile(path, "second", ec));
    EXPECT_EQ(platform::ReadWholeFile(path, ec).value_or("?"), "second");

    platform::FailNthWriteForTests(1);
    EXPECT_FALSE(platform::ReplaceFile(path, "third", ec));
    EXPECT_EQ(ec, std::errc::io_error);
    EXPECT_EQ(platform::ReadWholeFile(path, ec).value_or("?"), "second");
    EXPECT_EQ(Entries(), 1u);  // no temporary file left behind

    EXPECT_FALSE(platform::ReplaceFile(dir_ + "no/such/folder", "x", ec));
    EXPECT_FALSE(platform::ReadWholeFile(dir_ + "missing", ec));
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST_F(FileIoTest, WriteToFileAppendsOrTruncatesAndStatusReportsKinds) {
    std::string path = dir_ + "log.txt";
    std::error_code ec;
    ASSERT_TRUE(platform::WriteToFile(path, "a", false, ec));
    ASSERT_TRUE(platform::WriteToFile(path, "b", false, ec));
    EXPECT_EQ(platform::ReadWholeFile(path, ec).value_or("?"), "ab");
    ASSERT_TRUE(platform::WriteToFile(path, "c", true, ec));
    EXPECT_EQ(platform::ReadWholeFile(path, ec).value_or("?"), "c");

    ASSERT_TRUE(platform::SetModifiedTime(path, 1000000000));
    auto status = platform::StatPath(path);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isRegular);
    EXPECT_EQ(status->modified, 1000000000);
    EXPECT_TRUE(platform::CanReadFile(path));
    EXPECT_FALSE(platform::CanReadFile(dir_));
    EXPECT_TRUE(platform::StatPath(dir_)->isFolder);
    EXPECT_TRUE(platform::MakeFolder(dir_ + "sub"));
    EXPECT_FALSE(platform::MakeFolder(dir_ + "sub"));
    EXPECT_TRUE(platform::DeleteFile(path));
    EXPECT_FALSE(platform::PathExists(path));
}

}  // namespace
