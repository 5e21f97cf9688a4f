// Processes that share user dictionaries: edits of one are seen by the
// others, and a process killed while it edits or analyses blocks no one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "user_dictionary_fixture.h"

namespace kelva::lgproc::testing {
namespace {

using Words = std::vector<std::string>;

pid_t Child(const std::function<int()>& body) { return kelva::testing::ForkChild(body, 60); }

int ExitStatus(pid_t pid) { return kelva::testing::ChildExitStatus(pid); }

// The character k places after first in Shift-JIS code order. For k below 20 the starts used here
// give 0x889F to 0x88B2 and 0x8A40 to 0x8A53, so the trail byte never reaches 0x7F or overflows
// into the lead byte.
std::string Kanji(int first, int k) {
    std::string s;
    AppendChar(s, SjisChar(first + k));
    return s;
}

// Repeats a call while another edit or analysis holds it off.
int Retried(const std::function<int()>& call) {
    for (int attempt = 0;; ++attempt) {
        const int r = call();
        // -22 means an analysis is running and -23 that an edit is. Any other result, success
        // included, is returned at once. After 20000 sleeps of 200 microseconds, at least four
        // seconds, the last code is returned and fails the caller.
        if ((r != -22 && r != -23) || attempt == 20000) return r;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

class UserDictionaryProcessTest : public UserDictionaryTest {
  protected:
    void SetUp() override {
        UserDictionaryTest::SetUp();
        path_ = folder_.Write("user.lad", kEmptyUserDictionary + "雨,ウ,1\r\n");
        // Made before any fork, so that a child inherits the write end and the test can read what
        // it sends.
        ASSERT_EQ(pipe(toParent_), 0);
    }
    void TearDown() override {
        close(toParent_[0]);
        close(toParent_[1]);
        UserDictionaryTest::TearDown();
    }
    // For use in a child: unlike Open it leaves open_ alone, so the child ends the context itself
    // or dies with it. The shared file is in the first slot, which the edits address as dictionary
    // 1.
    AnalysisContext* OpenHere() {
        LNG_INITPARAM p{};
        p.systemDictionary = system_.c_str();
        p.userDictionaries[0] = path_.c_str();
        AnalysisContext* c = nullptr;
        return LNG_analyzeInit(&c, &p) == 0 ? c : nullptr;
    }
    void Signal(char what) {
        // _exit leaves the child at once, without running the exit handlers and destructors it
        // inherited from the test process.
        if (write(toParent_[1], &what, 1) != 1) _exit(90);
    }
    // Blocks until a child has signalled, which proves it is inside its hook; 0 if the read yields
    // no byte.
    char Wait() {
        char c = 0;
        return read(toParent_[0], &c, 1) == 1 ? c : 0;
    }

    std::string path_;
    int toParent_[2] = {-1, -1};
};

TEST_F(UserDictionaryProcessTest, TwoProcessesRegisterEraseAndAnalyse) {
    // Each registers twenty words of its own and erases every second one,
    // analysing between the edits.
    auto worker = [&](int first) {
        // first is copied because the outer lambda's parameter is gone by the time the child runs
        // this body. Each failing step returns its own number from 2 to 6, so the exit status
        // tells where a worker stopped.
        return [&, first] {
            AnalysisContext* c = OpenHere();
            if (!c) return 2;
            for (int k = 0; k < 20; ++k) {
                const std::string word = Kanji(first, k);
                if (Retried([&] { return Regist(c, 1, word.c_str(), "アイ", 1); })) return 3;
                std::string spoken;
                // Analyse reports its code as text, so "-23" is turned back into a number for
                // Retried. Any other text ends the retries and is then compared with the expected
                // reading.
                if (Retried([&] {
                        spoken = Analyse(c, "雨");
                        return spoken == "-23" ? -23 : 0;
                    }) ||
                    spoken != "ウ，")
                    return 4;
                if (k % 2 == 0 && Retried([&] { return Erase(c, 1, word.c_str(), "アイ", 1); }))
                    return 5;
            }
            return LNG_analyzeEnd(c) == 0 ? 0 : 6;
        };
    };
    pid_t a = Child(worker(0x889F)), b = Child(worker(0x8A40));
    EXPECT_EQ(ExitStatus(a), 0);
    EXPECT_EQ(ExitStatus(b), 0);

    // The odd k survive, ten words from each process, and with the word from SetUp that makes 21.
    Words expected;
    for (int first : {0x889F, 0x8A40})
        for (int k = 1; k < 20; k += 2) expected.push_back(Kanji(first, k) + ",アイ,1");
    expected.push_back("雨,ウ,1");
    // The library orders words by Shift-JIS code, so bytes are compared unsigned: as signed chars,
    // lead bytes such as 0x88 would sort before ASCII. 雨 is 0x894A and lands between the two
    // groups.
    std::sort(expected.begin(), expected.end(), [](const std::string& x, const std::string& y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [](char p, char q) { return uint8_t(p) < uint8_t(q); });
    });
    // This context has no user dictionary loaded, so the words are looked up through the path and
    // come from what the workers left behind.
    AnalysisContext* c = Open({});
    ASSERT_TRUE(c);
    EXPECT_EQ(Pickup(c, PathOf(path_)), expected);
    std::string text = kEmptyUserDictionary;
    for (const std::string& w : expected) text += w + "\r\n";
    EXPECT_EQ(FileText(path_), text);
}

TEST_F(UserDictionaryProcessTest, KilledEditorBlocksNoOneAndNothingIsLost) {
    AnalysisContext* here = Open({path_});
    ASSERT_TRUE(here);
    ASSERT_EQ(Regist(here, 1, "晴れ", "ハレ", 1), 0);
    pid_t editor = Child([&] {
        AnalysisContext* c = OpenHere();
        if (!c) return 2;
        // Stops the child in the middle of its edit. The hook never returns, so the child can only
        // end by the kill, and a return of 3 or 4 would show that the hook did not hold it.
        c->editHookForTest = [&] {
            Signal('e');
            for (;;) pause();
        };
        return Regist(c, 1, "雪", "ユキ", 1) == 0 ? 3 : 4;
    });
    ASSERT_EQ(Wait(), 'e');
    // Both processes use one entry, each with its own record.
    EXPECT_EQ(Registry(here).BytesInUse(), 440u + 2 * 24);
    // While it lives, its edit holds the dictionary.
    EXPECT_EQ(Regist(here, 1, "雪", "ユキ", 1), -23);
    EXPECT_EQ(Analyse(here, "雨"), "-23");
    ASSERT_EQ(kill(editor, SIGKILL), 0);
    // kill returns before the process is gone; waiting here makes sure it is dead before the next
    // calls. A death by signal is reported as 1000 plus the signal number.
    EXPECT_EQ(ExitStatus(editor), 1000 + SIGKILL);

    EXPECT_EQ(Analyse(here, "雨"), "ウ，");
    // Succeeds without a retry, and as a new word: the interrupted edit left no 雪 behind, while
    // 晴れ, registered earlier, is still there.
    ASSERT_EQ(Regist(here, 1, "雪", "ユキ", 1), 0);
    EXPECT_EQ(Pickup(here, 1), (Words{"雨,ウ,1", "晴れ,ハレ,1", "雪,ユキ,1"}));
    EXPECT_EQ(FileText(path_), kEmptyUserDictionary + "雨,ウ,1\r\n晴れ,ハレ,1\r\n雪,ユキ,1\r\n");
    // The dead process's record is gone.
    EXPECT_EQ(Registry(here).BytesInUse(), 440u + 24);
}

TEST_F(UserDictionaryProcessTest, KilledAnalysisBlocksNoEdit) {
    AnalysisContext* here = Open({path_});
    ASSERT_TRUE(here);
    pid_t reader = Child([&] {
        AnalysisContext* c = OpenHere();
        if (!c) return 2;
        // Holds the child inside its analysis. The return after the endless loop is never reached
        // but gives the lambda its int result.
        c->unitHookForTest = [&] {
            Signal('a');
            for (;;) pause();
            return 0;
        };
        Analyse(c, "雨");
        return 3;
    });
    ASSERT_EQ(Wait(), 'a');
    // An edit is refused with -22 while another process analyses, as opposed to -23 during an
    // edit.
    EXPECT_EQ(Regist(here, 1, "雪", "ユキ", 1), -22);
    ASSERT_EQ(kill(reader, SIGKILL), 0);
    EXPECT_EQ(ExitStatus(reader), 1000 + SIGKILL);
    // No retry is needed once the reader is dead, and the analysis below already speaks the new
    // word.
    EXPECT_EQ(Regist(here, 1, "雪", "ユキ", 1), 0);
    EXPECT_EQ(Analyse(here, "雪"), "ユキ，");
}

TEST_F(UserDictionaryProcessTest, AFileNoOneHasLoadedHasOneEditorAtATime) {
    // No context loads this file. It is named by the address of its path, which is also valid in
    // the child because fork copies the memory.
    const std::string free = folder_.Write("free.lad", kEmptyUserDictionary);
    AnalysisContext* here = Open({});
    ASSERT_TRUE(here);
    pid_t editor = Child([&] {
        AnalysisContext* c = OpenHere();
        if (!c) return 2;
        c->editHookForTest = [&] {
            Signal('e');
            for (;;) pause();
        };
        Regist(c, PathOf(free), "雪", "ユキ", 1);
        return 3;
    });
    ASSERT_EQ(Wait(), 'e');
    EXPECT_EQ(Regist(here, PathOf(free), "雨", "ウ", 1), -23);
    ASSERT_EQ(kill(editor, SIGKILL), 0);
    EXPECT_EQ(ExitStatus(editor), 1000 + SIGKILL);
    EXPECT_EQ(Regist(here, PathOf(free), "雨", "ウ", 1), 0);
    // Only the word of the surviving process is in the file; the killed edit of 雪 wrote nothing
    // that lasted.
    EXPECT_EQ(FileText(free), kEmptyUserDictionary + "雨,ウ,1\r\n");
}

}  // namespace
}  // namespace kelva::lgproc::testing
