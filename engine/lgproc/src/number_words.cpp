/*
 * Makes the words from which numbers are rebuilt and provides the link operations that put them on
 * the path. DigitWord picks a character from kNumerals, BuiltInWord finds its row in kBuiltIns and
 * fills a new record, and NewPathNode wraps a record in a node for ReplaceRun to link in. A null
 * word passes through NewPathNode as a null node, so callers can nest the calls and test once. The
 * link operations leave segments and division pieces to the caller. Text is read in two-byte
 * characters.
 */
#include "number_words.h"

#include <cstring>

#include "char_classes.h"

namespace kelva::lgproc {

namespace {

struct BuiltIn {
    const char* surface;
    const char* reading;
    uint8_t accent;
    uint16_t code;
};

const BuiltIn kBuiltIns[] = {
    {"．", "ピリオド", 1, kCodeSentenceEnd},
    {"・", "チューテン", 1, kCodeComma},
    {"、", "テン", 0, kCodeComma},
    {"十", "ジュー", 1, kCodePlace},
    {"百", "ヒャク", 0, kCodePlace},
    {"千", "セン", 1, kCodePlace},
    {"万", "マン", 1, kCodeUnit},
    {"億", "オク", 1, kCodeUnit},
    {"兆", "チョー", 1, kCodeUnit},
    {"京", "ケー", 1, kCodeUnit},
    {"垓", "ガイ", 1, kCodeUnit},
    {"〇", "ゼロ", 1, kCodeDigit},
    {"一", "イチ", 2, kCodeDigit},
    {"二", "ニ", 1, kCodeDigit},
    {"三", "サン", 0, kCodeDigit},
    {"四", "ヨン", 1, kCodeDigit},
    {"五", "ゴ", 0, kCodeDigit},
    {"六", "ロク", 0, kCodeDigit},
    {"七", "ナナ", 1, kCodeDigit},
    {"八", "ハチ", 0, kCodeDigit},
    {"九", "キュー", 1, kCodeDigit},
};

// Numerals in value order.
const char kNumerals[] = "〇一二三四五六七八九幾何数十百千万億兆京垓";

}  // namespace

// The index equals the value for the first ten characters alone; after them it is a rank, so 十
// gives 13 and DigitValue turns it into -1. The bound 21 is the length of kNumerals and has to
// change with it.
int NumeralValue(SjisChar c) {
    for (int v = 0; v < 21; ++v)
        if (CharAt(kNumerals, size_t(v) * 2) == c) return v;
    return kNotNumeral;
}

int DigitValue(SjisChar c) {
    if (IsDigit(c)) return c - 0x824F;
    const int v = NumeralValue(c);
    return v <= 9 ? v : -1;
}

WordRecord* BuiltInWord(UnitArena& arena, SjisChar c) {
    for (const BuiltIn& b : kBuiltIns) {
        if (CharAt(b.surface, 0) != c) continue;
        WordRecord* w = NewWordRecord(arena, b.surface, b.reading, 0);
        if (w) w->posCode = b.code, w->accentType = b.accent, w->kind = kWordSystem;
        return w;
    }
    return nullptr;
}

WordRecord* DigitWord(UnitArena& arena, int value) {
    return BuiltInWord(arena, CharAt(kNumerals, size_t(value) * 2));
}

// The item flags go in at creation because they determine the size of the item data, which is
// copied last.
WordRecord* WithReading(UnitArena& arena, const WordRecord& word, std::string_view reading) {
    const uint8_t items = word.itemFlags;
    WordRecord* w = NewWordRecord(arena, word.Surface(), reading, items);
    if (!w) return nullptr;
    w->posCode = word.posCode;
    w->accentType = word.accentType;
    std::memcpy(w->attributes, word.attributes, sizeof w->attributes);
    w->kind = word.kind;
    std::memcpy(const_cast<uint8_t*>(w->Items()), word.Items(), WordRecord::ItemsSize(items));
    return w;
}

// The node comes back unlinked and without a piece; the caller supplies both. Position flags are
// copied from like, including any run marks.
LatticeNode* NewPathNode(UnitArena& arena, const WordRecord* word, const LatticeNode& like,
                         int start, int length) {
    auto* node = word ? arena.New<LatticeNode>() : nullptr;
    if (!node) return nullptr;
    node->word = word;
    node->posCode = int16_t(word->posCode);
    node->start = uint16_t(start);
    node->length = uint16_t(length);
    node->flags = kNodeOnPath | (like.flags & kNodeAfterNoPause);
    node->positionFlags = like.positionFlags;
    if (!SetAttributePair(*node)) return nullptr;
    return node;
}

// nodes may contain members of the old run, as Break passes them, so both outer neighbours are
// read before relinking starts. They must exist.
void ReplaceRun(LatticeNode* first, LatticeNode* last, const std::vector<LatticeNode*>& nodes) {
    LatticeNode* before = first->prev;
    LatticeNode* after = last->next;
    LatticeNode* prev = before;
    for (LatticeNode* n : nodes) {
        prev->next = n;
        n->prev = prev;
        prev = n;
    }
    prev->next = after;
    after->prev = prev;
}

void MovePathNode(LatticeNode* n, LatticeNode* after) {
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->prev = after;
    n->next = after->next;
    after->next->prev = n;
    after->next = n;
}

// The attribute pair is set again with the code, so the two stay in step; the word record keeps
// its own posCode.
bool Recode(LatticeNode& n, int code) {
    n.posCode = int16_t(code);
    return SetAttributePair(n);
}

bool SurfaceAll(const LatticeNode& n, bool (*test)(SjisChar)) {
    const std::string_view s = n.word->Surface();
    // Without this an empty surface would pass any test.
    if (s.empty()) return false;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (!test(CharAt(s, i))) return false;
    return true;
}

bool IsKatakanaOrLongVowel(SjisChar c) {
    return IsKatakana(c) || c == ch::kLongVowel;
}

bool IsLetterCharacter(SjisChar c) {
    return IsLetter(c);
}

}  // namespace kelva::lgproc
