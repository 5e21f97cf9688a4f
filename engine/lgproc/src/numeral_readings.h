// Finishes the numeral words: the contextual form of every numeral, place
// word, unit word and counter (sound changes, native readings before
// native counters), numeral accents, and boundaries between numbers.
#pragma once

#include "word_lattice.h"

namespace kelva::lgproc {

// Returns 0, -1 (the path lacks its ends) or -3 (arena full).
int ReadNumbers(const Lattice& lattice, int numericMode, int signMode, UnitArena& arena);

}  // namespace kelva::lgproc
