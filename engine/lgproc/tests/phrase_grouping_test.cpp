/*
 * Runs GroupPhrases and LinkPhrases over word paths made from bare codes, and checks the classes
 * and links of the phrases that come out. PathBuilder keeps a doubly linked chain of nodes between
 * a comma node and a closing node, and a test adds its words between the two. Tests that look at
 * head or kind go through Group, which groups first and links afterwards. Those that need only a
 * return value or a head class call GroupPhrases directly.
 */
#include "phrase_grouping.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "unit_arena.h"

namespace kelva::lgproc {
namespace {

// A chosen path of words given by code.
class PathBuilder {
  public:
    // The two outer nodes are joined at once, so Add can insert before the end without a special
    // case for an empty path.
    PathBuilder() : arena_(UnitArena::Create()) {
        lattice.start = Node(kCodeComma);
        lattice.end = Node(kCodeClosing);
        lattice.start->next = lattice.end;
        lattice.end->prev = lattice.start;
    }
    // Inserts just before the closing node, so the order of calls is the order of words: Add(1)
    // and Add(160) give comma, 1, 160, closing. The node is returned so that a test can change its
    // attributes.
    LatticeNode* Add(int code) {
        LatticeNode* n = Node(code);
        LatticeNode* last = lattice.end->prev;
        last->next = n, n->prev = last;
        n->next = lattice.end, lattice.end->prev = n;
        return n;
    }
    Lattice lattice;

  private:
    LatticeNode* Node(int code) {
        WordRecord* w = NewWordRecord(*arena_, "ア", "ア", 0);
        w->posCode = uint16_t(code);
        w->kind = kWordSystem;
        auto* n = arena_->New<LatticeNode>();
        n->word = w;
        n->posCode = int16_t(code);
        // A code without attributes is reported by its number; the check is not fatal, so the node
        // is still returned.
        EXPECT_TRUE(SetAttributePair(*n)) << code;
        return n;
    }
    // Owns the words and nodes behind the raw pointers in lattice, so a path can be used only
    // while its builder lives.
    std::unique_ptr<UnitArena> arena_;
};

std::vector<Phrase> Group(PathBuilder& path) {
    std::vector<Phrase> phrases;
    EXPECT_EQ(GroupPhrases(path.lattice, phrases), 0);
    LinkPhrases(phrases);
    return phrases;
}

TEST(PhraseGrouping, OneWordIsOnePhraseWithoutLink) {
    PathBuilder path;
    path.Add(1);
    auto phrases = Group(path);
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_EQ(phrases[0].head, -1);
    EXPECT_EQ(phrases[0].headClass, 1);
    EXPECT_EQ(phrases[0].endingClass, 50);
}

TEST(PhraseGrouping, EmptyPathHasNoPhrase) {
    PathBuilder path;
    std::vector<Phrase> phrases;
    EXPECT_EQ(GroupPhrases(path.lattice, phrases), -1);
}

TEST(PhraseGrouping, ClassesAndLinksOfASentence) {
    // noun + binding particle, noun + case particle, verb stem + ending, "。"
    PathBuilder path;
    // The seven codes fall into four phrases: 1 160, 1 142, 91 412, and 534 alone.
    for (int code : {1, 160, 1, 142, 91, 412, 534}) path.Add(code);
    auto phrases = Group(path);
    ASSERT_EQ(phrases.size(), 4u);
    const int heads[] = {1, 1, 6, 998};
    // -1 marks an ending class that is not checked.
    const int endings[] = {11, 3, -1, 998};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(phrases[i].headClass, heads[i]) << i;
        if (endings[i] >= 0) {
            EXPECT_EQ(phrases[i].endingClass, endings[i]) << i;
        }
    }
    // Both noun phrases modify the verb; the verb modifies nothing across "。".
    EXPECT_EQ(phrases[0].head, 2);
    EXPECT_EQ(phrases[0].kind, 2);
    EXPECT_EQ(phrases[1].head, 2);
    EXPECT_EQ(phrases[1].kind, 1);
    EXPECT_EQ(phrases[2].head, -1);
    EXPECT_EQ(phrases[3].head, -1);
}

TEST(PhraseGrouping, PhraseAfterAPrefixIsClassedByTheWordAfterIt) {
    const struct {
        std::vector<int> codes;
        int headClass;
    } cases[] = {
        {{82, 1}, 1},         // prefix + noun
        {{82, 9}, 1},         // prefix + pronoun
        {{741, 91, 412}, 6},  // verb prefix + stem + ending
        {{82}, 999},          // a prefix alone
    };
    for (const auto& k : cases) {
        PathBuilder path;
        for (int code : k.codes) path.Add(code);
        std::vector<Phrase> phrases;
        ASSERT_EQ(GroupPhrases(path.lattice, phrases), 0);
        ASSERT_EQ(phrases.size(), 1u) << k.codes.front();
        EXPECT_EQ(phrases[0].headClass, k.headClass) << k.codes.front();
    }
}

// A link from i to h must point to the right, and no phrase between them may link beyond h. With a
// link from 0 to 3, phrase 1 may link to 2 or 3 but not to 4; a phrase without a link has -1 and
// passes.
TEST(PhraseGrouping, LinksNeverCross) {
    const std::vector<std::vector<int>> sentences = {
        {1, 149, 1, 160, 1, 142, 91, 412},
        {73, 1, 149, 1, 140, 24, 91, 412, 1, 142, 97, 457},
        {1, 142, 1, 149, 1, 160, 1, 140, 91, 412, 534, 1, 160},
    };
    for (const auto& codes : sentences) {
        PathBuilder path;
        for (int code : codes) path.Add(code);
        auto phrases = Group(path);
        for (size_t i = 0; i < phrases.size(); ++i) {
            const int h = phrases[i].head;
            if (h < 0) continue;
            EXPECT_GT(h, int(i));
            for (int k = int(i) + 1; k < h; ++k)
                EXPECT_LE(phrases[size_t(k)].head, h) << "phrase " << k << " crosses " << i;
        }
    }
}

TEST(PhraseGrouping, EndingClassZeroLinksNowhere) {
    // A last word whose right triple is (10, 5): its ending class is 0.
    PathBuilder path;
    LatticeNode* odd = path.Add(127);
    // Has to follow Add, which fills the attributes from the code and would overwrite these
    // values.
    odd->attributePair[3] = 10, odd->attributePair[4] = 5;
    path.Add(24);
    path.Add(91);
    path.Add(412);
    auto phrases = Group(path);
    // There must be a later phrase to link to, or the missing link would prove nothing.
    ASSERT_GE(phrases.size(), 2u);
    EXPECT_EQ(phrases[0].endingClass, 0);
    EXPECT_EQ(phrases[0].head, -1);
}

}  // namespace
}  // namespace kelva::lgproc
