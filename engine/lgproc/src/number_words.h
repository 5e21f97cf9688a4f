// The numeral and symbol words the library makes itself, and the path
// helpers that the number stages share.
#pragma once

#include <string_view>
#include <vector>

#include "lattice_node.h"
#include "unit_arena.h"
#include "word_lattice.h"

namespace kelva::lgproc {

enum NumeralCode : uint16_t {
    kCodeDigit = 12,
    kCodeNumeralPrefix = 13,
    kCodeNumeralWord = 14,
    kCodeCounter = 15,
    kCodeNumeralDot = 16,
    kCodePlace = 17,
    kCodeUnit = 18,
    kCodeApproximate = 19,
};

// Numeral values: 〇-九 0-9, 幾 何 数 10-12, 十 百 千 13-15, 万-垓 16-20;
// kNotNumeral for anything else (full-width digits included).
constexpr int kNotNumeral = 9999;
int NumeralValue(SjisChar c);
// The value 0-9 of a digit or kanji numeral character, or -1.
int DigitValue(SjisChar c);

// A fresh word record of the built-in word whose surface is c (kind 2),
// or null when c has none or the arena is full.
WordRecord* BuiltInWord(UnitArena& arena, SjisChar c);
// The built-in digit word of value 0-9.
WordRecord* DigitWord(UnitArena& arena, int value);
// A copy of the record with another reading.
WordRecord* WithReading(UnitArena& arena, const WordRecord& word, std::string_view reading);

// A path node for the word covering [start, start + length), with the
// given node's path facts; null when the arena is full or the code unknown.
LatticeNode* NewPathNode(UnitArena& arena, const WordRecord* word, const LatticeNode& like,
                         int start, int length);
// Replaces the run first..last of the path by the nodes (in order).
void ReplaceRun(LatticeNode* first, LatticeNode* last, const std::vector<LatticeNode*>& nodes);
// Takes n out of the path and puts it after `after`.
void MovePathNode(LatticeNode* n, LatticeNode* after);
// Gives the node another code (and its attribute pair); false when unknown.
bool Recode(LatticeNode& n, int code);

inline SjisChar FirstChar(const LatticeNode& n) {
    return n.word->surfaceLength ? CharAt(n.word->Surface(), 0) : 0;
}
inline bool IsSingle(const LatticeNode& n, SjisChar c) {
    return n.word->surfaceLength == 1 && FirstChar(n) == c;
}
inline bool IsNumeralWord(const LatticeNode* n) {
    return n && (n->posCode == kCodeDigit || n->posCode == kCodePlace || n->posCode == kCodeUnit);
}
// All characters pass the test (false for an empty surface).
bool SurfaceAll(const LatticeNode& n, bool (*test)(SjisChar));
bool IsKatakanaOrLongVowel(SjisChar c);
bool IsLetterCharacter(SjisChar c);

}  // namespace kelva::lgproc
