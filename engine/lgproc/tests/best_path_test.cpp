/*
 * Checks how two neighbouring lattice nodes are joined: first the connection type chosen from
 * their codes and attribute flags, then the cost that belongs to a type. The nodes are built by
 * hand in an arena, without a dictionary or a search, so a row depends on nothing but its own
 * codes and flags.
 */
#include "best_path.h"

#include <gtest/gtest.h>

#include <memory>

#include "grammar.h"
#include "unit_arena.h"

namespace kelva::lgproc {
namespace {

class ConnectionTypeTest : public ::testing::Test {
  protected:
    // A node of the code with the given attribute-set flags A and B.
    LatticeNode* Node(int code, uint8_t flagsA = 0, uint8_t flagsB = 0,
                      uint8_t kind = kWordSystem) {
        WordRecord* w = NewWordRecord(*arena_, "あ", "ア", 0);
        auto* n = arena_->New<LatticeNode>();
        w->posCode = uint16_t(code);
        w->kind = kind;
        w->attributes[0] = flagsA;
        w->attributes[1] = flagsB;
        n->word = w;
        n->posCode = int16_t(code);
        // Comes last because the node is all it receives, so word, flags and code must be in
        // place.
        SetAttributePair(*n);
        return n;
    }
    std::unique_ptr<UnitArena> arena_ = UnitArena::Create();
};

TEST_F(ConnectionTypeTest, Adjustments) {
    // A type is either a character or a small number, and 0 means the two do not connect. In the
    // first row the flags 0x30 and 0x10 share bit 0x10 and give '2'; in the second 0x10 and 0x20
    // share none and give 0.
    struct Case {
        const char* what;
        LatticeNode* left;
        LatticeNode* right;
        int type;
    } cases[] = {
        {"stem and ending of one conjugation", Node(536, 0x30), Node(549, 0x10), '2'},
        {"stem and ending of different conjugations", Node(536, 0x10), Node(549, 0x20), 0},
        {"irregular stem without conjugation flags", Node(632), Node(645), 0},
        {"loosely bound ending", Node(91), Node(410, 0x1), '3'},
        {"ra-row endings 467 after an ordinary stem", Node(98), Node(467), 0},
        {"ra-row endings 472 after a special stem", Node(98, 0x8), Node(472), '2'},
        {"nouns with a comma flag on the right", Node(1), Node(1, 0, 0x1), ','},
        {"nouns with a closing flag on the right", Node(1), Node(1, 0, 0x8), '>'},
        {"nouns with a comma flag on the left", Node(1, 0, 0x2), Node(1), ','},
        {"verbal noun before a flagged word", Node(2), Node(1, 0x4), '7'},
        {"bracket flag before a verb stem", Node(1, 0, 0x20), Node(90), '('},
        {"flag 0x40 before a noun", Node(140, 0, 0x40), Node(1), 10},
        {"a word without a row", Node(1), Node(60), 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(AdjustedConnectionType(*k.left, *k.right), k.type) << k.what;
}

TEST(ConnectionCost, Table) {
    // Type 0 costs -100000000, far below the other rows, so a path through a forbidden connection
    // cannot compete with a normal one.
    struct Case {
        uint8_t type;
        int64_t cost;
    } cases[] = {{0, -100000000}, {12, -12100},  {'.', -12100}, {13, -17200}, {'/', -27200},
                 {',', -12200},   {'6', -12200}, {30, -1000},   {' ', -2000}, {'#', -990},
                 {'(', -10000},   {'>', -11800}, {'2', 0},      {'7', 0},     {'3', -200},
                 {'<', -11500},   {'=', -11550}, {'F', -12000}, {10, -12000}};
    for (const auto& k : cases) EXPECT_EQ(ConnectionCost(k.type), k.cost) << int(k.type);
}

}  // namespace
}  // namespace kelva::lgproc
