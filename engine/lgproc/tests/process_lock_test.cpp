// Several processes share the language library's lock: analyses of two
// processes run at once, and a process killed while holding the lock does
// not block the others.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "analysis_context.h"
#include "lgproc_fixture.h"
#include "platform/named_mutex.h"

namespace kelva::lgproc {
namespace {

pid_t Child(const std::function<int()>& body) { return kelva::testing::ForkChild(body, 20); }

// Gives the body's return value, or 1000 plus the signal number for a killed child, so SIGKILL
// reads as 1009.
int ExitStatus(pid_t pid) { return kelva::testing::ChildExitStatus(pid); }

// Inits, analyses text once and checks the phonetic string; 0 when all went well.
int AnalyseOnce(const std::string& dictionary, const char* text, const char* expected,
                const std::function<void(AnalysisContext*)>& prepare = {}) {
    LNG_INITPARAM ip{};
    ip.systemDictionary = dictionary.c_str();
    AnalysisContext* c = nullptr;
    if (LNG_analyzeInit(&c, &ip) != 0) return 2;
    // Runs between init and analysis, so a hook set on the context is in place when LNG_analyze
    // starts.
    if (prepare) prepare(c);
    LNG_ANALYZEPARAM p{};
    p.text = text;
    int r = LNG_analyze(c, &p);
    // Compared before the free, and a null result counts as a mismatch, which ends in exit code 4.
    bool same = p.result && std::strcmp(p.result, expected) == 0;
    std::free(p.result);
    // The context is ended before the verdict is given, so a failing end shows as 3 even when the
    // analysis went wrong too.
    if (LNG_analyzeEnd(c) != 0) return 3;
    return r == 0 && same ? 0 : 4;
}

// The dictionary and both pipes are made before a test forks, so the children inherit the path and
// the open descriptors. In each pipe, index 0 is the reading end and index 1 the writing end.
class SharedLockProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dictionary_ = folder_.Write("qd7mlg6.dic", wordlist::Build(wordlist::Standard()));
        ASSERT_EQ(pipe(toParent_), 0);
        ASSERT_EQ(pipe(toChild_), 0);
    }
    void TearDown() override {
        for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) close(fd);
    }
    char ReadFromChild() {
        char c = 0;
        return read(toParent_[0], &c, 1) == 1 ? c : 0;
    }

    testing::TempFolder folder_;
    std::string dictionary_;
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

TEST_F(SharedLockProcessTest, TwoProcessesAnalyseAtOnce) {
    // A stops inside its analysis until B, a second process, has done a
    // whole analysis of its own.
    pid_t a = Child([&] {
        return AnalyseOnce(
            dictionary_, "今日は晴れ。", "キョ’ーワ　ハレ．", [&](AnalysisContext* c) {
                // The hook reports with one byte that the analysis is under way, then blocks until
                // the parent answers.
                c->unitHookForTest = [&] {
                    char go = 'a';
                    if (write(toParent_[1], &go, 1) != 1 || read(toChild_[0], &go, 1) != 1)
                        return -3;
                    return 0;
                };
            });
    });
    // B may start only once A is known to be inside its analysis.
    ASSERT_EQ(ReadFromChild(), 'a');
    pid_t b = Child(
        [&] { return AnalyseOnce(dictionary_, "明日は雨です。", "アシ％タ’ワ　ア＊メデス％．"); });
    // B's status is collected before A gets its go byte, so B has finished a whole analysis while
    // A was still held in its own.
    EXPECT_EQ(ExitStatus(b), 0);
    char go = 'g';
    ASSERT_EQ(write(toChild_[1], &go, 1), 1);
    EXPECT_EQ(ExitStatus(a), 0);
}

TEST_F(SharedLockProcessTest, ManyAnalysesInTwoProcessesAtTheSameTime) {
    // The first failing round ends the loop, and its code becomes the child's exit status.
    auto loop = [&] {
        for (int i = 0; i < 50; ++i)
            if (int r =
                    AnalyseOnce(dictionary_, "学校、鏡、汽車", "ガッコー，カガ＆ミ，キ％シャ，"))
                return r;
        return 0;
    };
    pid_t a = Child(loop), b = Child(loop);
    EXPECT_EQ(ExitStatus(a), 0);
    EXPECT_EQ(ExitStatus(b), 0);
}

TEST_F(SharedLockProcessTest, KilledHolderDoesNotBlockTheOthers) {
    pid_t holder = Child([&] {
        LNG_INITPARAM ip{};
        ip.systemDictionary = dictionary_.c_str();
        AnalysisContext* c = nullptr;
        if (LNG_analyzeInit(&c, &ip) != 0 || !c->Lock()) return 2;
        char held = 'h';
        if (write(toParent_[1], &held, 1) != 1) return 3;
        // The lock is never given back: the child sleeps until SIGKILL, which lets no cleanup code
        // of the process run.
        for (;;) pause();
    });
    ASSERT_EQ(ReadFromChild(), 'h');
    {
        // The child really holds the library's lock.
        kelva::platform::NamedMutex probe(kLanguageMutexName);
        EXPECT_EQ(probe.TryLock(), kelva::platform::LockResult::TimedOut);
    }
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    // Waiting here also makes sure the holder is gone before the next process asks for the lock.
    EXPECT_EQ(ExitStatus(holder), 1000 + SIGKILL);

    pid_t next = Child([&] { return AnalyseOnce(dictionary_, "雨", "ア’メ，"); });
    EXPECT_EQ(ExitStatus(next), 0);
}

}  // namespace
}  // namespace kelva::lgproc
