/*
 * Walks process lists with First and Next, once over the live system and once over a fixed list
 * handed to the constructor as a function. SetMethod chooses what fileName holds: 1 gives the full
 * path, 2 the bare name. Next returns false once the list is used up.
 */
#include "foundation/process_enum.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/folders.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

TEST(ProcessEnumTest, ListsThisProcessByNameOrPath) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    // readlink writes no terminating zero, so the length it returns sets the end of the string.
    std::string path = platform::FromNativePath(std::string(exe, static_cast<size_t>(n)));
    std::string name = path.substr(path.rfind('/') + 1);

    CProcessEnum processes;
    EXPECT_EQ(processes.GetMethod(), 2);
    // An unknown method is refused, and the call returns the one still in force.
    EXPECT_EQ(processes.SetMethod(3), 2);
    for (int method : {2, 1}) {
        EXPECT_EQ(processes.SetMethod(method), method);
        ProcessEntry entry{};
        int count = 0;
        bool found = false;
        for (bool more = processes.First(entry); more; more = processes.Next(entry)) {
            ++count;
            // Other processes may come and go, so only the entry with this process id is checked.
            if (entry.processId == static_cast<DWORD>(getpid()))
                found = std::string(entry.fileName) == (method == 1 ? path : name);
        }
        EXPECT_GT(count, 0);
        EXPECT_TRUE(found) << method;
        EXPECT_FALSE(processes.Next(entry));
    }
}

class ProcessEnumLogTest : public SettingsFixture {};

TEST_F(ProcessEnumLogTest, AnUnreadableProcessIsNotReportedUnderThePreviousName) {
    CProcessEnum processes([] {
        return std::vector<platform::ProcessInfo>{
            {10, 0, "/usr/bin/Kelva", "Kelva"},
            {11, 0, "", ""},
        };
    });
    for (int method : {1, 2}) {
        processes.SetMethod(method);
        ProcessEntry entry{};
        ASSERT_TRUE(processes.First(entry));
        EXPECT_STREQ(entry.fileName, method == 1 ? "/usr/bin/Kelva" : "Kelva");
        // A leftover value that Next has to clear along with the old name.
        entry.flags = 7;
        ASSERT_TRUE(processes.Next(entry));
        EXPECT_EQ(entry.processId, 11u);
        EXPECT_STREQ(entry.fileName, "");
        EXPECT_EQ(entry.flags, 0);
        EXPECT_FALSE(processes.Next(entry));
    }
    std::string log = ErrorLogs();
    EXPECT_NE(log.find("[W]_[COMN_20000003]プロセスのオープンに失敗しました。(コード:13)"),
              std::string::npos);
    // Both rounds meet process 11, yet the message may appear only once; this search starts just
    // past the first hit.
    EXPECT_EQ(log.find("COMN_20000003", log.find("COMN_20000003") + 1), std::string::npos);
    CProcessEnum empty([] { return std::vector<platform::ProcessInfo>{}; });
    ProcessEntry entry{};
    EXPECT_FALSE(empty.First(entry));
}

}  // namespace

}  // namespace kelva::foundation
