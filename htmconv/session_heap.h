// The private memory of one conversion session: every block the session
// allocates comes from here, and Destroy frees them all at once, so that
// ending a session cannot leak what a conversion left behind.
// Thread-safe.
#pragma once

#include <cstddef>
#include <mutex>

namespace kelva::htmconv {

class SessionHeap {
  public:
    SessionHeap() = default;
    ~SessionHeap() { Destroy(); }
    SessionHeap(const SessionHeap&) = delete;
    SessionHeap& operator=(const SessionHeap&) = delete;

    // A zero-filled block; null when memory runs out.
    void* Alloc(size_t size);
    // The block resized, its bytes kept and the new ones zero-filled; null
    // when memory runs out, the old block then left as it was. A null
    // block allocates.
    void* Realloc(void* block, size_t size);
    void Free(void* block);
    // Frees every block.
    void Destroy();
    size_t Blocks() const;

    // Tests: the nth allocation or reallocation from now (1 = the next,
    // in any heap) fails as if memory ran out; 0 disarms.
    static void FailNthAllocation(int n);

  private:
    struct Header;
    Header* first_ = nullptr;
    size_t count_ = 0;
    mutable std::mutex mutex_;
};

// A zero-terminated copy of text in the heap; null when memory runs out.
char* HeapCopy(SessionHeap& heap, const char* text, size_t length);

}  // namespace kelva::htmconv
