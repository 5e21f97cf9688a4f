// Prepares the chosen path for numbers, symbols, loanwords and letters:
// settles dots and dashes, cuts the path into typed segments and rewrites
// digit strings as numeral words, katakana runs as loanwords and letter
// runs as letters.
#pragma once

#include <string_view>
#include <vector>

#include "position_table.h"
#include "text_division.h"
#include "word_lattice.h"

namespace kelva::lgproc {

enum SegmentType : uint8_t {
    kSegmentOther = 1,
    kSegmentNumber = 2,
    kSegmentDecimals = 3,
    kSegmentPoint = 4,
    kSegmentKatakana = 5,
    kSegmentLetters = 6,
    kSegmentDigits = 7,
    kSegmentDigitsWithMarks = 8,
    kSegmentNumeralWords = 9,
};

struct NumberSegment {
    int type = kSegmentOther;
    LatticeNode* first = nullptr;  // null: the segment lost its words
    LatticeNode* last = nullptr;
};

struct NumberSettings {
    int numericMode = 1;
    int signMode = 1;
};

// Each returns 0, -1 (the path lacks its ends) or -3 (arena full).
int InsertSymbols(const Lattice& lattice, const PositionTable& positions, UnitArena& arena);
int ClassifyNumberSegments(const Lattice& lattice, const NumberSettings& settings,
                           std::vector<NumberSegment>& segments);
int ReadNumberSegments(const Lattice& lattice, std::vector<NumberSegment>& segments,
                       const NumberSettings& settings, const PositionTable& positions,
                       UnitArena& arena, DividedTextList* list);
// Joins the pieces of the nodes into one (null when none has a piece) and
// clears them on the nodes.
DividedPiece* JoinPieces(const std::vector<LatticeNode*>& nodes, DividedTextList* list);
// Sign mode 1: a currency sign before a number moves behind it; list may
// be null (no division).
int ReadSigns(const Lattice& lattice, std::vector<NumberSegment>& segments, UnitArena& arena,
              DividedTextList* list);

// Accent type of a joined loanword: the third mora from the end, moved
// back over a moraic obstruent, nasal or long vowel.
int LoanwordAccent(std::string_view reading);

// Longest joined loanword reading, in characters.
constexpr int kMaxLoanwordReading = 16;

}  // namespace kelva::lgproc
