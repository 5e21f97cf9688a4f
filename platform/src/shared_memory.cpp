/*
 * Gives processes of one user named blocks of memory, each a file in the runtime folder mapped
 * with MAP_SHARED. Open holds the folder's lock file from before the block file is opened until
 * the mapping is made, and tells through created whether it began with an empty file. The
 * destructor unmaps first, then takes the same lock before it decides on removing the file.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folders.h"

namespace kelva::platform {

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// Opening and closing blocks is serialised per user through one lock file,
// so that the last holder's unlink cannot race with a new opener.
class DirectoryLock {
  public:
    // An flock belongs to the open descriptor, so two objects exclude each other even within one
    // process. A signal can interrupt the wait, hence the retry on EINTR.
    explicit DirectoryLock(const std::string& folder) {
        fd_ = open((folder + "shm.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DirectoryLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Open(std::string_view name, size_t size, bool* created,
                                                 std::error_code& ec) {
    ec.clear();
    if (created) *created = false;
    if (size == 0) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    std::string folder = RuntimeFolder();
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::permission_denied);
        return nullptr;
    }
    folder = NativePath(folder);
    DirectoryLock dirLock(folder);
    if (!dirLock.Ok()) {
        ec = LastError();
        return nullptr;
    }
    std::unique_ptr<SharedMemory> shm(new SharedMemory());
    shm->path_ = folder + ObjectFileName("shm.", name);
    shm->fd_ = open(shm->path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (shm->fd_ < 0) {
        ec = LastError();
        return nullptr;
    }
    struct stat st;
    if (fstat(shm->fd_, &st) != 0 || flock(shm->fd_, LOCK_SH) != 0) {
        ec = LastError();
        return nullptr;
    }
    // A file no one holds is left over from a crash: start it afresh.
    bool fresh = st.st_size == 0;
    if (!fresh && flock(shm->fd_, LOCK_EX | LOCK_NB) == 0) {
        fresh = true;
        // Emptying the file makes the extension below hand out zero bytes instead of old contents.
        // st_size is set to 0 to match: with a leftover and a request of 4096 bytes each, the test
        // 4096 < 4096 would otherwise skip the growth and an empty file would be mapped.
        if (ftruncate(shm->fd_, 0) != 0 || flock(shm->fd_, LOCK_SH) != 0) {
            ec = LastError();
            return nullptr;
        }
        st.st_size = 0;
    }
    // The file only grows here: asking for 100 bytes of a 4096-byte block leaves it alone and maps
    // the first 100.
    if (static_cast<size_t>(st.st_size) < size &&
        ftruncate(shm->fd_, static_cast<off_t>(size)) != 0) {
        ec = LastError();
        return nullptr;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, shm->fd_, 0);
    if (data == MAP_FAILED) {
        ec = LastError();
        return nullptr;
    }
    shm->data_ = data;
    shm->size_ = size;
    if (created) *created = fresh;
    return shm;
}

SharedMemory::~SharedMemory() {
    if (data_) munmap(data_, size_);
    if (fd_ < 0) return;
    std::string folder = path_.substr(0, path_.rfind('/') + 1);
    DirectoryLock dirLock(folder);
    // The last holder removes the block, as the system drops an unreferenced one.
    if (dirLock.Ok() && flock(fd_, LOCK_EX | LOCK_NB) == 0) unlink(path_.c_str());
    close(fd_);
}

}  // namespace kelva::platform
