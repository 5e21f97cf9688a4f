// The run machine of sentence scanning: which runs the typed characters
// of a unit form. Its transition table is hashed once per context and
// survives every reset of the arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelva::lgproc {

enum ScanAction : uint8_t {
    kActionClose = 1,
    kActionExtend = 2,
    kActionCloseAndStart = 3,
    kActionChangeState = 4,
};

struct ScanTransition {
    uint8_t state;
    uint8_t type;
    uint8_t next;
    uint8_t action;
};

class ScanMachine {
  public:
    static constexpr int kBuckets = 799;
    static constexpr int kStates = 20;
    static constexpr int kTypes = 19;

    // False when memory is exhausted.
    bool Build();
    // The entry for (state, type), or null: the state then stays.
    const ScanTransition* Find(int state, int type) const;
    size_t EntryCount() const { return cells_.size(); }

    static int Bucket(int state, int type) { return ((state * 256) % 4096 + type % 16) % kBuckets; }
    // True for the states that end a scan.
    static bool IsFinal(int state) { return state >= 11 && state <= 14; }

  private:
    struct Cell {
        ScanTransition t;
        int16_t next;
    };
    std::vector<int16_t> heads_;
    std::vector<Cell> cells_;
};

}  // namespace kelva::lgproc
