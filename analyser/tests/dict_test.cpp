/*
 * Checks the dictionary layer from index lookup down to entry bytes, on pairs of .idx and .dic
 * files built in a folder for each test. A lookup in an open slot yields records whose position
 * leads to an entry in the data file, and the entry functions read its application data or list
 * from there. The tests follow that path through good, malformed and cut files, then cover slot
 * numbering and how system and user dictionaries open together. Positions are known only from a
 * lookup, so the order is build, open, look up, read.
 */
#include "pavo/dict.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "pavo/core.h"
#include "pavo_fixture.h"
#include "platform/byte_order.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "trie_handle.h"

namespace kelva::pavo {
namespace {

using testing::FixtureWord;
using testing::Sjis;

// GoogleTest makes a new fixture object for each test, so slots, settings and files do not carry
// over. The log is attached before the parameters are installed and therefore covers that step
// too.
class DictTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log_.Attach(core_);
        ASSERT_EQ(install_builtin_parameters(core_), 0);
        // Lets the kernel open find dictionaries that the settings name without a folder, such as
        // sys.idx.
        set_field_value(core_, kDictSearchPath, dir_.Path().c_str());
    }
    // Builds name.idx and name.dic in the test folder.
    void Build(const std::string& name, const std::vector<FixtureWord>& words) {
        ASSERT_EQ(testing::BuildDictionary(dir_.File(name + ".idx"), words), "");
    }
    // The values after the key are lc, rc, sc, pos and flags, then the application data and the
    // list items. 東京 appears twice so that one key yields two records, the second with no
    // application data; only 橋 has a list.
    std::vector<FixtureWord> Words() {
        return {
            {Sjis(u8"東京"), 1, 1, 81, 57, 0, "\x01\x6F", {}},
            {Sjis(u8"東京"), 4, 9, 89, 68, ENTRY_FAMED, "", {}},
            {Sjis(u8"橋"), 1, 1, 81, 57, ENTRY_HOMONYM, "ha", {"ab", "cd"}},
            {Sjis(u8"都"), 1, 1, 81, 57, 0, "", {}},
        };
    }
    std::string AppData(int slot, uint32_t position) {
        unsigned char out[kEntryBodyMax];
        int n = entry_get_application_data(core_, slot, position, out, sizeof out);
        // The length is passed on because the data holds zero bytes: its first two bytes are a
        // length field, often with a zero high byte. A negative result becomes a text that no good
        // entry here produces.
        return n < 0 ? "<error>" : std::string(reinterpret_cast<char*>(out), size_t(n));
    }
    std::string ListText(int slot, uint32_t position) {
        char out[kEntryBodyMax + 1];
        int n = entry_get_list_text(core_, slot, position, out, sizeof out);
        return n < 0 ? "<error>" : std::string(out);
    }
    // Declared before the core, so it is destroyed after it and the folder outlasts the core that
    // opened files in it.
    kelva::testing::TempFolder dir_{"pavo"};
    Core core_;
    testing::MessageLog log_;
};

TEST_F(DictTest, RecordsAndEntriesOfABuiltDictionary) {
    Build("sys", Words());
    ASSERT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), 0);
    auto tokyo = testing::Lookup(core_, 0, Sjis(u8"東京"));
    ASSERT_EQ(tokyo.size(), 2u);
    EXPECT_EQ(tokyo[0].lc, 1);
    EXPECT_EQ(tokyo[0].pos, 57);
    EXPECT_EQ(tokyo[1].lc, 4);
    EXPECT_EQ(tokyo[1].rc, 9);
    EXPECT_EQ(tokyo[1].sc, 89);
    EXPECT_EQ(tokyo[1].pos, 68);
    EXPECT_EQ(tokyo[1].flags, ENTRY_FAMED);

    // Application data: the length field, K bytes, the byte after them.
    EXPECT_EQ(AppData(0, tokyo[0].position), std::string("\x02\x00\x01\x6F\x00", 5));
    // Counts the two bytes of the length field and the K data bytes, 2 + 2 = 4, but not the byte
    // after them, which the copied data above does include.
    EXPECT_EQ(entry_get_application_data_length(core_, 0, tokyo[0].position), 4);
    EXPECT_EQ(ListText(0, tokyo[0].position), "");
    // K = 0 reports length 0.
    EXPECT_EQ(entry_get_application_data_length(core_, 0, tokyo[1].position), 0);
    EXPECT_EQ(AppData(0, tokyo[1].position), std::string("\x00\x00\x00", 3));

    auto bridge = testing::Lookup(core_, 0, Sjis(u8"橋"));
    ASSERT_EQ(bridge.size(), 1u);
    EXPECT_EQ(bridge[0].flags, ENTRY_HOMONYM);
    EXPECT_EQ(ListText(0, bridge[0].position), "ab,cd");
    EXPECT_EQ(AppData(0, bridge[0].position), std::string("\x02\x00ha\x00", 5));

    // Outside the data file, or in a slot that is not open.
    EXPECT_EQ(AppData(0, 1u << 30), "<error>");
    // The position is valid in slot 0, so the error comes from the slot alone.
    EXPECT_EQ(AppData(1, tokyo[0].position), "<error>");
}

TEST_F(DictTest, SearchResultsLiveInTheKernelsArena) {
    Build("sys", Words());
    ASSERT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), 0);
    tp* h = dict_handle(core_, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->arena, &core_.arena);
    ASSERT_EQ(testing::Lookup(core_, 0, Sjis(u8"東京")).size(), 2u);

    // Searched directly, outside the kernel's own searches: the list comes
    // from the kernel's arena, never the process arena, and the analyser's
    // result maker leaves its records out instead of failing.
    const std::string tokyo = Sjis(u8"東京");
    // The lookup above drew on this arena as well; after the reset, the one block counted below
    // belongs to the direct searches.
    core_.arena.Reset();
    mem_reset();
    EXPECT_EQ(trie_search_da(h, tokyo.c_str(), USER_DEF), nullptr);
    trie_result* list = trie_search_da(h, tokyo.c_str(), POINT);
    ASSERT_NE(list, nullptr);
    // Both records of 東京 must be linked in the list, not just the first.
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(core_.arena.BlockCount(), 1u);
    EXPECT_EQ(lattice::ProcessArena().BlockCount(), 0u);
}

TEST_F(DictTest, FailedMapIsAnErrorAndTriedAgain) {
    Build("sys", Words());
    ASSERT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), 0);
    auto tokyo = testing::Lookup(core_, 0, Sjis(u8"東京"));
    ASSERT_EQ(tokyo.size(), 2u);
    // Set after the open and the lookup, yet it still hits: the data file is mapped when an entry
    // is read. The lookup must come first, as it supplies the position.
    kelva::platform::FailNthMapping(1);
    EXPECT_EQ(AppData(0, tokyo[0].position), "<error>");
    kelva::platform::FailNthMapping(0);
    // The same call succeeds once the fault is off, so a failed map is not remembered against the
    // slot.
    EXPECT_EQ(AppData(0, tokyo[0].position), std::string("\x02\x00\x01\x6F\x00", 5));
}

TEST_F(DictTest, LongestEntryAndMalformedEntries) {
    // Body = 2 + K + 1 + items: K = 253 is the largest that fits 256 bytes.
    std::vector<FixtureWord> words = {{Sjis(u8"長"), 1, 1, 81, 57, 0, std::string(253, 'x'), {}},
                                      {Sjis(u8"短"), 1, 1, 81, 57, 0, "ab", {"xyz"}}};
    Build("sys", words);
    ASSERT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), 0);
    auto longest = testing::Lookup(core_, 0, Sjis(u8"長"));
    ASSERT_EQ(longest.size(), 1u);
    // 2 + 253 + 1 = 256 bytes, exactly the limit; the length reported below is 2 + 253 = 255.
    EXPECT_EQ(AppData(0, longest[0].position).size(), 256u);
    EXPECT_EQ(entry_get_application_data_length(core_, 0, longest[0].position), 255);
    unsigned char small[16];
    // A buffer that is too small is refused as a whole, not filled with the first 16 bytes.
    EXPECT_EQ(entry_get_application_data(core_, 0, longest[0].position, small, sizeof small), -1);
    // One byte too few: xyz needs four with its terminating NUL.
    char tiny[3];
    auto shortEntry = testing::Lookup(core_, 0, Sjis(u8"短"));
    ASSERT_EQ(shortEntry.size(), 1u);
    EXPECT_EQ(entry_get_list_text(core_, 0, shortEntry[0].position, tiny, sizeof tiny), -1);
    EXPECT_EQ(ListText(0, shortEntry[0].position), "xyz");

    // Entries written by hand at the end of the data file.
    const std::string dic = dir_.File("sys.dic");
    std::ifstream in(dic, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // Returns the offset at which the entry starts, the same kind of position that an index record
    // carries.
    auto append = [&](const std::string& entry) {
        uint32_t at = uint32_t(bytes.size());
        bytes += entry;
        return at;
    };
    // The length in front of an entry counts its own two bytes: a body of 5 bytes is written with
    // length 7.
    auto entry = [](const std::string& body) {
        std::string e;
        kelva::platform::AppendLe16(e, uint16_t(body.size() + 2));
        return e + body;
    };
    // One byte over the limit: 2 + 254 + 1 = 257.
    const uint32_t tooLong = append(entry(testing::EntryBody(std::string(254, 'y'), {})));
    std::string kTooBig = testing::EntryBody("ab", {});
    // This is the high byte of the little-endian K, so K becomes 0x7F02, or 32514, in a body of 5
    // bytes.
    kTooBig[1] = char(0x7F);  // K far beyond the body
    const uint32_t badK = append(entry(kTooBig));
    std::string runaway = testing::EntryBody("ab", {"xy"});
    // The third byte from the end stands just before x and y and gives the item's length.
    runaway[runaway.size() - 3] = char(200);  // an item running past the body
    const uint32_t badItem = append(entry(runaway));
    // Claims 0x20 = 32 bytes but has 5. It must stay the last entry, since anything appended
    // behind it would supply the missing bytes.
    const uint32_t cut = append(std::string("\x20\x00", 2) + "abc");  // the file ends inside
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the reads below.
    std::ofstream(dic, std::ios::binary) << bytes;

    // The map is renewed for positions behind it; the bad entries are refused.
    EXPECT_EQ(AppData(0, tooLong), "<error>");
    EXPECT_EQ(entry_get_application_data_length(core_, 0, tooLong), -1);
    EXPECT_EQ(AppData(0, badK), "<error>");
    // A bad item spoils only the list; the application data in front of it still reads. The
    // literal is split because a and b are hex digits and would otherwise become part of the \x00
    // escape.
    EXPECT_EQ(AppData(0, badItem), std::string("\x02\x00"
                                               "ab\x00",
                                               5));
    EXPECT_EQ(ListText(0, badItem), "<error>");
    EXPECT_EQ(AppData(0, cut), "<error>");
}

TEST_F(DictTest, DataFileShorterThanItsRecordsIsRefusedAtOpen) {
    Build("sys", Words());
    const std::string dic = dir_.File("sys.dic");
    const std::string whole = platform::ReadWholeFileOrThrow(dic);
    // Where the last record starts: the highest position of any word.
    ASSERT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), 0);
    // Taken from the index instead of being worked out from the words, so the cuts below stay
    // right if the word list changes.
    size_t lastStart = 0;
    for (const FixtureWord& w : Words())
        for (const IndexRecord& r : testing::Lookup(core_, 0, w.key))
            lastStart = std::max<size_t>(lastStart, r.position);
    // These two checks keep the cuts distinct: the date stamp cut at 8 must fall before the last
    // record, and that record must have bytes behind its two-byte length.
    ASSERT_GT(lastStart, 8u);
    ASSERT_LT(lastStart + 2, whole.size());
    dict_close_all(core_);

    const struct {
        const char* name;
        size_t length;
    } cuts[] = {{"a byte short", whole.size() - 1},
                {"at the start of the last record", lastStart},
                {"inside the last record's length", lastStart + 1},
                {"to its date stamp", 8}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        // Each cut is made from the whole file, not from the previous cut. The log is then cleared
        // so that its first message belongs to this open.
        platform::ReplaceFileOrThrow(dic, whole.substr(0, c.length));
        log_.messages.clear();
        EXPECT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), -1);
        // A refused dictionary takes up no slot.
        EXPECT_EQ(core_.dicts.count, 0);
        ASSERT_FALSE(log_.messages.empty());
        EXPECT_NE(log_.messages.front().find("sys.dic"), std::string::npos);
    }
    // A user dictionary is checked as it opens for update too, and the
    // kernel reports it among those that did not open.
    Build("user", Words());
    platform::ReplaceFileOrThrow(
        dir_.File("user.dic"), platform::ReadWholeFileOrThrow(dir_.File("user.dic")).substr(0, 9));
    // The system file is made whole again, because the open returns 0 only with a system
    // dictionary; the damaged user one is merely listed as failed.
    platform::ReplaceFileOrThrow(dic, whole);
    set_field_value(core_, kDictList, "sys.idx");
    set_field_value(core_, kUserDictList, "user.idx");
    EXPECT_EQ(OpenKernelDicts(core_), 0);
    EXPECT_EQ(core_.dicts.count, 1);
    EXPECT_EQ(core_.dicts.failed, std::vector<std::string>{"user.idx"});

    // Bytes behind the last record (words added since) do no harm.
    dict_close_all(core_);
    // The file may be longer than its records need; only a shorter one is refused.
    platform::ReplaceFileOrThrow(dic, whole + "tail");
    EXPECT_EQ(dict_open(core_, dir_.File("sys.idx").c_str(), "r"), 0);
    EXPECT_NE(AppData(0, uint32_t(lastStart)), "<error>");
}

TEST_F(DictTest, FilePairsAndSlots) {
    EXPECT_EQ(DataFileName("sys.idx"), "sys.dic");
    EXPECT_EQ(DataFileName("sys.IDX"), "sys.dic");
    EXPECT_EQ(DataFileName("ab"), "");

    Build("b", Words());
    // a.idx is missing: b.idx becomes slot 0.
    open_dicts(core_, "a.idx\tb.idx\t", dir_.Path().c_str(), "r");
    EXPECT_EQ(core_.dicts.count, 1);
    // The slot keeps the full path, while the failed list keeps the name as it was given.
    EXPECT_EQ(core_.dicts.slots[0].path, dir_.File("b.idx"));
    EXPECT_EQ(core_.dicts.failed, std::vector<std::string>{"a.idx"});
    EXPECT_EQ(log_.messages.back(), Sjis(u8"open_dicts: a.idx: 辞書がオープンできませんでした"));

    // An index whose name ends in upper case pairs with "dic".
    Build("c", Words());
    // Only the index is renamed, so the open succeeds only if c.IDX is paired with the lower-case
    // c.dic. The result is the slot number, 1, as b.idx holds slot 0.
    ASSERT_EQ(std::rename(dir_.File("c.idx").c_str(), dir_.File("c.IDX").c_str()), 0);
    EXPECT_EQ(dict_open(core_, dir_.File("c.IDX").c_str(), "r"), 1);

    // No data file, no name, too short a name.
    Build("d", Words());
    ASSERT_EQ(std::remove(dir_.File("d.dic").c_str()), 0);
    EXPECT_EQ(dict_open(core_, dir_.File("d.idx").c_str(), "r"), -1);
    EXPECT_EQ(dictwrap_open(core_, nullptr, "r"), -1);
    EXPECT_EQ(dictwrap_open(core_, "ab", "r"), -1);

    // Sixteen slots at most.
    while (core_.dicts.count < kDictSlots)
        ASSERT_GE(dict_open(core_, dir_.File("b.idx").c_str(), "r"), 0);
    // The loop above fills the slots with the same file, so one dictionary may be open in several
    // slots. Its assertion also ends the loop should an open fail and the count stop growing.
    EXPECT_EQ(dict_open(core_, dir_.File("b.idx").c_str(), "r"), -1);
    // Closing a slot in the middle does not move the later ones: slot 4 keeps its number and
    // handle, so slot numbers already handed out stay valid.
    dict_close(core_, 3);
    EXPECT_EQ(dict_is_open(core_, 3), 0);
    EXPECT_EQ(dict_handle(core_, 3), nullptr);
    EXPECT_NE(dict_handle(core_, 4), nullptr);
    dict_close_all(core_);
    EXPECT_EQ(core_.dicts.count, 0);
    EXPECT_EQ(dict_is_open(core_, 4), 0);
}

// Only its address matters: the test compares it in the handles and runs no search that would call
// it.
void* Marker(const char*, const char*, const void*, int) {
    return nullptr;
}

TEST_F(DictTest, KernelOpenNeedsASystemDictionary) {
    Build("user", Words());
    set_field_value(core_, kDictList, "sys.idx");
    set_field_value(core_, kUserDictList, "user.idx");
    // The user dictionary opens, but without the system one the open fails.
    EXPECT_EQ(OpenKernelDicts(core_), 1);
    // The user dictionary stays open in spite of the failure.
    EXPECT_EQ(core_.dicts.count, 1);
    EXPECT_EQ(core_.lastError, "system dictionary not opened: sys.idx");

    Build("sys", Words());
    EXPECT_EQ(OpenKernelDicts(core_), 0);
    // Two and not three: the slot left from the failed open is not counted again. System
    // dictionaries take the first slots, so the user one moves from slot 0 to slot 1.
    EXPECT_EQ(core_.dicts.count, 2);
    EXPECT_EQ(core_.dicts.firstUserSlot, 1);
    dict_set_result_maker(core_, Marker);
    EXPECT_EQ(dict_handle(core_, 0)->user_def_func, Marker);
    EXPECT_EQ(dict_handle(core_, 1)->user_def_func, Marker);

    set_field_value(core_, kDictList, "");
    EXPECT_EQ(OpenKernelDicts(core_), 1);
    EXPECT_EQ(core_.lastError, "system dictionary not opened: (none named)");
}

TEST_F(DictTest, ReadOnlyUserDictionaryOpensForLookup) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    Build("sys", Words());
    Build("user", Words());
    // Write permission is taken away only now, because Build has to write both files first.
    ASSERT_EQ(chmod(dir_.File("user.idx").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir_.File("user.dic").c_str(), 0444), 0);
    set_field_value(core_, kDictList, "sys.idx");
    set_field_value(core_, kUserDictList, "user.idx");
    ASSERT_EQ(OpenKernelDicts(core_), 0);
    ASSERT_EQ(core_.dicts.count, 2);
    // A count of 2 shows only that it opened; the lookup in slot 1 shows that it can be used.
    EXPECT_EQ(testing::Lookup(core_, 1, Sjis(u8"都")).size(), 1u);
}

}  // namespace
}  // namespace kelva::pavo
