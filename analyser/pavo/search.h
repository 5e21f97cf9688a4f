// One analysis of an input lattice: the CYK table is filled, every
// candidate is linked to its best predecessor with the connection costs,
// and the cheapest path from the sentence begin to the sentence end is
// handed out morph by morph; or the paths of the N best cost ranks are
// written as text.
//
// Not thread-safe: the kernel's analysis state and arena are used.
#pragma once

#include <cstdint>
#include <string>

#include "lattice/vell.h"
#include "pavo/cyk.h"

namespace kelva::pavo {

struct Core;

enum SearchMethod {
    SEARCH_BEST = 0,        // the best path
    SEARCH_BEST_RANKS = 1,  // the paths of the n best cost ranks
    SEARCH_BEST_UP_TO = 2,  // the best-ranked paths whose cost does not exceed n
};

enum ParseResult {
    PARSE_OK = 0,          // the path reaches the sentence end
    PARSE_ERROR = 1,       // memory, or a cost beyond what a path can hold
    PARSE_NO_PATH = 2,     // no path reaches the sentence end; what was handed
                           // out covers only the start of the lattice
    PARSE_BAD_METHOD = 3,  // an unknown search method; nothing was done
};

// Linking kinds: only the best predecessor, or every allowed one.
enum { LINK_BEST = 0, LINK_RANKS = 2, LINK_UP_TO = 3 };

using MorphCallback = void (*)(Morph* morph, void* collector);

// One analysis. For SEARCH_BEST the callback gets the sentence-begin
// morph, the words in input order and the sentence-end morph; the other
// methods write their paths to the analysis state's nbestOut and hand out
// nothing. On PARSE_NO_PATH the callback gets the path to the farthest
// boundary that could be reached, or the longest candidate at the start.
int lattice_parse(Core& core, vell* lattice, int length, MorphCallback callback, void* collector,
                  int method, int n, uint16_t cutMask);

// Links every candidate of the table to its predecessors; last is the
// farthest boundary any linked morph ends at (0 when none). 0 or 1.
int make_morph_lattice(Core& core, int order, int* last, int kind);
// The full connection cost between two adjacent morphs.
int64_t connection_cost(const Core& core, const Morph& front, const Morph& back);
// Pushes the cheapest path ending in the end list onto the morph stack.
int push_best_path(Core& core, MorphCell* endList);
// Writes the paths in cost order; 0, or 1 when the queue cannot grow.
int nbest_print(Core& core, MorphCell* endList, int kind, int n);

// The characters a morph covers, as CP932 text.
std::string MorphSurface(const Morph& morph);

}  // namespace kelva::pavo
