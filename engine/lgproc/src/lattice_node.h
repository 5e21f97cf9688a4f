// A word candidate laid over the positions of a unit.
#pragma once

#include <cstdint>

#include "word_record.h"

namespace kelva::lgproc {

enum NodeFlag : uint32_t {
    kNodePhrase = 0x8,
    kNodePronunciation = 0x100,
};

constexpr uint8_t kAccentUnset = 99;

struct LatticeNode {
    const WordRecord* word = nullptr;
    uint16_t start = 0;   // first position
    uint16_t length = 0;  // positions covered
    uint32_t flags = 0;
    uint8_t accentType = kAccentUnset;
    uint8_t attributePair[2] = {0, 0};
    LatticeNode* nextStarting = nullptr;  // same start position
    LatticeNode* nextEnding = nullptr;    // same end position
};

}  // namespace kelva::lgproc
