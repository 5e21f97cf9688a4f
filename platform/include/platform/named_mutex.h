// A mutex shared by every process of the user under one name, like the
// named mutexes the system's programs and libraries coordinate with.
//
// Across processes it is an flock() on a lock file in the runtime folder,
// so the lock is dropped when its holder dies; the next taker is told that
// the lock was abandoned. Within a process, all NamedMutex objects of one
// name share one owner; the owning thread may lock again (each Lock needs
// its Unlock). Thread-safe.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace kelva::platform {

enum class LockResult {
    Acquired,   // the lock is now held by this thread
    Abandoned,  // held now; its previous holder died while holding it
    TimedOut,   // the wait ran out
    Failed,     // the lock file could not be opened or locked
};

inline bool Holds(LockResult r) {
    return r == LockResult::Acquired || r == LockResult::Abandoned;
}

class NamedMutex {
  public:
    static constexpr std::chrono::milliseconds kInfinite{-1};

    explicit NamedMutex(std::string_view name);
    // Opens the mutex as one of the holders of its name, as the system's
    // named objects exist while any handle to them is open: while this
    // object lives, the name counts as existing for the next such opening,
    // in any process, this one included. existed tells whether the name
    // existed before this opening. A holder that dies stops counting.
    NamedMutex(std::string_view name, bool* existed);
    ~NamedMutex();  // releases whatever this object still holds
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    const std::string& Name() const { return name_; }
    // False when the runtime folder cannot hold the lock (every Lock then
    // fails) or, for a holder of the name, its hold could not be made.
    bool Usable() const;

    // Waits without limit (kInfinite) or up to the time-out.
    LockResult Lock(std::chrono::milliseconds timeout = kInfinite);
    LockResult TryLock() { return Lock(std::chrono::milliseconds(0)); }
    // Releases one level of this thread's hold; false when it holds none.
    bool Unlock();

    struct Shared;

  private:
    std::string name_;
    std::shared_ptr<Shared> shared_;
    int heldHere_ = 0;   // levels taken through this object
    int holderFd_ = -1;  // the shared hold on the name's holder file
    bool holderFailed_ = false;
};

// Holds a NamedMutex for a scope.
class NamedMutexLock {
  public:
    explicit NamedMutexLock(NamedMutex& m,
                            std::chrono::milliseconds timeout = NamedMutex::kInfinite)
        : m_(m), result_(m.Lock(timeout)) {}
    ~NamedMutexLock() {
        if (Holds(result_)) m_.Unlock();
    }
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;
    bool Owns() const { return Holds(result_); }
    LockResult Result() const { return result_; }

  private:
    NamedMutex& m_;
    LockResult result_;
};

}  // namespace kelva::platform
