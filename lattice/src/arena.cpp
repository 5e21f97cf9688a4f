/*
 * Serves requests that the current block cannot hold by chaining another block behind it and
 * making that one current. A reset moves the whole chain to the front of the spare list, which
 * later requests use up before turning to the heap. The functions at the end choose the arena: one
 * shared by the process, or a lattice memory per thread that an owner may replace.
 */
#include "lattice/arena.h"

#include <algorithm>
#include <new>

namespace kelva::lattice {

namespace {

AnalysisArena gProcessArena;
thread_local LatticeMemory* t_currentLattice = nullptr;

LatticeMemory& ThreadLatticeMemory() {
    thread_local LatticeMemory own;
    return own;
}

}  // namespace

BumpArena::~BumpArena() {
    // Moves the blocks in use onto the spare list, so the loop below frees them all.
    Reset();
    for (Block* b = spare_; b;) {
        Block* next = b->next;
        delete b;
        b = next;
    }
}

BumpArena::Block* BumpArena::NewBlock(size_t size) {
    // Reused blocks count too; after the one failure the countdown stays at 0 and later calls
    // succeed.
    if (failCountdown_ > 0 && --failCountdown_ == 0) return nullptr;
    // A kept block serves when it is large enough; one that is not is given
    // back, so the kept ones never outgrow what the requests used.
    while (spare_) {
        Block* block = spare_;
        spare_ = block->next;
        block->next = nullptr;
        if (block->size >= size) return block;
        delete block;
    }
    auto* block = new (std::nothrow) Block;
    if (!block) return nullptr;
    block->buffer.reset(new (std::nothrow) unsigned char[size]);
    if (!block->buffer) {
        delete block;
        return nullptr;
    }
    block->size = size;
    return block;
}

void* BumpArena::AllocInNewBlock(size_t need) {
    Block* block = NewBlock(std::max(need, minBlock_));
    // The current block is left as it was, so smaller requests can still succeed.
    if (!block) return nullptr;
    if (current_)
        current_->next = block;
    else
        first_ = block;
    current_ = block;
    next_ = block->buffer.get() + need;
    end_ = block->buffer.get() + block->size;
    return block->buffer.get();
}

void BumpArena::Reset() {
    if (!first_) return;
    // Blocks not used since the last reset go behind the used ones: A and B in use with C spare
    // become A, B, C.
    current_->next = spare_;
    spare_ = first_;
    first_ = current_ = nullptr;
    next_ = end_ = nullptr;
}

size_t BumpArena::BlockCount() const {
    size_t n = 0;
    for (Block* b = first_; b; b = b->next) ++n;
    return n;
}

size_t BumpArena::CurrentBlockSize() const {
    return current_ ? current_->size : 0;
}

AnalysisArena& ProcessArena() {
    return gProcessArena;
}

LatticeMemory& CurrentLatticeMemory() {
    return t_currentLattice ? *t_currentLattice : ThreadLatticeMemory();
}

void SetCurrentLatticeMemory(LatticeMemory* memory) {
    t_currentLattice = memory;
}

}  // namespace kelva::lattice

extern "C" void* mem_alloc(size_t size) {
    return kelva::lattice::ProcessArena().Alloc(size);
}

extern "C" void mem_reset(void) {
    kelva::lattice::ProcessArena().Reset();
}
