/*
 * Edits the doubly linked word path in place through two entry points. SplitCompounds puts a
 * phrase's member words where its single node stood; MergeWords goes the other way and makes one
 * node out of several words, first after honorific prefixes and then for a stem with its ending.
 * New records and nodes come from the arena, and the nodes they replace are only unlinked. Both
 * entry points first check that the path has its start and end nodes, since the passes relink
 * neighbours on both sides.
 */
#include "path_reshape.h"

#include <cstring>
#include <string>

#include "char_classes.h"
#include "lng_codes.h"
#include "phrase_table.h"

namespace kelva::lgproc {

namespace {

// Stem, ending and following codes do not overlap. Merged words get code 1 or 2, which is in none
// of the three sets, so a merged word is not taken for a stem or an ending again.
bool IsStem(int code) {
    return (code >= 90 && code <= 98) || (code >= 536 && code <= 547) ||
           (code >= 632 && code <= 643);
}

bool IsEnding(int code) {
    static constexpr int kEndings[] = {402, 410, 418, 426, 433, 441, 449, 457, 465, 549, 556,
                                       563, 570, 577, 584, 591, 598, 605, 612, 619, 626, 645,
                                       652, 659, 666, 673, 680, 687, 694, 701, 708, 715, 722};
    for (int e : kEndings)
        if (code == e) return true;
    return false;
}

bool IsFollowing(int code) {
    return (code >= 250 && code <= 259) || (code >= 279 && code <= 298) || code == 305 ||
           code == 308;
}

// Code and surface must both match, so other words with code 80 or 81 do not start a merge.
bool IsPrefix(const LatticeNode& n) {
    const std::string_view s = n.word->Surface();
    return (n.posCode == 80 || n.posCode == 81) && (s == "お" || s == "御");
}

// A joining word is known by its code or by one attribute bit. Unlike a stem, it needs no ending
// after it.
bool IsJoining(const LatticeNode& n) {
    return n.posCode == 99 || n.posCode == 100 || (n.word->attributes[2] & 0x2);
}

// Replaces the run first..last of the path by node.
void Replace(LatticeNode* first, LatticeNode* last, LatticeNode* node) {
    // Only the outer neighbours are relinked; the replaced nodes keep their own links. first->prev
    // and last->next must exist, which holds for words between the start and end nodes.
    node->prev = first->prev;
    node->next = last->next;
    first->prev->next = node;
    last->next->prev = node;
    node->flags |= kNodeOnPath;
}

// A node over the run first..last with a word of the given code and the
// concatenated surface and reading; null when the arena is full.
LatticeNode* MergedNode(UnitArena& arena, LatticeNode* first, LatticeNode* last, int code,
                        std::string reading) {
    std::string surface;
    for (LatticeNode* n = first;; n = n->next) {
        surface += n->word->Surface();
        if (n == last) break;
    }
    WordRecord* w = NewWordRecord(arena, surface, reading, 0);
    auto* node = w ? arena.New<LatticeNode>() : nullptr;
    if (!node) return nullptr;
    w->posCode = uint16_t(code);
    w->kind = kWordMerged;
    node->word = w;
    node->posCode = int16_t(code);
    node->start = first->start;
    // End() is the last position covered, not the one after it, so a run from 3 to 6 has length 4.
    node->length = uint16_t(last->End() - first->start + 1);
    // The merged word begins where the first word did, so that word's no-pause flag is the one
    // kept.
    node->flags = first->flags & kNodeAfterNoPause;
    SetAttributePair(*node);
    return node;
}

bool PathIsWhole(const Lattice& lattice) {
    return lattice.start && lattice.end && lattice.start->next && lattice.end->prev;
}

// The honorific pass: a prefix, then stems with their endings and joining
// words, merged into one word.
int MergeHonorifics(const Lattice& lattice, UnitArena& arena) {
    for (LatticeNode* n = lattice.start->next; n && n != lattice.end;) {
        if (!IsPrefix(*n)) {
            n = n->next;
            continue;
        }
        LatticeNode* prefix = n;
        LatticeNode* w = prefix->next;
        // The prefix must be followed by a stem with its ending or a joining word.
        if (w != lattice.end && IsStem(w->posCode) && w->next != lattice.end &&
            IsEnding(w->next->posCode))
            w = w->next->next;
        else if (w != lattice.end && IsJoining(*w))
            w = w->next;
        else {
            n = prefix->next;
            continue;
        }
        // From here on w is the first word not yet taken, so the run is prefix to w->prev. For
        // prefix, stem, ending, joining word and then some other word, w stops at the last and
        // four words merge.
        bool merge = true;
        while (w != lattice.end) {
            if (IsJoining(*w)) {
                w = w->next;
            } else if (IsStem(w->posCode)) {
                if (w->next == lattice.end || !IsEnding(w->next->posCode)) {
                    // A stem without its ending ends the search: merge what came before
                    // when a word other than a stem follows it, else nothing.
                    merge = w->next != lattice.end && !IsStem(w->next->posCode);
                    break;
                }
                w = w->next->next;
            } else {
                break;
            }
        }
        if (!merge) {
            // The search goes on at the lone stem; the prefix and the words between stay separate.
            n = w;
            continue;
        }
        std::string reading;
        for (LatticeNode* m = prefix; m != w; m = m->next) reading += m->word->Reading();
        // A kana takes two bytes in Shift-JIS, so this swaps just the first kana: ゴ followed by ヨミ
        // becomes オヨミ.
        if (prefix->word->Surface() == "御" && reading.size() >= 2) reading.replace(0, 2, "オ");
        LatticeNode* merged = MergedNode(arena, prefix, w->prev, 2, reading);
        if (!merged) return kLngMemory;
        // The accent is set on node and record alike, because a reader such as JoinStems looks at
        // the node first and falls back on the record.
        merged->accentType = 0;
        const_cast<WordRecord*>(merged->word)->accentType = 0;
        merged->kind |= kNodeMergedHonorific;
        Replace(prefix, w->prev, merged);
        n = IsPrefix(*w) ? w : merged->next;
    }
    return kLngOk;
}

// The stem-and-ending pass.
int JoinStems(const Lattice& lattice, UnitArena& arena) {
    // q is the word after the candidate pair, r the ending and p the stem. Replace changes only
    // what lies before q, so the walk can go on from q.
    for (LatticeNode* q = lattice.start->next; q && q != lattice.end; q = q->next) {
        LatticeNode* r = q->prev;
        if (r == lattice.start || r->prev == lattice.start) continue;
        LatticeNode* p = r->prev;
        if (!IsFollowing(q->posCode) || !IsEnding(r->posCode) || !IsStem(p->posCode)) continue;
        if (q->posCode >= 279 && q->posCode <= 298 && q->next && q->next->posCode >= 107 &&
            q->next->posCode <= 115)
            continue;
        const WordRecord& pw = *p->word;
        const WordRecord& rw = *r->word;
        if (!pw.surfaceLength || !pw.readingLength || !rw.surfaceLength || !rw.readingLength)
            continue;
        // The limits are inclusive: reading lengths 10 and 6 still join, 10 and 7 do not.
        if (pw.surfaceLength + rw.surfaceLength > kMaxJoinedSurface ||
            pw.readingLength + rw.readingLength > kMaxJoinedReading)
            continue;
        std::string reading = std::string(pw.Reading()) + std::string(rw.Reading());
        LatticeNode* joined = MergedNode(arena, p, r, 1, reading);
        if (!joined) return kLngMemory;
        const int morae = MoraLength(reading);
        // An accent set on the node wins over the one in the record.
        const uint8_t stemAccent = p->accentType != kAccentUnset ? p->accentType : pw.accentType;
        // An accented stem gives a short word an accent equal to its mora count: 3 morae give 3.
        // Four or more morae give 0, as does a stem whose accent is 0 or not given.
        const uint8_t accent =
            uint8_t(morae < 4 && stemAccent > 0 && stemAccent != kAccentNotGiven ? morae : 0);
        const_cast<WordRecord*>(joined->word)->accentType = accent;
        joined->flags |= kNodeJoined;
        if (p->posCode >= 536 && p->posCode <= 547) joined->flags |= kNodeJoinedAdjective;
        Replace(p, r, joined);
    }
    return kLngOk;
}

}  // namespace

// Members are laid side by side from the phrase's start, each moving the position on by its
// surface length. The new nodes do not carry kNodePhrase, so they are not split again. A phrase
// without members simply drops out of the path.
int SplitCompounds(const Lattice& lattice, UnitArena& arena) {
    if (!PathIsWhole(lattice)) return kLngUnit;
    for (LatticeNode* n = lattice.start->next; n && n != lattice.end; n = n->next) {
        if (!(n->flags & kNodePhrase) || !n->phrase) continue;
        LatticeNode* before = n->prev;
        LatticeNode* after = n->next;
        LatticeNode* prev = before;
        int start = n->start;
        for (const WordRecord* member : n->phrase->members) {
            WordRecord* w = static_cast<WordRecord*>(arena.Allocate(member->length));
            auto* m = w ? arena.New<LatticeNode>() : nullptr;
            if (!m) return kLngMemory;
            // The record is copied in full, so the code change below does not reach the phrase's
            // own member.
            std::memcpy(w, member, member->length);
            m->word = w;
            m->posCode = int16_t(w->posCode);
            // The lone "ん" of a phrase is the negative auxiliary.
            if (w->Surface() == "ん" && w->posCode == 1) m->posCode = 251, w->posCode = 251;
            m->start = uint16_t(start);
            m->length = w->surfaceLength;
            m->kind = kNodeOrdinary;
            m->flags = kNodeOnPath | (n->flags & kNodeAfterNoPause);
            m->phrase = n->phrase;
            SetAttributePair(*m);
            start += w->surfaceLength;
            prev->next = m;
            m->prev = prev;
            prev = m;
        }
        prev->next = after;
        after->prev = prev;
        // n has left the path, so the loop resumes from the last new node, whose next is the word
        // after the phrase.
        n = prev;
    }
    return kLngOk;
}

// Honorifics go first: the stems and endings they absorb are gone from the path by the time
// JoinStems looks for pairs.
int MergeWords(const Lattice& lattice, UnitArena& arena) {
    if (!PathIsWhole(lattice)) return kLngUnit;
    if (int r = MergeHonorifics(lattice, arena)) return r;
    return JoinStems(lattice, arena);
}

}  // namespace kelva::lgproc
