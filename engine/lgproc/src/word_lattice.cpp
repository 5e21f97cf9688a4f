/*
 * Asks each word source, at each scanned position, which words begin there, and adds a node for
 * each match to the position table. Nodes hang in two lists, one at the position where they start
 * and one where they end, and both must stay in step. A node copies its code from its record, so
 * the code can be changed for one node alone; the attribute pair follows from that code and has to
 * be set again afterwards. Records and nodes come from the unit arena, so no step frees them.
 */
#include "word_lattice.h"

#include <cstring>
#include <vector>

#include "dictionary_file.h"
#include "grammar.h"
#include "lexicon.h"
#include "lng_codes.h"
#include "phrase_table.h"
#include "platform/byte_order.h"
#include "user_words.h"
#include "word_check.h"

namespace kelva::lgproc {

namespace {

// Commands carry a fixed attribute pair.
constexpr uint8_t kCommandPair[8] = {1, 1, 1, 1, 1, 1, 0, 0};
// A position with one of these flags already holds its nodes when the lookup starts, so no
// dictionary is asked there.
constexpr uint32_t kCommandPositions =
    0x100 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x20000;
// The longest text the lexicon is asked about, in characters.
constexpr size_t kLexiconWindow = 255;

// Adding at the tail keeps each list in the order the sources were asked. The node's own link must
// be null, as it becomes the end of the list.
void Append(LatticeNode*& head, LatticeNode* node, LatticeNode* LatticeNode::*link) {
    LatticeNode** at = &head;
    while (*at) at = &((*at)->*link);
    *at = node;
}

// Walking the address of each link lets the head be removed like any other node. A node that is
// not in the list leaves it unchanged.
void Unlink(LatticeNode*& head, LatticeNode* node, LatticeNode* LatticeNode::*link) {
    for (LatticeNode** at = &head; *at; at = &((*at)->*link))
        if (*at == node) {
            *at = node->*link;
            return;
        }
}

WordRecord* SymbolRecord(UnitArena& arena, uint16_t code, std::string_view surface) {
    WordRecord* w = NewWordRecord(arena, surface, "", 0);
    if (w) w->posCode = code, w->kind = kWordSystem;
    return w;
}

// The lexicon keeps characters, while records hold text at two bytes per character.
std::string CharsText(std::u16string_view chars) {
    std::string out;
    for (SjisChar c : chars) AppendChar(out, c);
    return out;
}

// A word of kind 4 (user dictionary or lexicon) with the accent taken from
// its reading.
int AddUserWord(UnitArena& arena, PositionTable& table, int position, int code,
                std::string_view surface, std::string_view reading,
                std::vector<LatticeNode*>* added) {
    WordRecord* w = NewWordRecord(arena, surface, SpokenReading(reading), 0);
    if (!w) return kLngMemory;
    w->posCode = uint16_t(code);
    w->kind = kWordUser;
    w->accentType = kAccentNotGiven;
    // Two bytes make one character, so a surface of 6 bytes covers 3 positions.
    LatticeNode* node = AddNode(arena, table, position, int(surface.size() / 2), w);
    if (!node) return kLngMemory;
    // The record has no items, so kPosCompound fails here just as a code without a grammar row
    // does.
    if (!SetAttributePair(*node)) return kLngUnit;
    // The lexicon call passes null, so lexicon words never lend their reading in
    // LendSymbolReadings.
    if (added) added->push_back(node);
    return kLngOk;
}

bool IsSymbolCode(int code, SjisChar c) {
    return code == 13 || code == 15 || code == 16 || (code >= 529 && code <= 535) ||
           (code == 256 && c == ch::kWave);
}

// One-character user symbols lend their reading to the system's symbol
// words at the same position.
int LendSymbolReadings(UnitArena& arena, PositionTable& table, int position,
                       const std::vector<LatticeNode*>& userNodes) {
    Position& pos = table.items[position];
    // Both groups are gathered before any node is added or removed, so the loops below do not walk
    // a list that they are changing.
    std::vector<LatticeNode*> users, systems;
    bool plainOne = false;
    for (LatticeNode* n : userNodes)
        if (n->length == 1 && n->posCode == kCodeOtherSymbol) users.push_back(n);
    for (LatticeNode* n = pos.firstStarting; n; n = n->nextStarting) {
        if (n->length != 1) continue;
        if (n->word->kind == kWordSystem && IsSymbolCode(n->posCode, pos.c)) systems.push_back(n);
        if (n->word->kind == kWordPlain) plainOne = true;
    }
    if (users.empty() || systems.empty()) return kLngOk;
    // With several user symbols only the first found lends its reading and accent.
    const WordRecord& lender = *users.front()->word;
    for (LatticeNode* s : systems) {
        const WordRecord& from = *s->word;
        // The copy keeps the symbol's surface, code and attributes but speaks the user's reading.
        // Of the items only the cost is kept. The system's own node stays in the lattice beside
        // it.
        WordRecord* w =
            NewWordRecord(arena, from.Surface(), lender.Reading(), from.itemFlags & kItemCost);
        if (!w) return kLngMemory;
        w->posCode = from.posCode;
        w->accentType = lender.accentType;
        std::memcpy(w->attributes, from.attributes, sizeof w->attributes);
        w->kind = kWordUser;
        // The cost is the first item in both records, so two bytes from the start of each item
        // area are enough.
        if (from.itemFlags & kItemCost)
            std::memcpy(const_cast<uint8_t*>(w->Items()), from.Items(), 2);
        LatticeNode* node = AddNode(arena, table, position, 1, w);
        if (!node) return kLngMemory;
        if (!SetAttributePair(*node)) return kLngUnit;
    }
    for (size_t i = 0; i < users.size(); ++i) {
        LatticeNode* u = users[i];
        // If a plain one-character word also starts here, the first user node stays as an ordinary
        // word of code 1. With two user nodes, the second is then removed; without a plain word
        // both are.
        if (i == 0 && plainOne) {
            u->posCode = 1;
            u->kind |= kNodeUserSymbol;
            if (!SetAttributePair(*u)) return kLngUnit;
            continue;
        }
        Unlink(pos.firstStarting, u, &LatticeNode::nextStarting);
        // A node of length 1 ends where it starts, so both lists belong to this position.
        Unlink(pos.firstEnding, u, &LatticeNode::nextEnding);
        --pos.nodeCount;
    }
    return kLngOk;
}

}  // namespace

LatticeNode* AddNode(UnitArena& arena, PositionTable& table, int start, int length,
                     const WordRecord* word) {
    auto* node = arena.New<LatticeNode>();
    if (!node) return nullptr;
    node->word = word;
    node->start = uint16_t(start);
    node->length = uint16_t(length);
    node->posCode = int16_t(word->posCode);
    Position& first = table.items[start];
    if (first.flags & kPosAfterNoPause) node->flags |= kNodeAfterNoPause;
    Append(first.firstStarting, node, &LatticeNode::nextStarting);
    ++first.nodeCount;
    // A word at start 3 with length 2 ends at position 4. The length must be at least 1 and the
    // last position must lie inside the table.
    Append(table.items[start + length - 1].firstEnding, node, &LatticeNode::nextEnding);
    return node;
}

bool SetAttributePair(LatticeNode& node) {
    node.hasAttributePair = false;
    // The kind is tested before the code, so these words get the command pair whatever code they
    // carry.
    if (node.word->kind == kWordVoiceCommand || node.word->kind == kWordPronunciation ||
        node.word->kind == kWordNoPause) {
        std::memcpy(node.attributePair, kCommandPair, 8);
    } else if (node.posCode == kPosCompound) {
        if (!(node.word->itemFlags & kItemCompound)) return false;
        const uint8_t* items = node.word->Items();
        // The compound record follows the cost and the accent pair, if present: with both the
        // offset is 4, with the cost alone 2.
        const size_t offset =
            WordRecord::ItemsSize(node.word->itemFlags & (kItemCost | kItemAccentPair));
        std::memcpy(node.attributePair, items + offset, 6);
        node.attributePair[6] = node.attributePair[7] = 0;
    } else if (const grammar::PosRow* row = grammar::RowOf(node.posCode)) {
        std::memcpy(node.attributePair, row->attributePair, 8);
    } else {
        return false;
    }
    node.hasAttributePair = true;
    return true;
}

std::array<int, 2> ConnectionClasses(const LatticeNode& node) {
    // Commands stand alone in their unit and connect like a plain noun.
    const int code = node.word->kind == kWordVoiceCommand ? 1 : node.posCode;
    if (code == kPosCompound) {
        if (!(node.word->itemFlags & kItemCompound)) return {0, 0};
        const uint8_t* r =
            node.word->Items() +
            WordRecord::ItemsSize(node.word->itemFlags & (kItemCost | kItemAccentPair));
        // The two classes follow the six attribute bytes of the compound record, high byte first.
        return {kelva::platform::LoadBe16(r + 6), kelva::platform::LoadBe16(r + 8)};
    }
    if (const grammar::PosRow* row = grammar::RowOf(code)) return {row->leftClass, row->rightClass};
    return {0, 0};
}

int LookUpDictionaries(const LookupSources& s, PositionTable& table, UnitArena& arena,
                       Lattice& lattice) {
    lattice = {};
    WordRecord* startWord = SymbolRecord(arena, kCodeComma, "");
    WordRecord* endWord = SymbolRecord(arena, kCodeClosing, "");
    if (!startWord || !endWord) return kLngMemory;
    // The start and end nodes take positions 0 and count + 1, so the table needs an item on either
    // side of the text.
    lattice.start = AddNode(arena, table, 0, 1, startWord);
    lattice.end = AddNode(arena, table, table.count + 1, 1, endWord);
    if (!lattice.start || !lattice.end) return kLngMemory;
    SetAttributePair(*lattice.start);
    SetAttributePair(*lattice.end);

    std::u16string chars;
    for (int i = 1; i <= table.count; ++i) chars.push_back(table.items[i].c);
    std::vector<DictionaryFile::Match> matches;
    std::vector<LatticeNode*> userNodes;
    bool textBefore = false;  // a character other than a space stands earlier
    for (int i = 1; i <= table.count; ++i) {
        Position& pos = table.items[i];
        if (pos.flags & kCommandPositions) {
            for (LatticeNode* n = pos.firstStarting; n; n = n->nextStarting) {
                // These nodes were added earlier, so their code and pair are taken afresh from the
                // record.
                n->posCode = int16_t(n->word->posCode);
                SetAttributePair(*n);
            }
            textBefore = true;
            continue;
        }
        // Position 1 is character 0 of the string, hence i - 1.
        const std::u16string_view rest = std::u16string_view(chars).substr(size_t(i - 1));
        if (pos.c == ch::kSpace) {
            // Spaces before the first text get no node, later ones do: in space, kana, space only
            // position 3 gets one.
            if (textBefore) {
                WordRecord* w = SymbolRecord(arena, kCodeSpace, "　");
                LatticeNode* n = w ? AddNode(arena, table, i, 1, w) : nullptr;
                if (!n) return kLngMemory;
                SetAttributePair(*n);
            }
            continue;
        }
        textBefore = true;
        matches.clear();
        if (s.system)
            if (int r = s.system->Lookup(rest, s.signMode, arena, matches)) return r;
        for (const DictionaryFile& extra : s.extras)
            if (extra.IsMapped())
                if (int r = extra.Lookup(rest, s.signMode, arena, matches)) return r;
        for (const auto& m : matches) {
            LatticeNode* n = AddNode(arena, table, i, m.length, m.word);
            if (!n) return kLngMemory;
            if (!SetAttributePair(*n)) return kLngUnit;
        }
        if (s.phrases)
            for (const PhraseGroup* g : s.phrases->Lookup(rest)) {
                LatticeNode* n = AddNode(arena, table, i, int(g->surface.size()), g->phrase);
                if (!n) return kLngMemory;
                n->flags |= kNodePhrase;
                n->phrase = g;
                if (!SetAttributePair(*n)) return kLngUnit;
            }
        // The window matches the longest surface a record can hold, whose length is a single byte.
        if (s.lexicon)
            for (const Lexicon::Word& w : s.lexicon->PrefixMatches(rest.substr(0, kLexiconWindow)))
                if (int r = AddUserWord(arena, table, i, w.posCode, CharsText(w.surface), w.reading,
                                        nullptr))
                    return r;
        userNodes.clear();
        for (const UserDictionaryView* view : s.userDictionaries) {
            if (!view) continue;
            int result = kLngOk;
            ForEachUserPrefixWord(*view, rest, [&](const UserWord& w) {
                result = AddUserWord(arena, table, i, w.posCode, w.surface, w.reading, &userNodes);
                // Returning false ends the walk at the first failure; result carries the code out
                // of the callback.
                return result == kLngOk;
            });
            if (result) return result;
        }
        // Runs once every source has added its nodes for this position, since it needs the
        // system's symbols and the user words of all views together.
        if (int r = LendSymbolReadings(arena, table, i, userNodes)) return r;
    }
    // A space node is no word: a unit of spaces and unknown characters has
    // nothing to say.
    for (int i = 1; i <= table.count; ++i)
        for (const LatticeNode* n = table.items[i].firstStarting; n; n = n->nextStarting)
            if (n->posCode != kCodeSpace || n->word->kind != kWordSystem) lattice.anyWord = true;
    return kLngOk;
}

}  // namespace kelva::lgproc
