/*
 * Runs run() on a std::thread and publishes its end under lock_, where the exit code, the running
 * flag and the wake-up of waiters change together. A finished thread is joined by the next start()
 * or by the destructor.
 */
#include "thread.h"

#include <system_error>

#include "last_error.h"

namespace kelva::quvo {

Thread::~Thread() {
    if (thread_.joinable()) thread_.join();
}

void Thread::joinFinished() {
    if (thread_.joinable()) thread_.join();
}

bool Thread::start() {
    {
        std::lock_guard guard(lock_);
        if (running_) return Fail(QUVO_ERR_BUSY);
    }
    // A finished std::thread stays joinable, and assigning over a joinable one would end the
    // process.
    joinFinished();
    std::lock_guard guard(lock_);
    // Set before the thread exists; a run() that returns at once still waits for lock_ until id_
    // is stored.
    running_ = true;
    exitCode_ = kStillActive;
    try {
        thread_ = std::thread([this] {
            uint32_t code = run();
            std::lock_guard done(lock_);
            exitCode_ = code;
            running_ = false;
            wakeWaitersLocked();
        });
    } catch (const std::system_error&) {
        running_ = false;
        exitCode_ = 0;
        return Fail(QUVO_ERR_RESOURCE);
    }
    id_ = thread_.get_id();
    return true;
}

bool Thread::isRunning() {
    std::lock_guard guard(lock_);
    return running_;
}

uint32_t Thread::exitCode() {
    std::lock_guard guard(lock_);
    return exitCode_;
}

std::thread::id Thread::id() {
    std::lock_guard guard(lock_);
    return id_;
}

uint32_t Thread::suspend() {
    std::lock_guard guard(suspendLock_);
    // Only the step from 0 to 1 clears the gate, so two suspends need two resumes.
    if (suspendCount_++ == 0) runGate_.reset();
    return suspendCount_ - 1;
}

uint32_t Thread::resume() {
    std::lock_guard guard(suspendLock_);
    uint32_t before = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) runGate_.set();
    return before;
}

bool Thread::tryTakeLocked(std::thread::id) {
    return !running_;
}

}  // namespace kelva::quvo
