// Writes the phonetic string of one analysis unit from its words.
#pragma once

#include <optional>
#include <vector>

#include "mora_reader.h"
#include "phonetic_word.h"
#include "string_buffer.h"

namespace kelva::lgproc {

// The dependency link of a phrase.
struct PhraseLink {
    int head = -1;  // index of the phrase it modifies; -1 none
    int kind = 0;
};

struct UnitToWrite {
    std::vector<PhoneticWord> words;
    std::vector<PhraseLink> phrases;
    bool noPause = false;  // the unit carried the "no pause" command
    // When word preparation removed every word: the boundary of the last
    // removed word (1..4); 0 otherwise.
    int removedBoundary = 0;
    // Division marks asked for: bit 0 sentence ends, bit 1 division points.
    unsigned division = 0;
    // Flags of the last divided-text piece, for a unit without words.
    std::optional<uint8_t> lastPieceFlags;
};

// Appends the unit to out. previousMora is the context's carried mora.
// Returns 0, -1 (nothing to write: words missing) or -3 (memory).
int WritePhoneticString(UnitToWrite& unit, MoraBuffer& morae, StringBuffer& out);

}  // namespace kelva::lgproc
