/*
 * Provides the malloc-backed process heap, the private heap and the allocation calls of library
 * objects. HeapObject picks its heap through the virtual heap(), so a PrivateHeap allocates from
 * itself. A created private heap records each block with its requested size, which lets it enforce
 * a limit and free everything in close. A borrowed heap gets the calls passed on, with no record
 * kept here.
 */
#include "heap.h"

#include <atomic>
#include <cstdlib>

#include "last_error.h"

namespace kelva::quvo {

namespace {

std::atomic<int> gFailAllocation{0};

// Counts armed allocations down and fails the one that takes the counter from 1 to 0. With 3
// armed, two calls succeed and the third fails. A lost exchange reloads n, so threads racing here
// each use up a different count.
bool InjectedFailure() {
    int n = gFailAllocation.load();
    while (n > 0) {
        if (gFailAllocation.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

class MallocHeap final : public Heap {
  public:
    void* allocate(size_t size, bool zero) override {
        if (InjectedFailure()) return nullptr;
        // A block of 0 bytes is still a distinct block.
        return zero ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
    }
    void* reallocate(void* block, size_t size) override {
        if (InjectedFailure()) return nullptr;
        return std::realloc(block, size ? size : 1);
    }
    void release(void* block) override { std::free(block); }
};

}  // namespace

Heap& ProcessHeap() {
    static MallocHeap heap;
    return heap;
}

void* HeapObject::alloc(size_t size, bool zero) {
    void* block = heap().allocate(size, zero);
    if (!block) LastErrorSlot::set(QUVO_ERR_MEMORY);
    return block;
}

void* HeapObject::realloc(void* block, size_t size) {
    void* grown = heap().reallocate(block, size);
    if (!grown) LastErrorSlot::set(QUVO_ERR_MEMORY);
    return grown;
}

void HeapObject::free(void* block) {
    if (block) heap().release(block);
}

PrivateHeap::~PrivateHeap() {
    close();
}

bool PrivateHeap::create(size_t maximum) {
    // close takes the same non-recursive mutex, so it must finish before the lock below.
    close();
    std::lock_guard lock(mutex_);
    created_ = true;
    maximum_ = maximum;
    return true;
}

void PrivateHeap::attach(Heap& borrowed) {
    close();
    std::lock_guard lock(mutex_);
    borrowed_ = &borrowed;
}

void PrivateHeap::close() {
    std::lock_guard lock(mutex_);
    for (auto& [block, size] : blocks_) std::free(block);
    blocks_.clear();
    used_ = 0;
    created_ = false;
    borrowed_ = nullptr;
}

bool PrivateHeap::isOpen() const {
    std::lock_guard lock(mutex_);
    return created_ || borrowed_;
}

void* PrivateHeap::allocate(size_t size, bool zero) {
    std::lock_guard lock(mutex_);
    if (borrowed_) return borrowed_->allocate(size, zero);
    // The injected failure comes last, so requests refused for other reasons don't use up its
    // count. With a maximum of 100 and 60 used, a request for 50 is refused.
    if (!created_ || (maximum_ && used_ + size > maximum_) || InjectedFailure()) return nullptr;
    void* block = zero ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
    if (!block) return nullptr;
    blocks_.emplace(block, size);
    used_ += size;
    return block;
}

void* PrivateHeap::reallocate(void* block, size_t size) {
    std::lock_guard lock(mutex_);
    if (borrowed_) return borrowed_->reallocate(block, size);
    if (!created_) return nullptr;
    size_t old = 0;
    if (block) {
        auto it = blocks_.find(block);
        // A block this heap did not hand out is refused, never passed to realloc.
        if (it == blocks_.end()) return nullptr;
        old = it->second;
    }
    // The old size is given back before the test: with 80 used and a maximum of 100, growing a
    // block from 30 to 50 just fits.
    if ((maximum_ && used_ - old + size > maximum_) || InjectedFailure()) return nullptr;
    // The entry goes before the block may move, and comes back if it stays.
    if (block) blocks_.erase(block);
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown) {
        if (block) blocks_.emplace(block, old);
        return nullptr;
    }
    blocks_.emplace(grown, size);
    used_ = used_ - old + size;
    return grown;
}

void PrivateHeap::release(void* block) {
    std::lock_guard lock(mutex_);
    if (borrowed_) {
        borrowed_->release(block);
        return;
    }
    auto it = blocks_.find(block);
    // Null and unknown blocks are ignored; only recorded ones may reach free.
    if (it == blocks_.end()) return;
    used_ -= it->second;
    blocks_.erase(it);
    std::free(block);
}

namespace testing_hooks {
void FailNthAllocation(int n) {
    gFailAllocation.store(n > 0 ? n : 0);
}
}  // namespace testing_hooks

}  // namespace kelva::quvo
