// The main() of every test executable. Each test process gets its own
// runtime folder for named objects and its own user data folder, so that
// two build trees can run their tests at once, and the same desktop
// whatever the machine has: no accessibility bus, the toolkit's own simple
// input method, and, without a session bus, none started on demand. After
// each test it checks that a test that starts a child process has a suite
// name that says so, which is what gives it the label "process".
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "seed_state.h"
#include "testing/test_support.h"

namespace {

std::atomic<unsigned long> gForks{0};

// Children that were waited for show in RUSAGE_CHILDREN: any child
// incurs page faults, and their sum only grows. fork() itself is also
// counted, for children that were never waited for; posix_spawn runs no
// fork handlers.
struct ChildMark {
    unsigned long forks;
    long faults;
    bool operator==(const ChildMark&) const = default;
};

ChildMark Mark() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return {gForks.load(), r.ru_minflt + r.ru_majflt};
}

// The live children of this process (spawned ones that have not been waited
// for show nowhere else), by process id.
std::set<pid_t> LiveChildren() {
    std::set<pid_t> children;
    pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold spaces and brackets.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == self)
            children.insert(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return children;
}

// Child processes that would be there or not by what the desktop has: a
// session bus started on demand, the accessibility bus, an input method.
bool IsDesktopHelper(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    static const char* const kHelpers[] = {"dbus-launch",     "dbus-daemon", "at-spi-bus-laun",
                                           "at-spi2-registr", "ibus-daemon", "ibus-x11"};
    return std::any_of(std::begin(kHelpers), std::end(kHelpers),
                       [&](const char* h) { return name == h; });
}

// Every test process sees the same desktop, whatever the machine or the
// user's session offers.
void SameDesktopEverywhere() {
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GTK_A11Y", "none", 1);
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    // No session bus: the libraries must not start one (dbus-launch).
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

class LabelCheck : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override {
        start_ = Mark();
        children_ = LiveChildren();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        unsigned seed = 0;
        if (kelva::testing::detail::TakeSeedUse(&seed) && info.result()->Failed())
            std::printf("[   SEED   ] KELVA_TEST_SEED=%u repeats this failure\n", seed);
        if (info.result()->Skipped()) return;
        bool started = !(Mark() == start_) || StartedLiveChild();
        bool processSuite = kelva::testing::IsProcessSuite(info.test_suite_name());
        if (started == processSuite) return;
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (!started) {
            // Not an error: a process the test's libraries start may already
            // be running (a page view reuses its web process).
            std::printf(
                "[  LABEL   ] %s started no process this time, though its suite's name "
                "ends in ProcessTest\n",
                name.c_str());
            std::fflush(stdout);
            return;
        }
        std::printf(
            "[  LABEL   ] %s starts a process, but its suite's name does not end in "
            "ProcessTest: it would run with the unit tests\n",
            name.c_str());
        std::fflush(stdout);
        wrong_.push_back(name);
    }

    bool AllRight() const { return wrong_.empty(); }

  private:
    bool StartedLiveChild() const {
        for (pid_t pid : LiveChildren())
            if (!children_.count(pid) && !IsDesktopHelper(pid)) return true;
        return false;
    }

    ChildMark start_{};
    std::set<pid_t> children_;
    std::vector<std::string> wrong_;
};

}  // namespace

int main(int argc, char** argv) {
    SameDesktopEverywhere();
    ::testing::InitGoogleTest(&argc, argv);
    pthread_atfork(
        nullptr, [] { ++gForks; }, nullptr);

    kelva::testing::TempFolder own("proc");
    std::filesystem::create_directory(own.File("run"));
    std::filesystem::create_directory(own.File("data"));
    kelva::testing::ScopedEnv runtime("KELVA_RUNTIME_DIR", own.File("run").c_str());
    kelva::testing::ScopedEnv data("XDG_DATA_HOME", own.File("data").c_str());

    auto* check = new LabelCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(check);  // gtest owns it
    int result = RUN_ALL_TESTS();
    if (result == 0 && !check->AllRight()) {
        std::printf("Some tests' names do not match the processes they start (see LABEL above).\n");
        result = 1;
    }
    return result;
}
