// The language adapter over the language processing and its fixture
// dictionary.
#include "language_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "heap.h"
#include "last_error.h"
#include "lgproc_fixture.h"
#include "user_dictionary_fixture.h"

namespace kelva::quvo {
namespace {

using kelva::lgproc::testing::kEmptyUserDictionary;

// Runs one language adapter against the dictionary named by the base fixture and user dictionaries
// written to a temporary folder, checking return values, the thread's last error and the failure
// mask. SetUp writes one user dictionary that loads and one that does not, but leaves the adapter
// unopened, so each test decides what Open loads and can also try calls before it. Convert passes
// bytes through analyze and folds text or error into one string, so both outcomes compare with a
// plain EXPECT_EQ. The last error belongs to the call that just failed, so it is read before the
// next engine call.
class LanguageEngineTest : public lgproc::testing::ContextTest {
  protected:
    void SetUp() override {
        ContextTest::SetUp();
        user_ = folder_.Write("user.txt", kEmptyUserDictionary);
        broken_ = folder_.Write("broken.txt", std::string("not a dictionary\r\n"));
    }
    // The arrays hold borrowed pointers, so the strings behind them must live until init returns.
    // With empty vectors init gets a count of 0 and whatever data() yields, which it must not
    // read. A null mask is passed on as it is.
    bool Open(std::vector<const char*> users = {}, std::vector<const char*> extras = {},
              int* mask = nullptr) {
        return engine_.init(dictionaryPath_.c_str(), 0, static_cast<int>(users.size()),
                            users.data(), static_cast<int>(extras.size()), extras.data(), mask);
    }
    // Converts a text in memory; the phonetic string, or "!" and the error.
    std::string Convert(const std::string& text, int unit = 4, int* consumed = nullptr) {
        // The length is in bytes and leaves out the terminating zero.
        QUVO_TEXTBUFFER buffer{text.c_str(), static_cast<int>(text.size()), unit,
                               QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN};
        QUVO_CONVERTRESULT result{};
        int used = -1;
        if (!engine_.analyze(&buffer, &result, &used, 0, nullptr, nullptr)) {
            std::string failed = "!";
            return failed.append(std::to_string(LastErrorSlot::get()));
        }
        // Set on success only; after a failure the caller's variable keeps its old value.
        if (consumed) *consumed = used;
        EXPECT_EQ(result.flags, 0x1000002u);
        std::string out = result.result ? std::string(result.result, result.length) : "";
        // No heap was passed to analyze, so the result is released with free, after its bytes were
        // copied. The flags check above is an EXPECT so that a mismatch still reaches this line.
        std::free(result.result);
        return out;
    }

    LanguageEngine engine_;
    std::string user_, broken_;
};

TEST_F(LanguageEngineTest, InitRefusesAMissingDictionaryWithMaskOne) {
    const std::string missing = folder_.File("none.dic");
    int mask = 0;
    EXPECT_FALSE(engine_.init(missing.c_str(), 0, 0, nullptr, 0, nullptr, &mask));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_LNG_DICTIONARY);
    // Bit 0 stands for the main dictionary. The mask starts at 0 and is cleared again before the
    // second call, so each 1 was written by the call just made.
    EXPECT_EQ(mask, 1);
    mask = 0;
    EXPECT_FALSE(engine_.init(nullptr, 0, 0, nullptr, 0, nullptr, &mask));
    EXPECT_EQ(mask, 1);
    // A folder in place of a file gives the same error as a missing one, and the mask may be null.
    EXPECT_FALSE(engine_.init(folder_.Path().c_str(), 0, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_LNG_DICTIONARY);
    EXPECT_FALSE(engine_.init(dictionaryPath_.c_str(), 3, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    EXPECT_FALSE(engine_.initialised());
}

TEST_F(LanguageEngineTest, InitFailsWhenAUserOrExtraDictionaryFails) {
    int mask = 0;
    EXPECT_FALSE(Open({user_.c_str(), user_.c_str(), user_.c_str(), broken_.c_str()}, {}, &mask));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_LNG_DICTIONARY);
    // User dictionary i reports in bit i + 1: the broken one has index 3, so bit 4 is set and the
    // mask is 16. The same file given three times sets no bit. One failure is enough to leave the
    // adapter uninitialised.
    EXPECT_EQ(mask, 1 << 4);
    EXPECT_FALSE(engine_.initialised());
    EXPECT_FALSE(Open({}, {dictionaryPath_.c_str(), broken_.c_str()}, &mask));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_LNG_DICTIONARY);
    // Extra dictionary i reports in bit 16 + i, so index 1 gives bit 17. Only that bit is tested;
    // whether the main dictionary, given again as an extra, sets its own bit is left open.
    EXPECT_EQ(mask & (1 << 17), 1 << 17);
    EXPECT_FALSE(engine_.initialised());
}

TEST_F(LanguageEngineTest, InitKeepsThePathsUpToTheFirstGap) {
    int mask = -1;
    // The second entry is the gap. The path after it is dropped without counting as a failure:
    // init succeeds, the mask is 0 and one user path remains.
    ASSERT_TRUE(Open({user_.c_str(), "", user_.c_str()}, {}, &mask));
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(engine_.dictionaryPath(), dictionaryPath_);
    EXPECT_EQ(engine_.userPaths(), std::vector<std::string>{user_});
    EXPECT_TRUE(engine_.extraPaths().empty());
    engine_.end();
    EXPECT_FALSE(engine_.initialised());
    EXPECT_TRUE(engine_.userPaths().empty());
}

TEST_F(LanguageEngineTest, ConvertsTextInMemoryAndInAFile) {
    EXPECT_EQ(Convert("今日"), "!" + std::to_string(QUVO_ERR_NOT_READY));
    ASSERT_TRUE(Open());
    int consumed = 0;
    const std::string inMemory = Convert("今日", 4, &consumed);
    EXPECT_EQ(inMemory, "キョ’ー，");
    // Two characters count as 4 bytes, so the literals need a character set with two bytes per
    // kanji. In UTF-8 they would take 6 bytes, and the lengths 4 and 5 used in these tests would
    // cut the text.
    EXPECT_EQ(consumed, 4);
    // A text whose last byte is its terminating zero is used as it is.
    EXPECT_EQ(Convert(std::string("今日\0", 5)), inMemory);

    const std::string path = folder_.Write("text.txt", std::string("今日"));
    // For a file the text field holds the path. The length of 0 does not limit what is read.
    QUVO_TEXTBUFFER file{path.c_str(), 0, 4, QUVO_TEXT_IN_FILE | QUVO_TEXT_PLAIN};
    QUVO_CONVERTRESULT result{};
    PrivateHeap heap;
    ASSERT_TRUE(heap.create());
    // With a heap given, the result lives in that heap: it goes back through heap.release, not
    // free, and the heap must outlive it.
    ASSERT_TRUE(engine_.analyze(&file, &result, &consumed, 0, nullptr, &heap));
    EXPECT_EQ(std::string(result.result, result.length), inMemory);
    EXPECT_EQ(consumed, 4) << "up to the terminating zero";
    heap.release(result.result);

    const std::string missing = folder_.File("none.txt");
    file.text = missing.c_str();
    EXPECT_FALSE(engine_.analyze(&file, &result, &consumed, 0, nullptr, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_OPEN);
}

TEST_F(LanguageEngineTest, ConversionArgumentsAndTheEmptyText) {
    ASSERT_TRUE(Open());
    int consumed = -1;
    // consumed starts at -1, so the 0 below shows that a successful call wrote it.
    EXPECT_EQ(Convert("", 4, &consumed), "");
    EXPECT_EQ(consumed, 0);
    const std::string argument = "!" + std::to_string(QUVO_ERR_ARGUMENT);
    EXPECT_EQ(Convert("今日", 8), argument) << "no unit mode";
    QUVO_TEXTBUFFER buffer{"今日", 4, 4, QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PHONETIC};
    QUVO_CONVERTRESULT result{};
    EXPECT_FALSE(engine_.analyze(&buffer, &result, &consumed, 0, nullptr, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT) << "a phonetic string";
    // The same buffer is changed one field at a time, so each refusal has a single new cause.
    buffer.flags = QUVO_TEXT_PLAIN;
    EXPECT_FALSE(engine_.analyze(&buffer, &result, &consumed, 0, nullptr, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT) << "neither memory nor file";
    buffer.flags = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN;
    buffer.length = -1;
    EXPECT_FALSE(engine_.analyze(&buffer, &result, &consumed, 0, nullptr, nullptr));
    EXPECT_FALSE(engine_.analyze(&buffer, nullptr, &consumed, 0, nullptr, nullptr));
}

TEST_F(LanguageEngineTest, ReadingModesMapBothWays) {
    ASSERT_TRUE(Open());
    struct Case {
        bool (LanguageEngine::*set)(int);
        bool (LanguageEngine::*get)(int*);
        // Reads the value straight from the language processing's context. Without it, a setter
        // and getter that were wrong in matching ways would still agree with each other.
        int (*raw)(AnalysisContext*, short*);
        int value, language, readBack;
    };
    // Each row gives the value set, the value the language processing then holds and the value
    // read back. The last need not equal the first: setSign(0) stores 1 and reads back 2, while
    // setSign(1) stores 2 and reads back 1. The separate mode is halved, so 6 is stored as 3 and
    // 256 as 128, but 1 is stored as 0 and still reads back as 1.
    const Case cases[] = {
        {&LanguageEngine::setNumeric, &LanguageEngine::getNumeric, LNG_getNumeric, 0, 1, 1},
        {&LanguageEngine::setNumeric, &LanguageEngine::getNumeric, LNG_getNumeric, 2, 2, 2},
        {&LanguageEngine::setNumeric, &LanguageEngine::getNumeric, LNG_getNumeric, 4, 3, 4},
        {&LanguageEngine::setSign, &LanguageEngine::getSign, LNG_getSign, 0, 1, 2},
        {&LanguageEngine::setSign, &LanguageEngine::getSign, LNG_getSign, 1, 2, 1},
        {&LanguageEngine::setSeparate, &LanguageEngine::getSeparate, LNG_getSeparate, 6, 3, 6},
        {&LanguageEngine::setSeparate, &LanguageEngine::getSeparate, LNG_getSeparate, 1, 0, 1},
        {&LanguageEngine::setSeparate, &LanguageEngine::getSeparate, LNG_getSeparate, 256, 128,
         256},
        {&LanguageEngine::setTextCommand, &LanguageEngine::getTextCommand, LNG_getTextCommand, 1, 0,
         1},
        {&LanguageEngine::setTextCommand, &LanguageEngine::getTextCommand, LNG_getTextCommand, 0, 1,
         2},
    };
    for (const auto& c : cases) {
        // The inner parentheses are needed because a call binds tighter than the .* operator.
        ASSERT_TRUE((engine_.*c.set)(c.value)) << c.value;
        short language = -1;
        ASSERT_EQ(c.raw(engine_.context(), &language), 0);
        EXPECT_EQ(language, c.language) << c.value;
        int back = 0;
        ASSERT_TRUE((engine_.*c.get)(&back));
        EXPECT_EQ(back, c.readBack) << c.value;
    }
    for (int bad : {3, 5, -1}) EXPECT_FALSE(engine_.setNumeric(bad)) << bad;
    // Not a plain range check: 256 is accepted above, while the smaller 3 and 5 are refused.
    for (int bad : {3, 5, 512, -2}) EXPECT_FALSE(engine_.setSeparate(bad)) << bad;
    EXPECT_FALSE(engine_.setSign(3));
    EXPECT_FALSE(engine_.setTextCommand(3));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    EXPECT_FALSE(engine_.getNumeric(nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // Reset brings back the language processing's defaults.
    ASSERT_TRUE(engine_.setNumeric(4));
    // The mode was set to 4 just before, so reset has something to undo. The test does not fix the
    // default, only that it is not 4.
    ASSERT_TRUE(engine_.reset());
    int numeric = 0;
    ASSERT_TRUE(engine_.getNumeric(&numeric));
    EXPECT_NE(numeric, 4);
}

TEST_F(LanguageEngineTest, WordsInAUserDictionaryAndTheLexicon) {
    ASSERT_TRUE(Open({user_.c_str()}));
    // Slot 1 is the one user dictionary opened above; slot 0 is refused below.
    const uintptr_t slot = 1;
    QUVO_WORD word{"書く", "かく", 11};
    QUVO_WORD badType{"書く", "かく", 17};
    EXPECT_FALSE(engine_.registWord(slot, &badType));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WORD_TYPE);
    EXPECT_FALSE(engine_.registWord(0, &word));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    ASSERT_TRUE(engine_.registWord(slot, &word));
    EXPECT_FALSE(engine_.registWord(slot, &word));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WORD_EXISTS);

    QUVO_WORDLIST* list = nullptr;
    int count = 0;
    // This pattern matches all the words held: the single one here, and both lexicon entries
    // further down.
    QUVO_WORD any{"", "", 0};
    ASSERT_TRUE(engine_.findWord(slot, &any, &list, &count));
    ASSERT_EQ(count, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->surface, "書く");
    // The reading was registered in hiragana and comes back in katakana.
    EXPECT_STREQ(list->reading, "カク");
    EXPECT_EQ(list->type, 11);
    EXPECT_EQ(list->next, nullptr);
    LanguageEngine::FreeWordList(list);

    ASSERT_TRUE(engine_.eraseWord(slot, &word));
    // Any non-null pointer serves here, as it is not followed. It shows that a search without hits
    // sets the list to null rather than leaving it untouched.
    list = reinterpret_cast<QUVO_WORDLIST*>(&count);
    ASSERT_TRUE(engine_.findWord(slot, &any, &list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(engine_.eraseWord(slot, &word));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_WORD_NOT_FOUND);

    QUVO_WORD lexicon[] = {{"書籍", "しょせき", 1}, {"読む", "よむ", 11}};
    // The lexicon takes no slot, and the search below lists its words in the order they were
    // added.
    for (auto& w : lexicon) ASSERT_TRUE(engine_.lexiconAdd(&w));
    ASSERT_TRUE(engine_.lexiconFind(&any, &list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list->surface, "書籍");
    EXPECT_STREQ(list->next->surface, "読む");
    LanguageEngine::FreeWordList(list);
    // A list that cannot be built whole is not handed out.
    testing_hooks::FailNthAllocation(4);
    // The pointer still refers to the list just freed, so it is cleared before the check that the
    // failed call left it null.
    list = nullptr;
    EXPECT_FALSE(engine_.lexiconFind(&any, &list, &count));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MEMORY);
    EXPECT_EQ(list, nullptr);
    testing_hooks::FailNthAllocation(0);
    ASSERT_TRUE(engine_.lexiconDel(&lexicon[0]));
    EXPECT_FALSE(engine_.lexiconAdd(nullptr));
    EXPECT_FALSE(engine_.lexiconFind(&any, nullptr, &count));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
}

TEST_F(LanguageEngineTest, ChangingUserDictionariesKeepsThoseThatLoad) {
    ASSERT_TRUE(Open({user_.c_str()}));
    const std::string second = folder_.Write("second.txt", kEmptyUserDictionary);
    const char* paths[] = {broken_.c_str(), second.c_str()};
    int mask = 0;
    // Unlike init, this succeeds although one dictionary fails. Index 0 is broken, so bit 1 is
    // set; the path that loaded is kept alone, and the dictionary opened earlier is gone from the
    // list.
    ASSERT_TRUE(engine_.changeUserDic(2, paths, &mask));
    EXPECT_EQ(mask, 1 << 1);
    EXPECT_EQ(engine_.userPaths(), std::vector<std::string>{second});
    // The array has two entries, so a count of 16 must be refused before any path is read.
    EXPECT_FALSE(engine_.changeUserDic(16, paths, &mask));
    EXPECT_FALSE(engine_.changeUserDic(1, nullptr, &mask));
    // Here the mask is required, whereas init accepts null.
    EXPECT_FALSE(engine_.changeUserDic(1, paths, nullptr));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_ARGUMENT);
    // A count of 0 with null paths is valid and drops all the user dictionaries.
    ASSERT_TRUE(engine_.changeUserDic(0, nullptr, &mask));
    EXPECT_TRUE(engine_.userPaths().empty());
}

}  // namespace
}  // namespace kelva::quvo
