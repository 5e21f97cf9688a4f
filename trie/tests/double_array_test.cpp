/*
 * Drives the trie library's inserts, searches and deletes and checks both what a caller gets back
 * and the array words, tail bytes and file contents beneath. A test typically starts from an empty
 * index that Open writes to the fixture's temporary path, inserts through the handle, then
 * searches it through Exact, Prefix or First, which turn result lists into comparable hits. Some
 * reopen the file to see that it followed the handle. The tests close their handles themselves;
 * TearDown clears injected write failures and calls mem_reset, so neither carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>
#include <tuple>

#include "lattice/arena.h"
#include "platform/fault_injection.h"
#include "platform/mapped_file.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;

namespace {

class DoubleArrayTest : public ::testing::Test {
  protected:
    // Writes a new empty index over whatever path_ held, so a second Open in one test starts from
    // nothing again. A failed open is recorded but not fatal, and the test gets the null handle.
    tp* Open(const IndexShape& shape, const char* mode = "r+") {
        MakeEmptyIndex(path_, shape);
        tp* h = trie_open(path_.c_str(), nullptr, mode);
        EXPECT_NE(h, nullptr) << errno;
        return h;
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early, perhaps with a write failure still armed; 0 disarms
        // it.
        kelva::platform::FailNthFileWrite(0);
        mem_reset();
    }
    std::vector<Hit> Exact(tp* h, const std::string& k) {
        return Collect(h, trie_search_da, k.c_str());
    }
    std::vector<Hit> Prefix(tp* h, const std::string& k) {
        return Collect(h, trie_prefix_search_da, k.c_str());
    }
    std::vector<Hit> First(tp* h, const std::string& k) {
        return Collect(h, trie_first_da, k.c_str());
    }

    // path_ is initialised from dir_, so dir_ must stay declared first.
    TempDir dir_;
    std::string path_ = dir_.File("index.idx");
};

TEST_F(DoubleArrayTest, KeyThatIsAPrefixOfAnotherGetsATerminatorLeaf) {
    tp* h = Open({});
    ASSERT_EQ(trie_insert_da(h, "abc", "R001"), 1);
    ASSERT_EQ(trie_insert_da(h, "ab", "R002"), 1);
    // The node reached by "ab" has a terminator leaf whose block sits at its
    // tail position.
    uint32_t s = 1;
    // Walks from the root, node 1: the next node is the base plus the character's code. Slot 0 of
    // the code table belongs to the terminator and the character at 0x20 has slot 1, so 'a' (0x61)
    // uses slot 66.
    for (char c : std::string("ab"))
        s = static_cast<uint32_t>(kelva::trie::Base(h, s)) + h->index_code_table[c - 0x20 + 1];
    uint32_t term = static_cast<uint32_t>(kelva::trie::Base(h, s)) + h->index_code_table[0];
    // A child's check word names its parent, and a negative base marks a leaf whose tail position
    // is the base negated.
    ASSERT_EQ(kelva::trie::Check(h, term), static_cast<int32_t>(s));
    ASSERT_LT(kelva::trie::Base(h, term), 0);
    EXPECT_EQ(h->tail.Data()[-kelva::trie::Base(h, term)], 1);  // count field, no string
    EXPECT_EQ((Prefix(h, "abcd")), (std::vector<Hit>{{"abc", "R001"}, {"ab", "R002"}}));
    EXPECT_EQ(h->info.data_count, 2u);
    trie_close(h);
}

TEST_F(DoubleArrayTest, SplitSharingTheFirstCharacterRewritesTheOldEntryInPlace) {
    tp* h = Open({});
    ASSERT_EQ(trie_insert_da(h, "kitten", "R001"), 1);
    uint32_t oldPos = h->info.max_used_tail;
    uint32_t leaf =
        static_cast<uint32_t>(kelva::trie::Base(h, 1)) + h->index_code_table['k' - 0x20 + 1];
    // Alone in the index, "kitten" is a leaf at 'k' with "itten" in the tail. The split moves the
    // 'i' into a node of its own and writes "tten" at the same position, while the entry for
    // "kayak" takes new room, which raises max_used_tail.
    uint32_t oldEntry = static_cast<uint32_t>(-kelva::trie::Base(h, leaf));
    ASSERT_EQ(trie_insert_da(h, "kayak", "R002"), 1);
    // "k" is now an inner node with two leaves; "kitten" kept its position.
    ASSERT_GT(kelva::trie::Base(h, leaf), 0);
    uint32_t kiLeaf =
        static_cast<uint32_t>(kelva::trie::Base(h, leaf)) + h->index_code_table['i' - 0x20 + 1];
    EXPECT_EQ(static_cast<uint32_t>(-kelva::trie::Base(h, kiLeaf)), oldEntry);
    EXPECT_STREQ(reinterpret_cast<const char*>(h->tail.Data() + oldEntry), "tten");
    EXPECT_GT(h->info.max_used_tail, oldPos);
    EXPECT_EQ(Exact(h, "kitten"), (std::vector<Hit>{{"kitten", "R001"}}));
    EXPECT_EQ(Exact(h, "kayak"), (std::vector<Hit>{{"kayak", "R002"}}));
    // "k" is an inner node without a terminator leaf, so it is not a stored key.
    EXPECT_TRUE(Exact(h, "k").empty());
    trie_close(h);
}

TEST_F(DoubleArrayTest, RecordsOfOneKey) {
    tp* h = Open({});
    ASSERT_EQ(trie_insert_da(h, "key", "AAAA"), 1);
    // The same record bytes under the same key are refused; other bytes add a record.
    EXPECT_EQ(trie_insert_da(h, "key", "AAAA"), 0);
    EXPECT_EQ(errno, TRIE_E_DUPLICATE);
    ASSERT_EQ(trie_insert_da(h, "key", "BBBB"), 1);
    ASSERT_EQ(trie_insert_da(h, "key", "CCCC"), 1);
    mem_reset();
    // Last stored first.
    EXPECT_EQ(Records(trie_search_da(h, "key", POINT), 4),
              (std::vector<std::string>{"CCCC", "BBBB", "AAAA"}));
    // Three records, one key: the count is of keys.
    EXPECT_EQ(h->info.data_count, 1u);
    ASSERT_EQ(trie_delete(h, "key", "BBBB"), 1);
    mem_reset();
    EXPECT_EQ(Records(trie_search_da(h, "key", POINT), 4),
              (std::vector<std::string>{"CCCC", "AAAA"}));
    // A key that exists without the record and a key that does not exist are told apart by errno.
    EXPECT_EQ(trie_delete(h, "key", "BBBB"), 0);
    EXPECT_EQ(errno, TRIE_E_NO_RECORD);
    EXPECT_EQ(trie_delete(h, "kez", "AAAA"), 0);
    EXPECT_EQ(errno, TRIE_E_NO_KEY);
    trie_close(h);
}

TEST_F(DoubleArrayTest, DataAndCheckResults) {
    tp* h = Open({});
    ASSERT_EQ(trie_insert_da(h, "x", "1234"), 1);
    mem_reset();
    trie_result* r = trie_search_da(h, "x", DATA);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::memcmp(r->value, "1234", 4), 0);
    // The value of a DATA result is for the caller to free.
    std::free(r->value);
    // CHECK answers with the bare pointer value 1 or null, so its result must not be dereferenced.
    EXPECT_EQ(trie_search_da(h, "x", CHECK), reinterpret_cast<trie_result*>(1));
    EXPECT_EQ(trie_search_da(h, "y", CHECK), nullptr);
    // An unknown type gives no result and says why, through the sink the
    // library's user put in place.
    static std::string said;
    said.clear();
    // The lambda captures nothing and can reach said because it is static. The old sink is put
    // back below, or later messages would still end up here.
    trie_message_sink old = trie_set_message_sink([](const char* text) { said += text; });
    EXPECT_EQ(trie_search_da(h, "x", 3), nullptr);
    EXPECT_EQ(said, "unknown type for set_res() \n");
    trie_set_message_sink(old);
    trie_close(h);
}

TEST_F(DoubleArrayTest, TooManyRecordsForTheCountField) {
    IndexShape shape;
    shape.maxData = 3;
    tp* h = Open(shape);
    for (const char* r : {"0001", "0002", "0003"}) ASSERT_EQ(trie_insert_da(h, "k", r), 1);
    // maxData bounds the records of one key: three fit, the fourth is refused.
    EXPECT_EQ(trie_insert_da(h, "k", "0004"), 0);
    EXPECT_EQ(errno, TRIE_E_TOO_MANY);
    trie_close(h);
}

TEST_F(DoubleArrayTest, DeletingTheOnlyRecordFreesTheLeafAndCountsTheKey) {
    tp* h = Open({});
    for (const char* k : {"ab", "abc", "abd", "b"}) ASSERT_EQ(trie_insert_da(h, k, "RRRR"), 1);
    EXPECT_EQ(h->info.data_count, 4u);
    ASSERT_EQ(trie_delete(h, "abc", "RRRR"), 1);
    EXPECT_EQ(h->info.data_count, 3u);
    EXPECT_TRUE(Exact(h, "abc").empty());
    EXPECT_EQ(Exact(h, "abd").size(), 1u);
    EXPECT_EQ(Exact(h, "ab").size(), 1u);
    // The search lists stored keys that begin with "a". The key "ab" comes first through its
    // terminator leaf, then "abd"; the deleted "abc" leaves no trace and "b" has no part in it.
    EXPECT_EQ(First(h, "a"), (std::vector<Hit>{{"ab", "RRRR"}, {"abd", "RRRR"}}));
    trie_close(h);
    tp* r = trie_open(path_.c_str(), nullptr, "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->info.data_count, 3u);
    trie_close(r);
}

TEST_F(DoubleArrayTest, TwoByteOddCommonPrefixSplitsOnACharacterBoundary) {
    IndexShape shape;
    shape.keyType = TWO_BYTE;
    shape.begin = 0x8140;
    shape.end = 0x84BE;
    tp* h = Open(shape);
    // あい and あう share "\x82\xA0\x82" (3 bytes): the split is after あ.
    std::string ai = Sjis(u8"あい"), au = Sjis(u8"あう");
    ASSERT_EQ(ai.substr(0, 3), au.substr(0, 3));
    // The second characters are 82 A2 and 82 A4 and differ just in their trail byte; a split at
    // the first differing byte would cut them in half.
    ASSERT_EQ(trie_insert_da(h, ai.c_str(), "R001"), 1);
    ASSERT_EQ(trie_insert_da(h, au.c_str(), "R002"), 1);
    EXPECT_EQ(Exact(h, ai), (std::vector<Hit>{{ai, "R001"}}));
    EXPECT_EQ(Exact(h, au), (std::vector<Hit>{{au, "R002"}}));
    EXPECT_EQ(First(h, Sjis(u8"あ")), (std::vector<Hit>{{ai, "R001"}, {au, "R002"}}));
    trie_close(h);
}

TEST_F(DoubleArrayTest, UpdatesNeedAnUpdateMode) {
    MakeEmptyIndex(path_, {});
    tp* h = trie_open(path_.c_str(), nullptr, "r");
    ASSERT_NE(h, nullptr);
    auto before = ReadBytes(path_);
    // The arguments are valid, so the refusal comes from the mode alone; the byte comparison at
    // the end shows that nothing reached the file.
    EXPECT_EQ(trie_insert_da(h, "abc", "R001"), 0);
    EXPECT_EQ(errno, TRIE_E_NOT_UPDATABLE);
    EXPECT_EQ(trie_delete(h, "abc", "R001"), 0);
    EXPECT_EQ(errno, TRIE_E_NOT_UPDATABLE);
    trie_close(h);
    EXPECT_EQ(ReadBytes(path_), before);
}

TEST_F(DoubleArrayTest, ArgumentChecksInOrder) {
    tp* h = Open({});
    struct Case {
        const char* key;
        const void* record;
        int error;
    } cases[] = {
        {nullptr, "R001", TRIE_E_NULL_KEY},   {"", "R001", TRIE_E_EMPTY_KEY},
        {"ab\x7F", "R001", TRIE_E_CHARACTER},  // above end_of_character
        {"a\x1F", nullptr, TRIE_E_CHARACTER},  // below begin, before the record test
        {"ab", nullptr, TRIE_E_NULL_RECORD},
    };
    // Insert and delete must test in the same order: null key, empty key, characters, then null
    // record. The pair "a\x1F" with a null record breaks two rules and must report the character.
    for (const auto& c : cases) {
        EXPECT_EQ(trie_insert_da(h, c.key, c.record), 0);
        EXPECT_EQ(errno, c.error) << (c.key ? c.key : "(null)");
        EXPECT_EQ(trie_delete(h, c.key, c.record), 0);
        EXPECT_EQ(errno, c.error);
    }
    trie_close(h);
}

TEST_F(DoubleArrayTest, SearchesRefuseCharactersOutsideTheCodeTable) {
    IndexShape shape;
    shape.keyType = TWO_BYTE;
    shape.begin = 0x8140;
    shape.end = 0x84BE;
    tp* h = Open(shape);
    std::string a = Sjis(u8"あ"), ab = Sjis(u8"あい");
    ASSERT_EQ(trie_insert_da(h, a.c_str(), "R001"), 1);
    ASSERT_EQ(trie_insert_da(h, ab.c_str(), "R002"), 1);
    for (std::string bad : {std::string("\x88\x9F"),  // above end
                            a + "A",                  // half-width after a key: odd length
                            a + "\x20\x20", std::string("\x81"),
                            ab + "A",                      // after the tail, which does not match
                            Sjis(u8"う") + "\x88\x9F"}) {  // after a missing transition
        // Cleared so that an error left over from the previous round cannot pass for this one.
        errno = 0;
        EXPECT_EQ(trie_search_da(h, bad.c_str(), POINT), nullptr);
        EXPECT_EQ(errno, TRIE_E_CHARACTER);
        EXPECT_EQ(trie_first_da(h, bad.c_str(), POINT), nullptr);
        EXPECT_EQ(errno, TRIE_E_CHARACTER);
    }
    // A prefix search stops at the first such character: keys before it match.
    EXPECT_EQ(Prefix(h, a + "A"), (std::vector<Hit>{{a, "R001"}}));
    EXPECT_EQ(Prefix(h, ab + "\x88\x9F" + ab), (std::vector<Hit>{{ab, "R002"}, {a, "R001"}}));
    trie_close(h);
}

// One-byte keys are walked through a table of every byte's code, made when
// the code table is set; a handle whose table no longer matches walks
// through the code table itself. Both must give the same results and
// errno, including for bytes without a code (below the range, above it,
// and the top byte values) in the walked part, in the tail and after it,
// in both forms.
TEST_F(DoubleArrayTest, ByteStepsAgreeWithTheCodeTable) {
    const unsigned seed = kelva::testing::TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (const uint32_t form : {uint32_t(TRIE_DOUBLE_ARRAY), uint32_t(TRIE_CLCT)}) {
        SCOPED_TRACE(form == TRIE_CLCT ? "compressed trie" : "double array");
        const auto insert = form == TRIE_CLCT ? trie_insert_clct : trie_insert_da;
        const auto exact = form == TRIE_CLCT ? trie_search_clct : trie_search_da;
        IndexShape shape;
        shape.begin = 0x41;
        shape.end = 0x7A;
        shape.tailBytes = 4096;
        shape.indexType = form;
        tp* h = Open(shape);
        ASSERT_NE(h, nullptr);
        const std::string alphabet = "abcdexyzAB";
        const std::string uncoded = std::string("\x20\x40\x7B\x80\xFF", 5);
        auto randomKey = [&](const std::string& from, size_t maxLength) {
            std::string k(1 + rng() % maxLength, ' ');
            for (char& c : k) c = from[rng() % from.size()];
            return k;
        };
        std::vector<std::string> keys;
        for (int n = 0; n < 300; ++n) {
            const std::string k = randomKey(alphabet, 7);
            if (std::find(keys.begin(), keys.end(), k) != keys.end()) continue;
            keys.push_back(k);
            // The numbers run from 1000 to at most 1299, so they keep the four characters that
            // Records is told to read below.
            const std::string record = std::to_string(1000 + n);
            ASSERT_EQ(insert(h, k.c_str(), record.c_str()), 1) << k;
        }
        std::vector<std::string> queries = keys;
        for (int n = 0; n < 600; ++n) {
            std::string q = keys[rng() % keys.size()];
            // The queries are prefixes of stored keys, stored keys with 1 to 3 characters added,
            // stored keys with an uncoded byte put in anywhere, the end included, and random
            // mixes. None is empty, since lengths start at 1.
            switch (rng() % 4) {
                case 0:
                    q.resize(1 + rng() % q.size());
                    break;
                case 1:
                    q += randomKey(alphabet, 3);
                    break;
                case 2:
                    q.insert(rng() % (q.size() + 1), 1, uncoded[rng() % uncoded.size()]);
                    break;
                default:
                    q = randomKey(alphabet + uncoded, 8);
                    break;
            }
            queries.push_back(q);
        }
        auto search = [&](const std::string& q, int type) {
            errno = 0;
            trie_result* r = exact(h, q.c_str(), type);
            // A CHECK result is the pointer value 1 and not a list, so Records is given null for
            // it; found or not is kept in the first field.
            std::vector<std::string> records = Records(type == POINT ? r : nullptr, 4);
            return std::make_tuple(r != nullptr, errno, records);
        };
        // Without a current table the first search would take the slow way too and the comparison
        // would prove nothing.
        ASSERT_NE(kelva::trie::CurrentByteSteps(h), nullptr);
        for (const std::string& q : queries) {
            const auto fastPoint = search(q, POINT), fastCheck = search(q, CHECK);
            const kelva::trie::ByteSteps kept = h->byte_steps;
            h->byte_steps.table = nullptr;  // no longer the handle's table
            EXPECT_EQ(search(q, POINT), fastPoint) << q;
            EXPECT_EQ(search(q, CHECK), fastCheck) << q;
            // Put back before the next query, which must start on the table again.
            h->byte_steps = kept;
            mem_reset();
        }
        trie_close(h);
    }
}

TEST_F(DoubleArrayTest, FailedCommitLeavesFileAndMemoryAsBefore) {
    // With room the commit patches the file; without, the insert grows the
    // array and the commit replaces the whole file. Either write may fail.
    for (uint32_t elements : {1000u, 0u}) {
        for (int failAt : {1, 2, 3}) {
            IndexShape shape;
            shape.elements = elements;
            tp* h = Open(shape);
            ASSERT_EQ(trie_insert_da(h, "abc", "R001"), 1);
            auto fileBefore = ReadBytes(path_);
            std::vector<uint8_t> bcBefore(h->base_check.Data(),
                                          h->base_check.Data() + h->base_check.Size());
            uint32_t usedTail = h->info.max_used_tail;
            // Armed after the snapshots: the failAt-th file write from here on fails, so the
            // failure falls at different stages of the commit.
            kelva::platform::FailNthFileWrite(failAt);
            EXPECT_EQ(trie_insert_da(h, "abd", "R002"), 0);
            EXPECT_EQ(errno, TRIE_E_COMMIT);
            kelva::platform::FailNthFileWrite(0);
            // A failed commit takes back the contents, not the growth: with no free elements the
            // array stays larger and the flag stays 1, so the old bytes must be a prefix and the
            // added ones zero.
            EXPECT_EQ(h->info.realloc_flag, elements ? 0u : 1u);
            std::vector<uint8_t> bcAfter(h->base_check.Data(),
                                         h->base_check.Data() + h->base_check.Size());
            ASSERT_GE(bcAfter.size(), bcBefore.size());
            EXPECT_TRUE(std::equal(bcBefore.begin(), bcBefore.end(), bcAfter.begin()));
            EXPECT_TRUE(std::all_of(bcAfter.begin() + static_cast<long>(bcBefore.size()),
                                    bcAfter.end(), [](uint8_t b) { return b == 0; }));
            EXPECT_EQ(h->info.max_used_tail, usedTail);
            EXPECT_EQ(h->info.data_count, 1u);
            EXPECT_EQ(ReadBytes(path_), fileBefore) << elements << " " << failAt;
            EXPECT_EQ(Exact(h, "abc").size(), 1u);
            EXPECT_TRUE(Exact(h, "abd").empty());
            // The handle goes on working and the file follows.
            ASSERT_EQ(trie_insert_da(h, "abd", "R002"), 1);
            ASSERT_EQ(trie_close(h), 1);
            tp* r = trie_open(path_.c_str(), nullptr, "r");
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(Exact(r, "abd").size(), 1u);
            EXPECT_EQ(Exact(r, "abc").size(), 1u);
            trie_close(r);
        }
    }
}

TEST_F(DoubleArrayTest, ProhibitedGrowthFailsWithoutChanges) {
    IndexShape shape;
    shape.prohibit = 1;
    shape.tailBytes = 16;
    tp* h = Open(shape);
    ASSERT_EQ(trie_insert_da(h, "abc", "R001"), 1);  // 4 + 1 + 5 bytes fit
    auto before = ReadBytes(path_);
    // The second key needs more room than the index has and growing is forbidden. The refusal must
    // come before any change shows in the file, in the stored key or in the growth flag.
    EXPECT_EQ(trie_insert_da(h, "abd", "R002"), 0);
    EXPECT_EQ(errno, TRIE_E_GROW_PROHIBITED);
    EXPECT_EQ(ReadBytes(path_), before);
    EXPECT_EQ(Exact(h, "abc"), (std::vector<Hit>{{"abc", "R001"}}));
    EXPECT_EQ(h->info.realloc_flag, 0u);
    trie_close(h);
}

TEST_F(DoubleArrayTest, MemoryOnlyModeNeverWritesTheFile) {
    IndexShape shape;
    // Units this small make the 200 inserts outgrow the index.
    shape.allocUnit = 16;
    shape.tailBytes = 16;
    MakeEmptyIndex(path_, shape);
    auto before = ReadBytes(path_);
    tp* h = trie_open(path_.c_str(), nullptr, "wt");
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 200; ++i) {
        // Distinct multiples, from k0 to k1575881, so no insert meets a duplicate.
        std::string key = std::string("k").append(std::to_string(i * 7919));
        ASSERT_EQ(trie_insert_da(h, key.c_str(), "RRRR"), 1) << key;
    }
    EXPECT_EQ(h->info.realloc_flag, 1u);
    EXPECT_EQ(Exact(h, "k7919").size(), 1u);
    // Closing succeeds although the grown index is not written; in mode "wt" the changes live in
    // the handle's memory.
    EXPECT_EQ(trie_close(h), 1);
    EXPECT_EQ(ReadBytes(path_), before);
}

// Two threads updating two handles write their files through at once; the
// thread-sanitizer tree shows any state they share.
TEST_F(DoubleArrayTest, TwoThreadsUpdateTwoHandles) {
    const std::string paths[] = {dir_.File("one.idx"), dir_.File("two.idx")};
    for (const auto& p : paths) MakeEmptyIndex(p, {});
    // Each thread has its own path, handle and counter. A failed open leaves the counter at 0,
    // which the main thread reports after joining; before the joins it must not read the counters.
    auto insertAll = [](const std::string& path, char first, int* inserted) {
        tp* h = trie_open(path.c_str(), nullptr, "r+");
        if (!h) return;
        for (int i = 0; i < 200; ++i) {
            std::string key(1, first);
            key += std::to_string(i);
            *inserted += trie_insert_da(h, key.c_str(), "RRRR") == 1;
        }
        trie_close(h);
    };
    int inserted[2] = {0, 0};
    std::thread one(insertAll, paths[0], 'a', &inserted[0]);
    std::thread two(insertAll, paths[1], 'b', &inserted[1]);
    one.join();
    two.join();
    EXPECT_EQ(inserted[0], 200);
    EXPECT_EQ(inserted[1], 200);
    tp* h = trie_open(paths[1].c_str(), nullptr, "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->info.data_count, 200u);
    EXPECT_EQ(trie_search_da(h, "b199", CHECK), reinterpret_cast<trie_result*>(1));
    trie_close(h);
}

}  // namespace
