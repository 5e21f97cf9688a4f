// The sentence layer: bunsetsu division, the candidate lattice of a
// bunsetsu (its own characters, homonyms and spelling variants), its
// analysis, and proofreading into correction records.
#pragma once

#include <string>
#include <vector>

#include "session.h"

namespace kelva::kvo {

// Statuses of the sentence layer (without category).
enum SentenceStatus {
    SENT_TOO_LONG = 0x102,       // a position above 255, or a 64th bunsetsu
    SENT_LATTICE_FULL = 0x103,   // a candidate lattice of 256 arcs
    SENT_ITEMS_FULL = 0x107,     // 64 correction items
    SENT_ODD_ITEM = 0x108,       // an alternative of no known kind
    SENT_NO_VARIANT_MEMORY = 0x304,
    SENT_PROTECTIONS_FULL = 0x2104,
    SENT_RANGES = 0x2102,        // protected ranges overlap or touch, or lie outside
    SENT_RANGE_MEMORY = 0x2101,
    SENT_LIST_FULL = 0x2107,
};

// Divides a morph list (a node of the kernel's list) into the work
// area's table.
int DivideMorphs(kvo_session s, pavo::pvl_morph_node* list);
// Analyses the text and divides it.
int MakeBunsetsu(kvo_session s, const std::string& text);

// 0 expand, 2 protected, 3 one homonym morph.
int CheckTenkai(kvo_session s, const kvo_bunsetsu& b);
// The candidate lattice of a bunsetsu into the work area.
int TenkaiLattice(kvo_session s, const kvo_bunsetsu& b);

// The part of a piece that a variant changes: start and length in the
// piece's characters and the replacement. False when it changes nothing
// or is no text of double-byte characters.
struct Difference {
    int start = 0, length = 0;
    std::vector<uint16_t> replacement;
};
bool FindDifference(const std::string& piece, const std::string& variant, Difference& out);

// Analyses arcs (up to the first whose first code is 0) with the best
// path; the list starts with the sentence begin.
int AnalyzeArcs(kvo_session s, const kvo_lattice_arc* arcs, int count,
                pavo::pvl_morph_node** list, int method = -1, int n = 0);

// Orders the first count records, erroneous words merged by offset among
// the others (an erroneous word first only at a smaller offset), and links
// them; the list is the first record, null for none.
int MergeAndLink(SentenceWork& w, int count, kvo_correction_rec** out);

// Proofreading: 0 or a status with its category; the list handed out is
// the session's records.
int CorrectString(kvo_session s, char* text, int maximum, kvo_correction_rec** out);
int CorrectProtected(kvo_session s, const char* text, int length, const kvo_protected_range* r,
                     int count, kvo_correction_rec** out);
int CorrectMorphList(kvo_session s, pavo::pvl_morph_node* list, kvo_correction_rec** out);
int ProtectMorph(kvo_session s, const pavo::Morph& m);
// The diagnostic analysis with expansion: prints the morphs of each
// bunsetsu.
int TenkaiAndAnalyze(kvo_session s, const std::string& text, int method, int count);

}  // namespace kelva::kvo
