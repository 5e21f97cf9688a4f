/*
 * Numbers the lattice nodes so that each comes after its predecessors, walks the paths from a node
 * depth first, and collects complete paths in a list. vell_all_paths needs the numbering first; it
 * puts a new stack in arc_work, and vell_traverse hands each arc it reaches to CollectPath. The
 * caller owns the list and releases it with vell_free_paths.
 */
#include "pavo/vell_paths.h"

#include <cstring>
#include <new>

#include "pavo/unknown.h"

namespace {

template <class T>
T* Take(size_t count) {
    return static_cast<T*>(vell_mem_alloc(sizeof(T) * (count ? count : 1)));
}

// Puts the node's arcs on the stack so that its first arc lies on top.
// False when they would not fit.
bool PushArcs(vell* v, const vell_node* node, vell_trstack* stack, int* top, vell_trstack* parent) {
    int d = node->next_dnnum;
    // dnnum is the stack's capacity. Without cycles a node occurs once on the current path, so its
    // arcs fit; a cycle runs into this limit instead of looping forever.
    if (d < 0 || *top + d > v->dnnum) return false;
    int k = 0;
    for (const vell_arc* a = node->arcs; a; a = a->next, ++k) {
        // next_dnnum must match the arc list exactly. A mismatch fails before top is raised, so
        // the entries already written do not count.
        if (k >= d) return false;
        vell_trstack& e = stack[*top + d - 1 - k];
        e.dnode = a;
        e.visited = 0;
        e.parent = parent;
    }
    if (k != d) return false;
    *top += d;
    return true;
}

struct PathCollector {
    vell_path* head = nullptr;
    bool failed = false;
};

void CollectPath(vell_trstack* entry, void* user, int length) {
    auto* c = static_cast<PathCollector*>(user);
    // Only an arc into a node without outgoing arcs completes a path. The callback cannot stop the
    // walk, so after a failure it just returns.
    if (c->failed || entry->dnode->to->arcs) return;
    auto* path = new (std::nothrow) vell_path{};
    vell_arc** arcs = path ? new (std::nothrow) vell_arc*[size_t(length) + 1]() : nullptr;
    if (!arcs) {
        delete path;
        c->failed = true;
        return;
    }
    // Parents lead from last arc to first, so slots fill from the back and then move to the front.
    // With length 5 and three arcs, slots 4, 3 and 2 are filled, used is 3, and slots 3 to 5 end
    // up null.
    int slot = length;
    int32_t value = 0;
    for (vell_trstack* e = entry; e; e = e->parent) {
        if (slot == 0) {  // a path longer than the lattice: not a numbered one
            delete[] arcs;
            delete path;
            c->failed = true;
            return;
        }
        arcs[--slot] = const_cast<vell_arc*>(e->dnode);
        value += e->dnode->value;
    }
    int used = length - slot;
    std::memmove(arcs, arcs + slot, sizeof(vell_arc*) * size_t(used));
    for (int k = used; k <= length; ++k) arcs[k] = nullptr;
    // This is the lattice's length, not the number of arcs used, so readers must also stop at the
    // first null.
    path->length = static_cast<int16_t>(length);
    path->arcs = arcs;
    path->value = value;
    path->next = c->head;
    c->head = path;
}

}  // namespace

extern "C" {

int vell_linear_numbering(vell* v) {
    if (!v || v->cnnum <= 0) return VELL_BAD_INPUT;
    const int n = v->cnnum;
    int16_t* remaining = Take<int16_t>(size_t(n));
    vell_node** linear = Take<vell_node*>(size_t(n));
    int16_t* stack = Take<int16_t>(size_t(n));
    if (!remaining || !linear || !stack) return VELL_MEMORY;
    // Counts incoming arcs not yet passed. With arcs 0 to 1, 0 to 2 and 1 to 2, node 2 starts at 2
    // and reaches 0 only at node 1, so it is numbered last.
    for (int i = 0; i < n; ++i) remaining[i] = v->nodes[i].in_count;
    if (v->start < 0 || v->start >= n) return VELL_BAD_INPUT;
    int top = 0, next = 0;
    stack[top++] = v->start;
    while (top > 0) {
        vell_node& node = v->nodes[stack[--top]];
        if (next >= n) return VELL_BAD_INPUT;  // the start lies on a cycle
        node.linear_id = static_cast<int16_t>(next);
        linear[next++] = &node;
        for (vell_arc* a = node.arcs; a; a = a->next) {
            int to = a->to->index;
            // A node is pushed once, when its last incoming arc is passed.
            if (--remaining[to] == 0) {
                if (top >= n) return VELL_BAD_INPUT;
                stack[top++] = static_cast<int16_t>(to);
            }
        }
    }
    v->linear = linear;
    // next stays below n when nodes cannot be reached from the start or wait on a cycle.
    return next == n ? VELL_OK : VELL_BAD_INPUT;
}

int vell_traverse(vell* v, int nodeIndex, vell_traverse_callback callback, void* user) {
    if (!v || !v->arc_work || !callback || nodeIndex < 0 || nodeIndex >= v->cnnum)
        return VELL_BAD_INPUT;
    // Needs room for dnnum entries. The array never moves, so parent pointers into it stay valid
    // while the arcs beyond are walked.
    auto* stack = static_cast<vell_trstack*>(v->arc_work);
    int16_t length = 0;
    vell_get_length(v, &length);
    int top = 0;
    if (!PushArcs(v, &v->nodes[nodeIndex], stack, &top, nullptr)) return VELL_BAD_INPUT;
    while (top > 0) {
        vell_trstack& e = stack[top - 1];
        if (e.visited) {
            --top;
            continue;
        }
        e.visited = 1;
        callback(&e, user, length);
        if (!PushArcs(v, e.dnode->to, stack, &top, &e)) return VELL_BAD_INPUT;
    }
    return VELL_OK;
}

int vell_all_paths(vell* v, vell_path** out, int linearNumber) {
    if (!v || !out || !v->linear || linearNumber < 0 || linearNumber >= v->cnnum)
        return VELL_BAD_INPUT;
    *out = nullptr;
    void* work = vell_mem_alloc(sizeof(vell_trstack) * size_t(v->dnnum ? v->dnnum : 1));
    if (!work) return VELL_MEMORY;
    v->arc_work = work;
    PathCollector c;
    int status = vell_traverse(v, v->linear[linearNumber]->index, CollectPath, &c);
    if (status == VELL_OK && c.failed) status = VELL_MEMORY;
    if (status != VELL_OK) {
        vell_free_paths(&c.head);
        return status;
    }
    *out = c.head;
    return VELL_OK;
}

void vell_free_paths(vell_path** list) {
    if (!list) return;
    for (vell_path* p = *list; p;) {
        vell_path* next = p->next;
        // Frees the pointer array only; the arcs belong to the lattice.
        delete[] p->arcs;
        delete p;
        p = next;
    }
    *list = nullptr;
}

vell_path* vell_next_path(const vell_path* path) {
    return path ? path->next : nullptr;
}

int vell_path_byte_length(const vell_path* path, uint16_t code) {
    if (!path) return 0;
    int codes = 0;
    for (int k = 0; k < path->length && path->arcs[k]; ++k) {
        const vell_arc* a = path->arcs[k];
        // One arc beginning with code makes the whole path count as 0 bytes.
        if (a->count > 0 && a->codes[0] == code) return 0;
        codes += a->count;
        if (!a->to->arcs) break;
    }
    return 2 * codes;
}

int vell_path_text(char* out, size_t size, const vell_path* path) {
    if (!out || size == 0 || !path) return VELL_BAD_INPUT;
    size_t at = 0;
    for (int k = 0; k < path->length && path->arcs[k]; ++k) {
        const vell_arc* a = path->arcs[k];
        // On failure, out may already hold the codes of earlier arcs.
        if (vell_arc_write_codes(a, out + at, size - at) != VELL_OK) return VELL_BAD_INPUT;
        at += size_t(a->count) * 2;
        if (!a->to->arcs) break;
    }
    out[at] = 0;
    return VELL_OK;
}

int vell_init_for_perse(vell* v) {
    if (int status = vell_linear_numbering(v)) return status;
    // Must come before the marks, which are written to node_work[0]; without that array
    // mark_position_classes returns silently.
    if (int status = vell_alloc_work(v, 20, 2)) return status;
    kelva::pavo::mark_position_classes(v);
    return VELL_OK;
}

}  // extern "C"
