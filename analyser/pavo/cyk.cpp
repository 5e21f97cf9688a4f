/*
 * Collects the candidate morphs of a reading lattice in a triangular table, where x is the start
 * position and y the end minus the start. For each position lattice_lookup searches the
 * dictionaries, adds unknown words and finally places the two sentence-end morphs. During a search
 * the index calls MakeLatticeHit, which learns of the searching core only through the thread's
 * t_hits; the hits then become costed morphs. Hits, candidate morphs and stack cells live in the
 * core's arena, so table and stack must not be used after its reset. cyk_table_initialize has to
 * run before each lookup.
 */
#include "pavo/cyk.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <limits>
#include <new>

#include "pavo/core.h"
#include "pavo/unknown.h"
#include "trie_handle.h"

namespace kelva::pavo {

namespace {

// The row vector never gets fewer entries than this, so short texts share one allocation.
constexpr size_t kMinRows = 2048;
constexpr int kCutErroneous = 15;

// The hit maker's state during one dictionary search on this thread: the
// arena of the kernel that searches (the maker is called by the index
// without it), and whether memory ran out.
struct HitMaking {
    AnalysisArena* arena = nullptr;
    const Core* core = nullptr;
    // The maker also returns null for records it leaves out, so only this flag tells the search
    // that memory ran out.
    bool failed = false;
    // The last record handed over (the index hands a key's records over in
    // the order of its record block, one after the other), and the kinds
    // of word its block has shown so far: bit 0 a noun, bit lc + 1 a word
    // of that left class.
    const char* keyEnd = nullptr;
    const unsigned char* record = nullptr;
    // Bit lc + 1 must fit into 257 bits, so lc can be at most 255.
    std::bitset<257> kinds;
};
// One per thread, so that two cores searching on two threads do not mix their hits.
thread_local HitMaking t_hits;

// Inlined into the lattice search's result maker, which makes most hits.
[[gnu::always_inline]] inline LatticeHit* AllocLatticeHit(AnalysisArena& arena, int arcCount) {
    // The arcs follow the hit in the same block.
    auto* hit = static_cast<LatticeHit*>(
        arena.Alloc(sizeof(LatticeHit) + sizeof(vell_arc*) * size_t(arcCount)));
    if (!hit) return nullptr;
    *hit = LatticeHit{};
    // The pointer array begins right behind the hit, so both come from one allocation and end with
    // the same arena reset.
    hit->arcs = reinterpret_cast<const vell_arc**>(hit + 1);
    return hit;
}

// The thread's state as a plain reference: the compiler would otherwise look
// the thread-local's address up again at each use.
[[gnu::noinline]] HitMaking& ThreadHits() { return t_hits; }

// The result maker of the lattice searches: the hit of the path that ends
// with the traversal entry, with a copy of the record. Outside a kernel's
// search (no arena) the record is left out.
void* MakeLatticeHit(const char*, const char* keyEnd, const void* record, int length) {
    if (length < int(kIndexRecordSize) || !keyEnd) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(record);
    const IndexRecord rec = DecodeIndexRecord(bytes);
    HitMaking& making = ThreadHits();
    if (!making.arena) return nullptr;
    // A record continues the block only when it has the same key end and starts where the last one
    // stopped. Otherwise a new spelling begins and the kinds seen so far no longer count.
    if (keyEnd != making.keyEnd || !making.record || bytes != making.record + length)
        making.kinds.reset();
    making.keyEnd = keyEnd;
    making.record = bytes;
    const PosRow* row = PosRowOf(making.core->pos, rec.pos);
    const int major = row ? row->major : 0;
    const size_t kind = major == 1 || major == 2 || major == 8 ? 0 : size_t(rec.lc) + 1;
    // Read before the bit is set, so the first word of a kind is not marked. Two records of one
    // block with lc 5 and no noun class both use bit 6: the first gets false, the second true.
    const bool later = making.kinds[kind];
    making.kinds[kind] = true;
    AnalysisArena& arena = *making.arena;

    const auto* last = reinterpret_cast<const trie_trstack*>(keyEnd);
    int count = 0;
    // The parents lead from the last arc back to the first, so the arcs are counted here and then
    // filled in from the back: for three arcs, indexes 2, 1 and 0.
    for (const trie_trstack* e = last; e; e = e->parent) ++count;
    LatticeHit* hit = AllocLatticeHit(arena, count);
    if (!hit) {
        making.failed = true;
        return nullptr;
    }
    const vell_arc** arcs = hit->arcs;
    int codes = 0;
    int32_t recognition = 0;
    int i = count;
    for (const trie_trstack* e = last; e; e = e->parent) {
        arcs[--i] = e->dnode;
        codes += e->dnode->count;
        recognition += e->dnode->value;
    }
    hit->end = uint16_t(last->dnode->to->index);
    hit->arc_count = uint16_t(count);
    hit->code_count = uint16_t(codes);
    hit->recognition_cost = recognition;
    hit->has_record = true;
    hit->later = later;
    std::memcpy(hit->record, record, kIndexRecordSize);
    return hit;
}

// Saturates at the limits of int32_t, so a huge cost stays huge instead of wrapping round to a
// cheap one.
int32_t Clamp(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Dictionary words at position x, in every slot the mask leaves in.
int LookupDictionaries(Core& core, vell* v, int x, uint16_t cutMask) {
    for (int slot = 0; slot < core.dicts.count; ++slot) {
        // Bit 15 names erroneous entries, never slot 15.
        if (slot < kCutErroneous && (cutMask >> slot) & 1) continue;
        tp* h = dict_handle(core, slot);
        // A slot without a handle is skipped and is no error.
        if (!h) continue;
        HitMaking& making = ThreadHits();
        // Starts each slot with no kinds seen, so a word in one dictionary does not make a word in
        // another a later one.
        making = HitMaking{};
        making.arena = &core.arena;
        making.core = &core;
        // Positions count from 1 and lattice nodes from 0, hence x - 1.
        trie_result* r = h->info.index_type == TRIE_CLCT
                             ? trie_lattice_search_clct(h, v, x - 1, USER_DEF)
                             : trie_lattice_search_da(h, v, x - 1, USER_DEF);
        const bool failed = making.failed;
        // Clearing the arena makes the maker return null for searches started elsewhere; the
        // failure flag is saved first because this wipes it.
        making = HitMaking{};
        if (failed) return 1;
        for (; r; r = r->next) {
            auto* hit = static_cast<LatticeHit*>(r->value);
            // With an order of length + 2, order - 2 is the last text position. Hits that end
            // beyond it, or before x, have no place among the text's cells.
            if (!hit || hit->end < x || hit->end > core.analysis.table.order - 2) continue;
            const IndexRecord rec = DecodeIndexRecord(hit->record);
            if ((rec.flags & ENTRY_ERRONEOUS) && (cutMask >> kCutErroneous) & 1) continue;
            Morph* m = new_morph(core);
            if (!m) {
                core.Message("new_morph: 形態素構造体が確保できません");
                return 1;
            }
            m->lc = rec.lc;
            m->rc = rec.rc;
            m->sc = rec.sc;
            m->pos = rec.pos;
            m->flags = rec.flags;
            m->entry = rec.position;
            m->x = x;
            // At x = 2, an arc from node 1 to node 2 gives y = 0, and a word that ends at node 3
            // gives y = 1.
            m->y = hit->end - x;
            m->dict_id = slot;
            m->hit = hit;
            int32_t own = dict_word_cost(core, *m, x);
            // A system dictionary's later word of its spelling gives way.
            if (hit->later && slot < core.dicts.firstUserSlot) own += core.costs.later_entry_cost;
            m->cost = WeightedMorphCost(core, own, hit->recognition_cost);
            if (cyk_table_add_candidate(core, x, m->y, m)) return 1;
            core.analysis.found = true;
        }
    }
    return 0;
}

// A one-character unknown word over the first arc is in its cell.
bool HasOneCharUnknown(Core& core, const vell* v, int x) {
    const vell_arc* arc = v->nodes[x - 1].arcs;
    // Without a usable first arc there is nothing to build the word from, so the answer is true
    // and, on this ground, none is requested.
    if (!arc || arc->to->index < x) return true;
    for (MorphCell* c = core.analysis.table.Cell(x, arc->to->index - x); c; c = c->next) {
        const Morph* m = c->morph;
        if (m->dict_id == DICT_UNKNOWN && m->hit && m->hit->arc_count == 1 &&
            m->hit->arcs[0] == arc)
            return true;
    }
    return false;
}

}  // namespace

LatticeHit* NewLatticeHit(AnalysisArena& arena, int arcCount) { return AllocLatticeHit(arena, arcCount); }

// Both products are formed in 64 bits before clamping. A cost of 100 with weight 2 and a
// recognition cost of 30 with weight 1 give 230.
int32_t WeightedMorphCost(const Core& core, int64_t cost, int64_t recognition) {
    return Clamp(cost * core.costs.morph_cost_weight +
                 recognition * core.costs.recognition_cost_weight);
}

int cyk_table_initialize(Core& core, int order) {
    CykTable& t = core.analysis.table;
    if (order < 1) order = 1;
    const size_t n = size_t(order);
    try {
        // Both vectors only grow, so a shorter text reuses the memory of a longer one.
        if (t.rows.size() < std::max(n, kMinRows)) t.rows.resize(std::max(n, kMinRows));
        const size_t cells = n * (n + 1) / 2;
        if (t.cells.size() < cells) t.cells.resize(cells);
    } catch (const std::bad_alloc&) {
        core.Message("cyk_table_initialize: CYK表のためのメモリを拡大できません");
        return 1;
    }
    size_t offset = 0;
    for (size_t x = 0; x < n; ++x) {
        // Row x has n - x cells. For an order of 4 the rows start at 0, 4, 7 and 9, and 10 cells
        // are used.
        t.rows[x] = offset;
        offset += n - x;
    }
    // Old cells may point to records of an earlier analysis, so the used part is emptied even when
    // nothing was resized.
    std::fill(t.cells.begin(), t.cells.begin() + long(offset), nullptr);
    t.order = order;
    t.max_y = 0;
    return 0;
}

int cyk_table_add(Core& core, int x, int y, Morph* morph) {
    if (core.analysis.table.Add(core.arena, x, y, morph)) return 0;
    core.Message("%s", kCellMemoryMessage);
    return 1;
}

int cyk_table_add_candidate(Core& core, int x, int y, Morph* morph) {
    if (cyk_table_add(core, x, y, morph)) return 1;
    // max_y is the largest y among the candidates since the table was initialized; cyk_table_add
    // alone does not update it.
    if (y > core.analysis.table.max_y) core.analysis.table.max_y = y;
    return 0;
}

void cyk_table_free(Core& core) {
    core.analysis.table = CykTable{};
    // The next cyk_table_append_bos_and_eos then reads the connection settings from the profile
    // again.
    core.analysis.virtualReady = false;
}

Morph* new_morph(Core& core) {
    auto* m = static_cast<Morph*>(core.arena.Alloc(sizeof(Morph)));
    if (!m) return nullptr;
    *m = Morph{};
    m->total_cost = kUnlinkedCost;
    return m;
}

int cyk_table_append_bos_and_eos(Core& core, int beginX, int endX) {
    AnalysisState& st = core.analysis;
    // The profile is parsed once and the codes are kept. Both morphs are part of the analysis
    // state and not of the arena, so they survive its resets.
    if (!st.virtualReady) {
        ConnectInfo begin, end;
        const char* b = get_field_value(core, "文頭接続情報");
        if (!b || str2connect_info(core, b, &begin)) {
            core.Message("cyk_table_append_bos_and_eos: 仮想形態素文頭が設定できません");
            return 1;
        }
        const char* e = get_field_value(core, "文末接続情報");
        if (!e || str2connect_info(core, e, &end)) {
            core.Message("cyk_table_append_bos_and_eos: 仮想形態素文末が設定できません");
            return 1;
        }
        st.bos = Morph{};
        st.bos.lc = begin.lc;
        st.bos.rc = begin.rc;
        st.bos.sc = begin.sc;
        st.eos = Morph{};
        st.eos.lc = end.lc;
        st.eos.rc = end.rc;
        st.eos.sc = end.sc;
        st.virtualReady = true;
    }
    // The links and costs are cleared every time, because prev could still lead to a morph of an
    // earlier analysis. The shared empty hit keeps the hit pointer from being null.
    for (Morph* m : {&st.bos, &st.eos}) {
        m->dict_id = DICT_VIRTUAL;
        m->pos = m->cost = m->total_cost = m->y = m->n_prev = 0;
        m->prev = nullptr;
        m->hit = &st.emptyHit;
    }
    st.bos.x = beginX;
    st.eos.x = endX;
    if (cyk_table_add(core, beginX, 0, &st.bos)) return 1;
    return cyk_table_add(core, endX, 0, &st.eos);
}

void morph_stack_clear(Core& core) {
    // Only the top is forgotten; the cells stay in the arena until its reset. Clear the stack when
    // the arena is reset, or a pop would read released memory.
    core.analysis.stack = nullptr;
}

int morph_stack_push(Core& core, Morph* morph) {
    auto* cell = static_cast<MorphCell*>(core.arena.Alloc(sizeof(MorphCell)));
    if (!cell) {
        core.Message("morph_stack_push: 形態素構造体のためのメモリが足りません");
        return 1;
    }
    *cell = MorphCell{morph, core.analysis.stack};
    core.analysis.stack = cell;
    return 0;
}

Morph* morph_stack_pop(Core& core) {
    MorphCell* top = core.analysis.stack;
    // An empty stack gives null.
    if (!top) return nullptr;
    core.analysis.stack = top->next;
    return top->morph;
}

bool morph_stack_is_empty(const Core& core) {
    return core.analysis.stack == nullptr;
}

int lattice_lookup(Core& core, vell* v, int length, uint16_t cutMask) {
    dict_set_result_maker(core, MakeLatticeHit);
    const int n = length + 2;
    AnalysisState& st = core.analysis;
    for (int x = 1; x <= length; ++x) {
        st.found = false;
        if (LookupDictionaries(core, v, x, cutMask)) return 1;
        // Has to come before the test below, which looks for a one-character unknown word already
        // in the table.
        if (unknown_extract(core, v, x)) return 1;
        // The fallback runs when nothing was found at this position, whatever the setting, so that
        // the position does not stay without a word. With the setting on it also runs beside
        // dictionary words, unless such a word exists.
        if ((core.costs.one_char_unknown && !HasOneCharUnknown(core, v, x)) || !st.found) {
            if (make_one_char_unknown(core, v, x)) return 1;
        }
    }
    // For a length of 3 the morphs go to x = 0 and x = 4, around the text positions 1 to 3.
    return cyk_table_append_bos_and_eos(core, 0, n - 1);
}

int32_t dict_word_cost(const Core& core, const Morph& m, int x) {
    const CostSettings& c = core.costs;
    // Lengths are counted as two per character code, so b == 2 means one character and
    // long_registered_length is in the same unit.
    const int b = m.hit ? 2 * m.hit->code_count : 0;
    const PosRow* row = PosRowOf(core.pos, m.pos);
    const int major = row ? row->major : 0;
    int32_t cost = 0;
    if (b == 2) {
        const vell_arc* arc = m.hit->arcs[0];
        // Arcs without codes are passed over to reach the one that holds the character: with
        // counts 0 and 1, the second arc is taken.
        for (int i = 0; arc->count == 0 && i + 1 < m.hit->arc_count; ++i) arc = m.hit->arcs[i + 1];
        const uint16_t f = char_flags(arc->count > 0 ? arc->codes[0] : 0);
        // Letters and katakana take this cost whatever their part of speech; the table by major
        // class is for the other characters.
        if (f & (CHAR_LETTER | CHAR_KATAKANA)) {
            cost = c.one_char_alpha_cost;
        } else {
            switch (major) {
                case 1:
                    cost = c.one_char_common_noun_cost;
                    break;
                case 2:
                    cost = c.one_char_proper_noun_cost;
                    break;
                case 8:
                    cost = c.one_char_adj_noun_cost;
                    break;
                case 14:
                    cost = c.one_char_adj_prefix_cost;
                    break;
                case 16:
                    cost = c.one_char_adn_prefix_cost;
                    break;
                case 19:
                    cost = c.one_char_suffix_cost;
                    break;
                case 21:
                    cost = c.one_char_counter_cost;
                    break;
                default:
                    cost = 0;
                    break;
            }
        }
    } else if (b >= c.long_registered_length) {
        // The cost grows by 1 per unit beyond the limit. With a limit of 10 and a base cost of 50,
        // a word of 6 codes has b = 12 and costs 52.
        cost = c.long_registered_cost - c.long_registered_length + b;
    }
    // Added on top of the length cost, and only for a word at the first position.
    if (x == 1 && row && (major == 31 || major == 20 || row->sentence_start_barred))
        cost += c.sentence_start_barred_cost;
    return cost;
}

}  // namespace kelva::pavo
