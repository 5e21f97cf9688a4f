// A worker thread around a run() of a derived class. Waiting for the
// thread waits for run() to return. Pausing is cooperative: suspend()
// clears the run gate, and the worker waits on runGate() (alone or with
// its other events) at the points where it may stop; nothing suspends or
// kills a thread from outside.
//
// A derived class ends its thread (asks run() to return and waits for
// it) before its own members go; the destructor here only joins.
#pragma once

#include <cstdint>
#include <thread>

#include "sync_objects.h"

namespace kelva::quvo {

inline constexpr uint32_t kStillActive = 259;

class Thread : public KernelHandle {
  public:
    Thread() = default;
    ~Thread() override;

    // Starts run() on a new thread. False with QUVO_ERR_BUSY while a thread
    // of this object still runs, QUVO_ERR_RESOURCE when none can be made.
    bool start();
    bool isRunning();
    // run()'s result, or kStillActive while it runs.
    uint32_t exitCode();
    std::thread::id id();

    // Suspend counts: the gate is clear while the count is above 0. Each
    // returns the count before the call.
    uint32_t suspend();
    uint32_t resume();
    EventHandle& runGate() { return runGate_; }

  protected:
    virtual uint32_t run() = 0;
    bool tryTakeLocked(std::thread::id thread) override;

  private:
    void joinFinished();

    std::thread thread_;
    std::thread::id id_;
    bool running_ = false;  // under lock_
    uint32_t exitCode_ = 0;
    std::mutex suspendLock_;
    uint32_t suspendCount_ = 0;
    EventHandle runGate_{true, true};
};

}  // namespace kelva::quvo
