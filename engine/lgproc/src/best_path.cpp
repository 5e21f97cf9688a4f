/*
 * Picks the highest-scoring chain of words from the start node to the end node of a lattice.
 * SelectBestPath scores each word against the words ending before it, using AdjustedConnectionType
 * for the kind of join and ConnectionCost for its value, then follows bestPrev back from the end
 * to link the path. Costs are zero or negative numbers added to the score, so larger is better.
 * The position chain is changed during the search and restored afterwards, and the free-standing
 * spaces are linked into the path last.
 */
#include "best_path.h"

#include <limits>
#include <vector>

#include "grammar.h"
#include "lng_codes.h"
#include "platform/byte_order.h"

namespace kelva::lgproc {

namespace {

constexpr int64_t kPlainPenalty = 1000000;
constexpr int64_t kGapPenalty = 1027199;
constexpr int64_t kExtraBonus = 35;
constexpr int64_t kUserBonus = 70;
constexpr int64_t kPairPenalty = 5000;

uint8_t FlagsA(const LatticeNode& n) {
    return n.word->attributes[0];
}
uint8_t FlagsB(const LatticeNode& n) {
    return n.word->attributes[1];
}
bool In(int code, int low, int high) {
    return code >= low && code <= high;
}

// The cost is read from the very start of the items, so it has to be the first item of a record
// that has one. It is two bytes, high byte first.
int64_t CostItem(const LatticeNode& n) {
    if (!(n.word->itemFlags & kItemCost)) return 0;
    const uint8_t* p = n.word->Items();
    return kelva::platform::LoadBe16(p);
}

// Left words of codes 2, 5, 9 and 10 dislike right words with the matching
// bit of attribute byte C; some attribute-byte-D pairs never sit together.
int64_t PairPenalty(const LatticeNode& l, const LatticeNode& r) {
    const uint8_t rc = r.word->attributes[2];
    const bool byCode = (l.posCode == 2 && (rc & 0x10)) || (l.posCode == 5 && (rc & 0x20)) ||
                        (l.posCode == 9 && (rc & 0x40)) || (l.posCode == 10 && (rc & 0x80));
    const uint8_t ld = l.word->attributes[3], rd = r.word->attributes[3];
    const bool byPair =
        ((ld & 0x1) && (rd & 0x2)) || ((ld & 0x4) && (rd & 0x1)) || ((ld & 0x8) && (rd & 0x10));
    // The penalty counts once, even when both conditions hold: -5000, not -10000.
    return byCode || byPair ? -kPairPenalty : 0;
}

// The first adjustment that applies decides the type.
uint8_t FirstAdjustment(uint8_t type, const LatticeNode& l, const LatticeNode& r) {
    const int lc = l.posCode, rc = r.posCode;
    if (type == '2' &&
        ((In(lc, 536, 547) && In(rc, 548, 631)) || (In(lc, 632, 643) && In(rc, 644, 727)))) {
        // The two words must share bit 0x10 or bit 0x20. Flags 0x30 and 0x20 share 0x20 and keep
        // '2'; 0x10 and 0x20 share nothing and give 0, the forbidden type.
        const uint8_t both = FlagsA(l) & FlagsA(r);
        return (both & 0x10) || (both & 0x20) ? type : 0;
    }
    if (type == 'F') return (FlagsA(r) & 0x40) ? '#' : '(';
    if (type == '2' && (FlagsA(r) & 0x1)) return '3';
    if (lc == 98 && (rc == 467 || rc == 472) && !(FlagsA(l) & 0x8)) return 0;
    if (l.attributePair[3] == 1 && r.attributePair[0] == 1) {
        // Types 13 and '-' cost less than ',' (-17200 is worse, so they lose more score), and they
        // are kept here instead of being raised to ','.
        const bool keeps = type == 13 || type == '-';
        // The range 40 to 49 covers the characters from '(' to '1', so '-' (45) becomes ')' while
        // the number 13 becomes '>'. Both results cost -11800.
        const auto closing = [type] { return uint8_t(type >= 40 && type <= 49 ? ')' : '>'); };
        // The right word's flags are tested before the left word's, so they win when both would
        // apply.
        if ((FlagsB(r) & 0x5) && rc != 3) return keeps ? type : ',';
        if (FlagsB(r) & 0x8) return closing();
        if ((FlagsB(l) & 0x3) && lc != 3) return keeps ? type : ',';
        if (FlagsB(l) & 0x10) return closing();
    }
    return type;
}

}  // namespace

int64_t ConnectionCost(uint8_t type) {
    switch (type) {
        // Forbidden is a very low score, not an exclusion: the search still takes such a join when
        // a word has no better predecessor.
        case 0:
            return kForbiddenCost;
        case 12:
        case '.':
            return -12100;
        case 13:
        case '-':
            return -17200;
        case 17:
        case '/':
            return -27200;
        case 20:
        case ',':
        case '5':
        case '6':
            return -12200;
        case 30:
            return -1000;
        case ' ':
            return -2000;
        case '#':
            return -990;
        case '(':
            return -10000;
        case ')':
        case '>':
            return -11800;
        case '2':
        case '7':
            return 0;
        case '3':
            return -200;
        case '<':
            return -11500;
        case '=':
            return -11550;
        default:
            return -12000;
    }
}

uint8_t AdjustedConnectionType(const LatticeNode& l, const LatticeNode& r) {
    if (!l.hasAttributePair || !r.hasAttributePair) return 0;
    // The sides cross over: the left class belongs to the right word and the right class to the
    // left word. Swapping them would look up a different join.
    const int leftClass = ConnectionClasses(r)[0], rightClass = ConnectionClasses(l)[1];
    uint8_t type = grammar::ConnectionType(leftClass, rightClass);
    if (type > 0) type = FirstAdjustment(type, l, r);
    // These hold for every type.
    if (l.posCode == 506 && (FlagsA(r) & 0x40)) type = '#';
    if (l.posCode == 2 && (FlagsA(r) & 0x4)) type = '7';
    const uint8_t rMajor = r.attributePair[0];
    if ((rMajor == 2 || rMajor == 8 || rMajor == 9 || rMajor == 10) && (FlagsB(l) & 0x20))
        type = '(';
    if (rMajor == 1 && (FlagsB(l) & 0x40)) type = 10;
    if (l.word->kind == kWordPlain && l.posCode == 1 && r.posCode == 131) type = '<';
    return type;
}

int SelectBestPath(PositionTable& table, UnitArena& arena, Lattice& lattice) {
    Position* items = table.items;
    const int last = table.count;

    // Filler nodes for single uncovered positions between covered ones.
    for (int p = 2; p < last; ++p) {
        // Neighbours must be covered on both sides, so a run of two or more open positions gets no
        // filler and is left to the gap penalty.
        if (items[p].firstStarting || items[p].firstEnding) continue;
        if (!items[p - 1].firstEnding || !items[p + 1].firstStarting) continue;
        WordRecord* w = NewWordRecord(arena, "　", "", 0);
        if (!w) return kLngMemory;
        w->posCode = kCodeComma;
        w->kind = kWordSystem;
        LatticeNode* n = AddNode(arena, table, p, 1, w);
        if (!n) return kLngMemory;
        // Without an attribute pair AdjustedConnectionType would start and end at 0, making the
        // filler forbidden on both sides.
        SetAttributePair(*n);
    }

    // Free-standing spaces leave the position chain for the search.
    std::vector<int> spaces;
    for (int p = 1; p <= last; ++p) {
        bool space = false, longer = false;
        for (const LatticeNode* n = items[p].firstStarting; n; n = n->nextStarting)
            space |= n->posCode == kCodeSpace, longer |= n->length > 1;
        for (const LatticeNode* n = items[p].firstEnding; n; n = n->nextEnding)
            longer |= n->length > 1;
        // A position where a longer word starts or ends has to stay in the chain, or the search
        // would lose that word.
        if (!space || longer) continue;
        // Only the neighbours are relinked. The removed position keeps its own prev and next,
        // which the later loop needs to put it back.
        items[items[p].prev].next = items[p].next;
        items[items[p].next].prev = items[p].prev;
        spaces.push_back(p);
    }

    // Left to right: the words starting at the next position against the
    // words ending at the nearest position where words end.
    for (int p = 0; p != last + 1; p = items[p].next) {
        int q = p;
        int64_t gap = 0;
        while (q > 0 && !items[q].firstEnding) q = items[q].prev, ++gap;
        for (LatticeNode* r = items[items[p].next].firstStarting; r; r = r->nextStarting) {
            r->bestPrev = nullptr;
            r->bestScore = std::numeric_limits<int64_t>::min();
            const int64_t rLength = r->word->surfaceLength;
            for (LatticeNode* l = items[q].firstEnding; l; l = l->nextEnding) {
                // A word no path reaches still holds the lowest int64 score; adding a negative
                // cost to that would overflow.
                if (l != lattice.start && !l->bestPrev) continue;
                const uint8_t type = AdjustedConnectionType(*l, *r);
                const int64_t lLength = l->word->surfaceLength;
                // Squared lengths favour long words: one of length 4 earns 16, two of length 2
                // earn 8. Type '2' takes back the square the left word earned earlier.
                int64_t score = rLength * rLength - (type == '2' ? lLength * lLength : 0) +
                                (l == lattice.start ? 0 : l->bestScore) + ConnectionCost(type) +
                                PairPenalty(*l, *r) - kGapPenalty * gap;
                if (r->word->kind == kWordPlain || (r->kind & kNodeUserSymbol))
                    score -= kPlainPenalty;
                // These bonuses look at the left word, so the last word of the path gets its bonus
                // when the end node is scored.
                if (l->word->kind == kWordExtra) score += kExtraBonus;
                if (l->word->kind == kWordUser) score += kUserBonus;
                const int64_t lCost = l == lattice.start ? 0 : l->costSum;
                // On equal scores the larger sum of cost items wins; if that is equal too, the
                // word met first stays.
                if (!r->bestPrev || score > r->bestScore ||
                    (score == r->bestScore &&
                     lCost > (r->bestPrev == lattice.start ? 0 : r->bestPrev->costSum))) {
                    r->bestScore = score;
                    r->bestPrev = l;
                    r->costSum = lCost + CostItem(*r);
                }
            }
        }
    }

    LatticeNode* end = lattice.end;
    // A path going straight from start to end holds no word and counts as a failure.
    if (!end->bestPrev || end->bestPrev == lattice.start) return kLngUnit;
    for (LatticeNode* n = end; n != lattice.start; n = n->bestPrev) {
        n->prev = n->bestPrev;
        n->bestPrev->next = n;
        n->flags |= kNodeOnPath;
    }
    lattice.start->flags |= kNodeOnPath;

    // Spaces go back in front of the word that follows them, last first so
    // that runs of spaces keep their order.
    for (auto it = spaces.rbegin(); it != spaces.rend(); ++it) {
        // With spaces at 3 and 4, position 4 goes back first, so its node is already on the path
        // when 3 looks for the word starting at 4.
        const int p = *it;
        items[items[p].prev].next = uint16_t(p);
        items[items[p].next].prev = uint16_t(p);
        LatticeNode* after = nullptr;
        for (LatticeNode* n = lattice.start->next; n && !after; n = n->next)
            if (n->start == items[p].next) after = n;
        // When no word on the path starts there, the position returns to the chain but its space
        // stays off the path.
        if (!after) continue;
        LatticeNode* space = nullptr;
        for (LatticeNode* n = items[p].firstStarting; n; n = n->nextStarting) {
            // The loop goes on after the first space, because a dot node later in the list may
            // still replace it.
            if (n->posCode == kCodeSpace && !space) space = n;
            // Between two numerals a space reads as the dot.
            if (after->posCode == 12 && after->prev &&
                (after->prev->posCode == 12 || after->prev->posCode == 17 ||
                 after->prev->posCode == 18) &&
                n->posCode == 16 && n->word->Surface() == "・") {
                space = n;
                break;
            }
        }
        if (!space) continue;
        space->prev = after->prev;
        space->next = after;
        after->prev->next = space;
        after->prev = space;
        space->flags |= kNodeOnPath;
    }
    return kLngOk;
}

}  // namespace kelva::lgproc
