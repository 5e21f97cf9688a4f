// A read-only index is checked when it opens: a sound one is searched
// without bounds tests and answers as the checked walk does; a damaged one
// is refused, and opened for update it is still walked safely.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <random>

#include "lattice/arena.h"
#include "lattice/vell.h"
#include "platform/byte_order.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;

namespace {

using Search = trie_result* (*)(tp*, const char*, int);

struct Kind {
    const char* name;
    int keyType;
    uint32_t indexType;
    int16_t countField = 1;  // bytes of a record block's count
};

const Kind kKinds[] = {
    {"double array, one-byte keys", ONE_BYTE, TRIE_DOUBLE_ARRAY},
    {"double array, two-byte keys", TWO_BYTE, TRIE_DOUBLE_ARRAY},
    {"compressed trie", ONE_BYTE, TRIE_CLCT},
    {"double array, one-byte keys, two-byte record counts", ONE_BYTE, TRIE_DOUBLE_ARRAY, 2},
    {"double array, two-byte keys, two-byte record counts", TWO_BYTE, TRIE_DOUBLE_ARRAY, 2},
    {"compressed trie, two-byte record counts", ONE_BYTE, TRIE_CLCT, 2},
};

class IndexVerifyTest : public ::testing::Test {
  protected:
    void SetUp() override { kelva::lattice::SetCurrentLatticeMemory(&memory_); }
    void TearDown() override {
        kelva::lattice::SetCurrentLatticeMemory(nullptr);
        mem_reset();
    }
    // Writes an index of the keys (each key its own record, or with several
    // given, key i 1 + i % several records) and returns the file's bytes.
    std::vector<uint8_t> Build(const Kind& kind, const std::vector<std::string>& keys,
                               size_t several = 0) {
        IndexShape shape;
        shape.keyType = kind.keyType;
        shape.indexType = kind.indexType;
        shape.countField = kind.countField;
        shape.begin = kind.keyType == TWO_BYTE ? 0x8140 : 0x20;
        shape.end = kind.keyType == TWO_BYTE ? 0x84FC : 0x7E;
        shape.tailBytes = 4096;
        MakeEmptyIndex(path_, shape);
        tp* h = trie_open(path_.c_str(), nullptr, "r+");
        EXPECT_NE(h, nullptr);
        auto insert = kind.indexType == TRIE_CLCT ? trie_insert_clct : trie_insert_da;
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string& k = keys[i];
            const size_t records = several ? 1 + i % several : 1;
            for (size_t r = 0; r < records; ++r) {
                std::string record = (k + "....").substr(0, 3) + char('0' + r);
                EXPECT_EQ(insert(h, k.c_str(), record.c_str()), 1) << k;
            }
        }
        EXPECT_EQ(trie_close(h), 1);
        return ReadBytes(path_);
    }
    TempDir dir_;
    std::string path_ = dir_.File("index.idx");
    kelva::lattice::LatticeMemory memory_;
};

// What a search answers for each result type: presence, the records
// (POINT: where they lie), the callback's hits; and the error set where
// there is no answer.
struct Answers {
    bool present;
    int presentError;
    std::vector<const void*> points;
    int pointsError;
    std::vector<Hit> hits;
    int hitsError;
    bool operator==(const Answers&) const = default;
};

Answers Answer(tp* h, Search search, const std::string& q) {
    Answers a{};
    errno = 0;
    a.present = search(h, q.c_str(), CHECK) != nullptr;
    a.presentError = a.present ? 0 : errno;
    errno = 0;
    for (trie_result* r = search(h, q.c_str(), POINT); r; r = r->next) a.points.push_back(r->value);
    a.pointsError = a.points.empty() ? errno : 0;
    errno = 0;
    a.hits = Collect(h, search, q.c_str());
    a.hitsError = a.hits.empty() ? errno : 0;
    return a;
}

void PrintTo(const Answers& a, std::ostream* os) {
    *os << "present " << a.present << " (errno " << a.presentError << "), " << a.points.size()
        << " records (errno " << a.pointsError << "), " << a.hits.size() << " hits (errno "
        << a.hitsError << ")";
}

std::vector<std::string> Keys(const Kind& kind, std::mt19937& rng, size_t n) {
    // One-byte keys from a small alphabet; two-byte keys of characters
    // inside the range, in CP932 byte order.
    std::vector<std::string> keys;
    for (size_t i = 0; i < n; ++i) {
        std::string k;
        for (size_t c = 1 + rng() % 6; c > 0; --c) {
            if (kind.keyType == TWO_BYTE) {
                k += static_cast<char>(0x82 + rng() % 2);
                k += static_cast<char>(0x9F + rng() % 4);
            } else {
                k += static_cast<char>('a' + rng() % 4);
            }
        }
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    return keys;
}

TEST_F(IndexVerifyTest, VerifiedSearchesAnswerAsTheCheckedWalk) {
    const unsigned seed = kelva::testing::TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const bool two = kind.keyType == TWO_BYTE;
        const auto keys = Keys(kind, rng, 60);
        Build(kind, keys, 3);
        tp* h = trie_open(path_.c_str(), nullptr, "r");
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h->verified.form, 0u);
        const bool clct = kind.indexType == TRIE_CLCT;
        const Search exact = clct ? trie_search_clct : trie_search_da;
        const Search prefix = clct ? trie_prefix_search_clct : trie_prefix_search_da;
        // Keys, their prefixes and extensions, characters without a code
        // (below the range, a lone first byte of a two-byte character).
        std::vector<std::string> queries;
        for (const auto& k : keys) {
            queries.push_back(k);
            queries.push_back(k.substr(0, k.size() / 2 / (two ? 2 : 1) * (two ? 2 : 1)));
            queries.push_back(k + (two ? "\x82\xA0" : "a"));
            queries.push_back(k + (two ? "\x82" : "\x01"));
            queries.push_back(std::string(two ? "\x81\x3F" : "\x7F") + k);
        }
        const kelva::trie::Verified verified = h->verified;
        // Keys that are not given.
        queries.push_back("");
        size_t found = 0, several = 0, latticeHits = 0;
        for (const auto& q : queries) {
            for (Search search : {exact, prefix}) {
                h->verified = verified;
                const auto fast = Answer(h, search, q);
                found += fast.present;
                several += fast.points.size() > 1;
                h->verified.form = 0;  // the checked walk over the same arrays
                EXPECT_EQ(fast, Answer(h, search, q)) << q;
            }
            mem_reset();
        }
        // Lattices of the keys' characters, each character an arc and a
        // parallel arc for every other one.
        h->user_def_func = [](const char*, const char*, const void* record, int) {
            return const_cast<void*>(record);
        };
        for (size_t i = 0; i < keys.size(); i += 3) {
            vell* v = nullptr;
            ASSERT_EQ(vell_create(&v), VELL_OK);
            const std::string text = keys[i] + keys[(i + 1) % keys.size()];
            const size_t cs = 2;  // lattice codes are two bytes, high first
            for (size_t c = 0; c + cs <= text.size(); c += cs) {
                for (int parallel = 0; parallel <= int(c / cs % 2); ++parallel) {
                    vell_arc* arc = nullptr;
                    ASSERT_EQ(vell_add_arc(v, int(c / cs), int(c / cs) + 1, &arc), VELL_OK);
                    uint16_t code =
                        static_cast<uint16_t>(uint8_t(text[c]) << 8 | uint8_t(text[c + 1]));
                    if (parallel) ++code;
                    ASSERT_EQ(vell_arc_set_code(arc, code), VELL_OK);
                }
            }
            auto lattice = clct ? trie_lattice_search_clct : trie_lattice_search_da;
            for (int start = 0; start < int(text.size() / cs); ++start) {
                std::vector<const void*> fast, checked;
                h->verified = verified;
                for (trie_result* r = lattice(h, v, start, USER_DEF); r; r = r->next)
                    fast.push_back(r->value);
                h->verified.form = 0;
                for (trie_result* r = lattice(h, v, start, USER_DEF); r; r = r->next)
                    checked.push_back(r->value);
                EXPECT_EQ(fast, checked) << text << " from " << start;
                latticeHits += fast.size();
            }
            memory_.Reset();
            mem_reset();
        }
        h->verified = verified;
        trie_close(h);
        EXPECT_GT(found, keys.size());
        EXPECT_GT(several, 0u);
        EXPECT_GT(latticeHits, keys.size() / 3);
    }
}

// Record lists of one record up to more than are written in place, taken
// one after another without a reset while the arena moves to a new block
// at different places: each keeps its records, last stored first, through
// the requests made after it.
TEST_F(IndexVerifyTest, RecordListsOfEveryLengthStayAsTheArenaMovesOn) {
    std::mt19937 rng(kelva::testing::TestSeed());
    constexpr size_t kSeveral = 6;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto keys = Keys(kind, rng, 30);
        Build(kind, keys, kSeveral);
        const Search exact = kind.indexType == TRIE_CLCT ? trie_search_clct : trie_search_da;
        for (const char* mode : {"r", "r+"}) {
            tp* h = trie_open(path_.c_str(), nullptr, mode);
            ASSERT_NE(h, nullptr);
            for (size_t shift = 0; shift < 80; shift += 16) {
                mem_reset();
                // The first block with little left.
                ASSERT_NE(mem_alloc(kelva::lattice::AnalysisArena::kMinBlock - 512 - shift),
                          nullptr);
                std::vector<trie_result*> lists;
                for (const auto& k : keys) lists.push_back(exact(h, k.c_str(), POINT));
                EXPECT_EQ(kelva::lattice::ProcessArena().BlockCount(), 2u);
                for (size_t i = 0; i < keys.size(); ++i) {
                    std::vector<std::string> records;
                    for (size_t r = 1 + i % kSeveral; r-- > 0;)
                        records.push_back((keys[i] + "....").substr(0, 3) + char('0' + r));
                    EXPECT_EQ(Records(lists[i], 4), records) << mode << " " << keys[i];
                }
            }
            trie_close(h);
            mem_reset();
        }
    }
}

TEST_F(IndexVerifyTest, OnlyAReadOnlyIndexInTheHandlesMemoryIsVerified) {
    Build(kKinds[0], {"ab", "abc"});
    for (const char* mode : {"r", "f", "r+", "wt"}) {
        tp* h = trie_open(path_.c_str(), nullptr, mode);
        ASSERT_NE(h, nullptr) << mode;
        EXPECT_EQ(h->verified.form != 0, mode[1] == 0) << mode;  // "r" and "f" only read
        EXPECT_EQ(Collect(h, trie_search_da, "abc").size(), 1u) << mode;
        trie_close(h);
    }
    // A mapped index may change under the handle: it keeps the checked walk.
    auto bytes = ReadBytes(path_);
    kelva::platform::StoreLe32(bytes.data() + 436, 1);
    WriteBytes(path_, bytes);
    tp* h = trie_open(path_.c_str(), nullptr, "r");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->verified.form, 0u);
    EXPECT_EQ(Collect(h, trie_search_da, "abc").size(), 1u);
    trie_close(h);
}

// The element of a walk from the root on the characters of key.
uint32_t NodeOf(tp* h, const std::string& key, bool terminator = false) {
    uint32_t s = 1;
    for (unsigned char c : key) {
        const uint32_t code = kelva::trie::CodeOf(h, c);
        s = kelva::trie::IsClct(h) ? kelva::trie::ClctForm::Child(h, s, code, c)
                                   : kelva::trie::Transition(h, s, code);
        if (!s) return 0;
    }
    if (terminator)
        s = kelva::trie::IsClct(h)
                ? kelva::trie::ClctForm::Child(h, s, kelva::trie::Terminator(h), 0)
                : kelva::trie::Transition(h, s, kelva::trie::Terminator(h));
    return s;
}

TEST_F(IndexVerifyTest, DamagedIndexIsRefusedReadOnlyAndWalkedSafelyForUpdate) {
    // Keys whose walks pass inner nodes, a terminator leaf ("ab") and tail
    // strings ("abcde", "bcd").
    const std::vector<std::string> keys = {"ab", "abcde", "abx", "bcd"};
    struct Damage {
        const char* what;
        uint32_t indexType;
        // Changes the file, given the handle it was opened into ("r").
        std::function<void(tp*, std::vector<uint8_t>&)> apply;
    };
    auto element = [](tp* h, uint32_t i) { return size_t(h->bc_pos) + size_t(i) * 8; };
    auto word = [](tp* h, uint32_t i) { return size_t(h->bc_pos) + size_t(i) * 4; };
    auto tailAt = [](tp* h, uint32_t pos) { return size_t(h->tail_pos) + pos; };
    const Damage damages[] = {
        {"inner node's base far past the array", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) {
             kelva::platform::StoreLe32(&b[element(h, NodeOf(h, "a"))], 0x7FFFFF00);
         }},
        {"leaf's tail entry past the tail", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) {
             kelva::platform::StoreLe32(&b[element(h, NodeOf(h, "b"))],
                                        uint32_t(-int32_t(h->tail.Size() + 40)));
         }},
        {"tail string that runs to the tail's end", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) {
             const uint32_t last = uint32_t(h->tail.Size() - 1);
             b[tailAt(h, last)] = 'z';
             kelva::platform::StoreLe32(&b[element(h, NodeOf(h, "b"))], uint32_t(-int32_t(last)));
         }},
        {"tail string with a character without a code", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) {
             const uint32_t pos = uint32_t(-kelva::trie::Base(h, NodeOf(h, "b")));
             b[tailAt(h, pos)] = 0x01;
         }},
        {"terminator child that is an inner node", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) {
             kelva::platform::StoreLe32(&b[element(h, NodeOf(h, "ab", true))], 1);
         }},
        {"reachable node that is neither inner nor a leaf", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) { kelva::platform::StoreLe32(&b[element(h, NodeOf(h, "b"))], 0); }},
        {"child where a character without a code steps", TRIE_DOUBLE_ARRAY,
         [&](tp* h, auto& b) {
             // One past the largest code from the root's base.
             const uint32_t at = uint32_t(kelva::trie::Base(h, 1) + h->verified.none);
             ASSERT_LE(at, kelva::trie::HighestUsed(h));
             kelva::platform::StoreLe32(&b[element(h, at)], uint32_t(-1));
             kelva::platform::StoreLe32(&b[element(h, at) + 4], 1);
         }},
        {"inner word whose children lie past the array", TRIE_CLCT,
         [&](tp* h, auto& b) {
             kelva::platform::StoreLe32(&b[word(h, NodeOf(h, "a"))], 0x7FFF0000u | 'a');
         }},
        {"leaf word's tail entry past the tail", TRIE_CLCT,
         [&](tp* h, auto& b) {
             kelva::platform::StoreLe32(&b[word(h, NodeOf(h, "b"))],
                                        0x80000000u | uint32_t(h->tail.Size() + 40) << 8 | 'b');
         }},
        {"word labelled with a character without a code", TRIE_CLCT,
         [&](tp* h, auto& b) { b[word(h, NodeOf(h, "b"))] = 0x01; }},
        {"terminator word that is an inner node", TRIE_CLCT,
         [&](tp* h, auto& b) {
             kelva::platform::StoreLe32(&b[word(h, NodeOf(h, "ab", true))], 0x100);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        auto bytes = Build(d.indexType == TRIE_CLCT ? kKinds[2] : kKinds[0], keys);
        tp* sound = trie_open(path_.c_str(), nullptr, "r");
        ASSERT_NE(sound, nullptr);
        d.apply(sound, bytes);
        trie_close(sound);
        WriteBytes(path_, bytes);
        for (const char* mode : {"r", "f"}) {
            errno = 0;
            EXPECT_EQ(trie_open(path_.c_str(), nullptr, mode), nullptr) << mode;
            EXPECT_EQ(errno, EIO) << mode;
        }
        // Opened for update, the checked walk meets the damage safely.
        if (tp* h = trie_open(path_.c_str(), nullptr, "wt")) {
            const bool clct = d.indexType == TRIE_CLCT;
            for (const char* q : {"a", "ab", "abcde", "abx", "b", "bcd", "bcdz", "zz"}) {
                (clct ? trie_search_clct : trie_search_da)(h, q, POINT);
                (clct ? trie_prefix_search_clct : trie_prefix_search_da)(h, q, POINT);
                (clct ? trie_first_clct : trie_first_da)(h, q, POINT);
            }
            trie_close(h);
        }
        mem_reset();
    }
}

}  // namespace
