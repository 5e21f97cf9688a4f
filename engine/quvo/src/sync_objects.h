// Events and mutexes that a thread can wait for, one at a time or several
// at once (the first signalled in list order wins), with a time-out.
// Built on the standard library's mutexes and condition variables. Every
// operation is thread-safe.
//
// A waiter registers with each object it waits for; setting an event or
// releasing a mutex wakes the registered waiters, which then try, in
// their list's order, to take an object. Taking an auto-reset event
// resets it; taking a mutex makes the thread its owner (recursively).
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "heap.h"

namespace kelva::quvo {

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;
inline constexpr int kWaitTimedOut = -1;

namespace detail {
struct Waiter;
}

// An object that can be waited for.
class KernelHandle : public HeapObject {
  public:
    // Waits until the object can be taken and takes it: true; false with
    // QUVO_ERR_TIMEOUT when ms passed first (kInfinite: no limit).
    virtual bool wait(uint32_t ms);

  protected:
    friend int WaitForAny(std::span<KernelHandle* const> objects, uint32_t ms);
    // Under lock_: takes the object for the thread when it is signalled.
    virtual bool tryTakeLocked(std::thread::id thread) = 0;
    // Under lock_: wakes every waiter (pulse: only marks them, see EventHandle).
    void wakeWaitersLocked();

    struct Registration {
        detail::Waiter* waiter;
        bool pulsed;
    };
    std::mutex lock_;
    std::vector<Registration> waiters_;
};

// Waits until one of the objects can be taken and takes it; returns its
// index (the lowest when several can), or kWaitTimedOut after ms.
int WaitForAny(std::span<KernelHandle* const> objects, uint32_t ms);

class EventHandle : public KernelHandle {
  public:
    EventHandle(bool manualReset, bool initiallySet)
        : manualReset_(manualReset), signalled_(initiallySet) {}

    void set();
    void reset();
    // Releases the threads waiting now (a manual-reset event: all of them;
    // an auto-reset one: one) and leaves the event clear.
    void pulse();
    bool isSet();

  protected:
    bool tryTakeLocked(std::thread::id thread) override;

  private:
    const bool manualReset_;
    bool signalled_;
};

// A mutex that its owner may take again (each take needs a release) and
// that can be waited for together with events. Locking is wait().
class MutexHandle : public KernelHandle {
  public:
    explicit MutexHandle(bool initiallyOwned = false);
    // False with QUVO_ERR_SYSTEM when the calling thread does not own it.
    bool release();
    bool ownedByCaller();

  protected:
    bool tryTakeLocked(std::thread::id thread) override;

  private:
    std::thread::id owner_;
    int depth_ = 0;
};

// Holds a mutex for a scope: takes it with the given wait; a time-out
// records busy (QUVO_ERR_BUSY) as the thread's last error.
class MutexLock {
  public:
    explicit MutexLock(MutexHandle& mutex, uint32_t ms = kInfinite);
    ~MutexLock();
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    explicit operator bool() const { return held_; }

  private:
    MutexHandle& mutex_;
    bool held_;
};

}  // namespace kelva::quvo
