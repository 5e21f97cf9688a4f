// The tool's run around its action: the parameter file, the lock and the
// log, the closing of the main program, and starting programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "action_parameter.h"
#include "platform/cp932.h"
#include "platform/named_mutex.h"
#include "support_fixture.h"

namespace kelva::support::testing {
namespace {

TEST(ProfileIntTest, ReadsTheLeadingNumberAsThePrivateProfileReadDoes) {
    struct Row {
        const char* text;
        int32_t value;
    } rows[] = {{"", 0},
                {"12", 12},
                {" 7x", 7},
                {"-5", -5},
                {"abc", 0},
                {"+3", 3},
                {"99999999999", 2147483647},
                {"-99999999999", -2147483647 - 1}};
    for (const Row& r : rows) EXPECT_EQ(ProfileInt(r.text), r.value) << r.text;
}

// Every faulty request is logged, deleted and told of, before anything of
// the main program is touched.
TEST_F(SupportTest, AFaultyParameterFileIsLoggedDeletedAndToldOf) {
    struct Row {
        const char* name;
        const char* file;  // nullptr: no file
        int code;
        const char* text;
    } rows[] = {
        {"missing file", nullptr, 2, "ACTION=\n"},
        {"unknown action", "[ActionParameter]\nAction=Install\n", 2, "ACTION=Install\n"},
        {"action in another case",
         "[ActionParameter]\nAction=versionup\nDownloadDir=http://h/\nSize=3\nMD5=a\n", 2,
         "ACTION=versionup\n"},
        {"no DownloadDir", "[ActionParameter]\nAction=VersionUp\nSize=3\nMD5=a\n", 3, "\n"},
        {"Size 0", "[ActionParameter]\nAction=VersionUp\nDownloadDir=http://h/\nSize=0\nMD5=a\n", 4,
         "\n"},
        {"Size -5", "[ActionParameter]\nAction=VersionUp\nDownloadDir=http://h/\nSize=-5\nMD5=a\n",
         4, "\n"},
        {"Size not a number",
         "[ActionParameter]\nAction=VersionUp\nDownloadDir=http://h/\nSize=x\nMD5=a\n", 4, "\n"},
        {"no MD5", "[ActionParameter]\nAction=VersionUp\nDownloadDir=http://h/\nSize=3\n", 5, "\n"},
        {"no BaseURL", "[ActionParameter]\nAction=UpdateDictionary\n", 6, "\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        m_messages.clear();
        m_finds = 0;
        if (r.file) WriteParameters(r.file);
        CSupportApp app(m_folders, m_ports);
        // 2026/12/18 10:20:30 in the local time zone.
        std::tm when{};
        when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 18, when.tm_hour = 10,
        when.tm_min = 20, when.tm_sec = 30, when.tm_isdst = -1;
        const std::time_t stamp = std::mktime(&when);
        app.Log().SetClock([stamp] { return stamp; });
        EXPECT_EQ(app.Run(), 1);
        char line[96];
        std::snprintf(line, sizeof line, "[2026/12/18][10:20:30][E]_[KELVAsupport%05d]", r.code);
        EXPECT_EQ(Log(), std::string(line) + r.text);
        EXPECT_FALSE(platform::PathExists(m_folders.parameterFile));
        EXPECT_EQ(m_messages, std::vector<std::string>{kErrorMessage});
        EXPECT_EQ(m_finds, 0);
        EXPECT_TRUE(m_started.empty());
    }
}

// The lock is per process here, so the second tool runs in a child.
class SupportLockProcessTest : public SupportTest {};

TEST_F(SupportLockProcessTest, ASecondToolEndsSilentlyAndKeepsTheFirstOnesLogAndRequest) {
    platform::ReplaceFileOrThrow(m_folders.logFile, "first tool's line\n");
    WriteParameters("[ActionParameter]\nAction=VersionUp\n");
    // The first tool's lock, held by another process.
    const std::string locked = m_root.File("locked"), done = m_root.File("done");
    pid_t holder = kelva::testing::ForkChild(
        [&] {
            platform::NamedMutex mutex(kSupportMutexName);
            if (!platform::Holds(mutex.TryLock())) return 1;
            platform::ReplaceFileOrThrow(locked, "");
            while (!platform::PathExists(done))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        },
        20);
    while (!platform::PathExists(locked)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CSupportApp app(m_folders, m_ports);
    EXPECT_EQ(app.Run(), 1);
    platform::ReplaceFileOrThrow(done, "");
    EXPECT_EQ(kelva::testing::ChildExitStatus(holder), 0);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Log(), "first tool's line\n" + Log().substr(18));
    EXPECT_NE(Log().find("[E]_[KELVAsupport00032]MUTEX=mutex_Kelva_support_tool\n"),
              std::string::npos);
    EXPECT_TRUE(platform::PathExists(m_folders.parameterFile));
}

// The main program is asked once to close, then looked for a second apart,
// fifteen times at most.
TEST_F(SupportTest, TheMainProgramIsAskedToCloseAndWaitedForFifteenTimesAtMost) {
    struct Row {
        int runningChecks;  // process lists that still show it
        bool closed;
        int requests;
        int waitedMs;
    } rows[] = {
        {0, true, 0, 0},        // none running: nothing asked, no wait
        {1, true, 1, 1100},     // gone at the first check
        {4, true, 1, 4100},     // gone at the fourth
        {15, true, 1, 15100},   // gone at the fifteenth
        {16, false, 1, 15100},  // still there after it
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.runningChecks);
        m_runningChecks = r.runningChecks;
        m_closeRequests = 0;
        m_slept = std::chrono::milliseconds(0);
        CSupportApp app(m_folders, m_ports);
        EXPECT_EQ(app.CloseMainProgram(), r.closed);
        EXPECT_EQ(m_closeRequests, r.requests);
        EXPECT_EQ(m_slept.count(), r.waitedMs);
    }
}

TEST_F(SupportTest, AProgramThatCannotBeStartedIsLoggedWithItsCommand) {
    m_startFails = true;
    CSupportApp app(m_folders, m_ports);
    EXPECT_FALSE(app.RunMainProgram({"/navigate"}));
    EXPECT_TRUE(Logged(39));
    EXPECT_NE(Log().find("]エラーコード=2\n"), std::string::npos);
    EXPECT_NE(Log().find("_[KELVAsupport00027]コマンド=" + m_folders.mainProgram +
                         ",引数=/navigate,カレントディレクトリ=" + m_folders.install + "\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(m_started,
              std::vector<std::string>{m_folders.mainProgram + "|/navigate|" + m_folders.install});
}

// The program from the program folder, without a display: its one message
// goes to standard error.
class KelvasupportProgramProcessTest : public ::testing::Test {};

TEST_F(KelvasupportProgramProcessTest, WithoutADisplayTheMessageGoesToStandardError) {
    ToolProgram tool;
    std::string err;
    EXPECT_EQ(tool.Run(&err), 1);
    EXPECT_NE(err.find(platform::ToUtf8("エラーが発生したため処理を中断しました。")),
              std::string::npos)
        << err;
    std::error_code ec;
    const std::string log =
        platform::ReadWholeFile(tool.UserFolder() + "LogFiles/Kelvasupport.log", ec).value_or("");
    EXPECT_NE(log.find("[E]_[KELVAsupport00002]ACTION=\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace kelva::support::testing
