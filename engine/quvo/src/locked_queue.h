// A first-in first-out queue of item addresses, shared between threads
// without an outer lock, with a capacity and two manual-reset events:
// not-empty (set exactly while items are held) and not-full (set exactly
// while fewer than the capacity are held). The queue does not own its
// items; queues of objects delete what they still hold themselves.
#pragma once

#include <cstddef>
#include <mutex>

#include "heap.h"
#include "sync_objects.h"

namespace kelva::quvo {

class LockedQueue : public HeapObject {
  public:
    struct Node {
        Node* previous;
        Node* next;
        void* item;
    };

    LockedQueue();
    ~LockedQueue() override;

    // capacity 0: no limit. Empties the queue.
    bool create(size_t capacity);
    // QUVO_ERR_QUEUE_FULL at the capacity, QUVO_ERR_MEMORY without a node.
    bool push(void* item);
    // The oldest item, removed; null when empty.
    void* pop();
    // The oldest item, kept; null when empty.
    void* peek();
    size_t count();
    // Drops every item and frees the spare nodes.
    void clear();

    // Walks from the oldest node, for a caller that holds the walk lock:
    //   std::lock_guard walk(queue.walkLock());
    //   for (auto* n = queue.first(); n; n = n->next) ...
    std::mutex& walkLock() { return mutex_; }
    Node* first() { return oldest_; }

    EventHandle& notEmpty() { return notEmpty_; }
    EventHandle& notFull() { return notFull_; }

  private:
    void freeSpareNodes();

    std::mutex mutex_;
    PrivateHeap nodeHeap_;
    EventHandle notEmpty_{true, false};
    EventHandle notFull_{true, true};
    Node* oldest_ = nullptr;
    Node* newest_ = nullptr;
    Node* spare_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

}  // namespace kelva::quvo
