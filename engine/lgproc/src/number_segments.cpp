/*
 * Rewrites the chosen path of a unit, a doubly linked list of word nodes between two end nodes, so
 * that numbers, loanwords, letter runs and currency signs can be read. InsertSymbols settles dots
 * and sets digit commands apart; ClassifyNumberSegments records typed runs as first and last
 * nodes, the input of ReadNumberSegments and ReadSigns, which replace or move nodes. The segments
 * point into the live list, so code that splices words also updates first and last, and a segment
 * left without words has a null first. Division pieces of replaced nodes are carried over through
 * JoinPieces.
 */
#include "number_segments.h"

#include <array>

#include "char_classes.h"
#include "lng_codes.h"
#include "number_words.h"

namespace kelva::lgproc {

namespace {

constexpr uint32_t kRunBegins = 0x2, kRunEnds = 0x4;
// Place values reach 垓, the sixth group of four digits.
constexpr size_t kMaxPlaceValueDigits = 24;

// Lets the loops below run from start->next to end without null checks. A path without words,
// where start->next is end, also passes, and the loops then do nothing.
bool PathIsWhole(const Lattice& lattice) {
    return lattice.start && lattice.end && lattice.start->next && lattice.end->prev;
}

bool EndsInHiragana(const LatticeNode& n) {
    const std::string_view s = n.word->Surface();
    return !s.empty() && IsHiragana(CharAt(s, s.size() - 2));
}

// A comma-class word without text that keeps two things apart.
LatticeNode* Filler(UnitArena& arena, const LatticeNode& at) {
    // The empty surface makes Classify return kIn1, so a filler lands in a kSegmentOther segment
    // and splits the numbers on its two sides.
    WordRecord* w = NewWordRecord(arena, "", "", 0);
    if (!w) return nullptr;
    w->posCode = kCodeComma;
    w->kind = kWordSystem;
    return NewPathNode(arena, w, at, at.start, 1);
}

void InsertAfter(LatticeNode* at, LatticeNode* n) {
    n->prev = at;
    n->next = at->next;
    at->next->prev = n;
    at->next = n;
}

// Input classes of the segment machine and their columns in the table.
enum Input { kIn1, kIn2, kIn10, kIn14, kIn15, kIn18, kIn19, kIn23, kInSkip };

// One table entry. Going through 3.14 from state 1, 3 opens kSegmentNumber {2, 3}, the point opens
// kSegmentPoint {4, 1}, 1 opens kSegmentDecimals {3, 1} and 4 extends it {3, 2}.
struct Move {
    int8_t next;  // 0: no entry
    // 1 and 3 open a segment whose type is the number of the next state, so states and SegmentType
    // values have to agree; 2 extends the current segment, 4 opens a kSegmentOther, 5 extends a
    // kSegmentOther or opens one.
    int8_t action;
};
// [state 1-9][input]; the next state and the action.
// clang-format off
constexpr Move kMachine[10][8] = {
    {},
    {{1, 5}, {2, 3}, {1, 5}, {5, 3}, {6, 3}, {7, 3}, {0, 0}, {9, 3}},
    {{1, 4}, {2, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {1, 4}, {9, 1}},
    {{1, 4}, {3, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {1, 4}, {9, 1}},
    {{1, 4}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {0, 0}, {9, 1}},
    {{1, 4}, {2, 1}, {4, 1}, {5, 2}, {6, 1}, {7, 1}, {0, 0}, {9, 1}},
    {{1, 4}, {2, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 1}, {0, 0}, {9, 1}},
    {{1, 4}, {7, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}},
    {{1, 4}, {7, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}},
    {{1, 4}, {2, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}},
};
// clang-format on

bool IsSeparatorMark(const LatticeNode& n) {
    return IsSingle(n, ch::kSpace) || IsSingle(n, ch::kColon) || IsSingle(n, ch::kOpenParen) ||
           IsSingle(n, ch::kCloseParen);
}

bool HasNumberPrefixFlag(const LatticeNode* n) {
    return n && n->word && (n->word->attributes[3] & 0x40);
}

bool IsPathWord(const Lattice& lattice, const LatticeNode* n) {
    return n && n != lattice.start && n != lattice.end;
}

// The text is tested before the word's code, so a katakana or letter word gets its class whatever
// its posCode. state matters for kIn19, numericMode for kIn18.
Input Classify(const Lattice& lattice, const LatticeNode& n, int state, int numericMode) {
    if (!n.word) return kInSkip;
    if (n.word->surfaceLength == 0) return kIn1;
    if (SurfaceAll(n, IsKatakanaOrLongVowel)) return kIn14;
    if (SurfaceAll(n, IsLetterCharacter)) return kIn15;
    const LatticeNode* prev = IsPathWord(lattice, n.prev) ? n.prev : nullptr;
    const LatticeNode* next = IsPathWord(lattice, n.next) ? n.next : nullptr;
    if ((IsSingle(n, ch::kPeriod) || IsSingle(n, ch::kMiddleDot)) && IsNumeralWord(prev) && next &&
        next->posCode == kCodeDigit)
        return kIn10;
    // kIn18 leads to state 7 from every state, and the digits are then read one by one. A flagged
    // prefix causes it when it stands right before the digit or with one or two separator marks
    // between.
    if (numericMode != 2 && n.posCode == kCodeDigit) {
        if (HasNumberPrefixFlag(prev)) return kIn18;
        if (prev && IsSeparatorMark(*prev)) {
            const LatticeNode* before = IsPathWord(lattice, prev->prev) ? prev->prev : nullptr;
            if (HasNumberPrefixFlag(before)) return kIn18;
            if (before && IsSeparatorMark(*before) && IsPathWord(lattice, before->prev) &&
                HasNumberPrefixFlag(before->prev))
                return kIn18;
        }
        // A missing neighbour counts as a comma. When no digit, numeral prefix or code 16 to 19
        // stands before it, the zero of ０１２ gives kIn18 and the run becomes kSegmentDigits; the
        // zeros of １００ follow a digit and stay in the number.
        const int p = prev ? int(prev->posCode) : int(kCodeComma);
        if (IsSingle(n, ch::kKanjiZero) || IsSingle(n, ch::kDigitZero))
            if (!(p == kCodeDigit || p == kCodeNumeralPrefix || (p >= 16 && p <= 19)) && next &&
                next->posCode == kCodeDigit)
                return kIn18;
    }
    // A hyphen or parenthesis inside a digit-by-digit run opens a kSegmentDigitsWithMarks, and the
    // digit after it returns to state 7, so 03, hyphen, 12 gives three segments.
    if (state == 7 &&
        (IsSingle(n, ch::kHyphen) || IsSingle(n, ch::kOpenParen) || IsSingle(n, ch::kCloseParen)) &&
        prev && prev->posCode == kCodeDigit && next && next->posCode == kCodeDigit)
        return kIn19;
    // These carry the digit code, but DigitValue gives -1 for them, so they would vanish from a
    // number that is rebuilt from its digit values.
    if (n.posCode == kCodeDigit && n.word->surfaceLength == 1 &&
        (IsSingle(n, 0x8AF4) || IsSingle(n, 0x89BD) || IsSingle(n, 0x9094)))  // 幾 何 数
        return kIn1;
    if (n.posCode == kCodeDigit) return kIn2;
    if (n.posCode == kCodePlace || n.posCode == kCodeUnit) return kIn23;
    return kIn1;
}

bool BeginsWithNumber(const LatticeNode* n) {
    return n && n->word && n->word->surfaceLength && IsNumberChar(FirstChar(*n));
}

}  // namespace

DividedPiece* JoinPieces(const std::vector<LatticeNode*>& nodes, DividedTextList* list) {
    DividedPiece* first = nullptr;
    DividedPiece* last = nullptr;
    // Read before the loop clears the pieces. A null piece on the last node means that no piece
    // ends where the run ends.
    const bool lastEnds = nodes.back()->piece != nullptr;
    for (LatticeNode* n : nodes) {
        if (!n->piece) continue;
        if (!first) first = n->piece;
        last = n->piece;
        n->piece = nullptr;
    }
    if (!first || !list) return first;
    DividedPiece* joined = list->Merge(first, last);
    // A piece that ended inside the run now goes on to where the run's
    // text ends.
    if (!lastEnds && list->PrependToNext(joined)) return nullptr;
    return joined;
}

// Works in two passes: the first settles dots and copies position flags onto the nodes, the second
// puts fillers around the runs those flags mark. A filler added during the first pass could stand
// between a dot and the neighbour it is tested against.
int InsertSymbols(const Lattice& lattice, const PositionTable& positions, UnitArena& arena) {
    if (!PathIsWhole(lattice)) return kLngUnit;
    for (LatticeNode* n = lattice.start->next; n != lattice.end; n = n->next) {
        LatticeNode* prev = IsPathWord(lattice, n->prev) ? n->prev : nullptr;
        LatticeNode* next = IsPathWord(lattice, n->next) ? n->next : nullptr;
        if (n->posCode == kCodeSpace && IsSingle(*n, ch::kMiddleDot) && prev && next &&
            EndsInHiragana(*prev) && IsHiragana(FirstChar(*next)))
            if (!Recode(*n, kCodeComma)) return kLngUnit;
        if (n->posCode == kCodeNumeralDot &&
            (IsSingle(*n, ch::kPeriod) || IsSingle(*n, ch::kMiddleDot)) &&
            !(IsNumeralWord(prev) && IsNumeralWord(next))) {
            LatticeNode* replacement =
                NewPathNode(arena, BuiltInWord(arena, FirstChar(*n)), *n, n->start, n->length);
            if (!replacement) return kLngMemory;
            replacement->piece = n->piece;
            ReplaceRun(n, n, {replacement});
            // The old node is off the path now, so the flags set below have to go to the
            // replacement.
            n = replacement;
        }
        // Positions count from 1. For a word over positions 4 to 6, the begin bit comes from 4,
        // the end bit from 6 and the flags above the low four bits from 4.
        if (n->start >= 1 && n->End() <= positions.count) {
            const uint32_t first = positions.items[n->start].flags;
            const uint32_t last = positions.items[n->End()].flags;
            n->positionFlags = (first & ~0xFu) | (first & kRunBegins) | (last & kRunEnds);
        }
    }
    // A digit command stands apart from the words around it.
    for (LatticeNode* n = lattice.start->next; n != lattice.end; n = n->next) {
        if (n->positionFlags & kRunBegins) {
            LatticeNode* f = Filler(arena, *n);
            if (!f) return kLngMemory;
            InsertAfter(n->prev, f);
        }
        if (n->positionFlags & kRunEnds) {
            LatticeNode* f = Filler(arena, *n);
            if (!f) return kLngMemory;
            InsertAfter(n, f);
            // The filler copied n's position flags, kRunEnds among them. Without this step the
            // loop would visit it next and add fillers until the arena is full.
            n = f;
        }
    }
    return kLngOk;
}

int ClassifyNumberSegments(const Lattice& lattice, const NumberSettings& settings,
                           std::vector<NumberSegment>& segments) {
    segments.clear();
    if (!PathIsWhole(lattice)) return kLngUnit;
    int state = 1;
    NumberSegment* current = nullptr;
    auto start = [&](LatticeNode* n, int type) {
        segments.push_back({type, n, n});
        // push_back may move the vector's storage, so current has to be taken again after it.
        current = &segments.back();
    };
    for (LatticeNode* n = lattice.start->next; n != lattice.end; n = n->next) {
        const Input in = Classify(lattice, *n, state, settings.numericMode);
        if (in == kInSkip) continue;
        Move m = kMachine[state][in];
        if (!m.next) continue;
        // Two numbers that touch at the edge of a digit command stay separate: instead of
        // extending the current segment, the word opens a new one of the same type.
        if ((state == 2 || state == 3 || state == 7) && m.action == 2 &&
            ((n->positionFlags & kRunBegins) ||
             (IsPathWord(lattice, n->prev) && (n->prev->positionFlags & kRunEnds))) &&
            BeginsWithNumber(n) && BeginsWithNumber(n->prev))
            m.action = 1;
        switch (m.action) {
            case 1:
            case 3:
                start(n, m.next);
                break;
            case 2:
                current->last = n;
                break;
            case 4:
                start(n, kSegmentOther);
                break;
            case 5:
                if (current && current->type == kSegmentOther)
                    current->last = n;
                else
                    start(n, kSegmentOther);
                break;
        }
        state = m.next;
    }
    return kLngOk;
}

namespace {

struct Reader {
    const Lattice& lattice;
    std::vector<NumberSegment>& segments;
    const NumberSettings& settings;
    const PositionTable& positions;
    UnitArena& arena;
    DividedTextList* list;

    // Returns a copy of the run's nodes, so callers can relink the path while they go over it.
    std::vector<LatticeNode*> Words(const NumberSegment& s) const {
        std::vector<LatticeNode*> words;
        if (!s.first) return words;
        for (LatticeNode* n = s.first;; n = n->next) {
            words.push_back(n);
            if (n == s.last || n == lattice.end) break;
        }
        return words;
    }
    // Returns 0, which no SegmentType has, past the end and for emptied segments, so callers can
    // look ahead without bounds tests.
    int TypeAt(size_t i) const {
        return i < segments.size() && segments[i].first ? segments[i].type : 0;
    }

    // Puts the nodes in place of the segment's words; the last one ends
    // the words' piece.
    int Replace(NumberSegment& s, std::vector<LatticeNode*>& nodes) {
        const std::vector<LatticeNode*> words = Words(s);
        if (nodes.empty() || words.empty()) return kLngOk;
        nodes.back()->piece = JoinPieces(words, list);
        ReplaceRun(words.front(), words.back(), nodes);
        s.first = nodes.front();
        s.last = nodes.back();
        return kLngOk;
    }

    LatticeNode* Made(WordRecord* w, const NumberSegment& s, uint32_t extraFlags = 0) {
        // Each made node covers the whole segment: for words over positions 4 to 6 it gets start 4
        // and length 3. s.first and s.last must still be the old words, so this comes before
        // Replace.
        const int start = s.first->start;
        LatticeNode* n = NewPathNode(arena, w, *s.first, start, s.last->End() - start + 1);
        if (n) n->flags |= extraFlags;
        return n;
    }

    int OneByOne(NumberSegment& s) {
        std::vector<int> digits;
        bool placeValues = false;
        for (LatticeNode* w : Words(s)) {
            placeValues |= (w->positionFlags & kPosPlaceValues) != 0;
            const std::string_view surface = w->word->Surface();
            for (size_t i = 0; i + 1 < surface.size(); i += 2)
                if (int v = DigitValue(CharAt(surface, i)); v >= 0) digits.push_back(v);
        }
        // A place-value flag on one word decides for the whole run. Passing true keeps a digit
        // flag in the same run from turning the result back into single digits.
        if (placeValues && digits.size() <= kMaxPlaceValueDigits) return PlaceValues(s, 0, true);
        return DigitByDigit(s, digits);
    }

    int DigitByDigit(NumberSegment& s, const std::vector<int>& digits) {
        std::vector<LatticeNode*> nodes;
        for (int d : digits) {
            LatticeNode* n = Made(DigitWord(arena, d), s, kNodeDigitByDigit);
            if (!n) return kLngMemory;
            nodes.push_back(n);
        }
        return Replace(s, nodes);
    }

    // Reads the digits in groups of four from the right and closes a group with its unit. 10500
    // has two groups: 1 gives 一 万, then 0500 gives 五 百. A digit flag on one word switches the
    // whole run to single digits, unless ignoreDigitFlag is set.
    int PlaceValues(NumberSegment& s, int nextType, bool ignoreDigitFlag = false) {
        std::vector<int> digits;
        bool oneByOne = false;
        for (LatticeNode* w : Words(s)) {
            oneByOne |= !ignoreDigitFlag && (w->positionFlags & kPosDigits) != 0;
            const std::string_view surface = w->word->Surface();
            for (size_t i = 0; i + 1 < surface.size(); i += 2)
                if (int v = DigitValue(CharAt(surface, i)); v >= 0) digits.push_back(v);
        }
        if (oneByOne) return DigitByDigit(s, digits);
        // Leading zeros are spoken one by one before the number, so 007 gives 〇 〇 七. For a lone 0
        // no digits remain, groups is 0 and the loop below does not run.
        size_t zeros = 0;
        while (zeros < digits.size() && digits[zeros] == 0) ++zeros;
        // More digits would need a seventh group, and kUnits ends with the sixth.
        if (digits.size() - zeros > kMaxPlaceValueDigits) return DigitByDigit(s, digits);
        std::vector<LatticeNode*> nodes;
        auto add = [&](WordRecord* w, uint32_t flags) {
            LatticeNode* n = Made(w, s, flags);
            if (!n) return false;
            nodes.push_back(n);
            return true;
        };
        for (size_t i = 0; i < zeros; ++i)
            if (!add(DigitWord(arena, 0), kNodeDigitByDigit)) return kLngMemory;
        static const SjisChar kPlaces[] = {0, 0x8F5C, 0x9553, 0x90E7};  // 十 百 千
        static const SjisChar kUnits[] = {0, 0x969C, 0x89AD, 0x929B, 0x8B9E, 0x9AB4};  // 万-垓
        const size_t n = digits.size() - zeros;
        const int groups = int((n + 3) / 4);
        for (int g = groups; g >= 1; --g) {
            bool any = false;
            for (int place = 4; place >= 1; --place) {
                // Counts from 0 at the ones digit: g 2 and place 3 give 6, the digit that stands
                // for hundreds of 万.
                const size_t fromRight = size_t((g - 1) * 4 + place - 1);
                if (fromRight >= n) continue;
                const int d = digits[zeros + n - 1 - fromRight];
                if (d == 0) continue;
                any = true;
                // A one is left out before 十 and 百, and before 千 in the lowest group, so 1100
                // gives 千 百. When a numeral word follows, it is kept before 千: 1000 before 万 gives
                // 一 千.
                const bool silentOne =
                    d == 1 && (place == 2 || place == 3 ||
                               (place == 4 && g == 1 && nextType != kSegmentNumeralWords));
                if (!silentOne && !add(DigitWord(arena, d), 0)) return kLngMemory;
                if (place >= 2 && !add(BuiltInWord(arena, kPlaces[place - 1]), 0))
                    return kLngMemory;
            }
            // A group of four zeros has no unit either: 100000000 gives 一 億 without 万.
            if (any && g >= 2 && !add(BuiltInWord(arena, kUnits[g - 1]), 0)) return kLngMemory;
        }
        return Replace(s, nodes);
    }

    // Replaces a dictionary word by the one-character fallback words at
    // its positions; false when a position has none.
    bool CharacterNodes(LatticeNode* w, std::vector<LatticeNode*>& out) {
        if (w->word->kind == kWordPlain && w->length == 1) {
            out.push_back(w);
            return true;
        }
        // On a false return, out may already hold characters of earlier positions; Break then
        // drops its whole list.
        for (int p = w->start; p <= w->End(); ++p) {
            if (p < 1 || p > positions.count) return false;
            LatticeNode* found = nullptr;
            for (LatticeNode* c = positions.items[p].firstStarting; c; c = c->nextStarting)
                if (c->length == 1 && c->word->kind == kWordPlain) {
                    found = c;
                    break;
                }
            if (!found) return false;
            out.push_back(found);
        }
        return true;
    }

    // Breaks every dictionary word of the run into characters; false (and
    // nothing changed) when one cannot be broken.
    bool Break(NumberSegment& s) {
        std::vector<LatticeNode*> words = Words(s), chars;
        for (LatticeNode* w : words)
            if (!CharacterNodes(w, chars)) return false;
        for (LatticeNode* c : chars) {
            // A one-character word that CharacterNodes handed back unchanged is already on the
            // path and keeps its code and flags.
            if (c->flags & kNodeOnPath) continue;
            c->flags |= kNodeOnPath;
            c->positionFlags = positions.items[c->start].flags & ~0xFu;
            if (!Recode(*c, 1)) return false;
        }
        // The last character may itself be one of the old words; JoinPieces clears its piece
        // before the result is stored there.
        chars.back()->piece = JoinPieces(words, list);
        ReplaceRun(words.front(), words.back(), chars);
        s.first = chars.front();
        s.last = chars.back();
        return true;
    }

    static bool HasPlainWord(const std::vector<LatticeNode*>& words) {
        for (LatticeNode* w : words)
            if (w->word->kind == kWordPlain) return true;
        return false;
    }

    int Loanword(NumberSegment& s) {
        std::vector<LatticeNode*> words = Words(s);
        // A single word, or a run without one-character fallback words, keeps the readings it has.
        if (words.size() < 2 || !HasPlainWord(words)) return kLngOk;
        if (!Break(s)) return kLngOk;
        words = Words(s);
        int surface = 0, reading = 0;
        for (LatticeNode* w : words)
            surface += w->word->surfaceLength, reading += w->word->readingLength;
        std::vector<std::pair<size_t, size_t>> pieces;  // [from, to) of words
        if (surface < 128 && reading <= kMaxLoanwordReading) {
            pieces.push_back({0, words.size()});
        } else {
            // Pieces of at most 15 words from the end, none starting with a
            // kana that cannot begin a word.
            size_t to = words.size();
            while (to > 0) {
                // With 20 words the first cut falls at 5, giving [5, 20) and then [0, 5). If word
                // 5 begins with a long vowel mark, the cut moves on to 6, giving [6, 20) and [0,
                // 6). Stopping at to - 1 leaves at least one word in a piece, so the loop ends.
                size_t from = to > 15 ? to - 15 : 0;
                while (from < to - 1 && from > 0 && !CanBegin(FirstChar(*words[from]))) ++from;
                pieces.insert(pieces.begin(), {from, to});
                to = from;
            }
        }
        std::vector<LatticeNode*> joined;
        for (auto [from, to] : pieces) {
            std::string text, read;
            for (size_t k = from; k < to; ++k)
                text += words[k]->word->Surface(), read += words[k]->word->Reading();
            WordRecord* w = NewWordRecord(arena, text, read, 0);
            if (!w) return kLngMemory;
            w->posCode = 1;
            w->kind = kWordLoanword;
            w->accentType = LoanwordAccent(read);
            LatticeNode* n = NewPathNode(arena, w, *words[from], words[from]->start,
                                         words[to - 1]->End() - words[from]->start + 1);
            if (!n) return kLngMemory;
            std::vector<LatticeNode*> part(words.begin() + std::ptrdiff_t(from),
                                           words.begin() + std::ptrdiff_t(to));
            n->piece = JoinPieces(part, list);
            joined.push_back(n);
        }
        ReplaceRun(words.front(), words.back(), joined);
        s.first = joined.front();
        s.last = joined.back();
        return kLngOk;
    }

    static bool CanBegin(SjisChar c) {
        return !IsSmallKana(c) && c != ch::kLongVowel && c != ch::kSmallTsu && c != ch::kN;
    }

    int Letters(NumberSegment& s) {
        std::vector<LatticeNode*> words = Words(s);
        if (words.size() < 2) return kLngOk;
        bool dictionary = false;
        for (LatticeNode* w : words) dictionary |= w->word->kind != kWordPlain;
        // A run that mixes dictionary words with one-character fallback words is broken into
        // characters; if Break returns false, the run goes on with its words.
        if (dictionary && HasPlainWord(words)) Break(s);
        return kLngOk;
    }

    int Silence(LatticeNode* n, int code) {
        // A node holds its word as const, so a new record takes its place. The code is set on the
        // record and on the node, which keep separate copies.
        WordRecord* w = WithReading(arena, *n->word, "");
        if (!w) return kLngMemory;
        w->posCode = uint16_t(code);
        n->word = w;
        return Recode(*n, code) ? kLngOk : kLngUnit;
    }

    int Other(size_t i) {
        NumberSegment& s = segments[i];
        const std::vector<LatticeNode*> words = Words(s);
        // A middle dot between katakana segments, or a middle dot or hyphen between letter
        // segments, separates parts of one expression: it loses its reading and becomes a space
        // word.
        if (words.size() == 1 && i > 0 &&
            (IsSingle(*words[0], ch::kMiddleDot) || IsSingle(*words[0], ch::kHyphen))) {
            const int before = TypeAt(i - 1), after = TypeAt(i + 1);
            LatticeNode* next = words[0]->next;
            const bool katakana = IsSingle(*words[0], ch::kMiddleDot) &&
                                  before == kSegmentKatakana && after == kSegmentKatakana &&
                                  IsKatakanaOrLongVowel(FirstChar(*next));
            const bool letters =
                before == kSegmentLetters && after == kSegmentLetters && IsLetter(FirstChar(*next));
            if (katakana || letters) return Silence(words[0], kCodeSpace);
        }
        // In sign mode 1 a hyphen that no numeral follows is silenced as a closing symbol, while
        // one before a number keeps its reading. Hyphens at place-value positions are left alone
        // too.
        if (settings.signMode != 1) return kLngOk;
        for (LatticeNode* w : words)
            if (IsSingle(*w, ch::kHyphen) && w->word->kind == kWordSystem &&
                w->posCode == kCodeOtherSymbol && !(w->positionFlags & kPosPlaceValues) &&
                !IsNumeralWord(w->next))
                if (int r = Silence(w, kCodeClosing)) return r;
        return kLngOk;
    }

    int Run() {
        // Decimal points first, while the digits on both sides are digits.
        for (NumberSegment& s : segments) {
            // For 10.5 the second pass leaves 十, a kCodePlace word, before the point, and the
            // digit test on the left would then fail.
            if (s.type != kSegmentPoint || !s.first) continue;
            LatticeNode* p = s.first;
            if ((IsSingle(*p, ch::kPeriod) || IsSingle(*p, ch::kMiddleDot)) &&
                p->word->kind != kWordUser && p->prev->posCode == kCodeDigit &&
                p->next->posCode == kCodeDigit) {
                WordRecord* w = WithReading(arena, *p->word, "テン");
                if (!w) return kLngMemory;
                w->accentType = 0;
                p->word = w;
            }
        }
        const int mode = settings.numericMode;
        for (size_t i = 0; i < segments.size(); ++i) {
            NumberSegment& s = segments[i];
            if (!s.first) continue;
            int r = kLngOk;
            switch (s.type) {
                case kSegmentOther:
                    r = Other(i);
                    break;
                case kSegmentNumber: {
                    // Two points mark a numbering rather than a decimal: in mode 1, 12.3.4 begins
                    // with 一 二, but 12.3 with 十 二.
                    const bool dotted = TypeAt(i + 1) == kSegmentPoint &&
                                        TypeAt(i + 2) == kSegmentDecimals &&
                                        TypeAt(i + 3) == kSegmentPoint;
                    r = mode == 3 || (mode == 1 && dotted) ? OneByOne(s)
                                                           : PlaceValues(s, TypeAt(i + 1));
                    break;
                }
                case kSegmentDecimals: {
                    // In mode 2 the decimals of 3.14 are still read as 一 四, but in 1.23.45 neither
                    // part passes this test, so 23 and 45 are read with place values.
                    const bool afterPoint = i >= 2 && TypeAt(i - 1) == kSegmentPoint &&
                                            TypeAt(i - 2) == kSegmentNumber &&
                                            TypeAt(i + 1) != kSegmentPoint;
                    r = mode != 2 || afterPoint ? OneByOne(s) : PlaceValues(s, TypeAt(i + 1));
                    break;
                }
                case kSegmentKatakana:
                    r = Loanword(s);
                    break;
                case kSegmentLetters:
                    r = Letters(s);
                    break;
                case kSegmentDigits:
                    r = OneByOne(s);
                    break;
                default:
                    break;
            }
            if (r) return r;
        }
        return kLngOk;
    }
};

}  // namespace

// Small kana do not count as morae. コンピューター gives コ ン ピ ー タ ー, so k starts at 4, a long vowel, and
// steps back to 3, ピ. k can run down to 0 when no other mora is left.
int LoanwordAccent(std::string_view reading) {
    std::vector<SjisChar> morae;
    for (size_t i = 0; i + 1 < reading.size(); i += 2) {
        const SjisChar c = CharAt(reading, i);
        if (!IsSmallKana(c)) morae.push_back(c);
    }
    const int m = int(morae.size());
    if (m <= 1) return 0;
    if (m == 2) return 1;
    int k = m - 2;  // the third mora from the end, counted from 1
    while (k >= 1 && (morae[size_t(k - 1)] == ch::kSmallTsu || morae[size_t(k - 1)] == ch::kN ||
                      morae[size_t(k - 1)] == ch::kLongVowel))
        --k;
    return k;
}

int ReadNumberSegments(const Lattice& lattice, std::vector<NumberSegment>& segments,
                       const NumberSettings& settings, const PositionTable& positions,
                       UnitArena& arena, DividedTextList* list) {
    if (!PathIsWhole(lattice)) return kLngUnit;
    Reader reader{lattice, segments, settings, positions, arena, list};
    return reader.Run();
}

int ReadSigns(const Lattice& lattice, std::vector<NumberSegment>& segments, UnitArena& arena,
              DividedTextList* list) {
    if (!PathIsWhole(lattice)) return kLngUnit;
    for (size_t i = 0; i < segments.size(); ++i) {
        NumberSegment& s = segments[i];
        if (s.type != kSegmentOther || !s.first) continue;
        LatticeNode* sign = s.last;
        if (sign->posCode != kCodeCounter || sign->word->surfaceLength != 1 ||
            !IsCurrencySign(FirstChar(*sign)))
            continue;
        // kCodePlace is accepted because a rewritten number can open with a place word, as 10 does
        // with 十.
        if (sign->next->posCode != kCodeDigit && sign->next->posCode != kCodePlace) continue;
        // 0 can stand for no number found, because j starts at i + 1 or later.
        size_t lastNumber = 0;
        int points = 0;
        for (size_t j = i + 1; j < segments.size() && segments[j].first; ++j) {
            const int t = segments[j].type;
            if (t == kSegmentNumber || t == kSegmentDecimals || t == kSegmentNumeralWords)
                lastNumber = j;
            else if (t == kSegmentPoint)
                ++points;
            else
                break;
        }
        // A number was found, so segments[i + 1] exists when it is read. With two or more points,
        // as in 1.2.3, the sign stays in front.
        if (!lastNumber || points >= 2 || segments[i + 1].first != sign->next) continue;
        // Collected before the move, while the nodes are still in text order, so that JoinPieces
        // sees the first and last piece correctly.
        std::vector<LatticeNode*> moved{sign};
        for (LatticeNode* n = sign->next;; n = n->next) {
            moved.push_back(n);
            if (n == segments[lastNumber].last) break;
        }
        LatticeNode* before = sign->prev;
        if (s.first == sign)
            s.first = s.last = nullptr;
        else
            s.last = before;
        // Once the sign is gone, a digit before it would touch the number behind it; the filler
        // keeps them apart.
        if (before != lattice.start && before->posCode == kCodeDigit) {
            LatticeNode* f = Filler(arena, *sign);
            if (!f) return kLngMemory;
            InsertAfter(before, f);
            if (!s.first) s.first = f;
            s.last = f;
        }
        // The sign now lies behind the last number's segment and belongs to no segment's range.
        MovePathNode(sign, segments[lastNumber].last);
        sign->piece = JoinPieces(moved, list);
    }
    // A sign that still has no numeral before it is not read as a counter and gets code 1.
    for (LatticeNode* n = lattice.start->next; n != lattice.end; n = n->next)
        if (n->posCode == kCodeCounter && n->word->surfaceLength == 1 &&
            IsCurrencySign(FirstChar(*n)) && !IsNumeralWord(n->prev))
            if (!Recode(*n, 1)) return kLngUnit;
    return kLngOk;
}

}  // namespace kelva::lgproc
