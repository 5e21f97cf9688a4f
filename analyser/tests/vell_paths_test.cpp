/*
 * Tests the numbering of a lattice's nodes and the listing of its paths. Make builds a lattice
 * from a list of arcs, vell_init_for_perse numbers it and prepares the work areas, and Paths then
 * lists the paths from a numbered node as text and value. The initialisation has to come before
 * any listing. The fixture owns the lattice memory and the current path list, and lattices that
 * are empty, cyclic or not fully reachable must be refused with VELL_BAD_INPUT.
 */
#include "pavo/vell_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lattice/arena.h"
#include "pavo_fixture.h"

namespace {

using kelva::pavo::testing::Sjis;

class VellPathsTest : public ::testing::Test {
  protected:
    // Has to be set before the first vell_create, as the lattice functions work with the current
    // memory.
    void SetUp() override { kelva::lattice::SetCurrentLatticeMemory(&memory_); }
    void TearDown() override {
        // The paths are released while the lattice memory is still the current one.
        vell_free_paths(&paths_);
        kelva::lattice::SetCurrentLatticeMemory(nullptr);
    }
    struct Arc {
        int from, to;
        const char8_t* text;
        int value = 0;
    };
    vell* Make(const std::vector<Arc>& arcs) {
        vell* v = nullptr;
        EXPECT_EQ(vell_create(&v), VELL_OK);
        for (const Arc& a : arcs) {
            vell_arc* arc = nullptr;
            EXPECT_EQ(vell_add_arc(v, a.from, a.to, &arc), VELL_OK);
            EXPECT_EQ(vell_arc_set_codes_from_string(arc, Sjis(a.text).c_str()), VELL_OK);
            vell_arc_set_value(arc, a.value);
        }
        return v;
    }
    // Every path as its text and value, in list order.
    std::vector<std::pair<std::string, int>> Paths(vell* v, int linear = 0) {
        // Frees the list of the previous call, so pointers taken from paths_ are invalid after the
        // next call to Paths.
        vell_free_paths(&paths_);
        EXPECT_EQ(vell_all_paths(v, &paths_, linear), VELL_OK);
        std::vector<std::pair<std::string, int>> out;
        for (vell_path* p = paths_; p; p = vell_next_path(p)) {
            char text[512];
            EXPECT_EQ(vell_path_text(text, sizeof text, p), VELL_OK);
            out.emplace_back(text, p->value);
        }
        return out;
    }
    kelva::lattice::LatticeMemory memory_;
    vell_path* paths_ = nullptr;
};

TEST_F(VellPathsTest, ChainNumbersInOrderWithOnePath) {
    vell* v = Make({{0, 1, u8"東"}, {1, 2, u8"京"}});
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    for (int i = 0; i < 3; ++i) {
        // In a plain chain the linear number equals the position, and linear[] leads back from the
        // number to the node.
        EXPECT_EQ(v->nodes[i].linear_id, i);
        EXPECT_EQ(v->linear[i], &v->nodes[i]);
    }
    ASSERT_NE(v->arc_work, nullptr);
    ASSERT_NE(v->node_work[2], nullptr);
    auto paths = Paths(v);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].first, Sjis(u8"東京"));
    ASSERT_NE(paths_, nullptr);
    EXPECT_EQ(paths_->length, 2);
    EXPECT_NE(paths_->arcs[1], nullptr);
    // The arc list ends with a null entry at index length.
    EXPECT_EQ(paths_->arcs[2], nullptr);
}

TEST_F(VellPathsTest, AlternativeArcsGiveEveryPathNewestFirst) {
    vell* v = Make({{0, 1, u8"は", 1}, {0, 2, u8"箸", 5}, {1, 2, u8"し", 2}});
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    // A path's value is the sum over its arcs: はし has 1 + 2 = 3. 箸 comes first because its arc
    // from node 0 was added after that of は.
    const std::vector<std::pair<std::string, int>> want = {{Sjis(u8"箸"), 5}, {Sjis(u8"はし"), 3}};
    EXPECT_EQ(Paths(v), want);
    ASSERT_EQ(paths_->next->arcs[0]->to->index, 1);
    EXPECT_EQ(paths_->arcs[1], nullptr);  // the one-arc path is moved to the front

    // From the node numbered 1 (position 1): one path.
    EXPECT_EQ(Paths(v, 1), (std::vector<std::pair<std::string, int>>{{Sjis(u8"し"), 2}}));
}

TEST_F(VellPathsTest, PathsThatEndEarlyAndMultiCodeArcs) {
    // 0-1-2-3 with a branch 1-4 that stops; 2-3 carries three codes.
    vell* v = Make({{0, 1, u8"あ"}, {1, 2, u8"い"}, {2, 3, u8"うえお"}, {1, 4, u8"か"}});
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    const std::vector<std::pair<std::string, int>> want = {{Sjis(u8"あか"), 0},
                                                           {Sjis(u8"あいうえお"), 0}};
    EXPECT_EQ(Paths(v), want);
    // Five characters of two bytes each; the three codes on the arc 2-3 all count. A code of 0
    // turns off the check for an unknown reading.
    EXPECT_EQ(vell_path_byte_length(paths_->next, 0), 10);
    // A path whose arc begins with the unknown-reading code has no length.
    const std::string star = Sjis(u8"＊");
    uint16_t code = uint16_t((uint8_t(star[0]) << 8) | uint8_t(star[1]));
    vell* u = Make({{0, 1, u8"＊"}, {1, 2, u8"あ"}});
    ASSERT_EQ(vell_init_for_perse(u), VELL_OK);
    // A list of its own, which TearDown does not know about, so the test has to free it; freeing
    // also resets the pointer to null.
    vell_path* starPaths = nullptr;
    ASSERT_EQ(vell_all_paths(u, &starPaths, 0), VELL_OK);
    EXPECT_EQ(vell_path_byte_length(starPaths, code), 0);
    EXPECT_EQ(vell_path_byte_length(starPaths, 0), 4);
    char small[4];
    // The text takes 4 bytes and needs a fifth for the terminating zero, so a buffer of exactly 4
    // is refused.
    EXPECT_EQ(vell_path_text(small, sizeof small, starPaths), VELL_BAD_INPUT);
    vell_free_paths(&starPaths);
    EXPECT_EQ(starPaths, nullptr);
}

TEST_F(VellPathsTest, LatticesThatCannotBeNumbered) {
    vell* empty = nullptr;
    ASSERT_EQ(vell_create(&empty), VELL_OK);
    EXPECT_EQ(vell_linear_numbering(empty), VELL_BAD_INPUT);
    EXPECT_EQ(vell_init_for_perse(empty), VELL_BAD_INPUT);
    // Position 2 cannot be reached from the start.
    EXPECT_EQ(vell_linear_numbering(Make({{0, 1, u8"あ"}, {2, 3, u8"い"}})), VELL_BAD_INPUT);
    // A self-loop is a cycle, also at the start.
    EXPECT_EQ(vell_linear_numbering(Make({{0, 1, u8"あ"}, {1, 1, u8"い"}})), VELL_BAD_INPUT);
    EXPECT_EQ(vell_linear_numbering(Make({{0, 0, u8"あ"}, {0, 1, u8"い"}})), VELL_BAD_INPUT);
    // Traversal needs its stack.
    vell* v = Make({{0, 1, u8"あ"}});
    // vell_init_for_perse was not called for this lattice, so the call must fail although the
    // lattice itself is valid.
    EXPECT_EQ(vell_traverse(
                  v, 0, [](vell_trstack*, void*, int) {}, nullptr),
              VELL_BAD_INPUT);
}

TEST_F(VellPathsTest, EveryPathOfAFullLatticeIsWalkedOnce) {
    // Arcs from every position to each of the next three: the number of
    // paths from 0 to 12 is a tribonacci number.
    std::vector<Arc> arcs;
    const int n = 12;
    // Near the end the steps are limited so that no arc leads past position 12, and every path
    // therefore ends there.
    for (int i = 0; i < n; ++i)
        for (int step = 1; step <= 3 && i + step <= n; ++step)
            arcs.push_back({i, i + step, u8"あ"});
    vell* v = Make(arcs);
    ASSERT_EQ(vell_init_for_perse(v), VELL_OK);
    // Counts independently of the lattice code: each entry is the sum of up to three before it, 1,
    // 1, 2, 4, 7 and so on up to 927 for position 12.
    std::vector<long> ways(n + 1, 0);
    ways[0] = 1;
    for (int i = 1; i <= n; ++i)
        for (int step = 1; step <= 3 && step <= i; ++step) ways[i] += ways[i - step];
    EXPECT_EQ(long(Paths(v).size()), ways[n]);
}

}  // namespace
