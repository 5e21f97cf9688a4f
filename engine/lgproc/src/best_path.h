// The best path through a unit's word lattice: filler nodes for uncovered
// positions, free-standing spaces kept out of the search, a left-to-right
// search over connection costs, and the chosen path linked from the start
// node to the end node.
#pragma once

#include <cstdint>

#include "lattice_node.h"
#include "position_table.h"
#include "unit_arena.h"
#include "word_lattice.h"

namespace kelva::lgproc {

// Cost of a connection type (types are numbers or characters).
int64_t ConnectionCost(uint8_t type);
// The connection type of right after left, with the adjustments applied;
// 0 when either has no attribute pair or no classes.
uint8_t AdjustedConnectionType(const LatticeNode& left, const LatticeNode& right);

// Returns 0, -1 (no path through the unit) or -3 (arena full).
int SelectBestPath(PositionTable& table, UnitArena& arena, Lattice& lattice);

// The cost of a forbidden connection.
constexpr int64_t kForbiddenCost = -100000000;

}  // namespace kelva::lgproc
