/*
 * Decides whether a character of a given type extends the current run or starts a new one. Build
 * works out the answer for each pair of state and type through Rule and hashes it; Find then looks
 * pairs up, so Build must come first.
 */
#include "scan_machine.h"

#include <new>

namespace kelva::lgproc {

namespace {

// States 16 to 20 follow numbers: types 16, 16, 18, 16, as in "12.5", lead from state 1 through
// 16, 16 and 18 to 17.
ScanTransition Rule(int state, int type) {
    auto t = [&](int next, ScanAction action) {
        return ScanTransition{uint8_t(state), uint8_t(type), uint8_t(next), uint8_t(action)};
    };
    switch (type) {
        case 16:
            if (state == 16 || state == 17 || state == 19) return t(state, kActionExtend);
            if (state == 18) return t(17, kActionCloseAndStart);
            if (state == 20) return t(19, kActionCloseAndStart);
            return t(16, kActionCloseAndStart);
        case 17:
            return t(state <= 15 ? 19 : 1, kActionCloseAndStart);
        case 18:
            if (state == 18) return t(18, kActionExtend);
            return t(state == 16 || state == 17 ? 18 : 1, kActionCloseAndStart);
        case 19:
            if (state == 20) return t(20, kActionExtend);
            return t(state == 19 ? 20 : 1, kActionCloseAndStart);
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 15:
            return state == type ? t(type, kActionExtend) : t(type, kActionCloseAndStart);
        default:  // 1..5 are runs of one character; 11..14 end the scan
            return t(type, kActionCloseAndStart);
    }
}

}  // namespace

bool ScanMachine::Build() {
    try {
        heads_.assign(kBuckets, -1);
        cells_.clear();
        cells_.reserve(kStates * kTypes);
        for (int state = 1; state <= kStates; ++state)
            for (int type = 1; type <= kTypes; ++type) {
                // Buckets collide, as for (1, 1) and (17, 17), both 257, so cells are chained by
                // index and Find compares both keys.
                int bucket = Bucket(state, type);
                cells_.push_back({Rule(state, type), heads_[bucket]});
                heads_[bucket] = int16_t(cells_.size() - 1);
            }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const ScanTransition* ScanMachine::Find(int state, int type) const {
    // Before Build there are no buckets to index.
    if (heads_.empty()) return nullptr;
    for (int i = heads_[Bucket(state, type)]; i >= 0; i = cells_[i].next)
        if (cells_[i].t.state == state && cells_[i].t.type == type) return &cells_[i].t;
    return nullptr;
}

}  // namespace kelva::lgproc
