// Linear numbering of an input lattice (positions in topological order),
// the explicit-stack walk over every path leaving a node, and the list of
// all complete paths built on it.
//
// Not thread-safe: one analysis at a time. Work areas come from the
// active lattice memory; path records are the caller's, freed with
// vell_free_paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lattice/vell.h"

extern "C" {

// One traversal stack entry per arc, kept in the lattice's per-arc work area.
struct vell_trstack {
    const vell_arc* dnode;
    int32_t visited;
    vell_trstack* parent;  // the entry of the previous arc on the path
};

struct vell_path {
    int16_t length;   // the lattice length given to the enumeration
    vell_arc** arcs;  // length + 1 slots: the path's arcs, then nulls
    int32_t value;    // sum of the arcs' values
    vell_path* next;
};

// Numbers every position in topological order from start and fills
// linear. VELL_BAD_INPUT for an empty lattice or one with a position that
// cannot be reached or lies on a cycle.
int vell_linear_numbering(vell* lattice);

typedef void (*vell_traverse_callback)(vell_trstack* entry, void* user, int length);
// Calls back once for every stack entry when first reached, walking every
// path from the node. The caller allocates trstack (one entry per arc).
int vell_traverse(vell* lattice, int node, vell_traverse_callback callback, void* user);

// Every complete path from the node with the given linear number, newest
// first; also paths that end before the last position.
int vell_all_paths(vell* lattice, vell_path** out, int linearNumber);
void vell_free_paths(vell_path** list);
vell_path* vell_next_path(const vell_path* path);
// 0 when an arc of the path begins with code, else 2 x the codes on it.
int vell_path_byte_length(const vell_path* path, uint16_t code);
// The path's codes as text, arc after arc, NUL-terminated;
// VELL_BAD_INPUT when it does not fit in size bytes.
int vell_path_text(char* out, size_t size, const vell_path* path);

// Prepares a lattice for analysis: numbering, the 20-byte per-arc and
// three 2-byte per-node work arrays. The first nonzero status, else 0.
int vell_init_for_perse(vell* lattice);
}
