// The analysis core's state, one object per kernel: the profile and cost
// settings, the symbol and part-of-speech tables, the dictionaries, the
// analysis arena and lattice memory, the line reader and input buffers,
// and the message sink. Kernels never share it, so destroying one kernel
// leaves every other as it was.
//
// Not thread-safe: a core is used from one thread at a time. Its code
// takes transient records from the core's own arena and gives the arena
// to the core's index handles; the lattice functions use the lattice
// memory made current on the calling thread with CoreScope. Two cores
// share nothing, so two threads may each use their own at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lattice/arena.h"
#include "pavo/connect.h"
#include "pavo/cyk.h"
#include "pavo/dict.h"
#include "pavo/profile.h"
#include "pavo/support.h"
#include "pavo/symbols.h"

namespace kelva::pavo {

struct Core {
    Core();
    ~Core();  // pavoend
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The sink of every message of the core; messages are discarded
    // unless a sink is set.
    std::function<void(const std::string&)> sink;
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // What the last failing open reports to its caller.
    std::string lastError;

    ProfileStore profile;
    CostSettings costs;
    SymbolTables symbols;
    PosTable pos;
    Dictionaries dicts;
    AnalysisArena arena;
    LatticeMemory lattice;
    LineBuffer line;
    ConnectTables connect;
    AnalysisState analysis;

    // The input buffers the kernel allocates when it opens.
    std::vector<char> inputText;
    std::vector<int16_t> inputPositions;
};

inline constexpr size_t kInputTextBytes = 8192;
inline constexpr size_t kInputPositions = 4096;

// Allocates the input buffers unless they exist: 0, or 1.
int internal_line_buffer_initialize(Core& core);

// Releases everything the core holds, in reverse order of building; the
// core can be opened again afterwards.
void pavoend(Core& core);

// Makes a core's lattice memory the calling thread's current one for the
// scope, restoring the previous one at its end. Other threads are not
// touched.
class CoreScope {
  public:
    explicit CoreScope(Core& core);
    ~CoreScope();
    CoreScope(const CoreScope&) = delete;
    CoreScope& operator=(const CoreScope&) = delete;

  private:
    LatticeMemory* lattice_;
};

}  // namespace kelva::pavo
