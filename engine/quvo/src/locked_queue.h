// A first-in first-out queue of item addresses, shared between threads
// without an outer lock, with a capacity and two manual-reset events:
// not-empty (set exactly while items are held) and not-full (set exactly
// while fewer than the capacity are held). The queue does not own its
// items; OwningQueue below is the queue of objects it owns.
#pragma once

#include <cstddef>
#include <memory>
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

// A LockedQueue of objects it owns: they go in and come out as
// unique_ptr, and what it still holds is deleted by clear() and with it.
template <class T>
class OwningQueue {
  public:
    OwningQueue() = default;
    ~OwningQueue() { clear(); }
    OwningQueue(const OwningQueue&) = delete;
    OwningQueue& operator=(const OwningQueue&) = delete;

    // capacity 0: no limit. Deletes what it held.
    bool create(size_t capacity) {
        clear();
        return queue_.create(capacity);
    }
    // On failure (the capacity, no memory) the item is deleted.
    bool push(std::unique_ptr<T> item) {
        if (!queue_.push(item.get())) return false;
        item.release();
        return true;
    }
    std::unique_ptr<T> pop() { return std::unique_ptr<T>(static_cast<T*>(queue_.pop())); }
    // The oldest item, when take(item) says so. Only for the one thread
    // that takes items: the head is looked at under the walk lock, and is
    // still the same when it is taken.
    template <class Take>
    std::unique_ptr<T> popIf(Take take) {
        {
            std::lock_guard walk(queue_.walkLock());
            const LockedQueue::Node* node = queue_.first();
            if (!node || !take(*static_cast<const T*>(node->item))) return nullptr;
        }
        return pop();
    }
    size_t count() { return queue_.count(); }
    void clear() {
        while (pop()) {
        }
        queue_.clear();
    }
    EventHandle& notEmpty() { return queue_.notEmpty(); }

  private:
    LockedQueue queue_;
};

}  // namespace kelva::quvo
