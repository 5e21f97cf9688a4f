/*
 * Tests dictionary maintenance: the bytes of an entry, the table that turns three codes into a
 * part of speech, and adding, matching, dumping, creating and deleting entries. Record collects
 * what a match or dump hands out in a global list, and Next feeds a copy of that list into a new
 * dictionary, so entries can be followed from one kernel to another. The globals outlive a test,
 * so Clear must run before a call whose records are counted.
 */
#include "dict_maint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kvo_fixture.h"
#include "pavo/dict_ops.h"
#include "platform/file_io.h"

namespace kelva::kvo {
namespace {

using testing::Analyse;
using testing::Folder;
using testing::SharedSession;
using pavo::testing::Sjis;

// Application data: the two length bytes, then the payload.
std::vector<unsigned char> App(const std::string& payload, unsigned char high = 0) {
    // The first byte holds the payload size and the second is the caller's: App("xy", 0x85) gives
    // 2, 0x85, 'x', 'y'.
    std::vector<unsigned char> a(payload.size() + 2);
    a[0] = static_cast<unsigned char>(payload.size());
    a[1] = high;
    for (size_t k = 0; k < payload.size(); ++k) a[k + 2] = static_cast<unsigned char>(payload[k]);
    return a;
}

TEST(DictMaintTest, EntryRecordLayoutAndRefusals) {
    // A 4-byte word with 6 bytes of application data: 21 bytes.
    std::string entry;
    const std::vector<unsigned char> app = {4, 0, 'a', 'b', 'c', 'd'};
    ASSERT_EQ(BuildEntry(Sjis(u8"猫町").c_str(), 7, 12, 92, 1, 1, app.data(), entry), 0);
    // Chars widen to int with their sign, which is why the expected word bytes go through char as
    // well.
    const std::vector<int> bytes(entry.begin(), entry.end());
    // The word ends at offset 7; the 12 there equals the number of bytes after its own two. 73 is
    // what CategoryPos gives for 7, 12, 92, and 5 is the flag byte with both flags set.
    const std::vector<int> expected = {21, 0, 4, char(0x94), char(0x4C), char(0x92), char(0xAC),
                                       12, 0, 7, 12, 92, 73, 5, 4, 0, 'a', 'b', 'c', 'd', 0};
    EXPECT_EQ(bytes, expected);

    // Only the low length byte counts: a high byte below the marker is not
    // stored, the marker bit is.
    const std::vector<unsigned char> junk = App("xy", 0x05), marked = App("xy", 0x85);
    ASSERT_EQ(BuildEntry("AB", 1, 1, 81, 0, 0, junk.data(), entry), 0);
    // Offset 13 is the high length byte: 3 bytes before the word, 2 of word, 2 of length, 5 of
    // codes and flags, then the low length byte.
    EXPECT_EQ(entry[3 + 2 + 2 + 5 + 1], 0);
    ASSERT_EQ(BuildEntry("AB", 1, 1, 81, 0, 0, marked.data(), entry), 0);
    EXPECT_EQ(uint8_t(entry[3 + 2 + 2 + 5 + 1]), 0x80);
    // Without data: two zero length bytes; flags only for the value 1.
    ASSERT_EQ(BuildEntry("AB", 1, 1, 81, 2, 3, nullptr, entry), 0);
    // 15 = 3 + 2 + 2 + 5, two zero length bytes and the closing zero.
    EXPECT_EQ(entry.size(), 15u);
    EXPECT_EQ(entry[11], 0);

    // The longest data the entry reader takes back is 253 bytes.
    EXPECT_EQ(BuildEntry("AB", 1, 1, 81, 0, 0, App(std::string(253, 'x')).data(), entry), 0);
    EXPECT_EQ(BuildEntry("AB", 1, 1, 81, 0, 0, App(std::string(254, 'x')).data(), entry),
              KVO_BAD_ENTRY);
    // Empty words and odd byte counts are refused, since a word consists of two-byte characters.
    for (const char* word : {"", "A", "ABC"})
        EXPECT_EQ(BuildEntry(word, 1, 1, 81, 0, 0, nullptr, entry), KVO_BAD_ENTRY) << word;
    // 256 is even, so it is the length that is refused here: the word's length has a single byte
    // in the entry.
    EXPECT_EQ(BuildEntry(std::string(256, 'A').c_str(), 1, 1, 81, 0, 0, nullptr, entry),
              KVO_BAD_ENTRY);
    EXPECT_EQ(BuildEntry(nullptr, 1, 1, 81, 0, 0, nullptr, entry), KVO_BAD_ENTRY);
}

// The session test depends on two of these rows: 1, 1, 81 gives the 57 it expects from the
// analysis, and 7, 12, 92 gives 73.
TEST(DictMaintTest, CategoryTable) {
    struct Case {
        int lc, rc, sc, pos;
    } cases[] = {
        {1, 1, 81, 57},    {7, 12, 92, 73},  {88, 1, 81, 84},   {33, 34, 0, 55},
        {1, 1, 97, 72},    {101, 9, 9, 223}, {85, 57, 0, 59},   {64, 64, 97, 94},
        {31, 5, 5, 81},    // the 31.*.* row
        {31, 31, 0, 95},   // an exact row is not hidden behind 31.*.*
        {15, 62, 138, 132}, {15, 61, 0, 134},  // of two exact rows the first
        {0, 0, 0, 76},     {255, 255, 255, 76}, {200, 3, 7, 76},  // the catch-all
    };
    for (const Case& c : cases)
        EXPECT_EQ(CategoryPos(uint8_t(c.lc), uint8_t(c.rc), uint8_t(c.sc)), c.pos)
            << c.lc << "." << c.rc << "." << c.sc;
}

// What the match and dump callbacks were given.
struct Seen {
    // Holds copies, so records stay usable after the callback returns. The defaulted comparison
    // covers the flags and the data too.
    std::string word;
    int lc, rc, sc, erroneous, famed;
    std::string app;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> seen;
// Record compares this with the list's size after adding, which is at least 1, so -1 lets a walk
// run to its end.
int stopAfter = -1;

int Record(const char* word, unsigned char lc, unsigned char rc, unsigned char sc, int erroneous,
           int famed, const unsigned char* app) {
    // The top bit of the second byte is a marker and not part of the length: the bytes 2, 0x80
    // mean 2.
    const size_t k = app[0] | ((app[1] & 0x7F) << 8);
    seen.push_back({word, lc, rc, sc, erroneous, famed,
                    std::string(reinterpret_cast<const char*>(app) + 2, k)});
    // The entry that stops the walk is already recorded, so stopAfter = 1 leaves one record.
    return int(seen.size()) == stopAfter ? -1 : 0;
}

void Clear() {
    seen.clear();
    stopAfter = -1;
}

// The words of a dump, handed to kvo_create_dict one by one.
std::vector<Seen> toCreate;
size_t created = 0;
// Next hands out pointers into these two buffers, so they must outlive its return; the next call
// overwrites them.
std::string wordBuffer;
std::vector<unsigned char> appBuffer;
int Next(char** word, unsigned char* lc, unsigned char* rc, unsigned char* sc, int* erroneous,
         int* famed, unsigned char** app) {
    // 0 ends the supply and 1 announces an entry.
    if (created == toCreate.size()) return 0;
    const Seen& s = toCreate[created++];
    wordBuffer = s.word;
    appBuffer = App(s.app);
    *word = wordBuffer.data();
    *lc = uint8_t(s.lc), *rc = uint8_t(s.rc), *sc = uint8_t(s.sc);
    *erroneous = s.erroneous, *famed = s.famed;
    *app = appBuffer.data();
    return 1;
}

TEST(DictMaintTest, AddMatchDumpCreateAndMatchInANewKernel) {
    pavo::testing::KernelFiles files = pavo::testing::SampleKernelFiles();
    // This word gives the kernel a user dictionary; without one kvo_dict_add returns KVO_NO_DICT,
    // as the last test shows.
    files.userWords = {{Sjis(u8"学園"), 1, 1, 81, 57, 0, "", {}}};
    SharedSession shared(files);
    kvo_session s = shared.s;
    ASSERT_NE(s, nullptr);
    const std::string word = Sjis(u8"猫町");
    const auto app = App("\x12o\x02\xCB\xBF");
    // The result before anything is added; the end of the test expects it again once both entries
    // are deleted.
    ASSERT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/222"));
    ASSERT_EQ(kvo_dict_add(s, word.c_str(), 7, 12, 92, 0, 0, app.data()), 0);
    // The same word with other codes is a separate entry. Only the exact repetition below counts
    // as a duplicate.
    ASSERT_EQ(kvo_dict_add(s, word.c_str(), 1, 1, 81, 1, 0, nullptr), 0);
    EXPECT_EQ(kvo_dict_add(s, word.c_str(), 1, 1, 81, 1, 0, nullptr), 0x4000 | pavo::DICT_OP_DUPLICATE);
    EXPECT_EQ(kvo_get_error_code(s), 0x4000 | pavo::DICT_OP_DUPLICATE);
    EXPECT_EQ(kvo_dict_add(s, "ABC", 1, 1, 81, 0, 0, nullptr), KVO_BAD_ENTRY);
    // Of the two entries the analysis picks the one with 57, not the one with 73.
    EXPECT_EQ(Analyse(s, u8"猫町"), Sjis(u8"猫町/57"));

    // All filters null: every entry of the word; each filter on its own.
    const Seen place{word, 7, 12, 92, 0, 0, "\x12o\x02\xCB\xBF"}, noun{word, 1, 1, 81, 1, 0, ""};
    Clear();
    EXPECT_EQ(kvo_dict_match(s, word.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, Record),
              0);
    // The order of the matches is not assumed, hence the count and the two searches.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), place), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), noun), seen.end());
    const unsigned char seven = 7;
    const int one = 1, zero = 0;
    const unsigned char* data = app.data();
    Clear();
    EXPECT_EQ(kvo_dict_match(s, word.c_str(), &seven, nullptr, nullptr, nullptr, nullptr, nullptr,
                             Record),
              0);
    EXPECT_EQ(seen, std::vector<Seen>{place});
    Clear();
    // The fourth filter is the erroneous flag, which only noun has set.
    kvo_dict_match(s, word.c_str(), nullptr, nullptr, nullptr, &one, nullptr, nullptr, Record);
    EXPECT_EQ(seen, std::vector<Seen>{noun});
    Clear();
    // Both entries have famed 0, so it is the data that leaves place alone.
    kvo_dict_match(s, word.c_str(), nullptr, nullptr, nullptr, nullptr, &zero, &data, Record);
    EXPECT_EQ(seen, std::vector<Seen>{place});
    Clear();
    stopAfter = 1;
    EXPECT_EQ(kvo_dict_match(s, word.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, Record),
              KVO_STOPPED);
    // A word the dictionary lacks: no call, no failure.
    Clear();
    EXPECT_EQ(kvo_dict_match(s, Sjis(u8"犬").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, Record),
              0);
    EXPECT_TRUE(seen.empty());
    // The system dictionaries, up to the user slot.
    Clear();
    EXPECT_EQ(kvo_dict_match_sysdic(s, Sjis(u8"東京").c_str(), nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, Record),
              0);
    EXPECT_EQ(seen.size(), 1u);
    Clear();
    // The word stands only in the user dictionary, so no call shows that the search ended before
    // that slot.
    EXPECT_EQ(kvo_dict_match_sysdic(s, word.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, Record),
              0);
    EXPECT_TRUE(seen.empty());
    // The named forms reach the system dictionary too.
    const std::string system = shared.folder.dir.File("zivadav.idx");
    Clear();
    EXPECT_EQ(kvo_dict_match2(s, system.c_str(), Sjis(u8"京都").c_str(), nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, Record),
              0);
    EXPECT_EQ(seen.size(), 1u);
    // A name that belongs to no dictionary of the kernel is refused, although the entry itself is
    // well formed.
    EXPECT_EQ(kvo_dict_add2(s, "none.idx", word.c_str(), 1, 1, 81, 0, 0, nullptr), KVO_NO_DICT);

    // The user dictionary dumped, a new one created from the dump, opened
    // by a new kernel and matched again.
    const std::string user = shared.folder.dir.File("user.idx");
    Clear();
    ASSERT_EQ(kvo_dump_dict(user.c_str(), Record), 0);
    EXPECT_FALSE(platform::PathExists(shared.folder.dir.File("user.bin")));
    // Three are the word from the fixture and the two added above, so the additions have reached
    // the file.
    ASSERT_EQ(seen.size(), 3u);
    // Copied because the later Clear empties seen, while toCreate must last through the creation.
    toCreate = seen;
    created = 0;
    Folder second;
    const std::string fresh = second.dir.File("fresh.idx");
    ASSERT_EQ(kvo_create_dict(fresh.c_str(), Next), 0);
    EXPECT_EQ(created, 3u);
    // The folder's own profile with one line appended that names the new dictionary as the user
    // list.
    second.dir.Write("fresh.prf", second.profile.empty() ? "" : [&] {
        std::error_code ec;
        return *platform::ReadWholeFile(second.profile, ec) + pavo::kUserDictList + ": fresh.idx\n";
    }());
    kvo_session other = nullptr;
    ASSERT_EQ(kvo_create_on_another_profile(&other, second.dir.File("fresh.prf").c_str()), 0);
    // With separate kernels, the matches below must come from the new file and not from what s has
    // loaded.
    EXPECT_NE(other->kernel, s->kernel);
    Clear();
    EXPECT_EQ(kvo_dict_match(other, word.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, Record),
              0);
    // Two, not three: the third entry created belongs to another word.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), place), seen.end());
    EXPECT_EQ(Analyse(other, u8"猫町に"), Sjis(u8"猫町/57 に/55"));

    // Deleting: with data the one entry; without data every entry of the
    // codes and flags; a word not there.
    EXPECT_EQ(kvo_dict_delete(other, word.c_str(), 7, 12, 92, 0, 0, app.data()), 0);
    const int again = kvo_dict_delete(other, word.c_str(), 7, 12, 92, 0, 0, app.data());
    EXPECT_NE(again, 0);
    // Only the category is checked; the low byte is left open.
    EXPECT_EQ(again & 0xFF00, KVO_CAT_DICT);
    EXPECT_EQ(kvo_dict_delete(other, word.c_str(), 1, 1, 81, 1, 0, nullptr), 0);
    // The previous call removed the last entry with these codes and flags, so nothing is left to
    // delete.
    EXPECT_EQ(kvo_dict_delete(other, word.c_str(), 1, 1, 81, 1, 0, nullptr), KVO_NO_WORD);
    EXPECT_EQ(kvo_get_error_code(other), KVO_NO_WORD);
    EXPECT_EQ(Analyse(other, u8"猫町"), Sjis(u8"猫町/222"));
    EXPECT_EQ(kvo_destroy(other), 0);
}

TEST(DictMaintTest, DumpFailuresLeaveNoFileAndNeverTouchTheIndex) {
    Folder folder;
    const std::string index = folder.dir.File("zivadav.idx");
    // A callback that stops at the first entry.
    Clear();
    stopAfter = 1;
    EXPECT_EQ(kvo_dump_dict(index.c_str(), Record), KVO_STOPPED);
    EXPECT_EQ(seen.size(), 1u);
    // Stopping early still has to remove the intermediate dump file.
    EXPECT_FALSE(platform::PathExists(folder.dir.File("zivadav.bin")));
    // An index whose name ends in "bin" dumps through another file.
    EXPECT_EQ(DumpFileName("x.idx"), "x.bin");
    // Replacing the ending would give the index's own name, so a second ending is appended.
    EXPECT_EQ(DumpFileName("x.bin"), "x.bin.bin");
    std::error_code ec;
    const std::string idx = *platform::ReadWholeFile(index, ec);
    const std::string dic = *platform::ReadWholeFile(folder.dir.File("zivadav.dic"), ec);
    // The index and its .dic file are copied under one stem, so that "words.bin" is a complete
    // dictionary.
    folder.dir.Write("words.bin", idx);
    folder.dir.Write("words.dic", dic);
    Clear();
    EXPECT_EQ(kvo_dump_dict(folder.dir.File("words.bin").c_str(), Record), 0);
    EXPECT_EQ(seen.size(), pavo::testing::SampleKernelFiles().words.size());
    // The index must be unchanged byte for byte, since it carries the ending that dump files
    // normally have.
    EXPECT_EQ(*platform::ReadWholeFile(folder.dir.File("words.bin"), ec), idx);
    // No such index.
    EXPECT_EQ(kvo_dump_dict(folder.dir.File("none.idx").c_str(), Record), 0x1003);
    // The folder "no" does not exist. Next has nothing to supply, whether this test runs alone (0
    // of 0) or after the round trip (3 of 3).
    EXPECT_EQ(kvo_create_dict(folder.dir.File("no/x.idx").c_str(), Next),
              KVO_CAT_EMPTY_DICT | pavo::DICT_OP_BUILD);
}

TEST(DictMaintTest, SysdicWithoutUserDictionarySearchesEverySlot) {
    SharedSession shared;
    ASSERT_NE(shared.s, nullptr);
    // -1 means there is no user slot, so the system search has no such slot to stop at.
    ASSERT_EQ(pavo::pvl_get_user_dict_id(shared.s->kernel), -1);
    Clear();
    EXPECT_EQ(kvo_dict_match_sysdic(shared.s, Sjis(u8"本").c_str(), nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, Record),
              0);
    EXPECT_EQ(seen.size(), 1u);
    // "AB" is a valid word, so the refusal here and in the match below comes from the absent user
    // dictionary.
    EXPECT_EQ(kvo_dict_add(shared.s, "AB", 1, 1, 81, 0, 0, nullptr), KVO_NO_DICT);
    EXPECT_EQ(kvo_dict_match(shared.s, "AB", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             Record),
              KVO_NO_DICT);
}

}  // namespace
}  // namespace kelva::kvo
