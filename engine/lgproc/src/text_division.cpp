/*
 * Decides after which words of a unit a piece of text ends, and cuts the caller's bytes there.
 * DivideText has SetFlags mark the words, then collects surfaces up to each marked word; FindPiece
 * finds where they end in the normalised text, and SourceCut turns that offset into one in the
 * source. Both offsets only move forward, so the pieces follow text order. DividedTextList keeps
 * the pieces in a linked list because words hold plain pointers to them, and Release turns the
 * list into a chain of C structs.
 */
#include "text_division.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "char_classes.h"
#include "lng_codes.h"
#include "number_words.h"

namespace kelva::lgproc {

// The returned pointer stays valid while other pieces come and go, until this piece is erased or
// the list is cleared.
DividedPiece* DividedTextList::Append(std::string_view text, int flags) {
    pieces_.push_back({std::string(text), flags});
    return &pieces_.back();
}

std::list<DividedPiece>::iterator DividedTextList::Find(const DividedPiece* piece) {
    // The pieces a unit works on are the last ones: look from the end.
    for (auto it = pieces_.end(); it != pieces_.begin();)
        if (&*--it == piece) return it;
    return pieces_.end();
}

// The last piece must come after the first; otherwise everything behind first is joined. Pointers
// to the joined pieces are dead afterwards, and only first survives.
DividedPiece* DividedTextList::Merge(DividedPiece* first, DividedPiece* last) {
    auto it = Find(first);
    if (it == pieces_.end() || first == last) return first;
    for (auto next = std::next(it); next != pieces_.end();) {
        const bool end = &*next == last;
        first->text += next->text;
        first->flags |= next->flags;
        next = pieces_.erase(next);
        if (end) break;
    }
    return first;
}

DividedPiece* DividedTextList::PrependToNext(DividedPiece* piece) {
    auto it = Find(piece);
    if (it == pieces_.end() || std::next(it) == pieces_.end()) return nullptr;
    auto next = std::next(it);
    next->text.insert(0, it->text);
    pieces_.erase(it);
    return &*next;
}

void FreeDividedTextChain(LNG_DIVIDEDTEXT* chain) {
    while (chain) {
        LNG_DIVIDEDTEXT* next = chain->next;
        std::free(chain->text);
        std::free(chain);
        chain = next;
    }
}

bool DividedTextList::Release(LNG_DIVIDEDTEXT** chain) {
    LNG_DIVIDEDTEXT* head = nullptr;
    LNG_DIVIDEDTEXT** tail = &head;
    for (const DividedPiece& p : pieces_) {
        auto* node = static_cast<LNG_DIVIDEDTEXT*>(std::calloc(1, sizeof(LNG_DIVIDEDTEXT)));
        char* text = static_cast<char*>(std::malloc(p.text.size() + 1));
        // A node joins the chain only when both allocations succeed, so on failure this pair is
        // freed by hand and the finished nodes through head.
        if (!node || !text) {
            std::free(node);
            std::free(text);
            FreeDividedTextChain(head);
            pieces_.clear();
            return false;
        }
        std::memcpy(text, p.text.data(), p.text.size());
        text[p.text.size()] = '\0';
        node->text = text;
        node->flags = p.flags;
        *tail = node;
        tail = &node->next;
    }
    pieces_.clear();
    if (chain)
        *chain = head;
    else
        FreeDividedTextChain(head);
    return true;
}

namespace {

// Divides allows no break in front of a word with one of these codes. The bounds are inclusive: 72
// counts, 73 does not.
bool IsDependent(int c) {
    return (c >= 30 && c <= 72) || (c >= 101 && c <= 125) || (c >= 140 && c <= 248) ||
           (c >= 250 && c <= 313) || (c >= 379 && c <= 485) || (c >= 490 && c <= 528) ||
           (c >= 548 && c <= 631) || (c >= 644 && c <= 740) || (c >= 753 && c <= 797);
}

bool NeverEnds(int c) {
    return (c >= 80 && c <= 86) || (c >= 137 && c <= 139) || c == 741 || c == 742;
}

// Divides keeps two such words in a row together.
bool IsNumeral(int c) {
    return c >= 12 && c <= 19;
}

bool IsSentenceMark(const LatticeNode& n) {
    return IsSingle(n, ch::kPeriod) || IsSingle(n, ch::kKuten) || IsSingle(n, ch::kExclamation) ||
           IsSingle(n, ch::kQuestion);
}

bool IsCommaMark(const LatticeNode& n) {
    return IsSingle(n, ch::kTouten) || IsSingle(n, ch::kComma);
}

// May a piece end between w and the word n after it?
bool Divides(const LatticeNode& w, const LatticeNode& n, int signMode) {
    // These bars hold in every sign mode and so come first; in mode 2 all other pairs may part.
    if (w.posCode == kCodeSymbolPause || w.posCode == kCodeSpace || IsDependent(n.posCode) ||
        NeverEnds(w.posCode) || (IsNumeral(w.posCode) && IsNumeral(n.posCode)))
        return false;
    if (signMode == 2) return true;
    // The code of n is tried first, and w decides only when n is none of these kinds. An opening
    // bracket may start a piece, while a closing one stays with the word before it: a break may
    // fall between 東京 and （, but not between 東京 and ）.
    switch (n.posCode) {
        case kCodeSymbolPause:
        case kCodeSpace:
            return false;
        case kCodeClosing:
            return IsSingle(n, ch::kOpenParen) &&
                   (w.posCode != kCodeClosing || IsSingle(w, ch::kOpenParen));
        case kCodeComma:
            return !IsCommaMark(n);
        case kCodeOtherSymbol:
            return w.posCode != kCodeClosing || IsSingle(w, ch::kOpenParen);
        case kCodeSymbol:
            return true;
        case kCodeSentenceEnd:
            return !IsSentenceMark(n);
        default:
            break;
    }
    // For a comma or sentence-end word w, SetFlags replaces this result with its own.
    switch (w.posCode) {
        case kCodeClosing:
            return IsSingle(w, ch::kOpenParen);
        case kCodeComma:
            return !IsCommaMark(w);
        case kCodeSentenceEnd:
            return !IsSentenceMark(w);
        default:
            return true;
    }
}

bool IsDigitWord(const LatticeNode& n) {
    return n.word->surfaceLength == 1 && IsNumberChar(CharAt(n.word->Surface(), 0));
}

SjisChar FoldCase(SjisChar c) {
    return IsLowerLetter(c) ? SjisChar(c - 0x21) : c;
}

// Where the collected surfaces end in the normalised text from pos, or
// npos. Spaces before the piece, thousands commas and long-vowel marks
// that the words lack, and differences of letter case are passed over.
size_t FindPiece(std::string_view text, size_t pos, std::string_view words) {
    size_t i = pos, j = 0;
    while (i + 1 < text.size() && CharAt(text, i) == ch::kSpace &&
           (words.empty() || CharAt(words, 0) != ch::kSpace))
        i += 2;
    while (j + 1 < words.size()) {
        if (i + 1 >= text.size()) return std::string_view::npos;
        const SjisChar t = CharAt(text, i), w = CharAt(words, j);
        // A match is tried before a skip, so a comma or long-vowel mark that the words do have is
        // consumed on both sides. With the text １，０００円 and the words １０００円 the comma is skipped,
        // and from position 0 the result is byte 12.
        if (FoldCase(t) == FoldCase(w)) {
            i += 2, j += 2;
        } else if (t == ch::kComma || t == ch::kLongVowel) {
            i += 2;
        } else {
            return std::string_view::npos;
        }
    }
    return i;
}

// The first byte of the caller's unit that went to the normalised text at
// or after offset; the unit's size when none did.
size_t SourceCut(const UnitSource& source, size_t from, size_t offset) {
    const auto& map = *source.sourceToText;
    // Bytes marked -1 are never chosen, so no character is split, and removed line breaks stay
    // with the piece before them: A, line break, B maps to 0, -1, 2, and offset 2 gives a cut at
    // byte 2.
    for (size_t s = from; s < map.size() && s < source.text.size(); ++s)
        if (map[s] >= 0 && size_t(map[s]) >= offset) return s;
    return source.text.size();
}

void SetFlags(const Lattice& lattice, int signMode) {
    LatticeNode* last = lattice.end->prev;
    bool carryDivision = false, carrySentence = false;
    for (LatticeNode* w = lattice.start->next; w != lattice.end; w = w->next) {
        w->divisionFlag = w->sentenceFlag = false;
        if (w != last) w->divisionFlag = Divides(*w, *w->next, signMode);
        LatticeNode* before = w->prev != lattice.start ? w->prev : nullptr;
        // Moves the break in front of w to behind it. When w is the first word, it keeps its own
        // flags.
        auto takeOver = [&] {
            if (!before) return;
            w->divisionFlag = before->divisionFlag, w->sentenceFlag = before->sentenceFlag;
            before->divisionFlag = before->sentenceFlag = false;
        };
        switch (w->posCode) {
            case kCodeSentenceEnd:
                w->divisionFlag = w->sentenceFlag = true;
                break;
            case kCodeComma:
                // After katakana the dot takes over the break, so コーヒー・ and ミルク part behind the
                // dot. After other words the break stays in front of it, as in 東京 and ・大阪.
                if (signMode == 1 && IsSingle(*w, ch::kMiddleDot)) {
                    w->divisionFlag = false;
                    if (before && SurfaceAll(*before, IsKatakanaOrLongVowel)) takeOver();
                } else {
                    w->divisionFlag = true;
                }
                break;
            case kCodeClosing:
                // An opening bracket between two single number characters, as in ３（４, gets no
                // break on either side.
                if (signMode == 1 && IsSingle(*w, ch::kOpenParen) && before &&
                    w->next != lattice.end && IsDigitWord(*before) && IsDigitWord(*w->next)) {
                    w->divisionFlag = w->sentenceFlag = false;
                    before->divisionFlag = before->sentenceFlag = false;
                }
                break;
            case kCodeOtherSymbol:
                if (signMode == 1 && IsSingle(*w, ch::kHyphen)) takeOver();
                break;
            default:
                break;
        }
        w->divisionFlag |= carryDivision;
        w->sentenceFlag |= carrySentence;
        carryDivision = carrySentence = false;
        if (w->posCode == kCodeSpace && signMode == 2 && IsSingle(*w, ch::kSpace) && w != last) {
            carryDivision = w->divisionFlag, carrySentence = w->sentenceFlag;
            w->divisionFlag = w->sentenceFlag = false;
        }
    }
    if (last->posCode != kCodeSentenceEnd && last->posCode != kCodeComma)
        last->divisionFlag = last->sentenceFlag = true;
    // Katakana and letter runs are read as one piece.
    for (LatticeNode* w = lattice.start->next; w != last; w = w->next) {
        const LatticeNode& n = *w->next;
        auto katakanaWord = [](const LatticeNode& x) {
            return x.posCode == 1 && x.word->kind == kWordPlain &&
                   SurfaceAll(x, IsKatakanaOrLongVowel);
        };
        auto letterWord = [](const LatticeNode& x) { return SurfaceAll(x, IsLetterCharacter); };
        if ((katakanaWord(*w) && katakanaWord(n)) || (letterWord(*w) && letterWord(n)))
            w->divisionFlag = w->sentenceFlag = false;
    }
    // The last word ends a piece in any case. After a comma the sentence flag is left as set
    // above, so a unit cut at a comma does not for that reason end a sentence.
    if (last->posCode == kCodeSentenceEnd || last->posCode == kCodeComma)
        last->divisionFlag = true;
    else
        last->divisionFlag = last->sentenceFlag = true;
}

}  // namespace

int DivideText(const Lattice& lattice, int signMode, std::string_view normalised,
               const UnitSource& source, DividedTextList& list) {
    if (!lattice.start || !lattice.end || lattice.start->next == lattice.end) return kLngOk;
    try {
        SetFlags(lattice, signMode);
        LatticeNode* last = lattice.end->prev;
        size_t textPos = 0, cut = 0;
        std::string collected;
        for (LatticeNode* w = lattice.start->next; w != lattice.end; w = w->next) {
            w->piece = nullptr;
            collected += w->word->Surface();
            if (!w->divisionFlag && !w->sentenceFlag) continue;
            const int flags = (w->divisionFlag ? LNG_DIVIDED_DIVISION_POINT : 0) |
                              (w->sentenceFlag ? LNG_DIVIDED_SENTENCE_END : 0);
            // A word without text (a filler) cannot end a piece of its own;
            // the last word takes the rest of the unit in any case.
            if (collected.empty() && w != last) continue;
            const size_t end =
                collected.empty() ? textPos : FindPiece(normalised, textPos, collected);
            // When the words are not found, to stays at cut and leads to the fallback below,
            // except for the last word, which runs to the end of the source.
            size_t to = end == std::string_view::npos ? cut : SourceCut(source, cut, end);
            if (w == last) {
                if (cut >= source.text.size()) break;
                to = source.text.size();
            }
            if (to <= cut) {
                // The words cannot be found in the text: the rest of the unit
                // is one piece that ends the sentence.
                last->piece = list.Append(source.text.substr(cut), 3);
                // The outer loop has not yet cleared the piece pointers of the words after w.
                for (LatticeNode* n = w; n != last; n = n->next) n->piece = nullptr;
                return kLngOk;
            }
            w->piece = list.Append(source.text.substr(cut, to - cut), flags);
            // Both offsets advance together. Here end can be npos only for the last word, after
            // which textPos is not read again.
            cut = to;
            textPos = end;
            collected.clear();
        }
    } catch (const std::bad_alloc&) {
        // Pieces appended before the failure stay in the list.
        return kLngMemory;
    }
    return kLngOk;
}

}  // namespace kelva::lgproc
