/*
 * Links items into a list, pushing at newest_ and popping at oldest_. Popped nodes go to a spare
 * list that push draws on before it asks the private heap. The two events change under the same
 * mutex as count_, so waiters see them agree with it.
 */
#include "locked_queue.h"

#include "last_error.h"

namespace kelva::quvo {

LockedQueue::LockedQueue() {
    nodeHeap_.create();
}

LockedQueue::~LockedQueue() {
    clear();
}

bool LockedQueue::create(size_t capacity) {
    clear();
    std::lock_guard guard(mutex_);
    if (!nodeHeap_.isOpen()) nodeHeap_.create();
    capacity_ = capacity;
    notEmpty_.reset();
    notFull_.set();
    return true;
}

bool LockedQueue::push(void* item) {
    std::lock_guard guard(mutex_);
    if (capacity_ && count_ >= capacity_) return Fail(QUVO_ERR_QUEUE_FULL);
    Node* node = spare_;
    if (node) {
        spare_ = node->next;
    } else {
        node = static_cast<Node*>(nodeHeap_.allocate(sizeof(Node), false));
        if (!node) return Fail(QUVO_ERR_MEMORY);
    }
    node->item = item;
    node->next = nullptr;
    node->previous = newest_;
    if (newest_)
        newest_->next = node;
    else
        oldest_ = node;
    newest_ = node;
    if (++count_ == 1) notEmpty_.set();
    if (capacity_ && count_ == capacity_) notFull_.reset();
    return true;
}

void* LockedQueue::pop() {
    std::lock_guard guard(mutex_);
    Node* node = oldest_;
    if (!node) return nullptr;
    oldest_ = node->next;
    if (oldest_)
        oldest_->previous = nullptr;
    else
        newest_ = nullptr;
    void* item = node->item;
    node->next = spare_;
    spare_ = node;
    // Tested before the decrement: with capacity 2 and both places taken, count_ is still 2 here,
    // and the pop frees a place.
    if (capacity_ && count_ == capacity_) notFull_.set();
    if (--count_ == 0) notEmpty_.reset();
    return item;
}

void* LockedQueue::peek() {
    std::lock_guard guard(mutex_);
    return oldest_ ? oldest_->item : nullptr;
}

size_t LockedQueue::count() {
    std::lock_guard guard(mutex_);
    return count_;
}

void LockedQueue::clear() {
    // pop() locks the non-recursive mutex itself, so this loop has to finish before the guard
    // below is taken. It stops early at a stored null.
    while (pop()) {
    }
    std::lock_guard guard(mutex_);
    // Items that are null still hold nodes.
    while (oldest_) {
        Node* node = oldest_;
        oldest_ = node->next;
        node->next = spare_;
        spare_ = node;
    }
    newest_ = nullptr;
    count_ = 0;
    notEmpty_.reset();
    notFull_.set();
    freeSpareNodes();
}

// Called by clear() with mutex_ held, since the spare list has no lock of its own.
void LockedQueue::freeSpareNodes() {
    while (spare_) {
        Node* node = spare_;
        spare_ = node->next;
        nodeHeap_.release(node);
    }
}

}  // namespace kelva::quvo
