// User words and the guard over the user dictionaries: the reading data a
// user word is stored with, the part-of-speech names, the reserved
// dictionary names, the guard's object names and sides, and the word
// operations and reloads the engine drives through the analyser.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "engine.h"
#include "engine_fixture.h"
#include "reading_data.h"
#include "shared_guard.h"
#include "user_word_data.h"

namespace kelva::hconv::test {
namespace {

using namespace std::chrono_literals;

// n hiragana, cycling through あ..ん.
std::string Kana(size_t n) {
    // The strings are Shift-JIS: n kana take 2n bytes here but n bytes once stored. The second
    // byte runs from 0x9F to 0xF1 and starts again after 83 kana, so with i = 83 it is 0x9F once
    // more.
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += char(0x82);
        out += char(0x9F + i % 83);
    }
    return out;
}

// The items of stored reading data (length word first), the chunks of the
// long form joined, and the entry's kind.
Bytes Items(const Bytes& data, uint8_t& kind) {
    // The length word's low 15 bits count the bytes after it and its top bit selects the form.
    // Both branches set kind and return the items without the framing of either form, so callers
    // compare short and long data alike.
    const size_t header = data[0] | data[1] << 8;
    const size_t size = header & 0x7FFF;
    EXPECT_EQ(size + 2, data.size());
    if (header & 0x8000) {
        uint8_t joined[kMaxReadingData];
        size_t n = JoinLongForm(data.data() + 2, size, joined, kind);
        return Bytes(joined, joined + n);
    }
    ReadingEntry e = EntryAt(data.data() + 2, size);
    EXPECT_EQ(e.size, size) << "one entry fills the data";
    kind = e.kind;
    return Bytes(e.items, e.items + e.itemsSize);
}

// The reading ("o") and the attribute bytes after it, read back.
void ReadBack(const Bytes& items, std::string& reading, Bytes& rest) {
    ASSERT_FALSE(items.empty());
    ASSERT_EQ(items[0], kItemUserWord);
    size_t at = 1;
    reading.clear();
    // An empty reading is stored without a reading item, so the attributes then follow the first
    // byte directly. Otherwise items[2] counts the kana: 12 6F 03 BF DF A2 6E 00 01 09 gives three
    // kana, at becomes 6 and the rest is 6E 00 01 09.
    if (items.size() > 1 && items[1] == kItemReading) {
        for (size_t i = 0; i < items[2]; ++i) {
            const uint8_t b = items[3 + i];
            // Only the second byte of a character is stored. 0x5B and 0x45 are the long-vowel mark
            // and the middle dot, which have the lead byte 0x81; hiragana have 0x82 and second
            // bytes from 0x9F up, so the two groups cannot clash.
            reading += char(b == 0x5B || b == 0x45 ? 0x81 : 0x82);
            reading += char(b);
        }
        at = 3 + items[2];
    }
    rest.assign(items.begin() + long(at), items.end());
}

// The cases stand on both sides of two limits. The items, plus a kind byte for a category other
// than 1, fit the short form up to 127 bytes. In the long form 250 item bytes are the most for
// category 1: 247 kana + 3 just fit, 248 do not, and neither do 249 attributes once category 2
// adds its kind byte.
TEST(ReadingAppData, ShortAndLongFormsRoundTrip) {
    struct {
        size_t kana;
        uint8_t category;
        size_t attributes;
        bool ok;
        bool longForm;
    } cases[] = {
        {0, 1, 0, true, false},      {2, 1, 0, true, false},
        {70, 1, 0, true, false},     {124, 1, 0, true, false},  // 124 + 3 = 127: the last short one
        {123, 0x44, 0, true, false},                            // 123 + 3 + kind = 127
        {124, 0x44, 0, true, true},  {130, 0x44, 0, true, true},
        {130, 1, 40, true, true},    {0, 1, 249, true, true},  // 2 + 1 + 250 + one chunk byte = 254
        {0, 1, 250, false, false},   {0, 2, 249, false, false},
        {247, 1, 0, true, true},     {248, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kana << " kana, category " << int(c.category) << ", "
                                          << c.attributes << " attribute bytes");
        const std::string reading = Kana(c.kana);
        Bytes attributes(c.attributes);
        // The first attribute byte is 1, so with an empty reading ReadBack does not take the
        // attributes for a reading item. The varying values would show a byte lost or moved where
        // the long form's chunks are joined.
        for (size_t i = 0; i < attributes.size(); ++i) attributes[i] = uint8_t(i * 7 + 1);
        Bytes data;
        ASSERT_EQ(
            BuildReadingAppData(reading, c.category, attributes.data(), attributes.size(), data),
            c.ok);
        if (!c.ok) continue;
        EXPECT_LE(data.size(), kMaxUserWordData);
        EXPECT_EQ((data[1] & 0x80) != 0, c.longForm);
        uint8_t kind = 0;
        Bytes items = Items(data, kind);
        EXPECT_EQ(kind, c.category);
        std::string back;
        Bytes rest;
        ReadBack(items, back, rest);
        EXPECT_EQ(back, reading);
        EXPECT_EQ(rest, attributes);
    }
}

TEST(ReadingAppData, ExactBytesAndReadingsThatCannotBeStored) {
    Bytes data;
    ASSERT_TRUE(BuildReadingAppData("ねこ", 1, nullptr, 0, data));
    // 06 00 is the length. 0x85 is 0x80 for category 1 plus five item bytes: 0x12, 0x6F, the count
    // 2 and the second bytes of the two kana.
    EXPECT_EQ(data, (Bytes{0x06, 0x00, 0x85, 0x12, 0x6F, 0x02, 0xCB, 0xB1}));
    const uint8_t attribute[] = {0x6E, 0x00, 0x01, 0x09};
    ASSERT_TRUE(BuildReadingAppData("ちめい", 2, attribute, sizeof attribute, data));
    // Another category has no 0x80: 0x0B counts 11 bytes, the kind 2 and ten item bytes, and the
    // attributes follow the reading unchanged.
    EXPECT_EQ(data, (Bytes{0x0C, 0x00, 0x0B, 0x02, 0x12, 0x6F, 0x03, 0xBF, 0xDF, 0xA2, 0x6E, 0x00,
                           0x01, 0x09}));
    ASSERT_TRUE(BuildReadingAppData("", 0x44, nullptr, 0, data));
    EXPECT_EQ(data, (Bytes{0x03, 0x00, 0x02, 0x44, 0x12}));
    // A reading of a long-vowel mark and a middle dot keeps both.
    ASSERT_TRUE(BuildReadingAppData("らー・め", 1, nullptr, 0, data));
    std::string back;
    Bytes rest;
    uint8_t kind = 0;
    ReadBack(Items(data, kind), back, rest);
    EXPECT_EQ(back, "らー・め");
    // Only what the readers restore from one byte is stored.
    for (const char* bad : {"ネコ", "neko", "ね\x82", "猫", "ね、"})
        EXPECT_FALSE(BuildReadingAppData(bad, 1, nullptr, 0, data)) << bad;
}

TEST(PartsOfSpeech, NamesCodesAndCategories) {
    struct {
        const char* name;
        uint8_t category, lc, rc, sc;
    } names[] = {
        {"一般名詞", 0x01, 0x01, 0x01, 0x51}, {"サ変名詞", 0x44, 0x01, 0x03, 0x53},
        {"姓", 0x02, 0x05, 0x0B, 0x5A},       {"名", 0x02, 0x06, 0x0A, 0x5A},
        {"地名", 0x02, 0x07, 0x0C, 0x5C},     {"形容動詞", 0x5E, 0x01, 0x05, 0x55},
    };
    for (const auto& n : names) {
        const PartOfSpeech* p = FindPartOfSpeech(n.name);
        ASSERT_NE(p, nullptr) << n.name;
        EXPECT_EQ(p->category, n.category) << n.name;
        ASSERT_NE(HConvGetHinshiString(n.lc, n.rc, n.sc), nullptr);
        EXPECT_STREQ(HConvGetHinshiString(n.lc, n.rc, n.sc), n.name);
    }
    // A name has to match as a whole: neither the tail of 一般名詞 nor a trailing blank is accepted.
    // Codes too are looked up as a full triple.
    EXPECT_EQ(FindPartOfSpeech("名詞"), nullptr);
    EXPECT_EQ(FindPartOfSpeech("地名 "), nullptr);
    EXPECT_EQ(HConvGetHinshiString(1, 2, 0x51), nullptr);
    struct {
        uint8_t lc, rc, sc, category;
    } codes[] = {
        {8, 0x0F, 0x5F, 0x05}, {9, 7, 0x57, 0x83},    {0x0A, 0x3F, 0x61, 0x06},
        {4, 9, 0x59, 0x02},    {2, 0x3F, 0x56, 0x5E}, {0x0E, 0x15, 0x65, 0x5F},
        {2, 0x1E, 0, 0x81},    {1, 1, 0x52, 0x01},    {0xFF, 0xFF, 0xFF, 0x01},
        {7, 0x0C, 0x5C, 0x02}, {1, 3, 0x53, 0x44},    {5, 0x0B, 0x5A, 0x01},  // 姓's codes
    };
    // A category from codes can differ from the one the name gives: 5, 0x0B, 0x5A is 1 here, while
    // 姓 has 2 in the table above. A word added by codes alone can therefore be stored with another
    // kind.
    for (const auto& c : codes)
        EXPECT_EQ(CategoryOfCodes(c.lc, c.rc, c.sc), c.category)
            << int(c.lc) << "," << int(c.rc) << "," << int(c.sc);
}

TEST(ReservedDictionaries, BaseNameComparedByteForByte) {
    struct {
        const char* path;
        int reserved;
    } cases[] = {
        {"QelConv.idx", 1},    {"/opt/kelva/QELFlt.dic", 1},
        {"/x/y/QELFlt", 1},    {"/x/tarvo.anything", 1},
        {"lumeth.idx", 1},     {"qelflt.idx", 0},
        {"/x/QELFltj.idx", 0}, {"/QelConv.d/user.idx", 0},
        {"QelConvX.idx", 0},   {"", 0},
    };
    // The compared part runs from after the last slash up to the dot, so a folder named QelConv.d
    // reserves nothing, tarvo is reserved even with an odd extension, and qelflt fails on its
    // case.
    for (const auto& c : cases) EXPECT_EQ(HConvDicCheckReserve(c.path), c.reserved) << c.path;
    EXPECT_EQ(HConvDicCheckReserve(nullptr), 0);
}

TEST(SharedFileGuard, ObjectNamesAndThePathLimit) {
    struct {
        std::string path, name;
    } cases[] = {
        {"C:\\dic\\user.idx", "HCSEQMUT_C#_dic_user.idx"},
        {"/home/u/a.idx\tb.idx", "HCSEQMUT_/home/u/a.idx&b.idx"},
        {"d:\\表\\x", "HCSEQMUT_d#_表_x"},  // 表 ends in the byte of "\"
        {"ソ:", "HCSEQMUT_ソ#"},
    };
    // Colon becomes #, backslash _ and tab &, while slashes stay. The replacement has to step over
    // two-byte characters whole: 表 and ソ both end in 0x5C, and a bytewise pass would turn that
    // half into an underscore.
    for (const auto& c : cases)
        EXPECT_EQ(GuardObjectName(kClientMutexPrefix, c.path), c.name) << c.path;

    testing::PrivateRuntimeFolder rt;
    SharedFileCtl guard;
    const std::string longest(kGuardPathLimit - 1, 'a');
    EXPECT_NO_THROW(guard.Open(longest.c_str(), SharedFileCtl::kClient));
    EXPECT_TRUE(guard.HasRecord());
    guard.Close();
    const std::string tooLong(kGuardPathLimit, 'a');
    try {
        // The limit itself is already too long: 249 bytes open, 250 throw, and the failed call
        // leaves the guard closed.
        guard.Open(tooLong.c_str(), SharedFileCtl::kClient);
        ADD_FAILURE() << "a path of 250 bytes opened";
    } catch (SharedFileCtl::ecode e) {
        EXPECT_EQ(e, SharedFileCtl::kPathTooLong);
    }
    EXPECT_FALSE(guard.IsOpen());
    guard.Open(nullptr, SharedFileCtl::kClient);  // nothing, and no error
    guard.Open("", SharedFileCtl::kClient);
    EXPECT_FALSE(guard.IsOpen());
    // A guard that is not open lets Lock succeed but does not report "unchanged", so an engine
    // without one goes on working and reloads on each call.
    EXPECT_TRUE(guard.Lock());
    EXPECT_FALSE(guard.IsUnchanged());
}

// Turns the thrown code into a value, with 0 for success. On success the guard stays open, and
// tests below rely on holding it that way.
SharedFileCtl::ecode OpenFails(SharedFileCtl& guard, const char* path, uint32_t mode) {
    try {
        guard.Open(path, mode);
    } catch (SharedFileCtl::ecode e) {
        return e;
    }
    return SharedFileCtl::ecode(0);
}

TEST(SharedFileGuard, ClientsShareTheRecordAndExcludeABatchUser) {
    testing::PrivateRuntimeFolder rt;
    const char* path = "/home/u/user.idx";
    SharedFileCtl a, b, batch;
    a.Open(path, SharedFileCtl::kClient);
    b.Open(path, SharedFileCtl::kClient);
    EXPECT_TRUE(a.IsUnchanged());
    EXPECT_TRUE(b.IsUnchanged());
    ASSERT_TRUE(a.Lock());
    // The change is announced while the lock is held. It raises the shared counter and the
    // announcer takes the new value as seen, so a still counts as unchanged while b, which has the
    // old value, does not.
    a.NotifyChanged();
    a.Unlock();
    EXPECT_TRUE(a.IsUnchanged()) << "the announcer has seen its own change";
    EXPECT_FALSE(b.IsUnchanged());
    EXPECT_EQ(a.SeenProcessId(), uint32_t(getpid()));
    EXPECT_EQ(a.SeenCounter(), 1u);
    b.Snapshot();
    EXPECT_TRUE(b.IsUnchanged());
    EXPECT_EQ(b.SeenCounter(), 1u);

    EXPECT_EQ(OpenFails(batch, path, SharedFileCtl::kBatch), SharedFileCtl::kHeldByOtherSide);
    EXPECT_FALSE(batch.IsOpen());
    a.Close();
    EXPECT_EQ(OpenFails(batch, path, SharedFileCtl::kBatch), SharedFileCtl::kHeldByOtherSide)
        << "one client is still there";
    b.Close();
    // This open succeeds and batch keeps the path, which is why the client below is refused.
    // Exclusion goes by path: another list opens at the same time.
    EXPECT_EQ(OpenFails(batch, path, SharedFileCtl::kBatch), 0);
    EXPECT_FALSE(batch.HasRecord());
    EXPECT_FALSE(batch.IsUnchanged());
    batch.NotifyChanged();  // a batch user has no record: nothing
    EXPECT_EQ(OpenFails(a, path, SharedFileCtl::kClient), SharedFileCtl::kHeldByOtherSide);
    EXPECT_EQ(OpenFails(a, "/home/u/other.idx", SharedFileCtl::kClient), 0);
    batch.Close();
    EXPECT_EQ(OpenFails(b, path, SharedFileCtl::kClient), 0);
}

// The engine on the fake analyser, whose user dictionary keeps words in
// memory and counts reloads.
class UserDictionary : public EngineTest {
  protected:
    // Opens the fake analyser's library and looks its control functions up by name, so the tests
    // can read what the engine's calls did there. A missing function stops the test before a null
    // pointer is called, and the reset lets the tests count reloads from 0.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(library_.Open(folder_.File("libQelAnlz.so")));
        resetDictionary_ =
            library_.Function<decltype(resetDictionary_)>("fake_reset_user_dictionary");
        reloads_ = library_.Function<decltype(reloads_)>("fake_reloads");
        lastReload_ = library_.Function<decltype(lastReload_)>("fake_last_reload");
        failDictionary_ = library_.Function<decltype(failDictionary_)>("fake_fail_dictionary");
        pauseInAdd_ = library_.Function<decltype(pauseInAdd_)>("fake_pause_in_add");
        ASSERT_TRUE(resetDictionary_ && reloads_ && lastReload_ && failDictionary_ && pauseInAdd_);
        resetDictionary_();
        userList_ = folder_.File("user.idx");
    }
    // A start with a user list opens the guard; the plain Start() of the base fixture runs without
    // one.
    void StartShared() {
        ASSERT_EQ(HConvInitDictSp(folder_.Path().c_str(), nullptr, userList_.c_str()), 1)
            << HConvGetError();
    }
    // The words of the dictionary as "word lc,rc,sc data-size".
    static std::vector<std::pair<std::string, Bytes>> Dump(const std::string& path) {
        // A callback passed as a plain function pointer cannot capture, so the lambda reaches the
        // local vector through this static pointer, set anew on each call. The vector keeps the
        // dictionary's order and any duplicates.
        static std::vector<std::pair<std::string, Bytes>>* out;
        std::vector<std::pair<std::string, Bytes>> words;
        out = &words;
        auto note = [](const char* word, unsigned char lc, unsigned char rc, unsigned char sc, int,
                       int, const unsigned char* data) {
            const size_t n = (data[0] | data[1] << 8) & 0x7FFF;
            Bytes codesAndData{lc, rc, sc};
            codesAndData.insert(codesAndData.end(), data, data + 2 + n);
            out->emplace_back(word, codesAndData);
            return 0;
        };
        EXPECT_EQ(HConvDumpDict(path.c_str(), note), 1);
        return words;
    }

    testing::PrivateRuntimeFolder rt_;
    platform::SharedLibrary library_;
    decltype(&fake_reset_user_dictionary) resetDictionary_ = nullptr;
    decltype(&fake_reloads) reloads_ = nullptr;
    decltype(&fake_last_reload) lastReload_ = nullptr;
    decltype(&fake_fail_dictionary) failDictionary_ = nullptr;
    decltype(&fake_pause_in_add) pauseInAdd_ = nullptr;
    std::string userList_;
};

TEST_F(UserDictionary, WordsAreStoredWithTheirNamesCodesAndReadings) {
    StartShared();
    const uint8_t record[] = {0x6E, 0x00, 0x02, 0x01, 0x04};
    ASSERT_EQ(
        HConvDicProc(HCONV_DIC_ADD, "八戸", "はちのへ", "地名", 0, 0, 0, record, sizeof record), 1);
    // With no name the three codes are stored as given and the category is derived from them: 8,
    // 0x0F, 0x5F gives 5, which the expected data for 猫 uses.
    ASSERT_EQ(HConvDicProc(HCONV_DIC_ADD, "猫", "ねこ", nullptr, 8, 0x0F, 0x5F, nullptr, 0), 1);
    Bytes place, cat;
    ASSERT_TRUE(BuildReadingAppData("はちのへ", 2, record, sizeof record, place));
    ASSERT_TRUE(BuildReadingAppData("ねこ", 5, nullptr, 0, cat));
    place.insert(place.begin(), {7, 0x0C, 0x5C});
    cat.insert(cat.begin(), {8, 0x0F, 0x5F});
    EXPECT_EQ(Dump(userList_),
              (std::vector<std::pair<std::string, Bytes>>{{"八戸", place}, {"猫", cat}}));

    EXPECT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, "八戸", "", "地名", 0, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, "八戸", "", "姓", 0, 0, 0, nullptr, 0), 0)
        << "other codes";
    // Added by name, deleted by codes: 地名 stands for 7, 0x0C, 0x5C, so both ways reach the same
    // entry.
    EXPECT_EQ(HConvDicProc(HCONV_DIC_DELETE, "八戸", "", nullptr, 7, 0x0C, 0x5C, nullptr, 0), 1);
    EXPECT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, "八戸", "", "地名", 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(Dump(userList_).size(), 1u);
    EXPECT_EQ(HConvDicProc(7, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0), 1)
        << "an unknown operation does nothing";
}

TEST_F(UserDictionary, StoredReadingsComeBackWithLongVowelsAndMiddleDots) {
    Bytes data;
    ASSERT_TRUE(BuildReadingAppData("らー・めん", 1, nullptr, 0, data));
    fake_.AddWord("拉麺", 1, 1, 0x51, 1, Bytes(data.begin() + 2, data.end()));
    Start();
    EXPECT_EQ(Convert("拉麺", 0), "拉麺/らー・めん/10");
}

TEST_F(UserDictionary, FailuresGiveTheirCodes) {
    StartShared();
    // 248 kana make 251 item bytes, one more than the long form holds.
    const std::string longReading = Kana(248);
    struct {
        const char* what;
        const char* reading;
        const char* name;
        int attributeLength;
        unsigned error;
    } cases[] = {
        {"unknown name", "ねこ", "名詞", 0, HCONV_E_POS_NAME},
        {"too long", longReading.c_str(), nullptr, 0, HCONV_E_APP_DATA},
        {"katakana reading", "ネコ", nullptr, 0, HCONV_E_APP_DATA},
        {"negative length", "ねこ", nullptr, -1, HCONV_E_APP_DATA},
    };
    // Each case also passes the codes 1, 1, 0x51, so the unknown name fails even though codes are
    // there to fall back on.
    for (const auto& c : cases) {
        EXPECT_EQ(HConvDicProc(HCONV_DIC_ADD, "猫", c.reading, c.name, 1, 1, 0x51, nullptr,
                               c.attributeLength),
                  0)
            << c.what;
        EXPECT_EQ(HConvGetError(), c.error) << c.what;
    }
    EXPECT_TRUE(Dump(userList_).empty());

    // A missing word: 0, and the last error stays.
    EXPECT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, "犬", "", "一般名詞", 0, 0, 0, nullptr, 0), 0);
    // The value is left over from the negative-length case above, since a word that is merely
    // missing sets no error of its own.
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_APP_DATA));

    failDictionary_(0x4101);
    for (int op : {HCONV_DIC_ADD, HCONV_DIC_DELETE, HCONV_DIC_LOOKUP}) {
        EXPECT_EQ(HConvDicProc(op, "猫", "ねこ", nullptr, 1, 1, 0x51, nullptr, 0), 0) << op;
        EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_DICT)) << op;
    }
    EXPECT_EQ(HConvDumpDict(userList_.c_str(), nullptr), 0);
    EXPECT_EQ(HConvDicReload(userList_.c_str()), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_DICT));
    failDictionary_(0);

    // From here on the session refuses word operations and reloads, while creating and dumping a
    // dictionary, which go by path, still work.
    HConvStopDic();
    EXPECT_EQ(HConvDicProc(HCONV_DIC_ADD, "猫", "ねこ", nullptr, 1, 1, 0x51, nullptr, 0), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_STOPPED));
    EXPECT_EQ(HConvDicReload(userList_.c_str()), 0);
    EXPECT_EQ(HConvCreateDict(folder_.File("new.idx").c_str()), 1) << "needs no session";
    EXPECT_EQ(Dump(userList_).size(), 0u) << "needs no session";
}

TEST_F(UserDictionary, OwnChangesNeedNoReloadAndAnEngineWithoutAGuardReloadsItsOwnList) {
    StartShared();
    EXPECT_EQ(Convert("一", 0), "一/?/1");
    EXPECT_EQ(reloads_(), 0) << "nothing changed since the start";
    ASSERT_EQ(HConvDicProc(HCONV_DIC_ADD, "猫", "ねこ", nullptr, 1, 1, 0x51, nullptr, 0), 1);
    Convert("一", 0);
    EXPECT_EQ(reloads_(), 0) << "this process made the change";
    EXPECT_EQ(Engine::Instance().Guard().SeenCounter(), 1u);
    // Another client of the same list announces a change: one reload.
    {
        // This guard lives in the engine's own process, so the process id in the record stays the
        // same and the counter, going from 1 to 2, has to reveal the change.
        SharedFileCtl other;
        other.Open(userList_.c_str(), SharedFileCtl::kClient);
        ASSERT_TRUE(other.Lock());
        other.NotifyChanged();
        other.Unlock();
    }
    // A reload calls the fake twice, for dummy.idx and then the list, so the counts below rise in
    // twos. The second conversion adds none, since the first took the new state as seen.
    Convert("一", 0);
    Convert("一", 0);
    EXPECT_EQ(reloads_(), 2) << "dummy.idx, then the list, once";
    EXPECT_EQ(std::string(lastReload_()), userList_);
    // A reload that fails is tried again on the next call, not left until
    // the next change.
    {
        SharedFileCtl other;
        other.Open(userList_.c_str(), SharedFileCtl::kClient);
        ASSERT_TRUE(other.Lock());
        other.NotifyChanged();
        other.Unlock();
    }
    failDictionary_(0x4101);
    // Both conversions try and fail, 2 + 2 × 2 = 6: a failed reload must not mark the change as
    // seen. Once the failure is lifted the first conversion succeeds, giving 8, and the second has
    // nothing left to do.
    Convert("一", 0);
    Convert("一", 0);
    EXPECT_EQ(reloads_(), 6);
    failDictionary_(0);
    Convert("一", 0);
    Convert("一", 0);
    EXPECT_EQ(reloads_(), 8);
    HConvTerm();

    // Without a guard every call reloads, and the dictionaries it reloads
    // are the ones the session started with.
    Start();
    // Adds two reloads to the 8 although no change was announced.
    Convert("一", 0);
    EXPECT_EQ(reloads_(), 10);
    EXPECT_EQ(std::string(lastReload_()), folder_.Path() + "/QELOp.idx");
}

TEST_F(UserDictionary, TheGuardBelongsToTheFirstStartAndABatchUserStopsIt) {
    const std::string second = folder_.File("second.idx");
    StartShared();
    ASSERT_EQ(HConvInitDictSp(folder_.Path().c_str(), nullptr, second.c_str()), 1);
    SharedFileCtl batch;
    EXPECT_EQ(OpenFails(batch, second.c_str(), SharedFileCtl::kBatch), 0)
        << "the second start's list is not what the session uses";
    batch.Close();
    EXPECT_EQ(OpenFails(batch, userList_.c_str(), SharedFileCtl::kBatch),
              SharedFileCtl::kHeldByOtherSide);
    // Two starts succeeded, so the guard is released only by the second end.
    HConvTerm();
    HConvTerm();
    EXPECT_EQ(OpenFails(batch, userList_.c_str(), SharedFileCtl::kBatch), 0)
        << "the last end closed the guard";
    // batch still holds the list from the check above, so this start is refused and leaves the
    // count of starts at 0. Created() stays at 1 because the first two starts shared one session.
    EXPECT_EQ(HConvInitDictSp(folder_.Path().c_str(), nullptr, userList_.c_str()), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_GUARD_HELD));
    EXPECT_EQ(Engine::Instance().ReferenceCount(), 0u);
    EXPECT_EQ(fake_.Created(), 1) << "no session for the refused start";
    batch.Close();
    const std::string tooLong = folder_.Path() + "/" + std::string(250, 'u');
    EXPECT_EQ(HConvInitDictSp(folder_.Path().c_str(), nullptr, tooLong.c_str()), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_OTHER));
    StartShared();
}

// Processes that share a user dictionary, each with its own engine. The
// children fork before any engine starts, and talk through pipes.
class Pipe {
  public:
    Pipe() { EXPECT_EQ(pipe(fds_), 0); }
    ~Pipe() {
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    bool Send(char c) { return write(fds_[1], &c, 1) == 1; }
    // The parent keeps only its own ends, so that a child that ends early
    // ends the parent's reads instead of leaving them waiting.
    void CloseRead() { CloseEnd(0); }
    void CloseWrite() { CloseEnd(1); }
    // 0 stands for the end of the pipe or an error and matches no letter the tests send. The end
    // is seen only once each copy of the write end is closed, so the parent has to close its own.
    char Receive() {
        char c = 0;
        return read(fds_[0], &c, 1) == 1 ? c : 0;
    }

  private:
    // The -1 keeps a second call and the destructor from closing a number that may since belong to
    // another file.
    void CloseEnd(int i) {
        if (fds_[i] >= 0) close(fds_[i]);
        fds_[i] = -1;
    }
    int fds_[2] = {-1, -1};
};

using UserDictionaryProcessTest = UserDictionary;

TEST_F(UserDictionaryProcessTest, AWordAddedInOneProcessIsReloadedOnceByTheOther) {
    // Made before the fork, so both processes hold both pipes. r means started, g lets the child
    // add the word, a means added; the child's return values from 2 to 5 name the step that
    // failed.
    Pipe toChild, toParent;
    const pid_t child = testing::ForkChild(
        [&] {
            if (HConvInitDictSp(folder_.Path().c_str(), nullptr, userList_.c_str()) != 1) return 2;
            toParent.Send('r');
            if (toChild.Receive() != 'g') return 3;
            if (HConvDicProc(HCONV_DIC_ADD, "猫", "ねこ", nullptr, 1, 1, 0x51, nullptr, 0) != 1)
                return 4;
            Convert("一", 0);
            const int reloads = reloads_();
            toParent.Send('a');
            return reloads == 0 ? 0 : 5;  // its own change
        },
        20);
    ASSERT_GT(child, 0);
    toParent.CloseWrite();
    toChild.CloseRead();
    StartShared();
    ASSERT_EQ(toParent.Receive(), 'r');
    EXPECT_EQ(Convert("一", 0), "一/?/1");
    EXPECT_EQ(reloads_(), 0);
    toChild.Send('g');
    ASSERT_EQ(toParent.Receive(), 'a');
    EXPECT_EQ(Convert("一", 0), "一/?/1");
    EXPECT_EQ(reloads_(), 2) << "one reload: dummy.idx, then the list";
    EXPECT_EQ(std::string(lastReload_()), userList_);
    Convert("一", 0);
    ASSERT_EQ(HConvDicProc(HCONV_DIC_LOOKUP, "猫", "", nullptr, 1, 1, 0x51, nullptr, 0), 0)
        << "the fake keeps words per process";
    EXPECT_EQ(reloads_(), 2) << "no reload without a further change";
    EXPECT_EQ(testing::ChildExitStatus(child), 0);
}

TEST_F(UserDictionaryProcessTest, ABatchUserExcludesClientsAndClientsExcludeABatchUser) {
    Pipe toChild, toParent;
    pid_t child = testing::ForkChild(
        [&] {
            SharedFileCtl batch;
            batch.Open(userList_.c_str(), SharedFileCtl::kBatch);
            toParent.Send('b');
            // Holds the list until the parent sends a letter; batch is released when the function
            // returns.
            toChild.Receive();
            return 0;
        },
        20);
    ASSERT_GT(child, 0);
    toParent.CloseWrite();
    toChild.CloseRead();
    ASSERT_EQ(toParent.Receive(), 'b');
    EXPECT_EQ(HConvInitDictSp(folder_.Path().c_str(), nullptr, userList_.c_str()), 0);
    EXPECT_EQ(HConvGetError(), unsigned(HCONV_E_GUARD_HELD));
    toChild.Send('e');
    // Waits for the child to be gone, since the start below needs its hold on the list released.
    EXPECT_EQ(testing::ChildExitStatus(child), 0);
    StartShared();

    // Tries to open the list as a batch user in a new process and gives the error code as exit
    // status, 0 for success. The child ends at once, so a successful open holds nothing
    // afterwards. It may fork while the engine runs, and uses only the guard.
    auto batchInChild = [&] {
        return testing::ChildExitStatus(testing::ForkChild(
            [&] {
                SharedFileCtl batch;
                try {
                    batch.Open(userList_.c_str(), SharedFileCtl::kBatch);
                } catch (SharedFileCtl::ecode e) {
                    return int(e);
                }
                return 0;
            },
            20));
    };
    EXPECT_EQ(batchInChild(), int(SharedFileCtl::kHeldByOtherSide));
    HConvTerm();
    EXPECT_EQ(batchInChild(), 0);
}

TEST_F(UserDictionaryProcessTest, AHolderKilledInTheMiddleOfACallDoesNotBlockTheOthers) {
    const pid_t child = testing::ForkChild(
        [&] {
            // Set in the child's copy of the fake alone, so the parent's add at the end does not
            // wait.
            pauseInAdd_(1);
            if (HConvInitDictSp(folder_.Path().c_str(), nullptr, userList_.c_str()) != 1) return 2;
            HConvDicProc(HCONV_DIC_ADD, "猫", "ねこ", nullptr, 1, 1, 0x51, nullptr, 0);
            return 3;  // not reached: the add waits to be killed
        },
        30);
    ASSERT_GT(child, 0);
    // Wait until the child holds the guard's mutex.
    platform::NamedMutex mutex(GuardObjectName(kClientMutexPrefix, userList_));
    // TimedOut means that another process has the mutex. Any other result counts as having got it,
    // so the test gives it back and tries again, for about 500 × 10 ms = 5 seconds at most.
    for (int i = 0; i < 500 && mutex.TryLock() != platform::LockResult::TimedOut; ++i) {
        mutex.Unlock();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(mutex.TryLock(), platform::LockResult::TimedOut);
    // The start succeeds while the child still holds the mutex, so it does not wait for it; the
    // conversion does, which is why that runs on a second thread.
    StartShared();
    std::atomic<bool> done{false};
    std::string result;
    std::thread converter([&] {
        result = Convert("一", 0);
        done = true;
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done) << "the conversion waits for the holder";
    kill(child, SIGKILL);
    // ChildExitStatus reports death by a signal as 1000 plus its number, here 1009.
    EXPECT_EQ(testing::ChildExitStatus(child), 1000 + SIGKILL);
    // The join returns only if the dead holder's mutex passes to the waiting conversion; the add
    // after it shows that the mutex can be taken again.
    converter.join();
    EXPECT_EQ(result, "一/?/1");
    EXPECT_EQ(HConvDicProc(HCONV_DIC_ADD, "猫", "ねこ", nullptr, 1, 1, 0x51, nullptr, 0), 1);
}

}  // namespace
}  // namespace kelva::hconv::test
