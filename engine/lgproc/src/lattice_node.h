// A word candidate laid over the positions of a unit. Lives in the unit
// arena; the chosen path links its nodes from the start node to the end
// node.
#pragma once

#include <cstdint>

#include "word_record.h"

namespace kelva::lgproc {

struct PhraseGroup;
struct DividedPiece;

enum NodeFlag : uint32_t {
    kNodeNumberEnd = 0x1,  // ends a number that another number follows
    kNodeJoined = 0x2,     // joined from a stem and an ending
    kNodeOnPath = 0x4,
    kNodePhrase = 0x8,
    kNodeAfterNoPause = 0x10,
    kNodeJoinedAdjective = 0x20,  // joined from an adjective stem and its ending
    kNodePronunciation = 0x100,
    kNodeDigitByDigit = 0x10000,  // a digit read one by one
};

// Node kinds (low bits) and kind bits.
enum NodeKind : uint8_t {
    kNodeOrdinary = 0,
    kNodeGivenPronunciation = 1,
    kNodeVoiceCommand = 2,
    kNodeSplitPart = 5,
    kNodeUserSymbol = 0x4,  // a user symbol word whose reading went to system symbols
    kNodeMergedHonorific = 0x8,
};

constexpr uint8_t kAccentUnset = 99;

struct LatticeNode {
    const WordRecord* word = nullptr;
    uint16_t start = 0;   // first position
    uint16_t length = 0;  // positions covered
    uint32_t flags = 0;
    uint8_t kind = kNodeOrdinary;
    uint8_t accentType = kAccentUnset;
    int16_t posCode = 0;
    uint8_t attributePair[8] = {};
    bool hasAttributePair = false;
    LatticeNode* nextStarting = nullptr;  // same start position
    LatticeNode* nextEnding = nullptr;    // same end position
    // The phrase a phrase node stands for; its members replace it.
    const PhraseGroup* phrase = nullptr;
    // Chosen path.
    LatticeNode* prev = nullptr;
    LatticeNode* next = nullptr;
    // Best-path search: score and cost items are summed in 64 bits, so that
    // no number of forbidden connections can wrap them.
    int64_t bestScore = 0;
    LatticeNode* bestPrev = nullptr;
    int64_t costSum = 0;

    // Flags of the positions it covers: of its first position above bit 3,
    // the first position's "run begins" (0x2) and the last one's "run ends" (0x4).
    uint32_t positionFlags = 0;
    // Text division: a piece may end after the word, the piece ends a
    // sentence, and the piece the word ends once the pieces are cut.
    bool divisionFlag = false;
    bool sentenceFlag = false;
    DividedPiece* piece = nullptr;

    int End() const { return start + length - 1; }
};

}  // namespace kelva::lgproc
