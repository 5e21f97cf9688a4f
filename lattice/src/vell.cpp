/*
 * Builds a lattice of numbered nodes joined by arcs that carry 16-bit character codes. The
 * lattice, its node table, arcs, long code arrays and work arrays all come from the calling
 * thread's current lattice memory, so nothing is freed singly and vell_mem_release ends them all
 * together. A caller creates a lattice, adds arcs, fills each arc with codes and a value, and then
 * asks for work arrays sized by the counts reached. Failures come back as status codes.
 */
#include "lattice/vell.h"

#include <cstring>
#include <limits>

#include "lattice/arena.h"
#include "platform/byte_order.h"

namespace {

constexpr int kMaxCount = std::numeric_limits<int16_t>::max();

// Gives raw memory without running a constructor, so each caller zeroes or assigns what it takes.
template <class T>
T* Take(size_t count = 1) {
    return static_cast<T*>(vell_mem_alloc(sizeof(T) * count));
}

}  // namespace

extern "C" {

void* vell_mem_alloc(size_t size) {
    return kelva::lattice::CurrentLatticeMemory().Alloc(size);
}

void vell_mem_release(void) {
    kelva::lattice::CurrentLatticeMemory().Reset();
}

int vell_create(vell** out) {
    if (!out) return VELL_BAD_INPUT;
    vell* v = Take<vell>();
    vell_node* nodes = v ? Take<vell_node>(VELL_MAX_NODES) : nullptr;
    if (!nodes) return VELL_MEMORY;
    // Zero counts mark every node as unused; vell_add_arc relies on this to know which nodes it
    // must still set up.
    std::memset(v, 0, sizeof *v);
    std::memset(nodes, 0, sizeof(vell_node) * VELL_MAX_NODES);
    v->nodes = nodes;
    *out = v;
    return VELL_OK;
}

// The memory stays taken until vell_mem_release.
int vell_destroy(vell*) {
    return VELL_OK;
}

// The length is the highest node number in use: arcs 0>1 and 1>2 give cnnum 3 and length 2. A
// lattice without arcs gives -1.
int vell_get_length(const vell* lattice, int16_t* out) {
    if (!lattice || !out) return VELL_BAD_INPUT;
    *out = static_cast<int16_t>(lattice->cnnum - 1);
    return VELL_OK;
}

int vell_add_arc(vell* lattice, int from, int to, vell_arc** out) {
    if (!lattice || from < 0 || to < from || to >= VELL_MAX_NODES) return VELL_BAD_INPUT;
    // The counters are 16-bit: a lattice that is full refuses more arcs
    // rather than wrapping to an empty count.
    if (lattice->dnnum >= kMaxCount) return VELL_BAD_INPUT;
    // Nodes skipped over get an index too. cnnum rises only after the arc is allocated, so a
    // failed call leaves these nodes uncounted and the next call sets them up again.
    for (int i = lattice->cnnum; i <= to; ++i) {
        vell_node& n = lattice->nodes[i];
        n = vell_node{};
        n.index = static_cast<int16_t>(i);
    }
    auto* arc = Take<vell_arc>();
    if (!arc) return VELL_MEMORY;
    *arc = vell_arc{};
    // This points into the arc itself, so a plain copy of the struct would still refer to the
    // original's codes.
    arc->codes = arc->in_place;
    arc->to = &lattice->nodes[to];
    vell_node& src = lattice->nodes[from];
    // Walking to the end keeps arcs in the order they were added, at a cost that grows with the
    // node's list.
    vell_arc** link = &src.arcs;
    while (*link) link = &(*link)->next;
    *link = arc;
    if (to + 1 > lattice->cnnum) lattice->cnnum = static_cast<int16_t>(to + 1);
    ++lattice->dnnum;
    ++src.next_dnnum;
    ++lattice->nodes[to].in_count;
    if (out) *out = arc;
    return VELL_OK;
}

int vell_arc_set_codes(vell_arc* arc, const uint16_t* codes, int count) {
    if (!arc || count < 0 || count > kMaxCount || (count > 0 && !codes)) return VELL_BAD_INPUT;
    uint16_t* target = arc->in_place;
    if (count > 2) {
        target = Take<uint16_t>(static_cast<size_t>(count));
        if (!target) return VELL_MEMORY;
    }
    // The source may overlap in_place, for instance when an arc's own codes are passed back in,
    // hence memmove.
    if (count > 0) std::memmove(target, codes, sizeof(uint16_t) * static_cast<size_t>(count));
    arc->codes = target;
    arc->count = static_cast<int16_t>(count);
    return VELL_OK;
}

int vell_arc_set_code(vell_arc* arc, uint16_t code) {
    return vell_arc_set_codes(arc, &code, 1);
}

int vell_arc_set_codes_from_text(vell_arc* arc, const char* text, int length) {
    if (!arc || !text || length < 0 || length % 2 != 0 || length / 2 > kMaxCount)
        return VELL_BAD_INPUT;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    uint16_t small[2];
    // More than two codes are decoded straight into lattice memory, which saves a second copy; up
    // to two go through the stack buffer. The arc changes only once the whole text has passed the
    // checks.
    uint16_t* codes = length / 2 > 2 ? Take<uint16_t>(static_cast<size_t>(length / 2)) : small;
    if (!codes) return VELL_MEMORY;
    for (int i = 0; i < length; i += 2) {
        if (!(p[i] & 0x80) || p[i + 1] == 0) return VELL_BAD_INPUT;
        codes[i / 2] = kelva::platform::LoadBe16(p + i);
    }
    if (length / 2 <= 2) return vell_arc_set_codes(arc, codes, length / 2);
    arc->codes = codes;  // already in lattice memory
    arc->count = static_cast<int16_t>(length / 2);
    return VELL_OK;
}

int vell_arc_set_codes_from_string(vell_arc* arc, const char* text) {
    if (!text) return VELL_BAD_INPUT;
    size_t len = std::strlen(text);
    // Checked before the cast to int: 32767 codes are 65534 bytes.
    if (len > static_cast<size_t>(kMaxCount) * 2) return VELL_BAD_INPUT;
    return vell_arc_set_codes_from_text(arc, text, static_cast<int>(len));
}

int vell_arc_set_value(vell_arc* arc, int32_t value) {
    if (!arc) return VELL_BAD_INPUT;
    arc->value = value;
    return VELL_OK;
}

int vell_arc_write_codes(const vell_arc* arc, char* out, size_t size) {
    // Two bytes per code and a terminator: two codes need 5 bytes.
    if (!arc || !out || arc->count < 0 || size < static_cast<size_t>(arc->count) * 2 + 1)
        return VELL_BAD_INPUT;
    for (int i = 0; i < arc->count; ++i) {
        kelva::platform::StoreBe16(out + 2 * i, arc->codes[i]);
    }
    out[arc->count * 2] = 0;
    return VELL_OK;
}

// Sizes follow the current counts, so arcs added later have no room in these arrays. The node
// arrays are zeroed, the arc array is not. The lattice takes the pointers only when all four
// allocations have succeeded.
int vell_alloc_work(vell* lattice, int bytesPerArc, int bytesPerNode) {
    if (!lattice || bytesPerArc < 0 || bytesPerNode < 0) return VELL_BAD_INPUT;
    // Rounds up to a multiple of 4: 5 nodes of 2 bytes give 10, rounded to 12.
    auto round4 = [](size_t n) { return (n + 3) / 4 * 4; };
    size_t arcBytes = round4(size_t(lattice->dnnum) * size_t(bytesPerArc));
    size_t nodeBytes = round4(size_t(lattice->cnnum) * size_t(bytesPerNode));
    void* arcs = vell_mem_alloc(arcBytes);
    if (!arcs) return VELL_MEMORY;
    uint16_t* nodes[3];
    for (auto& n : nodes) {
        n = static_cast<uint16_t*>(vell_mem_alloc(nodeBytes));
        if (!n) return VELL_MEMORY;
        std::memset(n, 0, nodeBytes);
    }
    lattice->arc_work = arcs;
    for (int i = 0; i < 3; ++i) lattice->node_work[i] = nodes[i];
    return VELL_OK;
}

}  // extern "C"
