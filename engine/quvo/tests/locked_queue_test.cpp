// The queue that hands work between the callers' threads and the worker.
#include "locked_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "heap.h"
#include "last_error.h"

namespace kelva::quvo {
namespace {

// Drives the queue of untyped pointers and its owning form, from one thread and then from several,
// checking order, capacity, the two events and a failed allocation. Numbers cast to pointers serve
// as items, since the plain queue does not follow them. They start at 1 because a null from pop or
// peek means empty. The events have to match the contents after each push, pop and clear, as the
// threads in the last test sleep on them.
void* Item(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

TEST(LockedQueueTest, RefusesPastCapacityAndAcceptsAgainAfterAPop) {
    LockedQueue queue;
    ASSERT_TRUE(queue.create(64));
    EXPECT_FALSE(queue.notEmpty().isSet());
    for (uintptr_t i = 1; i <= 64; ++i) {
        ASSERT_TRUE(queue.push(Item(i)));
        EXPECT_TRUE(queue.notEmpty().isSet());
        // Not-full stays set for pushes 1 to 63 and goes off with the 64th, before any push has
        // been refused.
        EXPECT_EQ(queue.notFull().isSet(), i < 64);
    }
    EXPECT_FALSE(queue.push(Item(65)));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_QUEUE_FULL);
    EXPECT_EQ(queue.pop(), Item(1));
    EXPECT_TRUE(queue.notFull().isSet());
    // The refused push left nothing behind, so 65 enters once, behind 64, and the loop below takes
    // out 2 to 65 in order.
    EXPECT_TRUE(queue.push(Item(65)));
    EXPECT_EQ(queue.count(), 64u);
    for (uintptr_t i = 2; i <= 65; ++i) {
        EXPECT_EQ(queue.peek(), Item(i));
        EXPECT_EQ(queue.pop(), Item(i));
    }
    EXPECT_FALSE(queue.notEmpty().isSet());
    EXPECT_EQ(queue.pop(), nullptr);
    EXPECT_EQ(queue.peek(), nullptr);
}

// An item that counts how many of its kind are alive.
struct Counted {
    // A plain int will do, as the test that uses it runs on one thread.
    static inline int alive = 0;
    int n;
    explicit Counted(int value) : n(value) { ++alive; }
    ~Counted() { --alive; }
};

TEST(LockedQueueTest, OwningQueueDeletesWhatItRefusesOrStillHolds) {
    {
        OwningQueue<Counted> queue;
        ASSERT_TRUE(queue.create(2));
        ASSERT_TRUE(queue.push(std::make_unique<Counted>(1)));
        ASSERT_TRUE(queue.push(std::make_unique<Counted>(2)));
        EXPECT_FALSE(queue.push(std::make_unique<Counted>(3)));  // full: deleted
        EXPECT_EQ(Counted::alive, 2);
        // Taken only when the head is the one asked for.
        EXPECT_EQ(queue.popIf([](const Counted& c) { return c.n == 2; }), nullptr);
        auto head = queue.popIf([](const Counted& c) { return c.n == 1; });
        ASSERT_TRUE(head);
        EXPECT_EQ(head->n, 1);
        // Destroys item 1 now. Otherwise the count below would be 3, not the 2 for items 2 and 4.
        head.reset();
        ASSERT_TRUE(queue.push(std::make_unique<Counted>(4)));
        EXPECT_EQ(Counted::alive, 2);
        queue.clear();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_FALSE(queue.notEmpty().isSet());
        // Left in the queue on purpose, so that the end of the block tests the destructor.
        ASSERT_TRUE(queue.push(std::make_unique<Counted>(5)));
    }
    EXPECT_EQ(Counted::alive, 0);  // what it held went with it
}

TEST(LockedQueueTest, WithoutCapacityHasNoLimitAndClearEmptiesIt) {
    LockedQueue queue;
    ASSERT_TRUE(queue.create(0));
    for (uintptr_t i = 1; i <= 1000; ++i) ASSERT_TRUE(queue.push(Item(i)));
    EXPECT_TRUE(queue.notFull().isSet());
    {
        // The lock is held for the whole walk because the nodes belong to the queue and a pop
        // could take one away. The block ends, and releases it, before clear.
        std::lock_guard walk(queue.walkLock());
        uintptr_t expected = 1;
        for (auto* node = queue.first(); node; node = node->next) {
            EXPECT_EQ(node->item, Item(expected++));
        }
        // 1001 means that exactly 1000 nodes were seen, in push order.
        EXPECT_EQ(expected, 1001u);
    }
    queue.clear();
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_FALSE(queue.notEmpty().isSet());
    EXPECT_TRUE(queue.push(Item(5)));
    EXPECT_EQ(queue.pop(), Item(5));
}

TEST(LockedQueueTest, ReportsMemoryWhenNoNodeCanBeHad) {
    LockedQueue queue;
    ASSERT_TRUE(queue.create(4));
    ASSERT_TRUE(queue.push(Item(1)));
    testing_hooks::FailNthAllocation(1);
    EXPECT_FALSE(queue.push(Item(2)));
    EXPECT_EQ(LastErrorSlot::get(), QUVO_ERR_MEMORY);
    EXPECT_EQ(queue.count(), 1u);
    // A node freed by a pop is reused without a new allocation.
    EXPECT_EQ(queue.pop(), Item(1));
    // Armed again so that a push which allocated would fail; success proves the node was reused.
    testing_hooks::FailNthAllocation(1);
    EXPECT_TRUE(queue.push(Item(3)));
    // The push above allocated nothing, so the failure is still pending and would strike later
    // code if it were not switched off.
    testing_hooks::FailNthAllocation(0);
}

// Several producers push while one consumer waits on not-empty (and on a
// stop event) and pops: every item arrives once, each producer's in its
// order, and the capacity holds producers back through not-full.
TEST(LockedQueueTest, ManyProducersOneConsumer) {
    constexpr int kProducers = 4;
    constexpr uintptr_t kPerProducer = 2000;
    LockedQueue queue;
    ASSERT_TRUE(queue.create(16));
    EventHandle stop(true, false);

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (uintptr_t i = 1; i <= kPerProducer; ++i) {
                // The producer goes in the upper 32 bits and its running number in the lower:
                // producer 2, number 5 is 0x200000005. This needs 64-bit pointers. Starting at 1
                // keeps producer 0's first item from being null, which would look like an empty
                // queue.
                void* item = Item(static_cast<uintptr_t>(p) << 32 | i);
                // A wake-up promises no room, since another producer may take the free place
                // first, so the push is tried again each time.
                while (!queue.push(item)) {
                    ASSERT_EQ(LastErrorSlot::get(), QUVO_ERR_QUEUE_FULL);
                    ASSERT_TRUE(queue.notFull().wait(kInfinite));
                }
            }
        });
    }
    std::vector<uintptr_t> last(kProducers, 0);
    size_t received = 0;
    bool ordered = true;
    std::thread consumer([&] {
        KernelHandle* objects[] = {&stop, &queue.notEmpty()};
        for (;;) {
            int which = WaitForAny(objects, 10000);
            if (which != 1) {
                // Any result but 1 is the stop event or the 10 s timeout. Items still queued are
                // taken out first, and the loop then waits again.
                if (queue.count() == 0) return;  // stopped (or timed out) and drained
            }
            // Pops until empty, as one wake-up may stand for several items.
            while (void* item = queue.pop()) {
                auto value = reinterpret_cast<uintptr_t>(item);
                size_t producer = value >> 32;
                uintptr_t n = value & 0xFFFFFFFF;
                // After number 4 of a producer only 5 will do, so a lost, repeated or overtaken
                // item shows up here.
                if (n != last[producer] + 1) ordered = false;
                last[producer] = n;
                ++received;
            }
        }
    });
    // Stop is set only after the producers have ended, so an empty queue then means nothing more
    // will come. The results are read after the consumer is joined, which makes its writes visible
    // here.
    for (auto& t : producers) t.join();
    stop.set();
    consumer.join();
    EXPECT_EQ(received, kProducers * kPerProducer);
    EXPECT_TRUE(ordered);
    EXPECT_FALSE(queue.notEmpty().isSet());
}

}  // namespace
}  // namespace kelva::quvo
