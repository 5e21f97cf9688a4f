// The first stage of every unit: types the characters, recognises in-text
// commands, groups the characters into runs and builds the position table.
#pragma once

#include <string_view>
#include <vector>

#include "position_table.h"
#include "scan_machine.h"
#include "unit_arena.h"

namespace kelva::lgproc {

struct ScanSettings {
    bool textCommands = true;
    int signMode = 1;
    unsigned separateFlags = 0;
    int numericMode = 1;
    // Per character of the unit: written as a lower-case letter (may be null).
    const std::vector<bool>* lowerCase = nullptr;
};

struct ScanResult {
    PositionTable positions;
    bool noPause = false;  // the unit carried "ポーズなし"
};

// Resets the arena and scans the normalised unit. Returns 0 or -3
// (memory, or more positions than the table holds).
int ScanSentence(std::string_view unit, const ScanSettings& settings, const ScanMachine& machine,
                 UnitArena& arena, ScanResult& result);

}  // namespace kelva::lgproc
