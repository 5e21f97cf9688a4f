/*
 * Hands out zeroed, aligned pieces of one fixed block by moving an offset forward. Reset clears
 * the used part and moves the offset back, so pointers given out earlier must no longer be used.
 */
#include "unit_arena.h"

#include <cstdlib>
#include <cstring>

namespace kelva::lgproc {

void UnitArena::Free::operator()(uint8_t* p) const {
    std::free(p);
}

std::unique_ptr<UnitArena> UnitArena::Create(size_t size) {
    size = (size + kAlign - 1) / kAlign * kAlign;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(kAlign, size));
    if (!block) return nullptr;
    std::memset(block, 0, size);
    std::unique_ptr<UnitArena> arena(new (std::nothrow) UnitArena(size));
    if (!arena) {
        std::free(block);
        return nullptr;
    }
    arena->block_.reset(block);
    return arena;
}

void* UnitArena::Allocate(size_t size) {
    size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
    // The first test catches a size so large that rounding it up wrapped to a small number.
    if (rounded < size || rounded > size_ - used_) return nullptr;
    void* p = block_.get() + used_;
    used_ += rounded;
    if (used_ > highWater_) highWater_ = used_;
    return p;
}

void UnitArena::Reset() {
    // Bytes past used_ are still zero from Create, so clearing the used part is enough.
    std::memset(block_.get(), 0, used_);
    used_ = 0;
}

}  // namespace kelva::lgproc
