// Bump allocators for the transient records of the analyser and the trie
// index library. Nothing is freed one by one; a reset releases everything.
//
// The analysis arena holds morphs, lattice cells and index search results
// and is reset by every analysis and dictionary search; the lattice memory
// holds input lattices, which must outlive those resets, and has its own
// reset.
//
// Not thread-safe: an arena is used from one thread at a time. Memory
// handed out stays owned by the arena and is valid until its next reset.
#pragma once

#include <cstddef>
#include <memory>

namespace kelva::pavo {

class BumpArena {
  public:
    explicit BumpArena(size_t minBlock) : minBlock_(minBlock) {}
    ~BumpArena();
    BumpArena(const BumpArena&) = delete;
    BumpArena& operator=(const BumpArena&) = delete;

    // size bytes aligned for any object, from the current block when it has
    // more than size bytes left, else from a new block of at least the
    // minimum size; null when no block can be had.
    void* Alloc(size_t size);
    // Releases everything handed out. The blocks are kept for the next
    // requests, which take them in turn as a fresh first block would be
    // taken, without asking the system again.
    void Reset();

    // Blocks in use since the last reset (kept ones not counted).
    size_t BlockCount() const;
    size_t CurrentBlockSize() const;

    // Test hook: the Nth block allocation from now on fails (0 = never).
    void FailNthBlock(int n) { failCountdown_ = n; }

  private:
    struct Block {
        size_t length = 0;  // bytes used
        size_t size = 0;
        std::unique_ptr<unsigned char[]> buffer;
        Block* next = nullptr;
    };
    Block* NewBlock(size_t size);

    size_t minBlock_;
    Block* first_ = nullptr;
    Block* current_ = nullptr;
    Block* spare_ = nullptr;  // kept by a reset, in their old order
    int failCountdown_ = 0;
};

class AnalysisArena : public BumpArena {
  public:
    static constexpr size_t kMinBlock = 0x20000;
    AnalysisArena() : BumpArena(kMinBlock) {}
};

class LatticeMemory : public BumpArena {
  public:
    static constexpr size_t kMinBlock = 32768;
    LatticeMemory() : BumpArena(kMinBlock) {}
};

// The arenas in use: process-wide defaults, unless an owner (a test, a
// kernel) has made its own active. Null restores the default.
AnalysisArena& ActiveArena();
void SetActiveArena(AnalysisArena* arena);
LatticeMemory& ActiveLatticeMemory();
void SetActiveLatticeMemory(LatticeMemory* memory);

}  // namespace kelva::pavo

extern "C" {
// size bytes from the active analysis arena, or null.
void* mem_alloc(size_t size);
// Releases everything taken from the active analysis arena since its last reset.
void mem_reset(void);
}
