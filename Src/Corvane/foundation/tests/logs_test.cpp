/*
 * Checks the weekday log files, the trace file and the calls that end the program. The fixture
 * replaces the log clock with now_ and fixes the time zone, so stamps and file digits are known in
 * advance. File times still come from the real clock, so tests that write more than once must set
 * them back with Touch.
 */
#include "foundation/logs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "foundation/app_folders.h"
#include "platform/file_io.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

// 2026-03-04 10:20:30 UTC, a Wednesday.
constexpr std::time_t kWednesday = 1772619630;
constexpr std::time_t kDay = 24 * 60 * 60;

class LogsTest : public SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // Without a fixed zone the hour, and near midnight the weekday file, would depend on the
        // machine.
        setenv("TZ", "UTC", 1);
        tzset();
        now_ = kWednesday;
        // The lambda reads now_ at each call, so a test moves time by assigning to it. It holds
        // this, so TearDown has to remove it before the fixture goes away.
        detail::SetLogClockForTests([this] { return now_; });
    }
    void TearDown() override {
        detail::SetLogClockForTests(nullptr);
        // The switch is global and would otherwise carry over into the next test.
        SetTraceSwitch("しない");
        SettingsFixture::TearDown();
    }
    // Digits run from 1 for Sunday, so Wednesday is 4.
    std::string LogPath(char digit) const {
        return UserFolder() + "LogFiles/ErrLog_" + digit + ".log";
    }
    // The file looks as if last written at the fake time.
    void Touch(const std::string& path) { ASSERT_TRUE(platform::SetModifiedTime(path, now_)); }

    std::time_t now_;
};

// The cases that end the program run it in a forked child.
using LogsDeathTest = LogsTest;

TEST_F(LogsTest, EntriesHaveTheirTagAndGoToTheWeekdayFile) {
    // Each write sets the real time on the file; put the fake one back.
    LogWarning("COMN_20000001", "ファイル入出力エラー:x");
    // With the real date left on it, the file would look like one from another day and the next
    // entry would empty it.
    Touch(LogPath('4'));
    LogError("COMN_30000001", "");
    Touch(LogPath('4'));
    LogInfo("COMN_00000001", "起動しました。");
    EXPECT_EQ(ReadBytes(LogPath('4')),
              "[2026/03/04][10:20:30][W]_[COMN_20000001]ファイル入出力エラー:x\r\n"
              "[2026/03/04][10:20:30][E]_[COMN_30000001]\r\n"
              "[2026/03/04][10:20:30][I]_[COMN_00000001]起動しました。\r\n");
    now_ = kWednesday + 4 * kDay;  // Sunday
    LogInfo("COMN_00000002", "終了しました。");
    EXPECT_EQ(ReadBytes(LogPath('1')),
              "[2026/03/08][10:20:30][I]_[COMN_00000002]終了しました。\r\n");
}

TEST_F(LogsTest, TheSameWeekdayFileIsEmptiedAWeekLaterAndByADifferentYear) {
    // The last case is 4 March 2025: month and day agree with the fake date, so only the year
    // tells them apart.
    struct Case {
        std::time_t lastWritten;
        bool kept;
    } cases[] = {
        {kWednesday - 3600, true},         // earlier the same day
        {kWednesday - 7 * kDay, false},    // the previous Wednesday
        {kWednesday - 365 * kDay, false},  // the same date a year before
    };
    for (const Case& c : cases) {
        WriteBytes(LogPath('4'), "old line\r\n");
        ASSERT_TRUE(platform::SetModifiedTime(LogPath('4'), c.lastWritten));
        LogError("SIGN_00000003", "new");
        std::string content = ReadBytes(LogPath('4'));
        EXPECT_EQ(content.rfind("old line\r\n", 0) == 0, c.kept) << c.lastWritten;
        EXPECT_NE(content.find("[E]_[SIGN_00000003]new\r\n"), std::string::npos);
    }
}

TEST_F(LogsTest, TraceFollowsTheSwitchAndDropsTextsThatDoNotFit) {
    const std::string trace = UserFolder() + "TraceFile.log";
    SetTraceSwitch("しない");
    TraceLog("nothing %d\n", 1);
    EXPECT_FALSE(Exists(trace));

    // Every value tried here other than "しない" turns the trace on, the empty one included.
    for (const char* value : {"する", "", "yes"}) {
        SetTraceSwitch(value);
        EXPECT_TRUE(IsTraceOn()) << value;
    }
    TraceLog("a=%d\n", 5);
    // 511 characters and the terminating zero make 512 bytes. One character more and the text is
    // dropped whole, not shortened.
    std::string fits(511, 'x'), tooLong(512, 'y');
    TraceLog("%s", fits.c_str());
    TraceLog("%s", tooLong.c_str());
    ReportError("COMN_30000002", "bad");
    // TraceLog adds no line break of its own, so the stamp of the next entry directly follows the
    // 511 characters.
    std::string stamp = "[2026/03/04][10:20:30][" + UserName() + "]";
    EXPECT_EQ(ReadBytes(trace), stamp + "a=5\n" + stamp + fits + stamp + stamp + "■■■ERR:bad\n");
    EXPECT_NE(ReadBytes(LogPath('4')).find("[E]_[COMN_30000002]bad"), std::string::npos);
}

TEST_F(LogsDeathTest, FatalDataErrorLogsAndEndsTheProgram) {
    std::string longText(5000, 'p');
    // The forked child writes the entry before it exits; the parent can read it because both use
    // the same folder. The 5000 characters show that this text is not held to the trace limit.
    EXPECT_EXIT(FatalDataError("app.cpp", 42, longText.c_str(), 3), ::testing::ExitedWithCode(1),
                "");
    std::string content = ReadBytes(LogPath('4'));
    EXPECT_NE(content.find("[E]_[問題のあるデータを与えられました] ファイル app.cpp::42 文字列(" +
                           longText + ")\r\n"),
              std::string::npos);
}

TEST_F(LogsDeathTest, FailedAllocationsEndTheProgram) {
    void* p = HeapAllocOrExit(nullptr, HEAP_ZERO_MEMORY, 64);
    ASSERT_NE(p, nullptr);
    // The last of the 64 bytes shows that the whole block was cleared.
    EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0);
    std::free(p);
    // The failing allocator is set inside the statement, so only the child gets it and the parent
    // keeps the real one.
    EXPECT_EXIT(
        {
            detail::SetAllocatorForTests([](size_t) -> void* { return nullptr; });
            HeapAllocOrExit(nullptr, 0, 16);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            detail::SetAllocatorForTests([](size_t) -> void* { return nullptr; });
            GlobalAllocOrExit(GMEM_ZEROINIT, 16);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace

}  // namespace kelva::foundation
