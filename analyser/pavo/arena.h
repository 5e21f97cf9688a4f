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
#include <cstdint>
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
    void* Alloc(size_t size) {
        // Rounding keeps every record aligned; a request that cannot be
        // rounded cannot be served either.
        if (size > SIZE_MAX - kAlign) return nullptr;
        const size_t need = (size + kAlign - 1) / kAlign * kAlign;
        if (current_ && current_->size - current_->length > need) {
            void* p = current_->buffer.get() + current_->length;
            current_->length += need;
            return p;
        }
        return AllocInNewBlock(need);
    }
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
    static constexpr size_t kAlign = alignof(std::max_align_t);
    struct Block {
        size_t length = 0;  // bytes used
        size_t size = 0;
        std::unique_ptr<unsigned char[]> buffer;
        Block* next = nullptr;
    };
    Block* NewBlock(size_t size);
    void* AllocInNewBlock(size_t need);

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

namespace detail {
// The analysis arena in use; never null.
extern AnalysisArena* activeArena;
}  // namespace detail

// The arenas in use: process-wide defaults, unless an owner (a test, a
// kernel) has made its own active. Null restores the default.
inline AnalysisArena& ActiveArena() {
    return *detail::activeArena;
}
void SetActiveArena(AnalysisArena* arena);
LatticeMemory& ActiveLatticeMemory();
void SetActiveLatticeMemory(LatticeMemory* memory);

// mem_alloc for the analyser's own records, inlined.
inline void* ArenaAlloc(size_t size) {
    return ActiveArena().Alloc(size);
}

}  // namespace kelva::pavo

extern "C" {
// size bytes from the active analysis arena, or null.
void* mem_alloc(size_t size);
// Releases everything taken from the active analysis arena since its last reset.
void mem_reset(void);
}
