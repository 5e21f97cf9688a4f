// The character positions of one unit, on which the word lattice is laid.
// Lives in the unit arena.
#pragma once

#include <cstdint>

#include "lattice_node.h"
#include "sjis_char.h"

namespace kelva::lgproc {

enum PositionFlag : uint32_t {
    kPosDigitsFirst = 0x2,
    kPosDigitsLast = 0x4,
    kPosAfterNoPause = 0x10,
    kPosLowerCase = 0x40,  // a letter the text wrote in lower case
    kPosPronunciation = 0x100,
    kPosDigits = 0x200,
    kPosPlaceValues = 0x400,
    kPosMale = 0x800,
    kPosFemale = 0x1000,
    kPosSpeed = 0x2000,
    kPosIntonation = 0x4000,
    kPosVolume = 0x8000,
    kPosQuality = 0x10000,
    kPosSpeedTable = 0x20000,
};

struct Position {
    SjisChar c = 0;
    uint32_t flags = 0;
    uint8_t runType = 0;
    uint16_t prev = 0;
    uint16_t next = 0;
    uint16_t nodeCount = 0;
    LatticeNode* firstStarting = nullptr;
    LatticeNode* firstEnding = nullptr;
};

struct PositionTable {
    static constexpr int kMaxPositions = 255;
    // items[0] is the start record, items[count + 1] the end record; the
    // characters are items[1..count].
    Position* items = nullptr;
    int count = 0;
};

}  // namespace kelva::lgproc
