/*
 * Hands out zero-filled blocks, each behind a hidden header that links it into a doubly linked
 * list, so that one block is unlinked without a search and a walk frees them all. Callers hold the
 * address just past the header; Realloc and Free step back to it, so they may be given only live
 * blocks of the same heap. One mutex guards the list and the count.
 */
#include "session_heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kelva::htmconv {

namespace {

std::atomic<int> gFailAllocationIn{0};

// Armed with 2, the first call takes the counter to 1 and passes, the second takes it to 0 and
// fails, and later calls pass. The exchange loop lets one thread at a time take each step.
bool InjectedAllocationFailure() {
    int n = gFailAllocationIn.load();
    while (n > 0) {
        if (gFailAllocationIn.compare_exchange_weak(n, n - 1)) return n == 1;
    }
    return false;
}

}  // namespace

// Blocks are chained so that Destroy finds them all; the header keeps the
// block that follows it aligned like malloc's.
struct alignas(std::max_align_t) SessionHeap::Header {
    Header* previous;
    Header* next;
    size_t size;
};

void SessionHeap::FailNthAllocation(int n) {
    gFailAllocationIn.store(n > 0 ? n : 0);
}

void* SessionHeap::Alloc(size_t size) {
    if (InjectedAllocationFailure()) return nullptr;
    if (size > SIZE_MAX - sizeof(Header)) return nullptr;
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
    if (!h) return nullptr;
    h->size = size;
    std::lock_guard<std::mutex> guard(mutex_);
    h->next = first_;
    if (first_) first_->previous = h;
    first_ = h;
    ++count_;
    return h + 1;
}

void* SessionHeap::Realloc(void* block, size_t size) {
    if (!block) return Alloc(size);
    if (InjectedAllocationFailure()) return nullptr;
    if (size > SIZE_MAX - sizeof(Header)) return nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    Header* old = static_cast<Header*>(block) - 1;
    const size_t oldSize = old->size;
    auto* h = static_cast<Header*>(std::realloc(old, sizeof(Header) + size));
    // Nothing has been relinked yet, so on failure the list still holds the old block. On success
    // the header may have moved, and both neighbours, or first_, must follow it.
    if (!h) return nullptr;
    if (size > oldSize) std::memset(reinterpret_cast<char*>(h + 1) + oldSize, 0, size - oldSize);
    h->size = size;
    if (h->previous)
        h->previous->next = h;
    else
        first_ = h;
    if (h->next) h->next->previous = h;
    return h + 1;
}

void SessionHeap::Free(void* block) {
    if (!block) return;
    std::lock_guard<std::mutex> guard(mutex_);
    Header* h = static_cast<Header*>(block) - 1;
    if (h->previous)
        h->previous->next = h->next;
    else
        first_ = h->next;
    if (h->next) h->next->previous = h->previous;
    --count_;
    std::free(h);
}

void SessionHeap::Destroy() {
    std::lock_guard<std::mutex> guard(mutex_);
    while (first_) {
        Header* next = first_->next;
        std::free(first_);
        first_ = next;
    }
    count_ = 0;
}

size_t SessionHeap::Blocks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return count_;
}

char* HeapCopy(SessionHeap& heap, const char* text, size_t length) {
    auto* copy = static_cast<char*>(heap.Alloc(length + 1));
    if (copy && length) std::memcpy(copy, text, length);
    return copy;
}

}  // namespace kelva::htmconv
