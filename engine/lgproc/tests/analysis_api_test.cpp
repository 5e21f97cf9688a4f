/*
 * Exercises the LNG_ functions as a caller would, checking result codes, output strings and what
 * is left in the caller's variables. The start-up tests write dictionary images to a temporary
 * folder and open contexts of their own. The ContextTest cases use the fixture's context_, where
 * Analyze() leaves the produced text in result_ and the unread remainder in rest_. To provoke
 * trouble they set unitHookForTest, which runs inside an analysis, or failLockForTest.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>

#include "analysis_context.h"
#include "lgproc_fixture.h"
#include "platform/fault_injection.h"

namespace kelva::lgproc {
namespace {

using testing::ContextTest;
using testing::TempFolder;

TEST(AnalyzeInit, DictionaryChecksAndResultMask) {
    TempFolder folder;
    auto good = wordlist::Build(wordlist::Standard());
    auto system = folder.Write("system.dic", good);
    auto extraDictionary = wordlist::Standard();
    extraDictionary.kind = 4;
    auto extra = folder.Write("extra.dic", wordlist::Build(extraDictionary));
    auto little = good;
    little[3] = 0x01;
    auto littlePath = folder.Write("little.dic", little);
    const std::string missing = folder.File("missing.dic");

    AnalysisContext* c = nullptr;
    EXPECT_EQ(LNG_analyzeInit(nullptr, nullptr), -21);
    EXPECT_EQ(LNG_analyzeInit(&c, nullptr), -21);

    // A mask bit names the slot whose file was refused: 0x1 the system dictionary, 0x2 the first
    // user slot, 0x10000 the first extra slot. An empty path sets no bit, so the first row fails
    // with mask 0. A missing system dictionary ends in -4, while a refused extra one is flagged
    // and the call still succeeds.
    struct Case {
        const char* name;
        std::string system;
        std::string extra0;
        std::string user0;
        int result;
        int mask;
    } cases[] = {
        {"no dictionary", "", "", "", -4, 0},
        {"user dictionary only", "", "", system, -4, 0x2},
        {"missing system", missing, "", "", -4, 0x1},
        {"little-endian system", littlePath, "", "", -4, 0x1},
        {"extra given as system", extra, "", "", -4, 0x1},
        {"system without phrases", system, "", "", 0, 0},
        {"system given as extra", system, system, "", 0, 0x10000},
        {"extra", system, extra, "", 0, 0},
    };
    for (const auto& k : cases) {
        LNG_INITPARAM p{};
        p.systemDictionary = k.system.c_str();
        p.extraDictionaries[0] = k.extra0.c_str();
        p.userDictionaries[0] = k.user0.c_str();
        // Mask and handle start with values the call must overwrite: a mask of -1 or a handle of 1
        // afterwards would mean it was left alone.
        p.resultMask = -1;
        c = reinterpret_cast<AnalysisContext*>(1);
        EXPECT_EQ(LNG_analyzeInit(&c, &p), k.result) << k.name;
        EXPECT_EQ(p.resultMask, k.mask) << k.name;
        if (k.result == 0) {
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(LNG_analyzeEnd(c), 0);
        } else {
            EXPECT_EQ(c, nullptr) << k.name;
        }
    }
}

// A dictionary that cannot be mapped is reported like a missing one: the
// system dictionary's failure ends the start-up, an extra one's is flagged.
TEST(AnalyzeInit, DictionaryThatCannotBeMappedIsAReportedFailure) {
    TempFolder folder;
    auto system = folder.Write("system.dic", wordlist::Build(wordlist::Standard()));
    auto extraDictionary = wordlist::Standard();
    extraDictionary.kind = 4;
    auto extra = folder.Write("extra.dic", wordlist::Build(extraDictionary));

    struct Case {
        const char* name;
        // Counted from 1; 0 injects no failure.
        int failingMap;  // the system dictionary is mapped first
        int result;
        int mask;
    } cases[] = {
        {"system", 1, -4, 0x1},
        {"extra", 2, 0, 0x10000},
        {"none", 0, 0, 0},
    };
    for (const auto& k : cases) {
        LNG_INITPARAM p{};
        p.systemDictionary = system.c_str();
        p.extraDictionaries[0] = extra.c_str();
        AnalysisContext* c = nullptr;
        kelva::platform::FailNthMapping(k.failingMap);
        const int result = LNG_analyzeInit(&c, &p);
        kelva::platform::FailNthMapping(0);
        EXPECT_EQ(result, k.result) << k.name;
        EXPECT_EQ(p.resultMask, k.mask) << k.name;
        if (k.result == 0) {
            ASSERT_NE(c, nullptr) << k.name;
            EXPECT_EQ(LNG_analyzeEnd(c), 0);
        } else {
            EXPECT_EQ(c, nullptr) << k.name;
        }
    }
}

TEST_F(ContextTest, SettingsTable) {
    // The row order matters, because a refused value must leave the last accepted one in place:
    // after Numeric takes 3, the values 0 and 4 give -21 and the getter still reads 3.
    struct Case {
        LNG_ERROR (*set)(AnalysisContext*, unsigned short);
        LNG_ERROR (*get)(AnalysisContext*, short*);
        unsigned short value;
        int result;
        short readBack;
    } cases[] = {
        {LNG_setNumeric, LNG_getNumeric, 3, 0, 3},
        {LNG_setNumeric, LNG_getNumeric, 0, -21, 3},
        {LNG_setNumeric, LNG_getNumeric, 4, -21, 3},
        {LNG_setSign, LNG_getSign, 2, 0, 2},
        {LNG_setSign, LNG_getSign, 3, -21, 2},
        {LNG_setSign, LNG_getSign, 1, 0, 1},
        {LNG_setSeparate, LNG_getSeparate, 255, 0, 255},
        {LNG_setSeparate, LNG_getSeparate, 256, -21, 255},
        {LNG_setTextCommand, LNG_getTextCommand, 0, 0, 0},
        {LNG_setTextCommand, LNG_getTextCommand, 2, -21, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.set(context_, k.value), k.result) << k.value;
        short v = -1;
        EXPECT_EQ(k.get(context_, &v), 0);
        EXPECT_EQ(v, k.readBack) << k.value;
        EXPECT_EQ(k.set(nullptr, k.value), -2);
        EXPECT_EQ(k.get(nullptr, &v), -2);
        EXPECT_EQ(k.get(context_, nullptr), -21);
    }
    // The table leaves the sign mode at 1, which is also its value after a reset, so it is moved
    // to 2 first to give the reset something to undo.
    ASSERT_EQ(LNG_setSign(context_, 2), 0);
    ASSERT_EQ(LNG_analyzeReset(context_), 0);
    short v = 0;
    LNG_getNumeric(context_, &v);
    EXPECT_EQ(v, 1);
    LNG_getSign(context_, &v);
    EXPECT_EQ(v, 1);
    LNG_getSeparate(context_, &v);
    EXPECT_EQ(v, 0);
    LNG_getTextCommand(context_, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(LNG_analyzeReset(nullptr), -2);
}

TEST_F(ContextTest, GoldenPhoneticStrings) {
    // Commands are taken in full or half width, and ＜速さ５＞ and <男声3> both give full-width marks.
    // Repeated full stops give one ．, text without an end mark is closed by ，, and ＠＠ succeeds
    // with an empty string.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"今日は晴れ。", "キョ’ーワ　ハレ．"},
        {"明日は雨です。", "アシ％タ’ワ　ア＊メデス％．"},
        {"学校、鏡、汽車", "ガッコー，カガ＆ミ，キ％シャ，"},
        {"＜速さ５＞今日", "Ｓ５　・キョ’ー，"},
        {"<男声3>今日?", "Ｍ３　・キョ’ー？"},
        {"＜発音：今日：キョ’ー＞", "キョ’ー，"},
        {"雨＜ポーズなし＞。", "ア’メ＠０．"},
        {"お早う", "オハ’ヨー，"},
        {"ーアイ", "ア’イ，"},
        {"今日。。", "キョ’ー．"},
        {"＠＠", ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Analyze(k.text), 0) << k.text;
        EXPECT_EQ(result_, k.expected) << k.text;
    }
}

TEST_F(ContextTest, SignModeTwoReadsCommandsAsText) {
    ASSERT_EQ(LNG_setSign(context_, 2), 0);
    ASSERT_EQ(Analyze("＜速さ５＞今日"), 0);
    EXPECT_EQ(result_, "キョ’ー，");
}

TEST_F(ContextTest, EmptyTextAndArguments) {
    LNG_ANALYZEPARAM p{};
    p.text = "";
    p.result = reinterpret_cast<char*>(1);
    EXPECT_EQ(LNG_analyze(context_, &p), 0);
    EXPECT_EQ(p.result, nullptr);
    EXPECT_EQ(p.resultLength, 0);
    LNG_DIVIDEDTEXT* divided = reinterpret_cast<LNG_DIVIDEDTEXT*>(1);
    // A null text is treated like an empty one: result 0 and a null list.
    p.text = nullptr;
    EXPECT_EQ(LNG_analyzeEx(context_, &p, 3, &divided), 0);
    EXPECT_EQ(divided, nullptr);
    divided = reinterpret_cast<LNG_DIVIDEDTEXT*>(1);
    EXPECT_EQ(LNG_analyzeEx(context_, &p, 0, &divided), 0);
    EXPECT_EQ(divided, nullptr);
    EXPECT_EQ(LNG_analyzeEx(context_, &p, 4, &divided), -21);
    EXPECT_EQ(LNG_analyzeEx(nullptr, &p, 0, nullptr), -2);
    EXPECT_EQ(LNG_analyze(context_, nullptr), -21);
    EXPECT_EQ(LNG_analyze(nullptr, &p), -2);
    EXPECT_EQ(LNG_analyzeWithDPR(context_, &p, nullptr), -21);

    char* dump = nullptr;
    p.text = "今日";
    ASSERT_EQ(LNG_analyzeWithDPR(context_, &p, &dump), 0);
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(LNG_DpResultFree(dump), 0);
    std::free(p.result);
    EXPECT_EQ(LNG_DividedTextFree(nullptr), 0);
}

// Each call reads one sentence and leaves rest_ at the start of the next, which is passed to the
// following call. The three partial results joined together equal the result of one call on the
// whole text.
TEST_F(ContextTest, UnitModesAdvanceTheText) {
    const char* text = "今日は晴れ。明日は雨です。学校";
    ASSERT_EQ(Analyze(text, LNG_UNIT_FIRST), 0);
    EXPECT_EQ(result_, "キョ’ーワ　ハレ．");
    EXPECT_STREQ(rest_, "明日は雨です。学校");
    ASSERT_EQ(Analyze(rest_, LNG_UNIT_CONTINUE), 0);
    EXPECT_EQ(result_, "アシ％タ’ワ　ア＊メデス％．");
    EXPECT_STREQ(rest_, "学校");
    ASSERT_EQ(Analyze(rest_, LNG_UNIT_WHOLE_END), 0);
    EXPECT_EQ(*rest_, '\0');
    ASSERT_EQ(Analyze(text), 0);
    EXPECT_EQ(result_, "キョ’ーワ　ハレ．アシ％タ’ワ　ア＊メデス％．ガッコー，");
}

TEST_F(ContextTest, FailureInTheSecondUnitKeepsTheFirst) {
    int units = 0;
    // The hook runs once per unit, so the count reaches 2 at the second sentence. rest_ then
    // points at the unit that failed.
    context_->unitHookForTest = [&] { return ++units == 2 ? -3 : 0; };
    EXPECT_EQ(Analyze("今日は晴れ。明日は雨です。"), -3);
    EXPECT_EQ(result_, "キョ’ーワ　ハレ．");
    EXPECT_STREQ(rest_, "明日は雨です。");
}

TEST_F(ContextTest, FindAnalyzeUnit) {
    // Lengths are in bytes, two per character: 今日。 gives 6 and the command ＜速さ５＞ gives 10. Text
    // with no unit end gives 0, the same as empty text.
    struct Case {
        const char* text;
        short length;
    } cases[] = {{"今日。明日", 6}, {"今日", 0}, {"", 0}, {"＜速さ５＞本文", 10}};
    for (const auto& k : cases) {
        LNG_ANALYZEPARAM p{};
        p.text = k.text;
        short length = -1;
        EXPECT_EQ(LNG_findAnalyzeUnit(context_, &p, &length), 0);
        EXPECT_EQ(length, k.length) << k.text;
    }
    LNG_ANALYZEPARAM p{};
    EXPECT_EQ(LNG_findAnalyzeUnit(context_, &p, nullptr), -21);
    EXPECT_EQ(LNG_findAnalyzeUnit(nullptr, &p, nullptr), -2);
}

TEST_F(ContextTest, BusyContextRefusesOtherCallsWhileOthersGoOn) {
    std::atomic<bool> inside{false}, release{false};
    // Keeps the analysis inside its unit until release is set, so the calls below meet a context
    // that is certainly busy.
    context_->unitHookForTest = [&] {
        inside = true;
        while (!release) std::this_thread::yield();
        return 0;
    };
    std::thread analysis([&] { EXPECT_EQ(Analyze("今日"), 0); });
    while (!inside) std::this_thread::yield();

    // A busy context answers -22 at once. Waiting would hang the test, since release is set
    // further down. Reading a setting still works.
    EXPECT_EQ(LNG_setNumeric(context_, 2), -22);
    EXPECT_EQ(LNG_analyzeReset(context_), -22);
    EXPECT_EQ(LNG_analyzeEnd(context_), -22);
    LNG_ANALYZEPARAM p{};
    p.text = "今日";
    short length = 0;
    EXPECT_EQ(LNG_findAnalyzeUnit(context_, &p, &length), -22);
    EXPECT_EQ(LNG_analyze(context_, &p), -22);
    short v = 0;
    EXPECT_EQ(LNG_getNumeric(context_, &v), 0);

    // The lock is not held during the analysis: another context works.
    AnalysisContext* other = nullptr;
    LNG_INITPARAM ip = Param(dictionaryPath_);
    ASSERT_EQ(LNG_analyzeInit(&other, &ip), 0);
    ASSERT_EQ(LNG_analyze(other, &p), 0);
    EXPECT_STREQ(p.result, "キョ’ー，");
    std::free(p.result);
    EXPECT_EQ(LNG_analyzeEnd(other), 0);

    // Must precede join, as the worker spins in the hook until then. result_ is filled by that
    // thread, so it is read after the join.
    release = true;
    analysis.join();
    EXPECT_EQ(result_, "キョ’ー，");
    EXPECT_EQ(LNG_setNumeric(context_, 2), 0);
}

TEST_F(ContextTest, FailingLockNeverLeavesTheContextBusy) {
    // The number counts the locks that still succeed before one fails: 1 lets the opening lock
    // through and fails the next, 0 fails the very next one. It fails once, and the call after it
    // works again.
    context_->failLockForTest = 1;  // the lock taken after the units
    EXPECT_EQ(Analyze("今日"), -2);
    EXPECT_EQ(result_, "キョ’ー，");
    // Getting 0 and not -22 shows that the busy state was cleared although the closing lock
    // failed.
    EXPECT_EQ(Analyze("今日"), 0);
    context_->failLockForTest = 0;
    EXPECT_EQ(LNG_setNumeric(context_, 2), -2);
    EXPECT_EQ(LNG_setNumeric(context_, 2), 0);
}

TEST_F(ContextTest, LongLinesOfOneCharacterAreCutNotRefused) {
    std::string lines;
    for (int i = 0; i < 300; ++i) lines += "あ\n";
    ASSERT_EQ(Analyze(lines.c_str()), 0);
    // Two units of 254 and 46 characters, each closed by "，".
    std::string expected;
    for (int i = 1; i <= 300; ++i) {
        // No accent phrase runs over 32 morae.
        const int inUnit = i <= 254 ? i : i - 254;
        // Counting restarts with the second unit: breaks fall after characters 32, 64 and so on up
        // to 224, then after 286, which is 254 + 32.
        expected += i == 254 || i == 300 ? "ア，" : inUnit % 32 == 0 ? "ア　" : "ア";
    }
    EXPECT_EQ(result_, expected);
}

}  // namespace
}  // namespace kelva::lgproc

namespace kelva::lgproc {
namespace {

// LT leaves room for padding or other fields, while EQ demands direct succession: userDictionaries
// starts exactly LNG_DICTIONARY_SLOTS pointers after extraDictionaries. Callers fill these
// structures themselves, so a moved field would break them.
TEST(ExportedRecords, KeepTheirFieldOrder) {
    EXPECT_LT(offsetof(LNG_INITPARAM, systemDictionary),
              offsetof(LNG_INITPARAM, extraDictionaries));
    EXPECT_EQ(offsetof(LNG_INITPARAM, userDictionaries),
              offsetof(LNG_INITPARAM, extraDictionaries) + LNG_DICTIONARY_SLOTS * sizeof(char*));
    EXPECT_LT(offsetof(LNG_INITPARAM, userDictionaries), offsetof(LNG_INITPARAM, kind));
    EXPECT_LT(offsetof(LNG_INITPARAM, kind), offsetof(LNG_INITPARAM, resultMask));
    EXPECT_LT(offsetof(LNG_ANALYZEPARAM, text), offsetof(LNG_ANALYZEPARAM, result));
    EXPECT_LT(offsetof(LNG_ANALYZEPARAM, result), offsetof(LNG_ANALYZEPARAM, unitMode));
    EXPECT_EQ(offsetof(LNG_ANALYZEPARAM, reserved), offsetof(LNG_ANALYZEPARAM, unitMode) + 2);
    EXPECT_LT(offsetof(LNG_ANALYZEPARAM, reserved), offsetof(LNG_ANALYZEPARAM, resultLength));
    EXPECT_LT(offsetof(LNG_DIVIDEDTEXT, text), offsetof(LNG_DIVIDEDTEXT, flags));
    EXPECT_LT(offsetof(LNG_DIVIDEDTEXT, flags), offsetof(LNG_DIVIDEDTEXT, next));
}

}  // namespace
}  // namespace kelva::lgproc
