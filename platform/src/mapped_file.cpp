/*
 * Reads, writes and maps files, and replaces a file in one step. CreateReplacement opens a
 * temporary file beside the target; the caller fills it with Append or WriteAt, and
 * CommitReplacement syncs it and renames it over the target, while destroying the object without a
 * commit deletes it. Views are made by Make, unmapped by their destructor, and stay valid after
 * the MappedFile is closed. Failures are reported through ec, which is cleared on success.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "injected_faults.h"
#include "platform/folders.h"
#include "platform/interrupted_files.h"

namespace kelva::platform {

namespace {

// Must be called before close or anything else that may change errno.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Has the form ".<pid>.<n>.<r>.tmp" that RemoveStaleReplacements looks for, so the two must change
// together.
std::string UniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // Appending to a named string, not prepending a literal to a temporary:
    // GCC 12 at -O3 reports a false overlap in the latter.
    std::string suffix = ".";
    suffix += std::to_string(getpid());
    suffix += '.';
    suffix += std::to_string(counter++);
    suffix += '.';
    suffix += std::to_string(rd() & 0xFFFFF);
    suffix += ".tmp";
    return suffix;
}

}  // namespace

size_t MappingGranularity() {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

std::unique_ptr<MappedFile> MappedFile::Open(std::string_view path, Mode mode,
                                             std::error_code& ec) {
    std::string native = NativePath(path);
    int fd = open(native.c_str(), (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        ec = LastError();
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ec = LastError();
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
        close(fd);
        return nullptr;
    }
    std::unique_ptr<MappedFile> file(new MappedFile);
    file->fd_ = fd;
    ec.clear();
    return file;
}

std::unique_ptr<MappedFile> MappedFile::CreateReplacement(std::string_view path,
                                                          std::error_code& ec) {
    std::string target = NativePath(path);
    // Placed in the target's own folder, because rename cannot move a file to another file system.
    std::string temp = target + UniqueSuffix();
    mode_t perms = 0644;
    struct stat st;
    // An existing target passes on its permission bits, less what the umask removes.
    if (stat(target.c_str(), &st) == 0) perms = st.st_mode & 0777;
    int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perms);
    if (fd < 0) {
        ec = LastError();
        return nullptr;
    }
    std::unique_ptr<MappedFile> file(new MappedFile);
    file->fd_ = fd;
    file->tempPath_ = temp;
    file->targetPath_ = target;
    RegisterInterruptedPath(temp);
    ec.clear();
    return file;
}

MappedFile::~MappedFile() {
    if (fd_ >= 0) close(fd_);
    // After a commit tempPath_ is empty, so the new file is left in place.
    if (!tempPath_.empty()) {
        unlink(tempPath_.c_str());
        UnregisterInterruptedPath(tempPath_);
    }
}

// Returns fewer bytes than asked only at the end of the file, and -1 on an error even if some
// bytes were already read.
long long MappedFile::ReadAt(uint64_t offset, void* data, size_t size, std::error_code& ec) {
    size_t done = 0;
    auto* p = static_cast<char*>(data);
    while (done < size) {
        ssize_t n = pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = LastError();
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    ec.clear();
    return static_cast<long long>(done);
}

bool MappedFile::WriteAt(uint64_t offset, const void* data, size_t size, std::error_code& ec) {
    if (detail::InjectedWriteFailure()) {
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    size_t done = 0;
    auto* p = static_cast<const char*>(data);
    while (done < size) {
        ssize_t n = pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = LastError();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ec.clear();
    return true;
}

bool MappedFile::Append(const void* data, size_t size, std::error_code& ec) {
    // appendAt_ moves only on success, so a retry writes over a partial attempt at the same place.
    // Direct calls to WriteAt do not move it.
    if (!WriteAt(appendAt_, data, size, ec)) return false;
    appendAt_ += size;
    return true;
}

bool MappedFile::Sync(std::error_code& ec) {
    if (fdatasync(fd_) != 0) {
        ec = LastError();
        return false;
    }
    ec.clear();
    return true;
}

bool MappedFile::Size(uint64_t& size, std::error_code& ec) const {
    struct stat st;
    if (fstat(fd_, &st) != 0) {
        ec = LastError();
        return false;
    }
    size = static_cast<uint64_t>(st.st_size);
    ec.clear();
    return true;
}

bool MappedFile::CommitReplacement(std::error_code& ec) {
    if (tempPath_.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the target's name on an
    // incomplete file.
    if (!Sync(ec)) return false;
    // On failure tempPath_ stays set, so the commit can be tried again or the destructor cleans
    // up.
    if (rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        ec = LastError();
        return false;
    }
    UnregisterInterruptedPath(tempPath_);
    tempPath_.clear();
    // Make the rename itself durable.
    std::string folder = targetPath_.substr(0, targetPath_.find_last_of('/') + 1);
    // A target without a slash gives an empty folder, meaning the current one. Errors from here on
    // are ignored, because the new file is already in place.
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    ec.clear();
    return true;
}

std::unique_ptr<MappedView> MappedFile::Map(uint64_t offset, size_t length, bool writable,
                                            std::error_code& ec) {
    uint64_t fileSize = 0;
    if (!Size(fileSize, ec)) return nullptr;
    // Comparing length with fileSize - offset avoids an overflow of offset + length. With
    // 4096-byte pages and a 10000-byte file, offset 4096 allows at most 5904 bytes.
    if (offset % MappingGranularity() != 0 || offset > fileSize || length > fileSize - offset) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    if (detail::InjectedMappingFailure()) {
        ec = std::make_error_code(std::errc::not_enough_memory);
        return nullptr;
    }
    // MAP_PRIVATE keeps changes to a writable view in memory; they never reach the file.
    return MappedView::Make(length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_PRIVATE, fd_,
                            offset, ec);
}

std::unique_ptr<MappedView> MappedView::Make(size_t length, int protection, int flags, int fd,
                                             uint64_t offset, std::error_code& ec) {
    std::unique_ptr<MappedView> view(new MappedView);
    view->writable_ = (protection & PROT_WRITE) != 0;
    ec.clear();
    // mmap rejects a length of 0, so a view with null data stands for an empty range.
    if (length == 0) return view;
    void* p = mmap(nullptr, length, protection, flags, fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        ec = LastError();
        return nullptr;
    }
    view->data_ = p;
    view->size_ = length;
    return view;
}

std::unique_ptr<MappedView> MappedView::MapReadOnly(std::string_view path, std::error_code& ec) {
    auto file = MappedFile::Open(path, MappedFile::Mode::Read, ec);
    if (!file) return nullptr;
    uint64_t size = 0;
    if (!file->Size(size, ec)) return nullptr;
    // Fails where size_t is too narrow for the file size, instead of mapping a cut-off length.
    if (static_cast<size_t>(size) != size) {
        ec = std::make_error_code(std::errc::file_too_large);
        return nullptr;
    }
    return file->Map(0, static_cast<size_t>(size), false, ec);
}

std::unique_ptr<MappedView> MappedView::Anonymous(size_t length, std::error_code& ec) {
    if (detail::InjectedMappingFailure()) {
        ec = std::make_error_code(std::errc::not_enough_memory);
        return nullptr;
    }
    return Make(length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0, ec);
}

MappedView::~MappedView() {
    if (data_) munmap(data_, size_);
}

// Growing moves the contents, so pointers into the old mapping become invalid; the added bytes are
// zero. A view of a file turns into writable memory apart from the file. If the new mapping fails,
// the old view stays as it was.
bool MappedView::Grow(size_t newLength, std::error_code& ec) {
    if (newLength <= size_) {
        ec.clear();
        return true;
    }
    auto fresh = Anonymous(newLength, ec);
    if (!fresh) return false;
    if (size_) std::memcpy(fresh->data_, data_, size_);
    if (data_) munmap(data_, size_);
    data_ = fresh->data_;
    size_ = fresh->size_;
    writable_ = true;
    // Emptied so that fresh's destructor does not unmap the memory just taken over.
    fresh->data_ = nullptr;
    fresh->size_ = 0;
    return true;
}

}  // namespace kelva::platform
