// Reshapes the chosen path before numbers and accents: fixed phrases are
// replaced by their member words, honorific prefixes are merged with the
// verb after them, and a verb stem is joined with its ending before the
// words that follow a continuative form.
#pragma once

#include "lattice_node.h"
#include "unit_arena.h"
#include "word_lattice.h"

namespace kelva::lgproc {

// Each returns 0, -1 (the path lacks its start or end node) or -3 (arena full).
int SplitCompounds(const Lattice& lattice, UnitArena& arena);
int MergeWords(const Lattice& lattice, UnitArena& arena);

// Word kind of words made by merging.
constexpr uint8_t kWordMerged = 6;
// Longest joined surface and reading of a stem and its ending.
constexpr int kMaxJoinedSurface = 127;
constexpr int kMaxJoinedReading = 16;

}  // namespace kelva::lgproc
