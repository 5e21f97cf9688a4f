// The unit builders: for each planned phoneme, the commands that make its
// chosen recording sound for the phoneme's target length at the target
// pitch. Which builder runs is chosen by the segment kind: the part count
// in bits 0-1 and the class of each part two bits each above it (0 no
// samples, 1 a burst-like stretch, 2 a noise stretch, 3 pitch periods),
// the last part lowest; 128 marks the variants chosen by phoneme.
#pragma once

#include <cstdint>
#include <vector>

#include "unit_commands.h"
#include "unit_planner.h"

namespace kelva::synthe {

// Where the builders are in the chunk: the output time and the pitch.
struct BuildClock {
    uint64_t time = 0;  // samples written so far
    uint32_t rate = 16000;
    uint32_t frame = 128;        // samples per 8-ms frame
    const std::vector<int>* f0;  // target F0 per frame, Hz
    // The unrounded F0 per frame; when given (as long as f0), the pitch
    // passes linearly in log F0 between frame centres.
    const std::vector<double>* smoothF0 = nullptr;
    // What the last phoneme ended with: voiced periods at this amplitude.
    bool voicing = false;
    uint16_t amplitude = 0;

    // The target period at output time t: R / F0 of its frame, rounded.
    uint16_t PeriodAt(uint64_t t) const;
    // The same unrounded, from the smooth contour where there is one.
    double ExactPeriodAt(uint64_t t) const;
    // Periods following the contour from the current time until their sum
    // reaches length, the last kept only when that lands nearer to it. With
    // a smooth contour each period ends where the unrounded ones would,
    // rounded, so that whole-sample periods still follow a slow glide.
    std::vector<uint16_t> Generate(uint64_t length) const;
    // The sum of count periods the contour asks for just before end.
    uint64_t SumBackwards(uint64_t end, int count) const;
    bool Smooth() const;
    uint32_t Ms(uint32_t ms) const { return rate * ms / 1000; }
    // A stretch length limited to 4 to 500 ms.
    uint32_t LimitStretch(int64_t samples) const;
};

// Writes the commands of every phoneme of the plan into plan.commands.
// Each phoneme is built to end where the plan ends it, so that rounding in
// one phoneme is made up in the next.
void BuildUnits(UnitPlan& plan, uint32_t rate);

// Builds one phoneme of plan at clock for target samples; returns the
// samples written.
uint64_t BuildPhoneme(BuildClock& clock, UnitCommandStream& out, const UnitPlan& plan, size_t index,
                      uint64_t target);

}  // namespace kelva::synthe
