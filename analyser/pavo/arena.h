// The analysis arena: a bump allocator for the transient records of one
// analysis or one dictionary search (morphs, lattice cells, index search
// results). Nothing is freed one by one; a reset releases everything.
//
// Not thread-safe: one arena is used from one thread at a time. Memory
// handed out stays owned by the arena and is valid until its next reset.
#pragma once

#include <cstddef>
#include <memory>

namespace pavo {

class AnalysisArena {
  public:
    // Smallest block; a larger request gets a block of its own size.
    static constexpr size_t kMinBlock = 0x20000;

    AnalysisArena() = default;
    ~AnalysisArena();
    AnalysisArena(const AnalysisArena&) = delete;
    AnalysisArena& operator=(const AnalysisArena&) = delete;

    // size bytes aligned for any object; null when no block can be had.
    void* Alloc(size_t size);
    // Frees every block; the next request starts a fresh first block.
    void Reset();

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

    Block* first_ = nullptr;
    Block* current_ = nullptr;
    int failCountdown_ = 0;
};

// The arena that mem_alloc and mem_reset use: a process-wide default,
// unless an owner (a test, a kernel) has made its own arena active.
AnalysisArena& ActiveArena();
// Makes the arena active; null restores the process-wide default.
void SetActiveArena(AnalysisArena* arena);

}  // namespace pavo

extern "C" {
// size bytes from the active arena, or null.
void* mem_alloc(size_t size);
// Releases everything taken from the active arena since its last reset.
void mem_reset(void);
}
