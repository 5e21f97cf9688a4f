/*
 * Appends commands to the stream and counts the samples they last. The writers build commands
 * through Make, which stamps the current unit on them, so SetUnit has to come before the commands
 * it is meant for.
 */
#include "unit_commands.h"

#include <algorithm>
#include <numeric>

namespace kelva::synthe {

namespace {

// An odd length puts the extra sample in the tail: 101 splits into 50 and 51. Each half is capped
// at 65535.
uint16_t Head(uint32_t recorded) {
    return static_cast<uint16_t>(std::min<uint32_t>(recorded / 2, 0xFFFF));
}
uint16_t Tail(uint32_t recorded) {
    return static_cast<uint16_t>(std::min<uint32_t>(recorded - recorded / 2, 0xFFFF));
}

}  // namespace

UnitCommand UnitCommandStream::Make(UnitCommandCode code, uint16_t amplitude, uint32_t waveOffset,
                                    uint32_t recorded, uint32_t length) const {
    UnitCommand c;
    c.unit = unit_;
    c.code = code;
    c.amplitude = amplitude;
    c.waveOffset = waveOffset;
    c.head = Head(recorded);
    c.tail = Tail(recorded);
    c.length = length;
    return c;
}

uint64_t UnitCommand::Samples() const {
    // A Periods command carries length 0, so its duration has to come from its list.
    if (code == UnitCommandCode::Periods)
        return std::accumulate(periods.begin(), periods.end(), uint64_t{0});
    return length;
}

uint64_t UnitCommandStream::TotalSamples() const {
    uint64_t total = 0;
    for (const UnitCommand& c : commands_) total += c.Samples();
    return total;
}

uint64_t UnitCommandStream::Silence(uint64_t samples) {
    // 100000 samples become commands of 65535 and 34465; 0 writes none.
    for (uint64_t left = samples; left > 0;) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, kMaxSilenceSamples));
        commands_.push_back(Make(UnitCommandCode::Silence, 0, 0, 0, n));
        left -= n;
    }
    return samples;
}

uint64_t UnitCommandStream::Stretch(UnitCommandCode code, uint16_t amplitude, uint32_t waveOffset,
                                    uint32_t recorded, uint32_t target) {
    commands_.push_back(Make(code, amplitude, waveOffset, recorded, target));
    return target;
}

uint64_t UnitCommandStream::Period(uint16_t amplitude, uint32_t waveOffset, uint32_t recorded,
                                   uint16_t target) {
    commands_.push_back(Make(UnitCommandCode::Period, amplitude, waveOffset, recorded, target));
    return target;
}

uint64_t UnitCommandStream::Periods(uint16_t amplitude, uint32_t waveOffset, uint32_t recorded,
                                    const std::vector<uint16_t>& targets) {
    if (targets.empty()) return 0;
    commands_.push_back(Make(UnitCommandCode::Periods, amplitude, waveOffset, recorded, 0));
    return AppendPeriods(targets);
}

uint64_t UnitCommandStream::AppendPeriods(const std::vector<uint16_t>& targets) {
    uint64_t written = 0;
    for (uint16_t t : targets) {
        // With no command to continue there is no recording to take, so nothing is written.
        if (commands_.empty()) return written;
        UnitCommand& last = commands_.back();
        if (last.code != UnitCommandCode::Periods || last.periods.size() >= kMaxPeriodsPerCommand) {
            // The new command inherits amplitude, recording and unit from the last one, not from
            // SetUnit. The copy is made first because push_back may move the vector and leave last
            // dangling. 300 targets for one recording fill 256 and then 44.
            UnitCommand next = last;
            next.code = UnitCommandCode::Periods;
            next.length = 0;
            next.periods.clear();
            commands_.push_back(std::move(next));
        }
        commands_.back().periods.push_back(t);
        written += t;
    }
    return written;
}

}  // namespace kelva::synthe
