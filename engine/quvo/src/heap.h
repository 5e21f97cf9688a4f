// Memory for the library's objects and for what it hands to callers.
// The process heap is malloc/free: what the library gives callers from it
// they free with free(). A private heap keeps its blocks together, may be
// bounded, and frees them all at once when destroyed. Heaps are
// thread-safe.
#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace kelva::quvo {

class Heap {
  public:
    virtual ~Heap() = default;
    // Null when the memory cannot be had; zero asks for zero-filled bytes.
    virtual void* allocate(size_t size, bool zero) = 0;
    // Null (the block kept as it was) when the memory cannot be had.
    virtual void* reallocate(void* block, size_t size) = 0;
    virtual void release(void* block) = 0;
};

// The heap behind malloc and free.
Heap& ProcessHeap();

// The root of the library's objects: allocations on the object's heap (or
// the process heap) that record QUVO_ERR_MEMORY as the thread's last error
// when they fail.
class HeapObject {
  public:
    explicit HeapObject(Heap* heap = nullptr) : heap_(heap) {}
    virtual ~HeapObject() = default;
    HeapObject(const HeapObject&) = delete;
    HeapObject& operator=(const HeapObject&) = delete;

    virtual Heap& heap() { return heap_ ? *heap_ : ProcessHeap(); }
    void* alloc(size_t size, bool zero = false);
    void* realloc(void* block, size_t size);
    void free(void* block);

  private:
    Heap* heap_;
};

// A heap of its own (create) or a borrowed one (attach). Only a created
// heap is ever destroyed; a borrowed heap, such as the process heap or a
// caller's, is left intact.
class PrivateHeap : public HeapObject, public Heap {
  public:
    PrivateHeap() = default;
    ~PrivateHeap() override;

    // A new heap that grows as needed up to maximum bytes (0: no limit).
    bool create(size_t maximum = 0);
    void attach(Heap& borrowed);
    // Frees every block of a created heap; a borrowed one is only let go.
    void close();
    bool isOpen() const;

    Heap& heap() override { return *this; }
    void* allocate(size_t size, bool zero) override;
    void* reallocate(void* block, size_t size) override;
    void release(void* block) override;

  private:
    mutable std::mutex mutex_;
    Heap* borrowed_ = nullptr;
    bool created_ = false;
    size_t maximum_ = 0;
    size_t used_ = 0;
    std::unordered_map<void*, size_t> blocks_;
};

namespace testing_hooks {
// The nth allocation from now on any heap of the library (1 = the next)
// fails; 0 or less disarms. Process-wide.
void FailNthAllocation(int n);
}  // namespace testing_hooks

}  // namespace kelva::quvo
