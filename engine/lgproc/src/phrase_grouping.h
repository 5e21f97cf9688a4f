// Groups the chosen path of a unit into phrases (an independent word and
// the dependent words after it), classifies each by its first and last
// words and links every phrase to the later phrase it modifies.
#pragma once

#include <vector>

#include "lattice_node.h"
#include "word_lattice.h"

namespace kelva::lgproc {

constexpr int kClassNone = 998;   // never links (symbols)
constexpr int kClassOther = 999;  // outside the classes: scores nothing

struct Phrase {
    LatticeNode* first = nullptr;
    LatticeNode* last = nullptr;
    int headClass = kClassOther;
    int endingClass = kClassOther;  // 0: the phrase's ending links nowhere
    int head = -1;                  // index of the phrase it modifies; -1 none
    int kind = 0;
    int strength = 0;
};

// Head and ending classes of a phrase from its words.
void ClassifyPhrase(Phrase& phrase);

// Returns 0, or -1 when the path has no word.
int GroupPhrases(const Lattice& lattice, std::vector<Phrase>& phrases);

// Chooses the links; never two that cross.
void LinkPhrases(std::vector<Phrase>& phrases);

}  // namespace kelva::lgproc
