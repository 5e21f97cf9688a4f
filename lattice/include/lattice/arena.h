// Bump allocators for the transient records of the analyser and the trie
// index library. Nothing is freed one by one; a reset releases everything.
//
// The analysis arena holds morphs, lattice cells and index search results
// and is reset by every analysis and dictionary search; the lattice memory
// holds input lattices, which must outlive those resets, and has its own
// reset. Each analyser kernel owns one of each and hands its arena to its
// index handles; nothing here switches a process-wide pointer.
//
// Not thread-safe: an arena is used from one thread at a time. Memory
// handed out stays owned by the arena and is valid until its next reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelva::lattice {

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
        if (Left() > need) {
            void* p = next_;
            next_ += need;
            return p;
        }
        return AllocInNewBlock(need);
    }
    // The free part of the current block, when it has more than most bytes
    // (a multiple of kAlign), for records whose number is known late: the
    // caller writes as many as it may need from its start, then hands out
    // the first of them with Keep, and the rest stays free. Null when the
    // current block has not that much left (Alloc then takes a new one).
    void* Room(size_t most) const { return Left() > most ? next_ : nullptr; }
    // Hands out the first used bytes (a multiple of kAlign, at most the
    // room's) of the room just given.
    void Keep(size_t used) { next_ += used; }

    static constexpr size_t kAlign = alignof(std::max_align_t);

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
        size_t size = 0;
        std::unique_ptr<unsigned char[]> buffer;
        Block* next = nullptr;
    };
    Block* NewBlock(size_t size);
    void* AllocInNewBlock(size_t need);
    // Bytes left in the current block (none before the first request).
    size_t Left() const { return static_cast<size_t>(end_ - next_); }

    size_t minBlock_;
    Block* first_ = nullptr;
    Block* current_ = nullptr;
    Block* spare_ = nullptr;  // kept by a reset, in their old order
    // The free part of the current block, kept here rather than in the
    // block so that a request reads nothing else.
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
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

// The process arena: the one of mem_alloc and mem_reset, and of every index
// handle that was given no arena of its own. For code outside an analyser
// kernel (tools, tests); one thread at a time.
AnalysisArena& ProcessArena();

// The calling thread's current lattice memory: the thread's own, unless an
// owner (a kernel, a test) has made its own current on this thread. Null
// restores the thread's own. Another thread's lattice memory is never
// touched.
LatticeMemory& CurrentLatticeMemory();
void SetCurrentLatticeMemory(LatticeMemory* memory);

}  // namespace kelva::lattice

extern "C" {
// size bytes from the process arena, or null.
void* mem_alloc(size_t size);
// Releases everything taken from the process arena since its last reset.
void mem_reset(void);
}
