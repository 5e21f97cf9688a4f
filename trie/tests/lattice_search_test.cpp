// Lattice search against a brute-force model: every path from the start
// node, cut after every whole arc, searched exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "lattice/arena.h"
#include "lattice/vell.h"
#include "trie_fixture.h"

using namespace kelva::trie::testing;

namespace {

// Builds a small trie index and a lattice of text arcs, runs the library's lattice search, and
// compares its hits with those of a plain recursive walk over the same arcs. Index and Lattice
// create the two inputs, Search runs the library and Model the walk, and both give hits as
// "text=record" strings that compare directly. The search calls PathText back with no context
// argument, so this pointer carries the output list and must be set while a USER_DEF search runs.
// Search sets and clears it, which rules out nested or parallel searches.
std::vector<std::string>* gPaths = nullptr;

// Rebuilds the path's text from the traversal entries.
void* PathText(const char*, const char* end, const void* record, int length) {
    std::string text;
    // For lattice searches the end argument is a trie_trstack entry, not text. The parent links
    // lead from the last arc back to the first, so each arc's text goes in front of what has been
    // gathered.
    for (auto* e = reinterpret_cast<const trie_trstack*>(end); e; e = e->parent) {
        char buf[512];
        EXPECT_EQ(vell_arc_write_codes(e->dnode, buf, sizeof buf), VELL_OK);
        text.insert(0, buf);
    }
    gPaths->push_back(text + "=" + std::string(static_cast<const char*>(record), length));
    // The number counts from 1, so the first hit gives 1 and not a null pointer. Search subtracts
    // 1 to get the index into the list.
    return reinterpret_cast<void*>(gPaths->size());
}

struct LatticeArc {
    int from, to;
    std::string text;  // CP932, whole double-byte characters
};

class LatticeSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { kelva::lattice::SetCurrentLatticeMemory(&memory_); }
    void TearDown() override {
        // Unset here because memory_ is destroyed with the fixture, right after TearDown.
        kelva::lattice::SetCurrentLatticeMemory(nullptr);
        mem_reset();
    }
    tp* Index(int keyType, const std::multimap<std::string, std::string>& words,
              uint32_t indexType = TRIE_DOUBLE_ARRAY) {
        IndexShape shape;
        shape.indexType = indexType;
        shape.keyType = keyType;
        // One-byte keys see each CP932 character as two codes, and 0x20 to 0xFF holds lead and
        // trail bytes alike. Two-byte keys take the whole character as one code.
        shape.begin = keyType == TWO_BYTE ? 0x8140 : 0x20;
        shape.end = keyType == TWO_BYTE ? 0x9FFC : 0xFF;
        MakeEmptyIndex(path_, shape);
        tp* h = trie_open(path_.c_str(), nullptr, "wt");
        EXPECT_NE(h, nullptr);
        auto insert = indexType == TRIE_CLCT ? trie_insert_clct : trie_insert_da;
        // A key that occurs twice in words is inserted once per record, and each insert must
        // succeed.
        for (const auto& [k, r] : words) EXPECT_EQ(insert(h, k.c_str(), r.c_str()), 1) << k;
        return h;
    }
    vell* Lattice(const std::vector<LatticeArc>& arcs) {
        vell* v = nullptr;
        EXPECT_EQ(vell_create(&v), VELL_OK);
        for (const auto& a : arcs) {
            vell_arc* arc = nullptr;
            EXPECT_EQ(vell_add_arc(v, a.from, a.to, &arc), VELL_OK);
            EXPECT_EQ(vell_arc_set_codes_from_string(arc, a.text.c_str()), VELL_OK);
        }
        return v;
    }
    std::vector<std::string> Search(tp* h, const vell* v, int start) {
        std::vector<std::string> seen;
        gPaths = &seen;
        h->user_def_func = PathText;
        std::vector<std::string> hits;
        auto search =
            h->info.index_type == TRIE_CLCT ? trie_lattice_search_clct : trie_lattice_search_da;
        // Hits follow the order of the result list, which need not be the order in which PathText
        // was called. The number in value links the two.
        for (trie_result* r = search(h, v, start, USER_DEF); r; r = r->next)
            hits.push_back(seen[reinterpret_cast<size_t>(r->value) - 1]);
        // seen dies with this call, so the pointer must not outlive it.
        gPaths = nullptr;
        return hits;
    }
    // Every path from start, cut after each whole arc, looked up exactly.
    static std::vector<std::string> Model(const std::multimap<std::string, std::string>& words,
                                          const std::vector<LatticeArc>& arcs, int start) {
        std::vector<std::string> hits;
        // Recursion ends only because the arcs given to Model form no cycle. A text reached by two
        // paths is reported twice, and the search has to match that count.
        std::function<void(int, const std::string&)> walk = [&](int node, const std::string& text) {
            for (const auto& a : arcs) {
                if (a.from != node) continue;
                std::string t = text + a.text;
                auto [lo, hi] = words.equal_range(t);
                for (auto it = lo; it != hi; ++it) hits.push_back(t + "=" + it->second);
                walk(a.to, t);
            }
        };
        walk(start, "");
        std::sort(hits.begin(), hits.end());
        return hits;
    }

    kelva::lattice::LatticeMemory memory_;
    TempDir dir_;
    // Initialized from dir_, so it must stay declared after it.
    std::string path_ = dir_.File("lattice.idx");
};

TEST_F(LatticeSearchTest, LongerKeyAlongAChainComesFirst) {
    const std::string a = Sjis(u8"亜"), sai = Sjis(u8"細");
    // 亜細 is not a key, so the search has to carry on through the second arc without a hit to reach
    // 亜細亜.
    tp* h = Index(TWO_BYTE, {{a, "R001"}, {a + sai + a, "R002"}});
    vell* one = Lattice({{0, 1, a}});
    EXPECT_EQ(Search(h, one, 0), (std::vector<std::string>{a + "=R001"}));
    vell* chain = Lattice({{0, 1, a}, {1, 2, sai}, {2, 3, a}});
    // Compared unsorted, since the order of hits is the point here.
    EXPECT_EQ(Search(h, chain, 0), (std::vector<std::string>{a + sai + a + "=R002", a + "=R001"}));
    trie_close(h);
}

TEST_F(LatticeSearchTest, AgreesWithEveryPathSearchedExactly) {
    auto s = [](const char8_t* t) { return Sjis(t); };
    // 東京 has two records, R001 and R006, so one path end can give two hits.
    const std::multimap<std::string, std::string> words = {
        {s(u8"東京"), "R001"}, {s(u8"東京都"), "R002"}, {s(u8"京都"), "R003"},
        {s(u8"都"), "R004"},   {s(u8"東"), "R005"},     {s(u8"東京"), "R006"},
        {s(u8"付属"), "R007"}, {s(u8"附属品"), "R008"}, {s(u8"東京付"), "R009"},
    };
    struct Case {
        const char* what;
        std::vector<LatticeArc> arcs;
    } cases[] = {
        {"chain of characters", {{0, 1, s(u8"東")}, {1, 2, s(u8"京")}, {2, 3, s(u8"都")}}},
        {"parallel arcs with different first characters",
         {{0, 1, s(u8"付")}, {0, 1, s(u8"附")}, {1, 2, s(u8"属")}, {2, 3, s(u8"品")}}},
        {"multi-code arcs, a hit ending inside an arc is none",
         {{0, 2, s(u8"東京")},
          {0, 1, s(u8"東")},
          {1, 3, s(u8"京都")},
          {2, 3, s(u8"都")},
          {2, 4, s(u8"付属品")}}},
        {"nothing from the start", {{0, 1, s(u8"西")}, {1, 2, s(u8"東")}}},
    };
    // The double array is run with both key widths, the compressed trie with one-byte keys.
    for (auto [keyType, indexType] : {std::pair{TWO_BYTE, uint32_t(TRIE_DOUBLE_ARRAY)},
                                      {ONE_BYTE, uint32_t(TRIE_DOUBLE_ARRAY)},
                                      {ONE_BYTE, uint32_t(TRIE_CLCT)}}) {
        tp* h = Index(keyType, words, indexType);
        // For the third case the walk gives five hits: 東京 with R001 and R006, 東 with R005, and 東京都
        // with R002 twice, through node 2 and through node 1. 東京付 would end inside the arc 付属品, so
        // R009 is missing.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (keyType == TWO_BYTE ? " (two-byte)" : " (one-byte)") +
                         (indexType == TRIE_CLCT ? " compressed trie" : ""));
            vell* v = Lattice(c.arcs);
            mem_reset();
            auto got = Search(h, v, 0);
            // Model returns sorted hits, so the order of the search is left out of this
            // comparison.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, Model(words, c.arcs, 0));
            auto search =
                indexType == TRIE_CLCT ? trie_lattice_search_clct : trie_lattice_search_da;
            // CHECK must give a result exactly when USER_DEF found hits. The last case covers the
            // null side: 東 is a key, but it starts at node 1, and no key starts with 西.
            EXPECT_EQ(search(h, v, 0, CHECK) != nullptr, !got.empty());
        }
        trie_close(h);
    }
}

TEST_F(LatticeSearchTest, InconsistentLatticeIsAnErrorNotACrash) {
    const std::string a = Sjis(u8"亜");
    tp* h = Index(TWO_BYTE, {{a, "R001"}, {a + a, "R002"}});
    // An arc back to its own node without codes would be walked forever.
    vell* loop = Lattice({{0, 1, a}});
    vell_arc* self = nullptr;
    ASSERT_EQ(vell_add_arc(loop, 1, 1, &self), VELL_OK);
    // Cleared so that the EINVAL checked below comes from this search.
    errno = 0;
    EXPECT_EQ(trie_lattice_search_da(h, loop, 0, POINT), nullptr);
    EXPECT_EQ(errno, EINVAL);
    // A node whose count disagrees with its arcs.
    vell* bad = Lattice({{0, 1, a}, {1, 2, a}});
    bad->nodes[1].next_dnnum = 2;
    EXPECT_EQ(trie_lattice_search_da(h, bad, 0, POINT), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(trie_lattice_search_da(h, bad, 7, POINT), nullptr);  // no such node
    trie_close(h);
}

TEST_F(LatticeSearchTest, RandomLatticesAgreeWithTheModel) {
    const unsigned seed = kelva::testing::TestSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<std::string> chars = {Sjis(u8"あ"), Sjis(u8"い"), Sjis(u8"う"), Sjis(u8"亜")};
    std::multimap<std::string, std::string> words;
    // Forty keys of one to four characters out of four, so keys can repeat. The records R000 to
    // R039 differ, which keeps a repeated key from being a duplicate insert.
    for (int i = 0; i < 40; ++i) {
        std::string k;
        for (size_t n = 1 + rng() % 4; n > 0; --n) k += chars[rng() % chars.size()];
        char rec[16];
        std::snprintf(rec, sizeof rec, "R%03d", i);
        words.emplace(k, std::string(rec, 4));
    }
    tp* h = Index(TWO_BYTE, words);
    for (int round = 0; round < 30; ++round) {
        std::vector<LatticeArc> arcs;
        const int nodes = 3 + static_cast<int>(rng() % 4);
        for (int from = 0; from < nodes; ++from)
            for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
                // Arcs lead one or two nodes forward, so there is no cycle and Model ends. With 3
                // nodes, arcs from node 2 reach 3 or 4, which have no arcs of their own.
                int to = from + 1 + static_cast<int>(rng() % 2);
                std::string text;
                // One character per node passed, so an arc from 1 to 3 carries two.
                for (int n = to - from; n > 0; --n) text += chars[rng() % chars.size()];
                arcs.push_back({from, to, text});
            }
        // Released once per round and before the new lattice is built, because both start nodes
        // below search the same one.
        vell_mem_release();
        vell* v = Lattice(arcs);
        for (int start = 0; start < 2; ++start) {
            mem_reset();
            auto got = Search(h, v, start);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, Model(words, arcs, start)) << "round " << round;
        }
    }
    trie_close(h);
}

}  // namespace
