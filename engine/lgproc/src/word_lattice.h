// The word lattice of one unit: every word the dictionaries know laid over
// the position table, between a start node and an end node, and the
// grammar facts about a node that the later stages read.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "lattice_node.h"
#include "position_table.h"
#include "unit_arena.h"

namespace kelva::lgproc {

class DictionaryFile;
class Lexicon;
class PhraseTable;
struct UserDictionaryView;

// What a unit's words are looked up in.
struct LookupSources {
    const DictionaryFile* system = nullptr;
    std::span<const DictionaryFile> extras;
    const PhraseTable* phrases = nullptr;
    const Lexicon* lexicon = nullptr;  // null: not consulted
    std::span<const UserDictionaryView* const> userDictionaries;
    int signMode = 1;
};

struct Lattice {
    LatticeNode* start = nullptr;
    LatticeNode* end = nullptr;
    bool anyWord = false;  // a word other than a space starts at one of the positions
};

// Builds the lattice over the scanned positions. Returns 0, -1 (a word
// whose code the grammar does not know) or -3 (arena full).
int LookUpDictionaries(const LookupSources& sources, PositionTable& table, UnitArena& arena,
                       Lattice& lattice);

// A node over positions [start, start + length) of the word; appended to
// both position lists. Null when the arena is full.
LatticeNode* AddNode(UnitArena& arena, PositionTable& table, int start, int length,
                     const WordRecord* word);
// Gives the node the attribute pair of its code; false for a code the
// grammar does not know.
bool SetAttributePair(LatticeNode& node);
// The node's connection classes (left, right); zeros when it has none.
std::array<int, 2> ConnectionClasses(const LatticeNode& node);

// Codes the library uses itself.
enum SpecialCode : uint16_t {
    kCodeSymbolPause = 529,
    kCodeClosing = 530,  // also the end node
    kCodeComma = 531,    // also the start node and filler nodes
    kCodeOtherSymbol = 532,
    kCodeSymbol = 533,
    kCodeSentenceEnd = 534,
    kCodeSpace = 535,
};

}  // namespace kelva::lgproc
