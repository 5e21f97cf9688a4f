// The input lattice: character positions 0 to 255 joined by arcs, each
// carrying one or more character codes and a value. Everything is taken
// from the calling thread's current lattice memory (lattice/arena.h) and
// lives until its next reset.
//
// Not thread-safe: a lattice is used from one thread at a time. Functions return 0, VELL_MEMORY
// when lattice memory runs out (the lattice stays as far as it was built)
// or VELL_BAD_INPUT for positions, counts or text they cannot take (nothing
// is changed).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

enum { VELL_OK = 0, VELL_MEMORY = 0x101, VELL_BAD_INPUT = 0x102 };
enum { VELL_MAX_NODES = 256 };

struct vell_node;

// A character code: the first byte of a double-byte character in the high
// byte, the second in the low byte; 0 marks an end.
struct vell_arc {
    int16_t count;         // number of codes
    uint16_t in_place[2];  // one or two codes are kept here
    uint16_t* codes;       // the codes: in_place, or an array in lattice memory
    int32_t value;         // 0 for a plain character; an expansion arc's cost
    vell_arc* next;        // next arc leaving the same node
    vell_node* to;         // where the arc ends
};

struct vell_node {
    vell_arc* arcs;  // first outgoing arc, in the order they were added
    int16_t index;   // the position
    int16_t linear_id;
    int16_t in_count;    // arcs ending here
    int16_t next_dnnum;  // arcs leaving here
};

struct vell {
    vell_node* nodes;  // VELL_MAX_NODES positions
    int16_t cnnum;     // highest position in use + 1
    int16_t dnnum;     // number of arcs
    int16_t start;
    vell_node** linear;  // nodes in linear order, once numbered
    void* arc_work;      // per-arc work area
    uint16_t* node_work[3];
};

int vell_create(vell** out);
int vell_destroy(vell* lattice);
// The number of character steps: cnnum - 1.
int vell_get_length(const vell* lattice, int16_t* out);

// Adds an arc from one position to the same or a later one (at most 255).
int vell_add_arc(vell* lattice, int from, int to, vell_arc** out);
int vell_arc_set_codes(vell_arc* arc, const uint16_t* codes, int count);
int vell_arc_set_code(vell_arc* arc, uint16_t code);
// Codes from double-byte characters (first byte with its top bit set,
// second byte not 0) filling exactly length bytes.
int vell_arc_set_codes_from_text(vell_arc* arc, const char* text, int length);
int vell_arc_set_codes_from_string(vell_arc* arc, const char* text);
int vell_arc_set_value(vell_arc* arc, int32_t value);
// Writes the codes as bytes, first byte first, and a terminating NUL into
// out (size bytes); VELL_BAD_INPUT when they do not fit.
int vell_arc_write_codes(const vell_arc* arc, char* out, size_t size);
// Allocates the per-arc work area (dnnum x bytesPerArc) and the three
// zeroed per-node arrays (cnnum x bytesPerNode each), sizes rounded up to
// a multiple of 4.
int vell_alloc_work(vell* lattice, int bytesPerArc, int bytesPerNode);

// The calling thread's current lattice memory (lattice/arena.h).
void* vell_mem_alloc(size_t size);
void vell_mem_release(void);
}
