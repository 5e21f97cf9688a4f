/*
 * Starts real programs and checks how they run, fail, end and show up in the process list, along
 * with the rule for who is an administrator. StartProcess gives a pid, EndProcess only sends a
 * signal, and WaitForProcess collects the result and reaps the child, after which the pid is no
 * longer valid for either. Tests therefore wait for each child they start. Output comes back
 * through files in the fixture's temporary folder.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "testing/test_support.h"

using namespace kelva::platform;
using std::chrono::milliseconds;

namespace {

class ChildProcessTest : public ::testing::Test {
  protected:
    // A missing file reads as empty, so the comparison in the test fails with a clear difference.
    std::string Read(const std::string& name) {
        std::ifstream in(folder_.File(name));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    kelva::testing::TempFolder folder_;
    // Refers into folder_, which must stay declared before it.
    const std::string& dir_ = folder_.Path();
};

// The result points into the list, which must outlive it; null means that the pid is not listed.
const ProcessInfo* Find(const std::vector<ProcessInfo>& list, ProcessId pid) {
    for (const auto& p : list)
        if (p.pid == pid) return &p;
    return nullptr;
}

TEST(AdministratorProcessTest, RootOrAnAdministratorsGroupCountsAsTheSystemsToolSays) {
    struct Case {
        UserId uid;
        std::vector<std::string> groups;
        bool administrator;
    } cases[] = {
        {0, {}, true},
        {1000, {"users"}, false},
        {1000, {"users", "sudo"}, true},
        {1000, {"wheel"}, true},
        {1000, {"admin"}, true},
        {1000, {"sudoers", "Admin", "adm"}, false},
    };
    // Root needs no group. Group names are compared whole and by case, so sudoers, Admin and adm
    // do not count.
    for (const Case& c : cases)
        EXPECT_EQ(IsAdministrator(c.uid, c.groups), c.administrator) << c.uid;
    // This process: as the system's own tool sees the user.
    std::string groups;
    // Prints the numeric user id first and the group names after it; the words are read back in
    // that order.
    if (FILE* id = popen("id -u; id -Gn", "r")) {
        char line[4096];
        while (fgets(line, sizeof line, id)) groups += line;
        pclose(id);
    }
    std::istringstream words(groups);
    UserId uid = 1;
    words >> uid;
    std::vector<std::string> names;
    for (std::string w; words >> w;) names.push_back(w);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(IsUserAdministrator(), IsAdministrator(uid, names)) << groups;
}

}  // namespace

TEST_F(ChildProcessTest, StartsWithArgumentsInTheWorkingFolderAndReportsTheExitCode) {
    // After sh -c the word following the script becomes $0, so only the last two arguments reach
    // the args file. Each ends up on its own line, which shows that the space in "a b" did not
    // split it.
    std::string error;
    // "日本" is CP932 here; the child gets it as UTF-8.
    pid_t pid = StartProcess(
        "/bin/sh", {"-c", "pwd > where; printf '%s\\n' \"$@\" > args; exit 3", "sh", "a b", "日本"},
        dir_, &error);
    ASSERT_GT(pid, 0) << error;
    ProcessExit ex = WaitForProcess(pid);
    EXPECT_EQ(ex.result, WaitResult::Exited);
    EXPECT_EQ(ex.code, 3);
    EXPECT_EQ(Read("where"), dir_ + "\n");
    EXPECT_EQ(Read("args"), std::string("a b\n") + reinterpret_cast<const char*>(u8"日本") + "\n");
    // Waited for once; a second wait has nothing to wait for.
    EXPECT_EQ(WaitForProcess(pid).result, WaitResult::Failed);
}

TEST_F(ChildProcessTest, StartFailuresNameTheProgramAndTheReason) {
    std::string plain = dir_ + "/plain.txt";
    // Created without execute permission, hence the third reason.
    std::ofstream(plain) << "not a program";
    struct Case {
        std::string path, folder, reason;
    } cases[] = {
        {dir_ + "/missing", "", "No such file or directory"},
        {"/bin/sh", dir_ + "/no-folder", "No such file or directory"},
        {plain, "", "Permission denied"},
    };
    for (const auto& c : cases) {
        std::string error;
        // A failed start is reported here and not later as an exit code of the child.
        EXPECT_EQ(StartProcess(c.path, {}, c.folder, &error), -1) << c.path;
        EXPECT_NE(error.find("cannot start " + c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(ChildProcessTest, WaitTimesOutThenEndProcessEndsIt) {
    // A signal blocked here must not stay blocked in the child.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A child inherits the signal mask. Were SIGTERM still blocked in it, the signal sent below
    // would stay pending and sleep would run on past the 10 s wait.
    pthread_sigmask(SIG_BLOCK, &term, &old);
    pid_t pid = StartProcess("/bin/sleep", {"30"}, "");
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_GT(pid, 0);

    // Zero only polls. A wait that times out leaves the child running and can be repeated.
    EXPECT_EQ(WaitForProcess(pid, milliseconds(0)).result, WaitResult::TimedOut);
    EXPECT_EQ(WaitForProcess(pid, milliseconds(30)).result, WaitResult::TimedOut);
    ASSERT_TRUE(EndProcess(pid));
    ProcessExit ex = WaitForProcess(pid, milliseconds(10000));
    EXPECT_EQ(ex.result, WaitResult::Signalled);
    // For a signalled child the code is the signal number.
    EXPECT_EQ(ex.code, SIGTERM);

    std::string error;
    EXPECT_FALSE(EndProcess(pid, SIGTERM, &error));  // gone now
    EXPECT_NE(error.find("No such process"), std::string::npos) << error;
    // To the system's kill, 0 and -1 mean whole groups of processes, so they must be refused.
    // Signal 0 would harm nothing if they were not.
    for (pid_t bad : {0, -1}) EXPECT_FALSE(EndProcess(bad, 0, &error)) << bad;
    // The parent process is running, but only one's own children can be waited for.
    EXPECT_EQ(WaitForProcess(getppid(), milliseconds(0)).result, WaitResult::Failed);
}

TEST_F(ChildProcessTest, ListHasNamesAndLeavesUnreadableEntriesNameless) {
    pid_t running = StartProcess("/bin/sleep", {"30"}, "");
    ASSERT_GT(running, 0);
    // A child that has ended but is not yet reaped: its executable can no
    // longer be read.
    pid_t zombie = StartProcess("/bin/true", {}, "");
    ASSERT_GT(zombie, 0);
    siginfo_t info;
    // WNOWAIT waits for the end without reaping, so the entry is still there when the list is
    // taken.
    ASSERT_EQ(waitid(P_PID, zombie, &info, WEXITED | WNOWAIT), 0);

    auto list = ListProcesses();
    // Both children are cleared away before the checks, so a failed ASSERT leaves none behind.
    EndProcess(running, SIGKILL);
    WaitForProcess(running);
    WaitForProcess(zombie);

    ASSERT_FALSE(list.empty());
    // Strictly rising pids also rule out duplicates.
    for (size_t i = 1; i < list.size(); ++i) ASSERT_LT(list[i - 1].pid, list[i].pid);

    std::string selfExe = FromNativePath(std::filesystem::read_symlink("/proc/self/exe").string());
    const ProcessInfo* self = Find(list, getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->imagePath, selfExe);
    EXPECT_EQ(self->name, "platform_tests");
    EXPECT_EQ(self->uid, geteuid());

    const ProcessInfo* sleeper = Find(list, running);
    ASSERT_NE(sleeper, nullptr);
    EXPECT_EQ(sleeper->name, "sleep");
    // Only the first character is checked, as the path of sleep may be a link to somewhere else.
    EXPECT_EQ(sleeper->imagePath.front(), '/');

    const ProcessInfo* dead = Find(list, zombie);
    ASSERT_NE(dead, nullptr);
    EXPECT_EQ(dead->imagePath, "");
    EXPECT_EQ(dead->name, "");
}

TEST_F(ChildProcessTest, StartTimeNamesAProcessUntilItEnds) {
    EXPECT_EQ(CurrentProcessId(), getpid());
    const uint64_t mine = ProcessStartTime(CurrentProcessId());
    EXPECT_GT(mine, 0u);
    EXPECT_EQ(ProcessStartTime(CurrentProcessId()), mine);
    pid_t pid = StartProcess("/bin/sleep", {"30"}, "");
    ASSERT_GT(pid, 0);
    // Equal is allowed, because two starts close together can get the same time.
    EXPECT_GE(ProcessStartTime(pid), mine);
    // The signal takes a moment to act, so the loop below polls for up to about a second.
    ASSERT_TRUE(EndProcess(pid, SIGKILL));
    // Ended but not yet waited for: no longer running.
    for (int i = 0; i < 1000 && ProcessStartTime(pid) != 0; ++i) usleep(1000);
    EXPECT_EQ(ProcessStartTime(pid), 0u);
    WaitForProcess(pid);
    EXPECT_EQ(ProcessStartTime(pid), 0u);
    for (ProcessId bad : {0, -1}) EXPECT_EQ(ProcessStartTime(bad), 0u);
}
