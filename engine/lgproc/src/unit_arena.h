// Per-unit memory: one fixed block handed out front to back and reset
// as a whole for every analysis unit. No single block is ever freed.
// Not thread-safe; belongs to one context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace kelva::lgproc {

class UnitArena {
  public:
    static constexpr size_t kSize = 0x80000;
    // Every block is aligned for pointers and 64-bit values.
    static constexpr size_t kAlign = alignof(std::max_align_t);

    // Null when the block cannot be allocated.
    static std::unique_ptr<UnitArena> Create(size_t size = kSize);

    // A zeroed block of at least size bytes, or null when the rest does not suffice.
    void* Allocate(size_t size);
    template <typename T>
    T* New() {
        void* p = Allocate(sizeof(T));
        return p ? new (p) T() : nullptr;
    }
    // Zeroes what was handed out and starts again at the front.
    void Reset();

    size_t Used() const { return used_; }
    size_t HighWater() const { return highWater_; }
    size_t Capacity() const { return size_; }

  private:
    explicit UnitArena(size_t size) : size_(size) {}
    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Free> block_;
    size_t size_;
    size_t used_ = 0;
    size_t highWater_ = 0;
};

}  // namespace kelva::lgproc
