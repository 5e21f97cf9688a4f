// Readings of a word the analysis left without one, from the analyser's
// reading lattice: every dictionary word that starts at each character
// with its readings. A depth-first walk joins the readings of the paths
// through the word, keeping only paths whose words can follow each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qelanlz.h"

namespace kelva::hconv {

// Where the walk puts its readings: Has tells whether a reading is known
// already, Add keeps a new one and answers whether more are wanted.
class ReadingSink {
  public:
    virtual bool Has(const char* reading) const = 0;
    virtual bool Add(const char* reading, size_t size) = 0;
    virtual size_t Count() const = 0;

  protected:
    ~ReadingSink() = default;
};

// Walks the lattice of text (chars double-byte characters, the lattice's
// own text). firstCode is the first code of the word's first morph.
void WalkReadingLattice(const ylat& lattice, const uint8_t* text, size_t chars, uint8_t firstCode,
                        ReadingSink& sink);

// Whether a word with right code a may be followed by one with left code
// b (both 1..64).
bool LatticeConnects(unsigned a, unsigned b);

}  // namespace kelva::hconv
