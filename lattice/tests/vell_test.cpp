/*
 * Checks the lattice functions through their C interface and by reading the node and arc fields
 * directly. A fixture gives each test its own lattice memory and makes it current, since the
 * functions find their memory that way and not through a parameter. The tests go from building
 * small lattices to the places where codes are stored, the limits of nodes and arcs, failed
 * allocations and the work arrays.
 */
#include "lattice/vell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lattice/arena.h"
#include "platform/cp932.h"

namespace {

// Literals are written as char8_t so that their bytes are UTF-8 whatever the compiler's settings;
// the lattice takes double-byte text.
std::string Sjis(const char8_t* utf8) {
    return kelva::platform::FromUtf8(reinterpret_cast<const char*>(utf8));
}

std::string Text(const vell_arc* arc) {
    // Holds up to 127 codes: 127 * 2 + 1 = 255 bytes.
    char buf[256];
    EXPECT_EQ(vell_arc_write_codes(arc, buf, sizeof buf), VELL_OK);
    return buf;
}

// Arcs of a node as "from>to:text" in list order.
std::vector<std::string> Arcs(const vell* v, int node) {
    // The target is read from the node's own index field, so a node that was never set up shows as
    // a wrong number.
    std::vector<std::string> out;
    for (const vell_arc* a = v->nodes[node].arcs; a; a = a->next)
        out.push_back(std::to_string(node) + ">" + std::to_string(a->to->index) + ":" + Text(a));
    return out;
}

// TearDown withdraws memory_ before the fixture destroys it, so no later call can reach a dead
// arena. The lattices built in a test end with it.
class VellTest : public ::testing::Test {
  protected:
    void SetUp() override { kelva::lattice::SetCurrentLatticeMemory(&memory_); }
    void TearDown() override { kelva::lattice::SetCurrentLatticeMemory(nullptr); }
    kelva::lattice::LatticeMemory memory_;
};

TEST_F(VellTest, LatticesFromText) {
    struct Arc {
        int from, to;
        const char8_t* text;
        int value;
    };
    // Here length is the highest node number and arcCount counts the whole lattice. The final node
    // has no outgoing arcs and is left out of perNode.
    struct Case {
        const char* what;
        std::vector<Arc> arcs;
        int16_t length, arcCount;
        std::vector<std::vector<std::string>> perNode;  // expected arcs of nodes 0, 1, ...
    } cases[] = {
        {"single path",
         {{0, 1, u8"東", 0}, {1, 2, u8"京", 0}, {2, 3, u8"都", 0}},
         3,
         3,
         {{"0>1:" + Sjis(u8"東")}, {"1>2:" + Sjis(u8"京")}, {"2>3:" + Sjis(u8"都")}}},
        {"parallel arcs keep their order",
         {{0, 2, u8"附属", 5}, {0, 1, u8"付", 3}, {1, 2, u8"属", 0}, {0, 1, u8"附", 0}},
         2,
         4,
         {{"0>2:" + Sjis(u8"附属"), "0>1:" + Sjis(u8"付"), "0>1:" + Sjis(u8"附")},
          {"1>2:" + Sjis(u8"属")}}},
        {"multi-character arcs",
         {{0, 3, u8"亜細亜", 0}, {0, 1, u8"亜", 0}, {1, 3, u8"細亜", 0}},
         3,
         3,
         {{"0>3:" + Sjis(u8"亜細亜"), "0>1:" + Sjis(u8"亜")}, {"1>3:" + Sjis(u8"細亜")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vell* v = nullptr;
        ASSERT_EQ(vell_create(&v), VELL_OK);
        for (const auto& a : c.arcs) {
            vell_arc* arc = nullptr;
            ASSERT_EQ(vell_add_arc(v, a.from, a.to, &arc), VELL_OK);
            // The temporary string ends with this statement, which works because the codes are
            // stored in the arc or in lattice memory.
            ASSERT_EQ(vell_arc_set_codes_from_string(arc, Sjis(a.text).c_str()), VELL_OK);
            ASSERT_EQ(vell_arc_set_value(arc, a.value), VELL_OK);
        }
        int16_t length = -1;
        ASSERT_EQ(vell_get_length(v, &length), VELL_OK);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(v->dnnum, c.arcCount);
        for (size_t n = 0; n < c.perNode.size(); ++n) {
            EXPECT_EQ(Arcs(v, static_cast<int>(n)), c.perNode[n]) << "node " << n;
            // Each node's counter must agree with the length of its list, as the two are updated
            // separately.
            EXPECT_EQ(v->nodes[n].next_dnnum, static_cast<int16_t>(c.perNode[n].size()));
            EXPECT_EQ(v->nodes[n].index, static_cast<int16_t>(n));
        }
        int ins = 0;
        // Every arc enters exactly one node, so the incoming counts add up to the number of arcs.
        for (int n = 0; n < v->cnnum; ++n) ins += v->nodes[n].in_count;
        EXPECT_EQ(ins, c.arcCount);
        EXPECT_EQ(vell_destroy(v), VELL_OK);
    }
}

TEST_F(VellTest, CodesInPlaceOrInLatticeMemory) {
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    vell_arc *two = nullptr, *three = nullptr;
    ASSERT_EQ(vell_add_arc(v, 0, 2, &two), VELL_OK);
    ASSERT_EQ(vell_add_arc(v, 0, 3, &three), VELL_OK);
    const uint16_t codes[] = {0x889F, 0x8DD7, 0x889F};
    ASSERT_EQ(vell_arc_set_codes(two, codes, 2), VELL_OK);
    // Two codes are the most an arc holds in itself; the third sends them to lattice memory.
    EXPECT_EQ(two->codes, two->in_place);
    ASSERT_EQ(vell_arc_set_codes(three, codes, 3), VELL_OK);
    EXPECT_NE(three->codes, three->in_place);
    EXPECT_EQ(three->count, 3);
    EXPECT_EQ(three->codes[2], 0x889F);
    ASSERT_EQ(vell_arc_set_code(three, 0x82A0), VELL_OK);
    EXPECT_EQ(three->count, 1);
    // A shorter text returns to the arc's own storage, and the longer array stays behind until the
    // memory is released.
    EXPECT_EQ(three->codes, three->in_place);
    char small[3];
    EXPECT_EQ(vell_arc_write_codes(two, small, sizeof small), VELL_BAD_INPUT);  // needs 5
}

TEST_F(VellTest, Limits) {
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    vell_arc* arc = nullptr;
    struct Case {
        // Nodes run from 0 to 255. An arc may not go backwards, but it may end where it starts, as
        // 7 to 7 does.
        int from, to, status;
    } cases[] = {
        {255, 256, VELL_BAD_INPUT}, {254, 255, VELL_OK}, {3, 2, VELL_BAD_INPUT},
        {-1, 0, VELL_BAD_INPUT},    {7, 7, VELL_OK},
    };
    for (const auto& c : cases) EXPECT_EQ(vell_add_arc(v, c.from, c.to, &arc), c.status) << c.from;
    // The arc to node 255 sets the count to 256, and the later arc 7 to 7 does not lower it.
    // Refused arcs count nowhere.
    EXPECT_EQ(v->cnnum, 256);
    EXPECT_EQ(v->dnnum, 2);
    // Text that is not whole double-byte characters adds no codes.
    ASSERT_EQ(vell_add_arc(v, 0, 1, &arc), VELL_OK);
    const std::string a = Sjis(u8"あい");
    // In turn: an odd length, a first byte without its high bit, half a character, and a zero
    // second byte.
    for (auto [text, len] : {std::pair{a.c_str(), 3}, {"ab", 2}, {"\x82", 1}, {"\x82\x00", 2}})
        EXPECT_EQ(vell_arc_set_codes_from_text(arc, text, len), VELL_BAD_INPUT);
    // A refused text leaves the arc as vell_add_arc made it.
    EXPECT_EQ(arc->count, 0);
    EXPECT_EQ(vell_arc_set_codes(arc, nullptr, -1), VELL_BAD_INPUT);
}

TEST_F(VellTest, ArcCountStopsAtItsLimitInsteadOfWrapping) {
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    // Every call walks the whole list of node 0 to append, about 537 million steps in total, which
    // makes this test slow by design of the list.
    for (int i = 0; i < 32767; ++i) ASSERT_EQ(vell_add_arc(v, 0, 1, nullptr), VELL_OK) << i;
    // This arc leaves from a node that has none yet: the limit holds for the lattice as a whole,
    // not for each node.
    EXPECT_EQ(vell_add_arc(v, 1, 2, nullptr), VELL_BAD_INPUT);
    EXPECT_EQ(v->dnnum, 32767);
    EXPECT_EQ(v->nodes[0].next_dnnum, 32767);
    EXPECT_EQ(v->nodes[1].in_count, 32767);
    EXPECT_EQ(v->nodes[1].arcs, nullptr);
}

TEST_F(VellTest, MemoryFailureKeepsWhatWasBuilt) {
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    ASSERT_EQ(vell_add_arc(v, 0, 1, nullptr), VELL_OK);
    // Fill the current block to its last bytes, then fail the next block.
    memory_.FailNthBlock(1);
    // Stops when 16 bytes no longer fit and the armed failure refuses a new block. What remains is
    // too little for an arc.
    while (vell_mem_alloc(16)) {
    }
    // The loop used up the first failure, so it must be armed again for vell_add_arc.
    memory_.FailNthBlock(1);
    vell_arc* arc = nullptr;
    EXPECT_EQ(vell_add_arc(v, 1, 2, &arc), VELL_MEMORY);
    EXPECT_EQ(v->dnnum, 1);
    // Repeating the call works, since the failed one changed neither the counts nor the list of
    // node 1.
    EXPECT_EQ(vell_add_arc(v, 1, 2, &arc), VELL_OK);
    EXPECT_EQ(v->dnnum, 2);
}

TEST_F(VellTest, WorkArraysAreSizedAndZeroed) {
    vell* v = nullptr;
    ASSERT_EQ(vell_create(&v), VELL_OK);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(vell_add_arc(v, i, i + 1, nullptr), VELL_OK);
    // 5 arcs of 20 bytes and 6 nodes of 2 bytes give 100 and 12 bytes, both already multiples of
    // 4.
    ASSERT_EQ(vell_alloc_work(v, 20, 2), VELL_OK);
    ASSERT_NE(v->arc_work, nullptr);
    for (auto* w : v->node_work) {
        ASSERT_NE(w, nullptr);
        // Only the node arrays are checked for zeros; vell_alloc_work does not clear the arc
        // array.
        for (int n = 0; n < v->cnnum; ++n) EXPECT_EQ(w[n], 0);
    }
}

TEST_F(VellTest, LatticeMemoryBlocks) {
    kelva::lattice::LatticeMemory& m = memory_;
    ASSERT_NE(vell_mem_alloc(64), nullptr);
    ASSERT_NE(vell_mem_alloc(kelva::lattice::LatticeMemory::kMinBlock - 64),
              nullptr);  // exactly the rest
    EXPECT_EQ(m.BlockCount(), 2u);
    ASSERT_NE(vell_mem_alloc(40000), nullptr);
    // A request above kMinBlock gets a block of just its size.
    EXPECT_EQ(m.CurrentBlockSize(), 40000u);
    vell_mem_release();
    EXPECT_EQ(m.BlockCount(), 0u);
}

}  // namespace
