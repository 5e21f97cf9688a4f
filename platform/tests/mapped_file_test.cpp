/*
 * Runs positioned reads and writes, writable views and whole-file replacement against a real file
 * in a temporary folder. The tests set up and inspect that file with plain streams, so what the
 * class did is judged by the bytes on disk. Injected failures are counted outside the fixture,
 * which therefore clears them after each test.
 */
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/fault_injection.h"
#include "testing/test_support.h"

using namespace kelva::platform;

namespace {

class MappedFileTest : public ::testing::Test {
  protected:
    // Runs even after a failed ASSERT, so a countdown still armed cannot hit the next test's
    // writes or mappings.
    void TearDown() override {
        FailNthFileWrite(0);
        FailNthMapping(0);
    }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a test opens the file.
    void WriteFile(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string ReadFile() {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    kelva::testing::TempFolder dir_;
    // Built from dir_, so dir_ must stay declared before it.
    std::string path_ = dir_.File("file.bin");
};

TEST_F(MappedFileTest, PositionedReadAndWrite) {
    WriteFile("abcdef");
    std::error_code ec;
    auto f = MappedFile::Open(path_, MappedFile::Mode::ReadWrite, ec);
    ASSERT_TRUE(f) << ec.message();
    // Turns abcdef into abXYef in place, so five bytes remain from offset 1 and the size stays 6.
    ASSERT_TRUE(f->WriteAt(2, "XY", 2, ec));
    char buf[16] = {};
    EXPECT_EQ(f->ReadAt(1, buf, sizeof buf, ec), 5);  // short at the end
    EXPECT_EQ(std::string(buf, 5), "bXYef");
    uint64_t size = 0;
    ASSERT_TRUE(f->Size(size, ec));
    EXPECT_EQ(size, 6u);
}

TEST_F(MappedFileTest, MissingFileAndReadOnlyWriteFail) {
    std::error_code ec;
    EXPECT_FALSE(MappedFile::Open(path_, MappedFile::Mode::Read, ec));
    EXPECT_TRUE(ec);
    WriteFile("abc");
    auto f = MappedFile::Open(path_, MappedFile::Mode::Read, ec);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->WriteAt(0, "x", 1, ec));
}

TEST_F(MappedFileTest, WritableViewIsPrivateAndGrowsByRemapping) {
    WriteFile(std::string(MappingGranularity() + 10, 'a'));
    std::error_code ec;
    auto f = MappedFile::Open(path_, MappedFile::Mode::Read, ec);
    ASSERT_TRUE(f);
    auto view = f->Map(0, MappingGranularity() + 10, true, ec);
    ASSERT_TRUE(view) << ec.message();
    // The file was opened for reading only, yet the view accepts writes: they stay in its memory.
    view->Data()[0] = 'z';
    EXPECT_EQ(ReadFile()[0], 'a');
    uint8_t* before = view->Data();
    // Growing may move the view, so Data() is asked again afterwards. The edit and the last file
    // byte must survive, and what lies past the file's end reads as zero.
    ASSERT_TRUE(view->Grow(4 * MappingGranularity(), ec));
    EXPECT_EQ(view->Size(), 4 * MappingGranularity());
    EXPECT_EQ(view->Data()[0], 'z');
    EXPECT_EQ(view->Data()[MappingGranularity() + 9], 'a');
    EXPECT_EQ(view->Data()[MappingGranularity() + 10], 0);
    (void)before;
    // Ranges outside the file or at an unaligned offset are refused.
    EXPECT_FALSE(f->Map(0, 10 * MappingGranularity(), false, ec));
    EXPECT_FALSE(f->Map(3, 10, false, ec));
}

TEST_F(MappedFileTest, ReplacementIsAllOrNothing) {
    WriteFile("old contents");
    std::error_code ec;
    {
        auto r = MappedFile::CreateReplacement(path_, ec);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->Append("half", 4, ec));
        // dropped without commit
    }
    EXPECT_EQ(ReadFile(), "old contents");
    // One entry is file.bin itself, so the dropped scratch file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
    auto r = MappedFile::CreateReplacement(path_, ec);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->Append("new ", 4, ec));
    ASSERT_TRUE(r->Append("one", 3, ec));
    ASSERT_TRUE(r->CommitReplacement(ec)) << ec.message();
    EXPECT_EQ(ReadFile(), "new one");
    // After the commit the same object still writes to the file now at path_.
    ASSERT_TRUE(r->WriteAt(0, "N", 1, ec));
    EXPECT_EQ(ReadFile(), "New one");
}

TEST_F(MappedFileTest, InjectedFailures) {
    WriteFile("abc");
    std::error_code ec;
    auto f = MappedFile::Open(path_, MappedFile::Mode::ReadWrite, ec);
    ASSERT_TRUE(f);
    FailNthFileWrite(2);
    EXPECT_TRUE(f->WriteAt(0, "x", 1, ec));
    EXPECT_FALSE(f->WriteAt(0, "y", 1, ec));
    EXPECT_TRUE(f->WriteAt(0, "z", 1, ec));
    FailNthMapping(1);
    EXPECT_FALSE(MappedView::Anonymous(10, ec));
    EXPECT_TRUE(MappedView::Anonymous(10, ec));
}

}  // namespace
