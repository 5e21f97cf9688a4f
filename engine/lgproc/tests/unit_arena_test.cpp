/*
 * Checks that the arena hands out aligned memory up to its fixed capacity, refuses more with null,
 * and is zeroed again by Reset.
 */
#include "unit_arena.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelva::lgproc {
namespace {

TEST(UnitArena, AlignsForPointersFillsUpAndResetsToZero) {
    auto arena = UnitArena::Create();
    ASSERT_TRUE(arena);
    EXPECT_EQ(arena->Capacity(), 0x80000u);
    for (size_t size : {1u, 3u, 4u, 14u, 36u}) {
        void* p = arena->Allocate(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void*), 0u) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(uint64_t), 0u) << size;
        static_cast<uint8_t*>(p)[0] = 0xAB;
    }
    // Part of the block is already in use, so the full capacity no longer fits. SIZE_MAX would
    // slip through if rounding up the size wrapped round to a small number.
    EXPECT_EQ(arena->Allocate(arena->Capacity()), nullptr);
    EXPECT_EQ(arena->Allocate(SIZE_MAX), nullptr);
    const size_t used = arena->Used();
    arena->Reset();
    EXPECT_EQ(arena->Used(), 0u);
    EXPECT_EQ(arena->HighWater(), used);
    // Taking the same number of bytes again covers the places marked 0xAB above.
    auto* again = static_cast<uint8_t*>(arena->Allocate(used));
    ASSERT_NE(again, nullptr);
    for (size_t i = 0; i < used; ++i) ASSERT_EQ(again[i], 0) << i;
    // The whole block can be handed out, then nothing more.
    arena->Reset();
    EXPECT_NE(arena->Allocate(arena->Capacity()), nullptr);
    EXPECT_EQ(arena->Allocate(1), nullptr);
}

}  // namespace
}  // namespace kelva::lgproc
