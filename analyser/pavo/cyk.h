// The CYK table of one analysis: every morph candidate of an input lattice
// by start position and extent, found by searching the dictionaries along
// the lattice, with the unknown words and the two virtual morphs for the
// sentence begin and end; the cost of a registered word; the morph stack
// through which the chosen path is handed out.
//
// Not thread-safe. Morphs, hits, list cells and the stack come from the
// core's analysis arena and live until its next reset.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "lattice/arena.h"
#include "lattice/vell.h"
#include "pavo/dict.h"

namespace kelva::pavo {

using lattice::AnalysisArena;
using lattice::LatticeMemory;

struct Core;

// The arcs of the lattice that one candidate covers.
struct LatticeHit {
    const vell_arc** arcs;  // in input order
    uint16_t end;           // boundary where the last arc ends
    uint16_t arc_count;
    uint16_t code_count;  // characters over all arcs
    int32_t recognition_cost;
    bool has_record;  // false for unknown words
    uint8_t kind;
    // A noun after another noun of its key's record block, or another word
    // after one of the same left class: the generator writes a spelling's
    // commoner word first.
    bool later;
    unsigned char record[kIndexRecordSize];
};

struct Morph;
struct MorphLink {
    Morph* morph;
    int32_t cost;  // full connection cost from that predecessor
};
inline constexpr int kMaxPrev = 64;

inline constexpr int32_t kUnlinkedCost = 0x7FFFFFFF;
enum : int32_t { DICT_UNKNOWN = -1, DICT_VIRTUAL = -2, DICT_NUMERAL = 100 };

struct Morph {
    int32_t lc, rc, sc;
    int32_t x;  // start position, 1-based; 0 for the sentence begin
    int32_t y;  // positions covered - 1
    int32_t cost;
    int32_t total_cost;  // best accumulated cost up to and including this morph
    int32_t pos;
    int32_t dict_id;  // slot 0-15, or DICT_UNKNOWN, DICT_NUMERAL, DICT_VIRTUAL
    uint32_t flags;   // index record flags
    uint32_t entry;   // entry position in the data file
    LatticeHit* hit;
    int32_t n_prev;
    MorphLink* prev;  // kMaxPrev slots, or inline_prev for a single one
    MorphLink inline_prev;
};

struct MorphCell {
    Morph* morph;
    MorphCell* next;
};

struct ConnectInfo {
    int lc = 0, rc = 0, sc = 0;
};

// The triangular table: row x has order - x cells indexed by y. Row 0
// holds the end lists of the linking; rows 1 and beyond the candidates.
struct CykTable {
    int order = 0;
    int max_y = 0;
    std::vector<MorphCell*> cells;
    std::vector<size_t> rows;  // offset of each row
    MorphCell*& Cell(int x, int y) { return cells[rows[size_t(x)] + size_t(y)]; }
    // Puts the morph at the head of cell (x, y), with a list cell from the
    // arena; false when memory is missing.
    bool Add(AnalysisArena& arena, int x, int y, Morph* morph) {
        auto* cell = static_cast<MorphCell*>(arena.Alloc(sizeof(MorphCell)));
        if (!cell) return false;
        MorphCell*& head = Cell(x, y);
        *cell = MorphCell{morph, head};
        head = cell;
        return true;
    }
};

// What a failed Add reports.
inline constexpr const char* kCellMemoryMessage = "cons: cons セルが確保できません";

// One entry of the unknown-word walk's stack.
struct WalkEntry {
    const vell_arc* arc;
    int parent;  // index of the previous arc's entry, or -1
    int state;
    bool visited;
};

// A kernel's analysis state.
struct AnalysisState {
    CykTable table;
    Morph bos{};
    Morph eos{};
    LatticeHit emptyHit{};
    bool virtualReady = false;
    MorphCell* stack = nullptr;  // morph stack
    bool found = false;          // a candidate was found at the current position
    // Unknown words.
    int unknownPos = 0;
    int numeralPos = 0;
    ConnectInfo unknownInfo;
    ConnectInfo numeralInfo;
    std::vector<WalkEntry> walk;
    // Where the N-best enumeration writes its paths.
    std::FILE* nbestOut = nullptr;  // standard output when null
    // The most queue nodes one N-best enumeration may take.
    size_t nbestNodeLimit = size_t(1) << 22;
};

// 0, or 1 when memory is missing.
int cyk_table_initialize(Core& core, int order);
int cyk_table_add(Core& core, int x, int y, Morph* morph);
// Also raises max_y to y.
int cyk_table_add_candidate(Core& core, int x, int y, Morph* morph);
void cyk_table_free(Core& core);
int cyk_table_append_bos_and_eos(Core& core, int beginX, int endX);

// A cleared hit from the arena with room for arcCount arcs; null when
// memory is missing.
LatticeHit* NewLatticeHit(AnalysisArena& arena, int arcCount);

// A cleared morph from the arena, not linked; null when memory is missing.
Morph* new_morph(Core& core);

void morph_stack_clear(Core& core);
int morph_stack_push(Core& core, Morph* morph);
// The top morph; null on an empty stack.
Morph* morph_stack_pop(Core& core);
bool morph_stack_is_empty(const Core& core);

// Fills the table from the lattice (length positions): 0, or 1 when memory
// is missing. Bits 0-14 of cutMask leave dictionary slots out; bit 15
// leaves out entries flagged erroneous.
int lattice_lookup(Core& core, vell* lattice, int length, uint16_t cutMask);

// The own cost of a registered word starting at position x.
int32_t dict_word_cost(const Core& core, const Morph& morph, int x);

// cost x "形態素コスト重み" + recognition cost x "認識コスト重み", kept
// within int32.
int32_t WeightedMorphCost(const Core& core, int64_t cost, int64_t recognition);

}  // namespace kelva::pavo
