/*
 * Builds waitable events and recursive mutexes on one routine, WaitForAny; a wait for a single
 * object is the same routine with a list of one. Each object decides in tryTakeLocked, under its
 * own lock_, whether the thread may have it, and a blocked thread stays registered with every
 * object in its list. A set or a final release only wakes those threads, which then compete for
 * the object, while a pulse marks registrations because it leaves no signal to find.
 */
#include "sync_objects.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "last_error.h"

namespace kelva::quvo {

namespace detail {
// Lives on the stack of one WaitForAny call and is shared by all objects in its list. woken is
// guarded by mutex and outlasts the notification, so a wake sent before the thread sleeps still
// counts.
struct Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
};
}  // namespace detail

// Lock order: an object's lock_, then a waiter's mutex. A waiter leaves
// every object (taking each one's lock) before it goes away, and objects
// wake waiters under their own lock, so a waiter is never woken after it
// is gone.

void KernelHandle::wakeWaitersLocked() {
    for (auto& registration : waiters_) {
        std::lock_guard guard(registration.waiter->mutex);
        registration.waiter->woken = true;
        registration.waiter->wake.notify_one();
    }
}

bool KernelHandle::wait(uint32_t ms) {
    KernelHandle* self = this;
    if (WaitForAny(std::span(&self, 1), ms) == kWaitTimedOut) return Fail(QUVO_ERR_TIMEOUT);
    return true;
}

int WaitForAny(std::span<KernelHandle* const> objects, uint32_t ms) {
    const auto thread = std::this_thread::get_id();
    auto tryTake = [&](detail::Waiter* waiter) -> int {
        for (size_t i = 0; i < objects.size(); ++i) {
            KernelHandle* object = objects[i];
            std::lock_guard guard(object->lock_);
            bool pulsed = false;
            if (waiter) {
                for (auto& registration : object->waiters_) {
                    if (registration.waiter == waiter && registration.pulsed) {
                        registration.pulsed = false;
                        pulsed = true;
                    }
                }
            }
            // A pulse mark counts as taking the object, although the event itself is already
            // clear.
            if (pulsed || object->tryTakeLocked(thread)) return static_cast<int>(i);
        }
        return kWaitTimedOut;
    };

    int taken = tryTake(nullptr);
    if (taken != kWaitTimedOut || ms == 0 || objects.empty()) return taken;

    detail::Waiter waiter;
    for (KernelHandle* object : objects) {
        std::lock_guard guard(object->lock_);
        object->waiters_.push_back({&waiter, false});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Tries again once registered: an object set between the first try and the registration
        // woke nobody, and the thread would sleep through it.
        taken = tryTake(&waiter);
        if (taken != kWaitTimedOut) break;
        std::unique_lock guard(waiter.mutex);
        auto woken = [&] { return waiter.woken; };
        if (ms == kInfinite) {
            waiter.wake.wait(guard, woken);
        } else if (!waiter.wake.wait_until(guard, deadline, woken)) {
            break;
        }
        // Cleared before the next try, so a wake that arrives during that try sets it again and
        // the following wait returns at once.
        waiter.woken = false;
    }
    for (KernelHandle* object : objects) {
        std::lock_guard guard(object->lock_);
        std::erase_if(object->waiters_, [&](const auto& r) { return r.waiter == &waiter; });
    }
    return taken;
}

void EventHandle::set() {
    std::lock_guard guard(lock_);
    signalled_ = true;
    wakeWaitersLocked();
}

void EventHandle::reset() {
    std::lock_guard guard(lock_);
    signalled_ = false;
}

void EventHandle::pulse() {
    std::lock_guard guard(lock_);
    signalled_ = false;
    for (auto& registration : waiters_) {
        registration.pulsed = true;
        // An auto-reset event marks the first registration only; the other waiters are woken too,
        // find nothing to take and sleep again.
        if (!manualReset_) break;
    }
    wakeWaitersLocked();
}

bool EventHandle::isSet() {
    std::lock_guard guard(lock_);
    return signalled_;
}

bool EventHandle::tryTakeLocked(std::thread::id) {
    if (!signalled_) return false;
    if (!manualReset_) signalled_ = false;
    return true;
}

MutexHandle::MutexHandle(bool initiallyOwned) {
    if (initiallyOwned) {
        owner_ = std::this_thread::get_id();
        depth_ = 1;
    }
}

bool MutexHandle::release() {
    std::lock_guard guard(lock_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return Fail(QUVO_ERR_SYSTEM);
    // Taken twice, depth_ is 2: the first release leaves it at 1 and still owned, the second frees
    // it and wakes the waiters.
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        wakeWaitersLocked();
    }
    return true;
}

bool MutexHandle::ownedByCaller() {
    std::lock_guard guard(lock_);
    return depth_ > 0 && owner_ == std::this_thread::get_id();
}

bool MutexHandle::tryTakeLocked(std::thread::id thread) {
    if (depth_ > 0 && owner_ != thread) return false;
    owner_ = thread;
    ++depth_;
    return true;
}

MutexLock::MutexLock(MutexHandle& mutex, uint32_t ms) : mutex_(mutex), held_(mutex.wait(ms)) {
    // Replaces the QUVO_ERR_TIMEOUT that wait() has just recorded.
    if (!held_) LastErrorSlot::set(QUVO_ERR_BUSY);
}

MutexLock::~MutexLock() {
    if (held_) mutex_.release();
}

}  // namespace kelva::quvo
