// The main() of every test executable. Each test process gets its own
// runtime folder for named objects and its own user data folder, so that
// two build trees can run their tests at once. After each test it checks
// that the test started a child process exactly when its suite's name
// says so, which is what gives it the label "process".
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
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

class LabelCheck : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override { start_ = Mark(); }

    void OnTestEnd(const ::testing::TestInfo& info) override {
        unsigned seed = 0;
        if (kelva::testing::detail::TakeSeedUse(&seed) && info.result()->Failed())
            std::printf("[   SEED   ] KELVA_TEST_SEED=%u repeats this failure\n", seed);
        if (info.result()->Skipped()) return;
        bool started = !(Mark() == start_);
        if (started == kelva::testing::IsProcessSuite(info.test_suite_name())) return;
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        std::printf("[  LABEL   ] %s %s\n", name.c_str(),
                    started ? "starts a process, but its suite's name does not end in "
                              "ProcessTest: it would run with the unit tests"
                            : "starts no process, but its suite's name ends in ProcessTest: "
                              "it would not run with the unit tests");
        std::fflush(stdout);
        wrong_.push_back(name);
    }

    bool AllRight() const { return wrong_.empty(); }

  private:
    ChildMark start_{};
    std::vector<std::string> wrong_;
};

}  // namespace

int main(int argc, char** argv) {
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
