// Text division: cuts each unit into pieces at word-group boundaries and
// sentence ends and hands each piece back as the caller's own text, so
// that the speech can tell which part of its text is being spoken.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "qd7mlg6.h"
#include "word_lattice.h"

namespace kelva::lgproc {

struct DividedPiece {
    std::string text;  // the caller's bytes
    int flags = 0;     // LNG_DIVIDED_*
};

// The pieces of one analysis, in text order.
class DividedTextList {
  public:
    DividedPiece* Append(std::string_view text, int flags);
    // Joins the pieces from first to last (in text order) into first:
    // texts concatenated, flags OR-ed. Returns first.
    DividedPiece* Merge(DividedPiece* first, DividedPiece* last);
    // Puts the piece's text in front of the piece after it and drops the
    // piece; returns the piece after it (null when there is none: then
    // nothing changes).
    DividedPiece* PrependToNext(DividedPiece* piece);
    DividedPiece* Last() { return pieces_.empty() ? nullptr : &pieces_.back(); }
    bool Empty() const { return pieces_.empty(); }
    // Moves the pieces into a chain that FreeDividedTextChain releases;
    // false when memory is exhausted (nothing is handed out then).
    bool Release(LNG_DIVIDEDTEXT** chain);
    void Clear() { pieces_.clear(); }

  private:
    std::list<DividedPiece>::iterator Find(const DividedPiece* piece);
    std::list<DividedPiece> pieces_;
};

// Frees a chain made by DividedTextList::Release (null is fine).
void FreeDividedTextChain(LNG_DIVIDEDTEXT* chain);

// The unit as the caller gave it and where each of its bytes went in the
// normalised text (-1 for a trail byte or a removed character).
struct UnitSource {
    std::string_view text;
    const std::vector<int>* sourceToText = nullptr;
};

// Sets the words' division and sentence flags and appends the unit's
// pieces; each word that ends a piece points at it. Returns 0 or -3.
int DivideText(const Lattice& lattice, int signMode, std::string_view normalised,
               const UnitSource& source, DividedTextList& list);

}  // namespace kelva::lgproc
