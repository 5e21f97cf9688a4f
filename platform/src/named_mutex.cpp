#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/folders.h"

namespace kelva::platform {

// One per name and process: the in-process owner and the lock file.
struct NamedMutex::Shared {
    std::string path;  // native path of the lock file; empty when unusable
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    int depth = 0;
    int fd = -1;  // open while the process holds the lock
};

namespace {

std::mutex gRegistryMutex;
std::map<std::string, std::weak_ptr<NamedMutex::Shared>> gRegistry;

// Byte 0 of the lock file says whether a holder is inside: a holder that
// dies leaves it set, which tells the next taker the lock was abandoned.
constexpr char kHeld = '1';
constexpr char kFree = '0';

bool TakeFileLock(int fd, std::chrono::milliseconds timeout) {
    if (timeout < std::chrono::milliseconds::zero()) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
}

// Holds the lock file that serialises the holders' openings, so that the
// test for other holders and taking this one's hold happen as one step.
class HolderOpeningLock {
  public:
    explicit HolderOpeningLock(const std::string& folder) {
        fd_ = open((folder + "holder.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~HolderOpeningLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace

NamedMutex::NamedMutex(std::string_view name, bool* existed) : NamedMutex(name) {
    if (existed) *existed = false;
    holderFailed_ = true;
    std::string folder = RuntimeFolder();
    if (folder.empty()) return;
    folder = NativePath(folder);
    HolderOpeningLock opening(folder);
    if (!opening.Ok()) return;
    // Every holder keeps a shared flock on the holder file; an exclusive
    // one is granted only while no one else holds it. flock belongs to the
    // open file, so two holders in one process see each other too.
    const std::string path = folder + ObjectFileName("holder.", name_);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    bool others = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            close(fd);
            return;
        }
        others = true;
    }
    while (flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) {
            close(fd);
            return;
        }
    }
    holderFd_ = fd;
    holderFailed_ = false;
    if (existed) *existed = others;
}

bool NamedMutex::Usable() const {
    return !shared_->path.empty() && !holderFailed_;
}

NamedMutex::NamedMutex(std::string_view name) : name_(name) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto& slot = gRegistry[name_];
    shared_ = slot.lock();
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        std::string folder = RuntimeFolder();
        if (!folder.empty()) shared_->path = NativePath(folder + ObjectFileName("mutex.", name_));
        slot = shared_;
    }
}

NamedMutex::~NamedMutex() {
    while (heldHere_ > 0 && Unlock()) {
    }
    if (holderFd_ >= 0) close(holderFd_);
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    auto it = gRegistry.find(name_);
    shared_.reset();
    if (it != gRegistry.end() && it->second.expired()) gRegistry.erase(it);
}

LockResult NamedMutex::Lock(std::chrono::milliseconds timeout) {
    Shared& s = *shared_;
    const auto me = std::this_thread::get_id();
    const bool infinite = timeout < std::chrono::milliseconds::zero();
    auto deadline =
        std::chrono::steady_clock::now() + (infinite ? std::chrono::milliseconds(0) : timeout);

    std::unique_lock<std::mutex> lk(s.m);
    if (s.owner == me) {
        ++s.depth;
        ++heldHere_;
        return LockResult::Acquired;
    }
    auto isFree = [&] { return s.owner == std::thread::id(); };
    if (infinite) {
        s.cv.wait(lk, isFree);
    } else if (!s.cv.wait_until(lk, deadline, isFree)) {
        return LockResult::TimedOut;
    }
    s.owner = me;  // reserved within the process; now the other processes
    lk.unlock();

    auto giveBack = [&](LockResult r) {
        std::lock_guard<std::mutex> relock(s.m);
        s.owner = std::thread::id();
        s.cv.notify_one();
        return r;
    };
    if (s.path.empty()) return giveBack(LockResult::Failed);
    int fd = open(s.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return giveBack(LockResult::Failed);
    auto remaining = infinite ? timeout
                              : std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now());
    if (!infinite && remaining < std::chrono::milliseconds::zero())
        remaining = std::chrono::milliseconds(0);
    if (!TakeFileLock(fd, remaining)) {
        bool timedOut = errno == EWOULDBLOCK || errno == EINTR || errno == 0;
        close(fd);
        return giveBack(timedOut ? LockResult::TimedOut : LockResult::Failed);
    }
    char mark = kFree;
    bool abandoned = pread(fd, &mark, 1, 0) == 1 && mark == kHeld;
    mark = kHeld;
    if (pwrite(fd, &mark, 1, 0) != 1) {
        close(fd);
        return giveBack(LockResult::Failed);
    }
    lk.lock();
    s.fd = fd;
    s.depth = 1;
    ++heldHere_;
    return abandoned ? LockResult::Abandoned : LockResult::Acquired;
}

bool NamedMutex::Unlock() {
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lk(s.m);
    if (s.owner != std::this_thread::get_id() || heldHere_ == 0 || s.depth == 0) return false;
    --heldHere_;
    if (--s.depth > 0) return true;
    char mark = kFree;
    // A failed write only makes the next taker see the lock as abandoned.
    (void)!pwrite(s.fd, &mark, 1, 0);
    flock(s.fd, LOCK_UN);
    close(s.fd);
    s.fd = -1;
    s.owner = std::thread::id();
    s.cv.notify_one();
    return true;
}

}  // namespace kelva::platform
