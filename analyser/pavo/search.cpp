/*
 * Finds the cheapest ways through a lattice of morph candidates and hands them out or prints them.
 * lattice_parse resets the arena, has the CYK table filled, links candidates from left to right,
 * and then reads the result backward from the farthest boundary reached. Column 0 of the table
 * collects the linked morphs by the boundary they end at; the other columns hold candidates by
 * start. For the best path, a stack turns the backward walk into input order. For N-best output, a
 * sorted queue extends partial paths backward, using each morph's total_cost as the exact cost of
 * what remains.
 */
#include "pavo/search.h"

#include <algorithm>
#include <cstdio>

#include "pavo/connect.h"
#include "pavo/core.h"

namespace kelva::pavo {

namespace {

// One below INT32_MAX, so a total that passes LinkAll's check survives the narrowing to int32_t.
constexpr int64_t kMaxPathCost = 0x7FFFFFFE;

// A node of the N-best queue: a morph reached from its successor (parent)
// on the way to the sentence end.
struct QueueNode {
    QueueNode* next;
    Morph* morph;
    QueueNode* parent;
    int64_t g;  // cost from this morph's successor to the sentence end
    int index;  // predecessor slot that led here
};

struct Queue {
    QueueNode* head = nullptr;
    size_t nodes = 0;
};

// Inserts before the first node whose value is not smaller; false when no
// node can be had.
bool AddAndSort(Core& core, Queue& q, Morph* morph, QueueNode* parent, int64_t g, int index) {
    // q.nodes is not lowered when a node is popped, so the limit bounds all nodes made in one
    // search, not the current queue length.
    auto* node = q.nodes < core.analysis.nbestNodeLimit
                     ? static_cast<QueueNode*>(core.arena.Alloc(sizeof(QueueNode)))
                     : nullptr;
    if (!node) {
        core.Message("A_add_and_sort: %s: %d: A_NODE用メモリが確保できません", __FILE__, __LINE__);
        return false;
    }
    ++q.nodes;
    *node = QueueNode{nullptr, morph, parent, g, index};
    // total_cost is the cheapest cost from the sentence begin through this morph, so adding g
    // gives the cost of the best whole path through the node. With total_cost 300 and g 50 the
    // node sorts at 350, and complete paths leave the queue cheapest first.
    const int64_t value = int64_t(morph->total_cost) + g;
    // Among equal values the newest node goes first: 20 added to 10, 20, 20 lands right after 10.
    QueueNode** at = &q.head;
    while (*at && int64_t((*at)->morph->total_cost) + (*at)->g < value) at = &(*at)->next;
    node->next = *at;
    *at = node;
    return true;
}

void PrintPath(const Core& core, std::FILE* out, const QueueNode* first, int64_t cost, int count,
               int rank) {
    // The search ran backward, so the parent links lead toward the sentence end and the morphs
    // print in reading order.
    for (const QueueNode* n = first; n; n = n->parent) {
        const Morph* m = n->morph;
        // Such a morph gets no line, but its share stays in the printed cost.
        if (m->pos == 0) continue;
        const PosRow* row = pos_row(core, m->pos);
        const char* name = row && row->formatted_name ? row->formatted_name->c_str() : "";
        std::fprintf(out, "%3d %3d %3d %s%s\n", m->lc, m->rc, m->sc, name,
                     MorphSurface(*m).c_str());
    }
    // For example, cost:350[2(1)] is the second path printed, sharing rank 1.
    std::fprintf(out, "cost:%lld[%d(%d)]\n", static_cast<long long>(cost), count, rank);
}

// Records a predecessor for the N-best kinds; false when memory is missing.
bool AddPrev(Core& core, Morph& m, Morph* p, int32_t cost) {
    if (!m.prev) {
        m.prev = static_cast<MorphLink*>(core.arena.Alloc(sizeof(MorphLink) * kMaxPrev));
        if (!m.prev) return false;
    }
    // A full array drops the link with a message but still returns true, so LinkAll goes on with
    // the links it has.
    if (m.n_prev >= kMaxPrev) {
        core.Message("make_morph_lattice:連接形態素が多過ぎる");
        return true;
    }
    m.prev[m.n_prev++] = MorphLink{p, cost};
    return true;
}

}  // namespace

std::string MorphSurface(const Morph& m) {
    std::string out;
    if (!m.hit) return out;
    for (int i = 0; i < m.hit->arc_count; ++i) {
        const vell_arc* a = m.hit->arcs[i];
        for (int k = 0; k < a->count; ++k) {
            // Each code holds two bytes, high byte first: 0x82A0 becomes 0x82 then 0xA0.
            out.push_back(char(a->codes[k] >> 8));
            out.push_back(char(a->codes[k] & 0xFF));
        }
    }
    return out;
}

namespace {

// The connection cost split by side: what it reads of the back morph (its
// columns of the tables among it) is worked out once per back morph, the
// table cell once per pair.
class Linker {
  public:
    struct Back {
        int lc;
        int64_t base;  // independent or dependent connection cost
        bool unknown;
        bool oneCode;
        CostColumn cnct;
        CostColumn ict;
    };

    // The settings are copied here, so a Linker must be built after the costs are final.
    explicit Linker(const Core& core)
        : core_(core),
          scCost_(core.costs.sc_connect_cost),
          defaultCost_(core.costs.default_connect_cost),
          unknownCost_(core.costs.unknown_connect_cost),
          weight_(core.costs.connect_cost_weight) {}

    Back BackOf(const Morph& back) const {
        const PosRow* row = PosRowOf(core_.pos, back.pos);
        const CostSettings& c = core_.costs;
        return Back{back.lc,
                    row && row->independent ? c.independent_connect_cost : c.dependent_connect_cost,
                    back.dict_id == DICT_UNKNOWN,
                    back.hit && back.hit->code_count == 1,
                    core_.connect.cnct.Column(back.lc),
                    core_.connect.ict.Column(back.lc)};
    }
    // The table part (connect_cost).
    int32_t Table(const Morph& front, const Back& back) const {
        // The raw, unweighted cell, which LinkAll compares with the forbidden limit before adding
        // anything else.
        return ConnectCell(back.cnct, scCost_, defaultCost_, front.rc, front.sc, back.lc);
    }
    // The full connection cost, given the table part.
    int64_t Connection(const Morph& front, const Back& back, int32_t table) const {
        // Summed in 64 bits so that an oversized cost reaches LinkAll's range check intact. With
        // base 10, unknown cost 20, table 5 and weight 2 the result is (10 + 20 + 5) * 2 = 70.
        int64_t cost = back.base;
        if (front.dict_id == DICT_UNKNOWN || back.unknown) cost += unknownCost_;
        cost += table;
        // The second table counts only when both morphs are a single code long.
        if (back.oneCode && front.hit && front.hit->code_count == 1)
            cost += IctCell(back.ict, front.rc, front.sc, back.lc);
        return cost * weight_;
    }

  private:
    const Core& core_;
    int32_t scCost_;
    int32_t defaultCost_;
    int64_t unknownCost_;
    int64_t weight_;
};

// Links every candidate to its cheapest allowed predecessor and, unless
// only the best is kept, records every allowed one.
template <bool kBestOnly>
int LinkAll(Core& core, int order, int* last) {
    CykTable& t = core.analysis.table;
    const int forbidden = core.costs.forbidden_connect_cost;
    const Linker link(core);
    *last = 0;
    // Boundaries must go in rising order: a candidate starting at s takes its predecessors from
    // Cell(0, s), which is complete once e has passed s. Boundary 0 must be filled before the
    // call, or nothing can link.
    for (int e = 1; e < order; ++e) {
        // Skips starts that would need a row above max_y: with e = 5 and max_y = 2, s runs from 2
        // to 4 and the row from 2 down to 0.
        for (int s = std::max(0, e - t.max_y - 1); s < e; ++s) {
            MorphCell* const ends = t.Cell(0, s);
            if (!ends) continue;
            for (MorphCell* mc = t.Cell(s + 1, e - s - 1); mc; mc = mc->next) {
                Morph& m = *mc->morph;
                const Linker::Back back = link.BackOf(m);
                const int64_t own = m.cost;
                int64_t best = kUnlinkedCost;
                Morph* bestP = nullptr;
                int64_t bestConnection = 0;
                for (MorphCell* pc = ends; pc; pc = pc->next) {
                    Morph* p = pc->morph;
                    const int32_t table = link.Table(*p, back);
                    // Only the table part decides whether a pair is forbidden.
                    if (table >= forbidden) continue;
                    const int64_t connection = link.Connection(*p, back, table);
                    const int64_t total = connection + p->total_cost + own;
                    if (total > kMaxPathCost || total < 0) {
                        core.Message("make_morph_lattice: コストが、表現できる最大値を越えました");
                        return 1;
                    }
                    // On equal cost the predecessor with the larger dict_id wins; push_best_path
                    // breaks ties the same way.
                    if (total < best || (total == best && bestP && p->dict_id > bestP->dict_id)) {
                        best = total;
                        bestP = p;
                        bestConnection = connection;
                    }
                    if (!kBestOnly && !AddPrev(core, m, p, int32_t(connection))) return 1;
                }
                // A candidate without an allowed predecessor stays out of the end list, so no
                // later morph can build on it.
                if (!bestP) continue;
                if (kBestOnly) {
                    // The single link lives inside the morph, which spares an arena array per
                    // candidate.
                    m.inline_prev = MorphLink{bestP, int32_t(bestConnection)};
                    m.prev = &m.inline_prev;
                    m.n_prev = 1;
                }
                m.total_cost = int32_t(best);
                if (!t.Add(core.arena, 0, e, &m)) {
                    core.Message("%s", kCellMemoryMessage);
                    return 1;
                }
            }
        }
        if (t.Cell(0, e)) *last = e;
    }
    return 0;
}

}  // namespace

// Also prices pairs whose table part reaches the forbidden limit; the refusal is in LinkAll.
int64_t connection_cost(const Core& core, const Morph& front, const Morph& back) {
    const Linker link(core);
    const Linker::Back b = link.BackOf(back);
    return link.Connection(front, b, link.Table(front, b));
}

int make_morph_lattice(Core& core, int order, int* last, int kind) {
    return kind == LINK_BEST ? LinkAll<true>(core, order, last) : LinkAll<false>(core, order, last);
}

int push_best_path(Core& core, MorphCell* endList) {
    morph_stack_clear(core);
    Morph* best = nullptr;
    for (MorphCell* c = endList; c; c = c->next)
        if (!best || c->morph->total_cost < best->total_cost) best = c->morph;
    // An empty end list is a success that leaves the stack empty.
    if (!best) return 0;
    if (morph_stack_push(core, best)) return 1;
    // Pushes from the end back to the first morph, the one without predecessors, so popping yields
    // input order.
    for (Morph* m = best; m->n_prev > 0;) {
        Morph* chosen = nullptr;
        int64_t chosenCost = 0;
        for (int i = 0; i < m->n_prev; ++i) {
            Morph* p = m->prev[i].morph;
            // The morph's own cost is left out because it is the same for every predecessor.
            const int64_t cost = int64_t(p->total_cost) + m->prev[i].cost;
            if (!chosen || cost < chosenCost ||
                (cost == chosenCost && p->dict_id > chosen->dict_id)) {
                chosen = p;
                chosenCost = cost;
            }
        }
        if (morph_stack_push(core, chosen)) return 1;
        m = chosen;
    }
    return 0;
}

int nbest_print(Core& core, MorphCell* endList, int kind, int n) {
    std::FILE* out = core.analysis.nbestOut ? core.analysis.nbestOut : stdout;
    Queue q;
    for (MorphCell* c = endList; c; c = c->next)
        if (!AddAndSort(core, q, c->morph, nullptr, 0, 0)) return 1;
    int count = 0;
    int rank = 0;
    int64_t highest = 0;
    while (QueueNode* node = q.head) {
        q.head = node->next;
        const Morph& m = *node->morph;
        if (m.n_prev == 0) {
            ++count;
            // Equal costs share a rank and the next cost skips ahead: costs 100, 100, 120 get
            // ranks 1, 1, 3. With LINK_RANKS and n = 2 the third path ends the output.
            if (count == 1 || node->g > highest) {
                rank = count;
                highest = node->g;
            }
            if (kind == LINK_RANKS && rank > n) break;
            // Prints only paths tied for the lowest cost, and none when that cost is above n.
            if (kind == LINK_UP_TO && (node->g > n || rank > 1)) break;
            PrintPath(core, out, node, node->g, count, rank);
            continue;
        }
        for (int i = 0; i < m.n_prev; ++i) {
            const int64_t g = int64_t(m.prev[i].cost) + m.cost + node->g;
            // The popped node stays in the arena as parent, since PrintPath follows it later.
            if (!AddAndSort(core, q, m.prev[i].morph, node, g, i)) return 1;
        }
    }
    return 0;
}

int lattice_parse(Core& core, vell* lattice, int length, MorphCallback callback, void* collector,
                  int method, int n, uint16_t cutMask) {
    if (method != SEARCH_BEST && method != SEARCH_BEST_RANKS && method != SEARCH_BEST_UP_TO) {
        core.Message("Wrong Search Method");
        return PARSE_BAD_METHOD;
    }
    if (!lattice || length < 0 ||
        (length > 0 && (length != lattice->cnnum - 1 || !lattice->node_work[0] ||
                        !lattice->node_work[1] || !lattice->node_work[2])))
        return PARSE_ERROR;
    // Drops the previous analysis's link arrays and queue nodes, so prev of an older morph must no
    // longer be followed.
    core.arena.Reset();
    if (!core.arena.Alloc(4)) return PARSE_ERROR;
    morph_stack_clear(core);
    // Boundaries run from 0 to length + 1; for length 3, order is 5 and only last = 4 counts as
    // reaching the sentence end.
    const int order = length + 2;
    if (cyk_table_initialize(core, order) || lattice_lookup(core, lattice, length, cutMask))
        return PARSE_ERROR;
    CykTable& t = core.analysis.table;
    int last = 0;
    const int kind = method == SEARCH_BEST         ? LINK_BEST
                     : method == SEARCH_BEST_RANKS ? LINK_RANKS
                                                   : LINK_UP_TO;
    if (make_morph_lattice(core, order, &last, kind)) return PARSE_ERROR;
    if (method == SEARCH_BEST) {
        if (push_best_path(core, t.Cell(0, last))) return PARSE_ERROR;
    } else {
        if (nbest_print(core, t.Cell(0, last), kind, n)) return PARSE_ERROR;
        morph_stack_clear(core);
    }
    // Nothing linked, so the first candidate of the longest length starting at boundary 0 is
    // handed out alone, and the stack is not popped.
    if (last < 1) {
        for (int y = length - 1; y >= 0; --y) {
            if (MorphCell* c = t.Cell(1, y)) {
                if (callback) callback(c->morph, collector);
                last = y + 1;
                break;
            }
        }
        return PARSE_NO_PATH;
    }
    while (Morph* m = morph_stack_pop(core))
        if (callback) callback(m, collector);
    return last > length ? PARSE_OK : PARSE_NO_PATH;
}

}  // namespace kelva::pavo
