// Random keys and random inserts and deletes, checked after every step
// against a std::multimap model: exact, prefix and enumeration results and
// their order, the key count, and the file as another reader would open it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "lattice/arena.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;

namespace {

// Drives a trie and a std::multimap with the same random updates and demands that they stay equal.
// Before each update the test works out from the multimap whether the trie must accept it and with
// which errno it must refuse, and changes the multimap only after the trie has agreed. CheckAll
// then compares searches on the open handle and, for "r+", on a second handle opened from the
// file. The fixture holds the character size and the search functions, which the test must set for
// the case before the first CheckAll.
struct ModelCase {
    const char* name;
    int keyType;
    const char8_t* alphabet;  // UTF-8; becomes CP932 characters
    uint16_t begin, end;
    // "r+" writes updates to the file; with "wt" the file must stay as it was.
    const char* mode;
    uint32_t mmapFlag;
    // The test allows 300 records per key when this is 2, and otherwise 4.
    int16_t countField;
    int steps;
    uint32_t indexType = TRIE_DOUBLE_ARRAY;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

class Model {
  public:
    // Prefix steps by this size, so it must not be zero.
    explicit Model(size_t charSize) : cs_(charSize) {}

    std::multimap<std::string, std::string> pairs;

    std::vector<Hit> Exact(const std::string& key) const {
        std::vector<Hit> hits;
        auto [lo, hi] = pairs.equal_range(key);
        // A multimap keeps equal keys in insertion order, and inserting at the front turns that
        // round: R001 added before R002 comes out as R002, R001. The trie has to return the newest
        // record first as well.
        for (auto it = lo; it != hi; ++it) hits.insert(hits.begin(), {it->first, it->second});
        return hits;
    }
    std::vector<Hit> Prefix(const std::string& text) const {
        std::vector<Hit> hits;
        // Longest prefix first, cut by whole characters: 6 bytes of two-byte text are tried as 6,
        // 4 and 2. The test against cs_ stops the loop at 0, before the unsigned length could
        // wrap.
        for (size_t len = text.size(); len >= cs_; len -= cs_) {
            auto more = Exact(text.substr(0, len));
            hits.insert(hits.end(), more.begin(), more.end());
        }
        return hits;
    }
    std::vector<Hit> First(const std::string& prefix) const {
        std::vector<Hit> hits;
        // Keys that share a prefix are neighbours in the sorted map, so the loop starts at the
        // first key not below the prefix and ends at the first one without it.
        for (auto it = pairs.lower_bound(prefix);
             it != pairs.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
            auto more = Exact(it->first);
            hits.insert(hits.end(), more.begin(), more.end());
            // Exact has already taken each record of this key, so go on to the next distinct key.
            it = pairs.upper_bound(it->first);
        }
        return hits;
    }
    size_t Keys() const {
        size_t n = 0;
        // Steps from key to key, because data_count counts keys and not records.
        for (auto it = pairs.begin(); it != pairs.end(); it = pairs.upper_bound(it->first)) ++n;
        return n;
    }

  private:
    size_t cs_;
};

class TrieModelTest : public ::testing::TestWithParam<ModelCase> {
  protected:
    void TearDown() override { mem_reset(); }

    // Compares exact and prefix searches for every key of the pool, and
    // enumerations under every prefix of every key (full) or of a few.
    void CheckAll(tp* h, const Model& model, const std::vector<std::string>& pool,
                  const std::string& where, bool full = true) {
        mem_reset();
        for (size_t n = 0; n < pool.size(); ++n) {
            const std::string& key = pool[n];
            // The pool also holds keys that are not stored at the moment, and for those both sides
            // must be empty.
            ASSERT_EQ(Collect(h, search_, key.c_str()), model.Exact(key)) << where << " exact";
            // The appended pool key gives the search text beyond the key, where longer stored keys
            // may also match.
            std::string text = key + pool[key.size() % pool.size()];
            ASSERT_EQ(Collect(h, prefix_, text.c_str()), model.Prefix(text)) << where << " prefix";
            // A partial check enumerates under every eighth key. With pick_ % 8 at 3 these are
            // keys 3, 11 and so on up to 59, and the test draws a new pick_ at each step.
            if (!full && n % 8 != pick_ % 8) continue;
            for (size_t len = cs_; len <= key.size(); len += cs_) {
                std::string prefix = key.substr(0, len);
                ASSERT_EQ(Collect(h, first_, prefix.c_str()), model.First(prefix))
                    << where << " first";
            }
        }
        ASSERT_EQ(h->info.data_count, model.Keys()) << where;
    }

    size_t cs_ = 1;
    size_t pick_ = 0;
    using SearchFn = trie_result* (*)(tp*, const char*, int);
    SearchFn search_ = trie_search_da, prefix_ = trie_prefix_search_da, first_ = trie_first_da;
};

TEST_P(TrieModelTest, RandomUpdatesAgreeWithTheModel) {
    const ModelCase& c = GetParam();
    const unsigned seed = kelva::testing::TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    cs_ = c.keyType == TWO_BYTE ? 2 : 1;
    const bool clct = c.indexType == TRIE_CLCT;
    if (clct) {
        search_ = trie_search_clct;
        prefix_ = trie_prefix_search_clct;
        first_ = trie_first_clct;
    }
    auto insert = clct ? trie_insert_clct : trie_insert_da;

    std::vector<std::string> chars;
    {
        std::string all = Sjis(c.alphabet);
        // With one-byte keys a CP932 character is split into its two bytes, so random keys may
        // hold half characters.
        for (size_t i = 0; i < all.size(); i += cs_) chars.push_back(all.substr(i, cs_));
    }
    // A pool of keys with shared prefixes, keys that are prefixes of others
    // and long unshared rests.
    std::vector<std::string> pool;
    std::set<std::string> seen;
    auto randomKey = [&](size_t maxLen) {
        std::string k;
        size_t len = 1 + rng() % maxLen;
        for (size_t i = 0; i < len; ++i) k += chars[rng() % chars.size()];
        return k;
    };
    while (pool.size() < 60) {
        // About a third of the candidates are fresh, with up to 4 characters or sometimes 12. The
        // others start as a copy of a pool key, which is then lengthened or cut, and this gives
        // the shared prefixes.
        std::string k = pool.empty() || rng() % 3 == 0 ? randomKey(rng() % 4 == 0 ? 12 : 4)
                                                       : pool[rng() % pool.size()];
        if (rng() % 2)
            k += randomKey(3);
        else if (k.size() > cs_)
            k.resize(k.size() -
                     cs_ * (1 + rng() % (k.size() / cs_ - 0 > 1 ? k.size() / cs_ - 1 : 1)));
        if (!k.empty() && seen.insert(k).second) pool.push_back(k);
    }

    TempDir dir;
    const std::string path = dir.File("model.idx");
    IndexShape shape;
    shape.keyType = c.keyType;
    shape.begin = c.begin;
    shape.end = c.end;
    shape.allocUnit = 64;  // grow often
    shape.tailBytes = 32;
    shape.mmapFlag = c.mmapFlag;
    shape.countField = c.countField;
    // Records take six values, so a limit of 4 is within reach, while 300 cannot be reached.
    shape.maxData = c.countField == 2 ? 300 : 4;
    shape.indexType = c.indexType;
    MakeEmptyIndex(path, shape);
    const auto original = ReadBytes(path);
    const bool writesFile = std::string(c.mode) == "r+";

    tp* h = trie_open(path.c_str(), nullptr, c.mode);
    ASSERT_NE(h, nullptr) << errno;
    Model model(cs_);
    int grown = 0;
    for (int step = 0; step < c.steps; ++step) {
        const std::string where = "step " + std::to_string(step);
        const std::string& key = pool[rng() % pool.size()];
        char record[5];
        // Few values, so that duplicates and deletes of stored records come up often.
        std::snprintf(record, sizeof record, "R%03u", static_cast<unsigned>(rng() % 6));
        const std::string rec(record, 4);
        uint32_t sizeBefore = h->info.max_index + h->info.max_tail;
        auto [lo, hi] = model.pairs.equal_range(key);
        bool present = false;
        size_t count = 0;
        for (auto it = lo; it != hi; ++it, ++count) present = present || it->second == rec;
        if (rng() % 10 < 7) {
            // The limit is tested before the duplicate. A key holding R000, R001, R002 and R003
            // refuses a second R002 with TRIE_E_TOO_MANY when the limit is 4.
            int expected = count >= shape.maxData ? TRIE_E_TOO_MANY
                           : present              ? TRIE_E_DUPLICATE
                                                  : 0;
            errno = 0;
            int ok = insert(h, key.c_str(), rec.c_str());
            ASSERT_EQ(ok, expected == 0) << where << " insert errno " << errno;
            if (ok)
                model.pairs.emplace(key, rec);
            else
                ASSERT_EQ(errno, expected) << where;
        } else {
            // A key without records counts as missing; a key with other records reports the
            // missing record instead.
            int expected = count == 0 ? TRIE_E_NO_KEY : present ? 0 : TRIE_E_NO_RECORD;
            int ok = trie_delete(h, key.c_str(), rec.c_str());
            ASSERT_EQ(ok, expected == 0) << where << " delete errno " << errno;
            if (ok) {
                // The range found before the delete is still valid, as the model has not changed
                // since. The erase invalidates the iterator, so the loop must stop there; one
                // match is enough because duplicates are refused.
                for (auto it = lo; it != hi; ++it)
                    if (it->second == rec) {
                        model.pairs.erase(it);
                        break;
                    }
            } else {
                ASSERT_EQ(errno, expected) << where;
            }
        }
        if (h->info.max_index + h->info.max_tail != sizeBefore) ++grown;
        pick_ = rng();
        CheckAll(h, model, pool, where, false);
        // A failed ASSERT inside CheckAll returns from CheckAll alone, so the loop has to look for
        // it.
        if (HasFatalFailure()) break;
        if (writesFile) {
            // Another reader sees a whole index after every commit.
            tp* reader = trie_open(path.c_str(), nullptr, "r");
            ASSERT_NE(reader, nullptr) << where << " errno " << errno;
            ASSERT_EQ(reader->info.realloc_flag, 0u);
            CheckAll(reader, model, pool, where + " (reader)", false);
            trie_close(reader);
            if (HasFatalFailure()) break;
        }
    }
    std::printf("%s: %zu keys, %zu records, %d growths\n", c.name, model.Keys(), model.pairs.size(),
                grown);
    // Without any growth the run would not have covered reallocation.
    EXPECT_GT(grown, 0);
    CheckAll(h, model, pool, "end");
    ASSERT_EQ(trie_close(h), 1);

    if (!writesFile) {
        EXPECT_EQ(ReadBytes(path), original);
        return;
    }
    // Reopened read-only, plainly and mapped.
    for (uint32_t mapped : {0u, 1u}) {
        auto bytes = ReadBytes(path);
        // This byte of the file decides whether the index is mapped on opening, as the Mapped()
        // check below confirms.
        bytes[436] = static_cast<uint8_t>(mapped);
        WriteBytes(path, bytes);
        tp* r = trie_open(path.c_str(), nullptr, "r");
        ASSERT_NE(r, nullptr) << errno;
        EXPECT_EQ((clct ? r->trie : r->base_check).Mapped(), mapped == 1);
        CheckAll(r, model, pool, mapped ? "reopened mapped" : "reopened");
        trie_close(r);
    }
}

// Entries that stop after the step count use the double array, the default of indexType.
const ModelCase kCases[] = {
    {"one_byte", ONE_BYTE, u8"abcdexyz", 0x20, 0x7E, "r+", 0, 1, 400},
    {"two_byte", TWO_BYTE, u8"あいうかき亜唖アイー", 0x8140, 0x88FC, "r+", 0, 1, 300},
    {"two_byte_mapped", TWO_BYTE, u8"あいうかき亜唖アイー", 0x8140, 0x88FC, "r+", 1, 1, 200},
    {"two_byte_wide_count", TWO_BYTE, u8"あいかアイ", 0x8140, 0x88FC, "r+", 0, 2, 200},
    {"memory_only", ONE_BYTE, u8"abcxyz", 0x20, 0x7E, "wt", 0, 1, 300},
    {"clct", ONE_BYTE, u8"abcdexyz", 0x20, 0x7E, "r+", 0, 1, 400, TRIE_CLCT},
    {"clct_cp932_bytes", ONE_BYTE, u8"あいアイ亜", 0x20, 0xFF, "r+", 1, 1, 300, TRIE_CLCT},
    {"clct_memory_only", ONE_BYTE, u8"abcxyz", 0x20, 0x7E, "wt", 0, 1, 300, TRIE_CLCT},
};

INSTANTIATE_TEST_SUITE_P(Trie, TrieModelTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
