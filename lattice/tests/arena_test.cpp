/*
 * Pins down how the arena hands out memory: requests are cut from the current block, a new block
 * follows when one no longer fits, and Reset starts over with the blocks it kept. Block counts and
 * returned addresses are the evidence, and FailNthBlock stands in for a system that is out of
 * memory. The last tests cover the arenas reached through global functions, where the process
 * arena and each thread's current lattice memory must not mix.
 */
#include "lattice/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

using namespace kelva::lattice;

TEST(AnalysisArena, ServesFromOneBlockUntilItIsFull) {
    AnalysisArena arena;
    auto* a = static_cast<char*>(arena.Alloc(100));
    auto* b = static_cast<char*>(arena.Alloc(100));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
    // Only a lower bound is checked, since aligning the second address may leave a gap after the
    // first 100 bytes.
    EXPECT_GE(b - a, 100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u);
    std::memset(a, 1, 100);
    std::memset(b, 2, 100);
    EXPECT_EQ(a[99], 1);
}

TEST(AnalysisArena, RequestOfExactlyTheRemainingSpaceStartsANewBlock) {
    AnalysisArena arena;
    ASSERT_NE(arena.Alloc(256), nullptr);
    // 256 and this request add up to kMinBlock exactly. A block already in use must have more than
    // the requested size left, so a second one is taken.
    ASSERT_NE(arena.Alloc(AnalysisArena::kMinBlock - 256), nullptr);
    EXPECT_EQ(arena.BlockCount(), 2u);
    // One byte less than the rest of the block still fits into it.
    AnalysisArena other;
    ASSERT_NE(other.Alloc(256), nullptr);
    ASSERT_NE(other.Alloc(AnalysisArena::kMinBlock - 256 - 16), nullptr);
    EXPECT_EQ(other.BlockCount(), 1u);
}

TEST(AnalysisArena, LargeRequestGetsABlockOfItsOwnSize) {
    AnalysisArena arena;
    size_t big = AnalysisArena::kMinBlock * 3 + 16;
    auto* p = static_cast<char*>(arena.Alloc(big));
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, big);
    // An empty block may be filled to its last byte, so no spare space is added to the size.
    EXPECT_EQ(arena.CurrentBlockSize(), big);
}

TEST(AnalysisArena, ResetStartsAFreshFirstBlock) {
    AnalysisArena arena;
    // Each request uses up a whole block, which forces three of them.
    for (int i = 0; i < 3; ++i) ASSERT_NE(arena.Alloc(AnalysisArena::kMinBlock), nullptr);
    EXPECT_EQ(arena.BlockCount(), 3u);
    arena.Reset();
    // BlockCount tells the blocks in use since the reset, not those kept for reuse.
    EXPECT_EQ(arena.BlockCount(), 0u);
    ASSERT_NE(arena.Alloc(8), nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.CurrentBlockSize(), AnalysisArena::kMinBlock);
}

TEST(AnalysisArena, ResetKeepsItsBlocksForTheNextRequests) {
    AnalysisArena arena;
    char* first = static_cast<char*>(arena.Alloc(AnalysisArena::kMinBlock));
    char* second = static_cast<char*>(arena.Alloc(AnalysisArena::kMinBlock * 2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    arena.Reset();
    // The same memory again, in the same order, and no block from the system.
    arena.FailNthBlock(3);
    EXPECT_EQ(arena.Alloc(16), first);
    // The first block has only kMinBlock - 16 bytes left, so the request moves on to the second,
    // kept at its double size.
    EXPECT_EQ(arena.Alloc(AnalysisArena::kMinBlock), second);
    EXPECT_EQ(arena.BlockCount(), 2u);
    EXPECT_EQ(arena.CurrentBlockSize(), AnalysisArena::kMinBlock * 2);
    // The second block has exactly kMinBlock left, which is not enough. Moving into the two kept
    // blocks counted towards the three, so this step is the one that fails.
    EXPECT_EQ(arena.Alloc(AnalysisArena::kMinBlock), nullptr);  // the third block fails
    // A kept block too small for a request is given back for a new one.
    arena.Reset();
    auto* big = static_cast<char*>(arena.Alloc(AnalysisArena::kMinBlock * 3));
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, AnalysisArena::kMinBlock * 3);
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.CurrentBlockSize(), AnalysisArena::kMinBlock * 3);
}

TEST(AnalysisArena, RoomIsWrittenInPlaceAndOnlyWhatIsKeptIsHandedOut) {
    AnalysisArena arena;
    EXPECT_EQ(arena.Room(64), nullptr);  // no block yet
    auto* a = static_cast<char*>(arena.Alloc(16));
    ASSERT_NE(a, nullptr);
    auto* room = static_cast<char*>(arena.Room(64));
    // Room only shows where the free space begins; the position moves when Keep is called.
    ASSERT_EQ(room, a + 16);
    std::memset(room, 1, 64);
    arena.Keep(32);
    // What was not kept is handed out next.
    EXPECT_EQ(arena.Alloc(16), room + 32);
    // A room needs more than its size left in the block, as a request does;
    // without it Alloc takes a new block.
    ASSERT_NE(arena.Alloc(AnalysisArena::kMinBlock - 64 - 64), nullptr);  // 64 bytes left
    EXPECT_EQ(arena.Room(64), nullptr);
    // This room is never kept, so it takes nothing from the block.
    ASSERT_NE(arena.Room(48), nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
    auto* next = static_cast<char*>(arena.Alloc(64));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(arena.BlockCount(), 2u);
    EXPECT_EQ(arena.Room(64), next + 64);
    arena.Reset();
    EXPECT_EQ(arena.Room(16), nullptr);
}

TEST(AnalysisArena, FailedBlockGivesNullAndKeepsWhatWasTaken) {
    AnalysisArena arena;
    auto* a = static_cast<char*>(arena.Alloc(16));
    ASSERT_NE(a, nullptr);
    arena.FailNthBlock(1);
    EXPECT_EQ(arena.Alloc(AnalysisArena::kMinBlock), nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
    // The failure happens once: the same request succeeds when repeated.
    EXPECT_NE(arena.Alloc(AnalysisArena::kMinBlock), nullptr);
}

TEST(AnalysisArena, LatticeMemoryIsSeparate) {
    LatticeMemory lattice;
    SetCurrentLatticeMemory(&lattice);
    void* kept = CurrentLatticeMemory().Alloc(8);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(mem_alloc(8), nullptr);
    // Resets the process arena alone; the lattice must keep its block through it.
    mem_reset();  // an analysis or dictionary search starts
    EXPECT_EQ(lattice.BlockCount(), 1u);
    EXPECT_EQ(lattice.CurrentBlockSize(), LatticeMemory::kMinBlock);
    // The current pointer must let go of the local object before that goes out of scope.
    SetCurrentLatticeMemory(nullptr);
}

TEST(AnalysisArena, CFunctionsUseTheProcessArena) {
    // The process arena outlives single tests, so the count has to start from a known state.
    mem_reset();
    EXPECT_NE(mem_alloc(10), nullptr);
    EXPECT_EQ(ProcessArena().BlockCount(), 1u);
    mem_reset();
    EXPECT_EQ(ProcessArena().BlockCount(), 0u);
}

TEST(AnalysisArena, EachThreadHasItsOwnCurrentLatticeMemory) {
    LatticeMemory mine;
    // Taken before the override, to check at the end that passing null brings back this thread's
    // own memory.
    LatticeMemory* ownHere = &CurrentLatticeMemory();
    SetCurrentLatticeMemory(&mine);
    LatticeMemory* seenThere = nullptr;
    std::thread other([&] {
        seenThere = &CurrentLatticeMemory();
        ASSERT_NE(seenThere->Alloc(8), nullptr);
    });
    // After the join seenThere can be read without a race. Its address is only compared, because
    // the object may have ended with its thread.
    other.join();
    EXPECT_NE(seenThere, &mine);
    EXPECT_NE(seenThere, ownHere);
    // The other thread's allocation did not land in the memory set here.
    EXPECT_EQ(mine.BlockCount(), 0u);
    EXPECT_EQ(&CurrentLatticeMemory(), &mine);
    SetCurrentLatticeMemory(nullptr);
    EXPECT_EQ(&CurrentLatticeMemory(), ownHere);
}
