/*
 * Exercises the user dictionary calls from end to end: editing and listing words in dictionary
 * files, changing the loaded dictionaries, and the lexicon that a context holds in memory. A
 * dictionary is named either by its slot number or by a path passed as an integer through PathOf.
 * Contexts that load the same file share one registry entry and have a user record each, and the
 * tests of sharing and exclusion build on this. Many tests compare the file, the listing and the
 * spoken result after an edit, as all three have to agree.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "user_dictionary_fixture.h"

namespace kelva::lgproc::testing {
namespace {

using Words = std::vector<std::string>;

TEST_F(UserDictionaryTest, RegisteringOnAMissingPathCreatesTheFile) {
    AnalysisContext* c = Open({});
    ASSERT_TRUE(c);
    const std::string path = folder_.File("new.lad");
    // The hiragana reading is stored as katakana, so the next call with "カク" names the same word
    // and gets -20.
    EXPECT_EQ(Regist(c, PathOf(path), "書く", "かく", 11), 0);
    EXPECT_EQ(FileText(path), kEmptyUserDictionary + "書く,カク,11\r\n");
    // The same word again changes nothing.
    EXPECT_EQ(Regist(c, PathOf(path), "書く", "カク", 11), -20);
    EXPECT_EQ(FileText(path), kEmptyUserDictionary + "書く,カク,11\r\n");
    EXPECT_EQ(Pickup(c, PathOf(path)), (Words{"書く,カク,11"}));
    // A word that fails its check leaves no file behind.
    const std::string other = folder_.File("other.lad");
    EXPECT_EQ(Regist(c, PathOf(other), "書き", "カキ", 11), -9);
    // The word is checked before the file is made.
    EXPECT_FALSE(platform::PathExists(other));
    // An empty word on a new path makes an empty dictionary.
    EXPECT_EQ(Regist(c, PathOf(other), "", "", 0), 0);
    EXPECT_EQ(FileText(other), kEmptyUserDictionary);
    // These integers are neither a usable slot number nor a path, so they get -21. Slot 1 is a
    // proper number with nothing loaded, which is -4 instead.
    for (uintptr_t bad : {uintptr_t(0), uintptr_t(16), uintptr_t(255)})
        EXPECT_EQ(Regist(c, bad, "雨", "アメ", 1), -21);
    EXPECT_EQ(Regist(c, 1, "雨", "アメ", 1), -4);  // no dictionary in slot 1
    // Erasing does not create a missing file as registering does.
    EXPECT_EQ(Erase(c, PathOf(folder_.File("none.lad")), "雨", "アメ", 1), -4);
    EXPECT_EQ(LNG_registWord(c, nullptr), -21);
    EXPECT_EQ(LNG_registWord(nullptr, nullptr), -2);
}

TEST_F(UserDictionaryTest, RegisteredWordsAreSpokenAtOnceInEveryContext) {
    const std::string path = folder_.Write("user.lad", kEmptyUserDictionary + "\n");
    const std::string lf = folder_.Write("lf.lad", "[LinguisticDictionary]\n晴れ,ハレ,1\n");
    AnalysisContext* a = Open({path, lf});
    // The order is reversed here, so user.lad is slot 1 for a and slot 2 for b.
    AnalysisContext* b = Open({lf, path});
    ASSERT_TRUE(a && b);
    const std::string before = Analyse(a, "雨");
    EXPECT_EQ(before, "ア’メ，");
    EXPECT_EQ(Analyse(a, "明日は雨です。"), "アシ％タ’ワ　ア＊メデス％．");
    ASSERT_EQ(Regist(a, 1, "雨", "ウ’ル", 1), 0);
    EXPECT_EQ(Analyse(a, "明日は雨です。"), "アシ％タ’ワ　ウ＊ルデス％．");
    EXPECT_EQ(Analyse(a, "雨"), "ウ’ル，");
    // b loaded the file before the edit and is not reopened, yet it speaks the new word.
    EXPECT_EQ(Analyse(b, "雨"), "ウ’ル，");
    EXPECT_EQ(Pickup(b, 2), (Words{"雨,ウ’ル,1"}));
    // Erasing brings the system's word back.
    EXPECT_EQ(Erase(b, PathOf(path), "雨", "ウル", 1), -19);
    ASSERT_EQ(Erase(b, PathOf(path), "雨", "ウ’ル", 1), 0);
    EXPECT_EQ(Analyse(a, "雨"), before);
    EXPECT_EQ(FileText(path), kEmptyUserDictionary);
    // A file read with LF line ends is written back with CR LF.
    ASSERT_EQ(Regist(a, 2, "雨", "アマ", 1), 0);
    // The new word stands before the older one, so words are put in order and not appended.
    EXPECT_EQ(FileText(lf), kEmptyUserDictionary + "雨,アマ,1\r\n晴れ,ハレ,1\r\n");
}

// "＊" at the end gives a reading without an accent mark, and "”" is spoken as the accent mark "’".
TEST_F(UserDictionaryTest, RomanReadingsAndAccentMarksAreSpokenAsRegistered) {
    const std::string path = folder_.Write("user.lad", kEmptyUserDictionary);
    AnalysisContext* c = Open({path});
    ASSERT_TRUE(c);
    ASSERT_EQ(Regist(c, 1, "雨", "ＡＭＥ＊", 1), 0);
    EXPECT_EQ(Analyse(c, "雨"), "アメ，");
    ASSERT_EQ(Regist(c, 1, "晴れ", "ＨＡ”ＲＥ", 1), 0);
    EXPECT_EQ(Analyse(c, "晴れ"), "ハ’レ，");
    // Kept as registered in the file and the listing.
    EXPECT_EQ(Pickup(c, 1, "晴"), (Words{"晴れ,ＨＡ”ＲＥ,1"}));
}

TEST_F(UserDictionaryTest, AFailedWriteChangesNeitherTheFileNorTheLoadedCopy) {
    const std::string text = kEmptyUserDictionary + "雨,ウ,1\r\n";
    const std::string path = folder_.Write("user.lad", text);
    AnalysisContext* c = Open({path});
    ASSERT_TRUE(c);
    // The next file write fails; the call with 0 below turns the fault off again.
    platform::FailNthFileWrite(1);
    EXPECT_EQ(Regist(c, 1, "晴れ", "ア", 1), -18);
    platform::FailNthFileWrite(0);
    EXPECT_EQ(FileText(path), text);
    EXPECT_EQ(Pickup(c, 1), (Words{"雨,ウ,1"}));
    // Still the system's reading, so the loaded copy did not take the word either.
    EXPECT_EQ(Analyse(c, "晴れ"), "ハレ，");
    platform::FailNthFileWrite(1);
    EXPECT_EQ(Erase(c, 1, "雨", "ウ", 1), -18);
    platform::FailNthFileWrite(0);
    EXPECT_EQ(FileText(path), text);
    EXPECT_EQ(Analyse(c, "雨"), "ウ，");
    // A read-only file is left alone.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Regist(c, 1, "晴れ", "ア", 1), -18);
    EXPECT_EQ(Erase(c, 1, "雨", "ウ", 1), -18);
    EXPECT_EQ(FileText(path), text);
    EXPECT_EQ(Analyse(c, "雨"), "ウ，");
}

TEST_F(UserDictionaryTest, OneEntryPerFileAndItsReleaseResetsTheRegistry) {
    const std::string path = folder_.Write("user.lad", kEmptyUserDictionary + "雨,ウ,1\r\n");
    AnalysisContext* a = Open({path});
    // Another spelling of the same path; it has to lead to the same entry.
    AnalysisContext* b = Open({folder_.Path() + "/./user.lad"});
    ASSERT_TRUE(a && b);
    UserRegistry r = Registry(a);
    const uint32_t entry = r.Find(path);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(a->userSlots[0].entry, entry);
    EXPECT_EQ(b->userSlots[0].entry, entry);
    EXPECT_NE(a->userSlots[0].user, b->userSlots[0].user);
    EXPECT_EQ(r.Name(entry), "SynthsizeUserDictionaryMappingObjectNameV60L0000000000");
    // The entry with its one word takes 440 bytes and each context's user record 24, so two
    // contexts make 488.
    EXPECT_EQ(r.BytesInUse(), 440u + 2 * 24);
    End(a);
    r = Registry(b);  // each context has a view of its own
    EXPECT_EQ(r.Find(path), entry);
    EXPECT_EQ(Analyse(b, "雨"), "ウ，");
    End(b);
    // With both users gone, a context without dictionaries is opened just to look at the registry,
    // which is back at its starting offset of 20.
    AnalysisContext* probe = Open({});
    ASSERT_TRUE(probe);
    r = Registry(probe);
    EXPECT_EQ(r.NextFree(), 20u);
    EXPECT_EQ(r.BytesInUse(), 0u);
    EXPECT_EQ(r.FirstEntry(), 0u);
}

TEST_F(UserDictionaryTest, LoadResultsAndChangesOfDictionaries) {
    const std::string good = folder_.Write("good.lad", kEmptyUserDictionary + "雨,ウ,1\r\n");
    const std::string other = folder_.Write("other.lad", kEmptyUserDictionary + "晴れ,ア,1\r\n");
    const std::string bad = folder_.Write("bad.lad", "[Dictionary]\r\n");
    const std::string missing = folder_.File("missing.lad");
    int mask = -1;
    AnalysisContext* c = Open({missing, good, bad}, &mask);
    ASSERT_TRUE(c);
    // The bit number is the place in the list counted from 1: the missing file sets bit 1, the
    // malformed one bit 3, and the good one leaves bit 2 clear. The init still succeeds with the
    // dictionary that loaded.
    EXPECT_EQ(mask, (1 << 1) | (1 << 3));
    EXPECT_EQ(Analyse(c, "雨"), "ウ，");
    // Only a missing file: nothing changes.
    LNG_INITPARAM p{};
    p.userDictionaries[0] = missing.c_str();
    EXPECT_EQ(LNG_changeUsrDic(c, &p), -4);
    EXPECT_EQ(Analyse(c, "雨"), "ウ，");
    EXPECT_EQ(LNG_changeUsrDic(c, nullptr), -21);
    // The same path twice: two slots on one entry with their own records.
    LNG_INITPARAM twice{};
    twice.userDictionaries[0] = good.c_str();
    // Given at index 4 but found in slot 1 below: the slots are filled without gaps.
    twice.userDictionaries[4] = good.c_str();
    const uint32_t kept = c->userSlots[0].user;
    ASSERT_EQ(LNG_changeUsrDic(c, &twice), 0);
    EXPECT_EQ(twice.resultMask, 0);
    EXPECT_EQ(c->userSlots[0].entry, c->userSlots[1].entry);
    EXPECT_EQ(c->userSlots[0].user, kept);  // the record of the kept dictionary stays
    EXPECT_NE(c->userSlots[1].user, kept);
    LNG_INITPARAM swap{};
    swap.userDictionaries[0] = other.c_str();
    swap.userDictionaries[1] = good.c_str();
    // The good dictionary moves from the first place to the second and keeps its user record,
    // because records follow the dictionary and not the slot.
    ASSERT_EQ(LNG_changeUsrDic(c, &swap), 0);
    EXPECT_EQ(Analyse(c, "晴れ雨"), "アウ，");
    EXPECT_EQ(c->userSlots[1].user, kept);
    EXPECT_EQ(c->userSlots[2].entry, 0u);
    // A context of user dictionaries only is made but cannot analyse.
    LNG_INITPARAM only{};
    only.userDictionaries[0] = good.c_str();
    AnalysisContext* u = nullptr;
    ASSERT_EQ(LNG_analyzeInit(&u, &only), 0);
    EXPECT_EQ(Analyse(u, "雨"), "-4");
    EXPECT_EQ(LNG_analyzeEnd(u), 0);
    only.userDictionaries[0] = missing.c_str();
    // u still holds the address of the ended context, so the null below shows that a failed init
    // writes to it.
    EXPECT_EQ(LNG_analyzeInit(&u, &only), -4);
    EXPECT_EQ(u, nullptr);
}

// The keeper holds the entry for the whole test, so only the two user records of c come and go.
// The first round sets the high mark, and 200 more rounds must not move it.
TEST_F(UserDictionaryTest, FreedRegistrySpaceIsReused) {
    const std::string path = folder_.Write("user.lad", kEmptyUserDictionary + "雨,ウ,1\r\n");
    AnalysisContext* keeper = Open({path});
    AnalysisContext* c = Open({});
    ASSERT_TRUE(keeper && c);
    LNG_INITPARAM with{}, without{};
    with.userDictionaries[0] = path.c_str();
    with.userDictionaries[1] = path.c_str();
    ASSERT_EQ(LNG_changeUsrDic(c, &with), 0);
    ASSERT_EQ(LNG_changeUsrDic(c, &without), 0);
    const uint32_t high = Registry(c).NextFree();
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(LNG_changeUsrDic(c, &with), 0);
        ASSERT_EQ(LNG_changeUsrDic(c, &without), 0);
    }
    EXPECT_EQ(Registry(c).NextFree(), high);
    EXPECT_EQ(Registry(c).BytesInUse(), 440u + 24);
}

// Two codes tell the cases apart: -22 when an analysis is using the dictionary, and -23 when an
// edit is under way. The hooks make the second call from inside the first, so no threads are
// needed.
TEST_F(UserDictionaryTest, EditsAndAnalysesExcludeEachOther) {
    const std::string path = folder_.Write("user.lad", kEmptyUserDictionary + "雨,ウ,1\r\n");
    AnalysisContext* a = Open({path});
    AnalysisContext* b = Open({path});
    AnalysisContext* stranger = Open({});
    ASSERT_TRUE(a && b && stranger);
    // An analysis in b holds off edits of its dictionaries anywhere.
    int during = 0;
    b->unitHookForTest = [&] {
        during = Regist(a, 1, "晴れ", "ア", 1);
        return 0;
    };
    EXPECT_EQ(Analyse(b, "雨"), "ウ，");
    EXPECT_EQ(during, -22);
    // Must be cleared, because the edit hook below analyses with b and would otherwise run this
    // one too.
    b->unitHookForTest = nullptr;
    // An edit holds off analyses, other edits and changes to the dictionary.
    std::string analysed;
    int second = 0, change = 0, byStranger = 0;
    a->editHookForTest = [&] {
        analysed = Analyse(b, "雨");
        second = Regist(b, 1, "雪", "ユキ", 1);
        LNG_INITPARAM p{};
        p.userDictionaries[0] = path.c_str();
        // The stranger does not have the file loaded; even loading it is refused during the edit.
        change = LNG_changeUsrDic(stranger, &p);
        byStranger = Regist(stranger, PathOf(path), "雪", "ユキ", 1);
    };
    ASSERT_EQ(Regist(a, 1, "晴れ", "ア", 1), 0);
    EXPECT_EQ(analysed, "-23");
    EXPECT_EQ(second, -23);
    EXPECT_EQ(change, -23);
    EXPECT_EQ(byStranger, -23);  // loaded by others only
    a->editHookForTest = nullptr;
    // Only the outer edit took effect, and b can analyse again once it is over.
    EXPECT_EQ(Analyse(b, "晴れ"), "ア，");
}

TEST_F(UserDictionaryTest, ReleasingDuringAnotherContextsEditLeavesNoRecord) {
    const std::string path = folder_.Write("user.lad", kEmptyUserDictionary);
    AnalysisContext* editor = Open({path});
    AnalysisContext* other = Open({path});
    ASSERT_TRUE(editor && other);
    // The other context ends while the edit is still open, so its user record has to be released
    // in the middle of it.
    editor->editHookForTest = [&] { End(other); };
    ASSERT_EQ(Regist(editor, 1, "雨", "ウ", 1), 0);
    // The other context is gone, so the hook must not run and end it a second time.
    editor->editHookForTest = nullptr;
    // One entry and the editor's own record are left.
    EXPECT_EQ(Registry(editor).BytesInUse(), 440u + 24);
    End(editor);
    AnalysisContext* probe = Open({});
    ASSERT_TRUE(probe);
    EXPECT_EQ(Registry(probe).NextFree(), 20u);
}

TEST_F(UserDictionaryTest, Lexicon) {
    AnalysisContext* c = Open({});
    ASSERT_TRUE(c);
    auto word = [](const char* surface, const char* reading, int type) {
        LNG_WORDPARAM w{};
        w.surface = surface;
        w.reading = reading;
        w.type = short(type);
        return w;
    };
    // Empty strings and type 0 put no limit on the search. The records are copied into out before
    // they are released.
    auto find = [&](const char* surface, const char* reading, int type) {
        LNG_WORDPARAM w = word(surface, reading, type);
        Words out;
        EXPECT_EQ(LNG_LexiconFind(c, &w), 0);
        for (int i = 0; i < w.count; ++i)
            out.push_back(std::string(w.records[i].surface) + "," + w.records[i].reading + "," +
                          std::to_string(w.records[i].type));
        // Null is refused with -21, so a search without hits passes the address of w to have a
        // pointer that is not null.
        EXPECT_EQ(LNG_LexiconFree(c, w.records ? w.records : (LNG_WORDRECORD*)&w), 0);
        std::free(w.records);
        return out;
    };
    for (auto [s, r, t] : {std::tuple{"書く", "カク", 11},
                           {"書籍", "ショセキ", 1},
                           {"書", "ショ", 1},
                           {"読む", "よむ", 11}}) {
        LNG_WORDPARAM w = word(s, r, t);
        ASSERT_EQ(LNG_LexiconAdd(c, &w), 0);
    }
    LNG_WORDPARAM again = word("書く", "カク", 11);
    EXPECT_EQ(LNG_LexiconAdd(c, &again), -20);
    // In the order of the stored words: 書く is kept as 書 read カ.
    EXPECT_EQ(find("", "", 0),
              (Words{"書く,カク,11", "書,ショ,1", "書籍,ショセキ,1", "読む,ヨム,11"}));
    // Surface and reading are matched from their start: "書" finds three words, and adding "ショ"
    // leaves the two whose readings begin with it.
    EXPECT_EQ(find("書", "", 0), (Words{"書く,カク,11", "書,ショ,1", "書籍,ショセキ,1"}));
    EXPECT_EQ(find("書", "ショ", 0), (Words{"書,ショ,1", "書籍,ショセキ,1"}));
    EXPECT_EQ(find("", "", 11), (Words{"書く,カク,11", "読む,ヨム,11"}));
    // The type belongs to the word's identity, so the right surface and reading with another type
    // find nothing to delete.
    LNG_WORDPARAM otherType = word("書籍", "ショセキ", 6);
    EXPECT_EQ(LNG_LexiconDel(c, &otherType), -19);
    LNG_WORDPARAM bad = word("書き", "カキ", 11);
    EXPECT_EQ(LNG_LexiconAdd(c, &bad), -9);
    // The reading is brought to katakana before the comparison, so the hiragana form deletes the
    // stored word.
    LNG_WORDPARAM gone = word("書籍", "しょせき", 1);
    EXPECT_EQ(LNG_LexiconDel(c, &gone), 0);
    EXPECT_EQ(find("書籍", "", 0), Words{});
    EXPECT_EQ(LNG_LexiconAdd(nullptr, &gone), -21);
    EXPECT_EQ(LNG_LexiconFind(c, nullptr), -21);
    EXPECT_EQ(LNG_LexiconFree(c, nullptr), -21);
}

TEST_F(UserDictionaryTest, LexiconTableGrowsOnceFor4096Words) {
    AnalysisContext* c = Open({});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->lexicon.Capacity(), 4096u);
    // Surfaces of two kanji each, added in descending order.
    std::vector<std::string> surfaces;
    for (int i = 4095; i >= 0; --i) {
        std::string s;
        // The quotient and remainder by 90 give each number its own pair: 4095 becomes offsets 45
        // and 45. Descending order makes each new word sort before all those already stored.
        AppendChar(s, SjisChar(0x889F + i / 90));
        AppendChar(s, SjisChar(0x889F + i % 90));
        surfaces.push_back(s);
    }
    for (size_t i = 0; i < surfaces.size(); ++i) {
        LNG_WORDPARAM w{};
        w.surface = surfaces[i].c_str();
        w.reading = "ア";
        w.type = 1;
        ASSERT_EQ(LNG_LexiconAdd(c, &w), 0) << i;
        // The table doubles as soon as the 4096th word is in, at i = 4095, and does not wait for
        // the next one.
        EXPECT_EQ(c->lexicon.Capacity(), i + 1 < 4096 ? 4096u : 8192u) << i;
    }
    LNG_WORDPARAM all{};
    all.surface = "";
    all.reading = "";
    ASSERT_EQ(LNG_LexiconFind(c, &all), 0);
    ASSERT_EQ(all.count, 4096);
    // Strictly rising surfaces also show that no word was lost or doubled when the table grew.
    for (int i = 1; i < all.count; ++i)
        EXPECT_LT(std::string(all.records[i - 1].surface), std::string(all.records[i].surface));
    std::free(all.records);
}

}  // namespace
}  // namespace kelva::lgproc::testing
