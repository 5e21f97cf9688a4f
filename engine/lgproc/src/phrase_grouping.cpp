/*
 * Cuts the chosen lattice path into phrases, gives each a head class and an ending class, and
 * links phrases to later ones. GroupPhrases must run first: it walks the nodes, cuts where a
 * connection type or a symbol calls for it, and has ClassifyPhrase turn the words' attributes into
 * classes. LinkPhrases then scores the ending of a phrase against the classes of the phrases after
 * it. Phrases hold pointers into the lattice, so its nodes must outlive them.
 */
#include "phrase_grouping.h"

#include "best_path.h"
#include "grammar.h"
#include "lng_codes.h"

namespace kelva::lgproc {

namespace {

// A type outside this list, such as 30 or 0, keeps the two words in one phrase. LinkPhrases reads
// '5', '6' and '7' again to set the link across the cut.
bool IsBreakType(uint8_t type) {
    switch (type) {
        case '#':
        case '(':
        case ')':
        case '*':
        case ',':
        case '-':
        case '.':
        case '/':
        case '5':
        case '6':
        case '7':
            return true;
        default:
            return false;
    }
}

// Sentence end, comma and pause symbols.
bool IsPhraseBreakSymbol(int major, int second) {
    return major == 20 && (second == 1 || second == 2 || second == 5);
}

bool IsPunctuation(const LatticeNode* n) {
    return n->posCode == kCodeClosing || n->posCode == kCodeComma || n->posCode == kCodeSentenceEnd;
}

// A prefix (major 7) has no case here and comes out as kClassOther; ClassifyPhrase replaces that
// when another word follows the prefix.
int HeadClassOf(int major) {
    switch (major) {
        case 1:
        case 6:
        case 30:
        case 38:
            return 1;
        case 2:
        case 40:
            return 2;
        case 3:
            return 3;
        case 4:
        case 39:
            return 4;
        case 5:
            return 5;
        case 8:
        case 34:
        case 36:
            return 6;
        case 9:
            return 7;
        case 10:
            return 8;
        case 12:
        case 43:
            return 9;
        case 11:
        case 42:
            return 10;
        case 20:
            return kClassNone;
        default:
            return kClassOther;
    }
}

// The class a prefix takes from the word it stands before.
int HeadClassAfterPrefix(int major) {
    if ((major >= 1 && major <= 5) || (major >= 38 && major <= 40)) return 1;
    if (major == 8 || major == 34 || major == 36) return 6;
    if (major == 9) return 7;
    if (major == 10) return 8;
    return kClassOther;
}

// Forms 4 to 6 have no class of their own and take h, which the caller picks: form 5 with h 45
// gives 45, while form 7 gives 46 whatever h is.
int EndingOfForm(int e, int h) {
    if (e >= 1 && e <= 3) return 44;
    if (e >= 4 && e <= 6) return h;
    if (e == 7) return 46;
    if (e == 8 || e == 13) return 47;
    if (e == 9) return 48;
    if (e == 10 || e == 11) return 49;
    return kClassOther;
}

// The tables are indexed by e from 1, so entry 0 is only a filler; the range tests keep e inside
// them. For d 2 and e 18 the result is kBinding[18], which is 12.
int ParticleEnding(int d, int e) {
    static const int kBinding[19] = {0,  11, 13, 13, 14, 14, 15, 16, 17, 18,
                                     19, 20, 20, 21, 22, 22, 23, 24, 12};
    static const int kConjunctive[21] = {0,  25, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                         35, 36, 37, 37, 38, 39, 40, 41, 42, 26};
    if (d == 1) return e >= 1 && e <= 10 ? e : kClassOther;
    if (d == 2) return e >= 1 && e <= 18 ? kBinding[e] : kClassOther;
    if (d == 3) return e >= 1 && e <= 20 ? kConjunctive[e] : kClassOther;
    if (d == 4) return 43;
    return kClassOther;
}

// In the table -1 stands for the caller's h and 0 for no class. With d 2, e 2 gives h, e 3 gives
// 47 and e 5 gives kClassOther.
int AuxiliaryNounEnding(int d, int e, int h) {
    static const int kByD[7][7] = {
        {}, {0, 44, 44, -1, 46, 47, 48}, {0, 44, -1, 47, 48, 0, 0}, {0, 44, -1, 46, 47, 48, 0}, {},
        {}, {0, 44, -1, 46, 47, 0, 0},
    };
    if (d == 4) return 46;
    if (d == 5) return 44;
    if (d < 1 || d > 6 || e < 1 || e > 6) return kClassOther;
    const int v = kByD[d][e];
    return v < 0 ? h : v == 0 ? kClassOther : v;
}

}  // namespace

void ClassifyPhrase(Phrase& p) {
    const uint8_t* firstPair = p.first->attributePair;
    int head = HeadClassOf(firstPair[0]);
    // A phrase that begins with a prefix is classed by the word the
    // prefix stands before.
    if (firstPair[0] == 7 && p.first != p.last)
        head = HeadClassAfterPrefix(p.first->next->attributePair[0]);
    // A later word of major 8 turns the whole phrase into class 6. The test on first and last
    // keeps a phrase of one word from walking on into its neighbour.
    for (const LatticeNode* n = p.first->next; n && p.first != p.last; n = n->next) {
        if (n->attributePair[0] == 8) head = 6;
        if (n == p.last) break;
    }
    const uint8_t* last = p.last->attributePair;
    if (head == 1 && last[0] == 8 && last[1] == 3) head = 6;
    // Entries 0 to 2 of the pair describe a word's left side and 3 to 5 its right side, so the
    // ending is read from the right side of the last word.
    const int c = last[3], d = last[4], e = last[5];
    // h is fixed before the switch, so the change of head under case 10 does not affect it.
    const int h = head == 1 ? 56 : head == 6 ? 45 : 55;
    int ending = kClassOther;
    switch (c) {
        case 1:
        case 30:
        case 7:
        case 41:
            ending = 50;
            break;
        case 2:
        case 40:
            ending = 51;
            break;
        case 3:
            ending = 52;
            break;
        case 4:
        case 39:
            ending = 53;
            break;
        case 5:
            ending = 54;
            break;
        case 8:
        case 34:
        case 36:
            ending = d == 2 || d == 3 ? 45 : kClassOther;
            break;
        // This case can also set the head class. Its final 0 differs from kClassOther: LinkPhrases
        // skips a phrase with ending 0 before any score is looked up.
        case 10:
            if (d == 1)
                ending = 55, head = 1;
            else if (d == 2 || d == 3)
                ending = 47;
            else if (d == 4)
                ending = 51;
            else
                ending = 0;
            break;
        case 11:
            ending = EndingOfForm(e, h);
            break;
        case 12:
            ending = ParticleEnding(d, e);
            break;
        case 15:
        case 35:
        case 37:
            ending = EndingOfForm(e, 45);
            break;
        case 16:
        case 17:
            ending = EndingOfForm(e, 55);
            break;
        case 20:
            ending = kClassNone;
            break;
        case 38:
            ending = d >= 1 && d <= 4 ? 50 : kClassOther;
            break;
        case 42:
            ending = AuxiliaryNounEnding(d, e, h);
            break;
        case 43:
            ending = d == 1 && e == 1 ? 21 : d == 2 && e == 1 ? 36 : kClassOther;
            break;
        default:
            break;
    }
    p.headClass = head;
    p.endingClass = ending;
}

int GroupPhrases(const Lattice& lattice, std::vector<Phrase>& phrases) {
    phrases.clear();
    // The start and end records are not words; an empty path leaves phrases cleared and returns
    // the error.
    LatticeNode* first = lattice.start->next;
    if (!first || first == lattice.end) return kLngUnit;
    // Spaces are looked through: W is the last word that is not a space.
    LatticeNode* w = first->posCode == kCodeSpace ? nullptr : first;
    for (LatticeNode* n = first->next; n && n != lattice.end; n = n->next) {
        if (n->posCode == kCodeSpace) continue;
        // w is still null when the path opens with a space, so the first word makes no cut and the
        // space stays in its phrase.
        if (w) {
            uint8_t type = AdjustedConnectionType(*w, *n);
            // A stem joined with its continuative ending still takes the
            // auxiliaries and particles that want that form.
            if ((w->flags & kNodeJoined) && type == '-') type = 30;
            // The symbol test reads the left side of n and the right side of w, so a cut falls
            // both before and after a break symbol.
            const bool breaks = (n->kind & kNodeMergedHonorific) || IsBreakType(type) ||
                                IsPhraseBreakSymbol(n->attributePair[0], n->attributePair[1]) ||
                                IsPhraseBreakSymbol(w->attributePair[3], w->attributePair[4]);
            if (breaks) {
                // Spaces before n go to the phrase being closed, whose last node can therefore be
                // a space.
                phrases.push_back({first, n->prev});
                first = n;
            }
        }
        w = n;
    }
    phrases.push_back({first, lattice.end->prev});
    for (Phrase& p : phrases) ClassifyPhrase(p);
    return 0;
}

void LinkPhrases(std::vector<Phrase>& phrases) {
    const int count = int(phrases.size());
    for (Phrase& p : phrases) p.head = -1, p.kind = 0, p.strength = 0;
    // Goes from back to front because the crossing test needs the heads of the phrases between i
    // and j to be settled. The last phrase has nothing after it and keeps head -1.
    for (int i = count - 2; i >= 0; --i) {
        Phrase& p = phrases[size_t(i)];
        int best = -1, bestKind = 0, bestStrength = 0;
        for (int j = i + 1; j < count; ++j) {
            const Phrase& c = phrases[size_t(j)];
            // Punctuation right after p is looked past, but a later one ends the search. With
            // phrases A , B . C, phrase A can reach B but not the full stop or C.
            if (IsPunctuation(c.first) && j > i + 1) break;
            int kind = 0, strength = 0;
            // Ending class 0 and the "none" classes link nowhere.
            const bool linkable = p.endingClass >= 1 && p.endingClass != kClassNone &&
                                  c.headClass != kClassNone && c.endingClass != kClassNone;
            if (linkable) {
                const uint8_t score =
                    grammar::DependencyScore(c.headClass, c.endingClass, p.endingClass);
                // The score packs two numbers: 73 means kind 7 with strength 3.
                kind = score / 10, strength = score % 10;
            }
            if (j == i + 1) {
                // Between neighbours the cases below override the score, even where the classes
                // allowed no link; type 0 cancels it. When no case applies, the score stands.
                const uint8_t type = AdjustedConnectionType(*p.last, *c.first);
                if ((c.first->word && (c.first->word->attributes[0] & 0x40)) &&
                    (p.endingClass == 20 || p.endingClass == 55 || p.endingClass == 56) &&
                    (c.headClass == 6 || c.headClass == 7))
                    kind = 7, strength = 5;
                else if (type == '6' || type == '7')
                    kind = 7, strength = 5;
                else if (type == '5')
                    kind = 2, strength = 1;
                else if (type == 0)
                    kind = 0, strength = 0;
            }
            // A link may not cross one chosen for a later phrase.
            for (int k = i + 1; k < j && strength > 0; ++k) {
                // With i 0 and j 2, a phrase 1 that links to 3 rules out the link 0 to 2. A head
                // equal to j only nests and is allowed.
                const int h = phrases[size_t(k)].head;
                if (h > j) strength = 0;
            }
            // The strict comparison lets the nearest phrase win a tie and keeps strength 0 from
            // being chosen.
            if (strength > bestStrength) best = j, bestKind = kind, bestStrength = strength;
            if (IsPunctuation(c.first) && j > i + 1) break;
        }
        if (best >= 0) p.head = best, p.kind = bestKind, p.strength = bestStrength;
    }
    // Gives a phrase that found no head a weak link to its neighbour when the part-of-speech codes
    // on both sides of the cut fit. A link between neighbours spans no phrase, so it cannot cross
    // another.
    for (int i = 0; i + 1 < count; ++i) {
        Phrase& p = phrases[size_t(i)];
        const int code = p.last->posCode;
        const int next = phrases[size_t(i + 1)].first->posCode;
        if (p.head < 0 && (code == 1 || code == 2 || (code >= 133 && code <= 136)) && next >= 12 &&
            next <= 19)
            p.head = i + 1, p.kind = 3, p.strength = 1;
    }
    // If phrase q - 1 is tied to q by kind 7, a phrase that modifies q is moved to q - 1: links 0
    // to 2 and 1 to 2 become 0 to 1 and 1 to 2. Kind and strength stay as they were. Since q - 1
    // lies after i, its head is read before its own turn can change it.
    for (int i = 0; i < count; ++i) {
        Phrase& p = phrases[size_t(i)];
        const int q = p.head;
        if (q >= 2 && q - 1 != i && phrases[size_t(q - 1)].head == q &&
            phrases[size_t(q - 1)].kind == 7)
            p.head = q - 1;
    }
}

}  // namespace kelva::lgproc
