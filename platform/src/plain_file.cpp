/*
 * Wraps one file descriptor behind open, read, write, seek and truncate calls that report failure
 * through an error_code. Open hands out an object only once the path is open and known not to be a
 * folder, and the destructor closes the descriptor. Reads, writes and seeks share the kernel's
 * single file position, so their order matters.
 */
#include "platform/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "injected_faults.h"
#include "platform/folders.h"

namespace kelva::platform {

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

}  // namespace

std::unique_ptr<PlainFile> PlainFile::Open(std::string_view path, Access access,
                                           std::error_code& ec) {
    int flags = O_CLOEXEC;
    if (access.read && access.write)
        flags |= O_RDWR;
    else if (access.write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (access.createAlways) flags |= O_CREAT | O_TRUNC;
    int fd = open(NativePath(path).c_str(), flags, 0666);
    if (fd < 0) {
        ec = LastError();
        return nullptr;
    }
    // Opening a folder for reading succeeds, so the file type has to be checked before the
    // descriptor is handed out.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ec = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory) : LastError();
        close(fd);
        return nullptr;
    }
    ec.clear();
    return std::unique_ptr<PlainFile>(new PlainFile(fd));
}

PlainFile::~PlainFile() {
    close(fd_);
}

// Returns the bytes read, which may be fewer than asked for, and 0 at the end of the file. A
// success leaves ec as it was, so go by the return value.
long long PlainFile::Read(void* data, size_t size, std::error_code& ec) {
    for (;;) {
        ssize_t n = read(fd_, data, size);
        if (n >= 0) return n;
        if (errno != EINTR) {
            ec = LastError();
            return -1;
        }
    }
}

bool PlainFile::Write(const void* data, size_t size, std::error_code& ec) {
    return detail::WriteAll(fd_, std::string_view(static_cast<const char*>(data), size), ec);
}

long long PlainFile::Seek(long long offset, Origin origin, std::error_code& ec) {
    int whence = origin == Origin::Begin     ? SEEK_SET
                 : origin == Origin::Current ? SEEK_CUR
                                             : SEEK_END;
    off_t at = lseek(fd_, static_cast<off_t>(offset), whence);
    if (at < 0) {
        ec = LastError();
        return -1;
    }
    return at;
}

// The file position stays put, even when it now lies past the end.
bool PlainFile::Truncate(uint64_t length, std::error_code& ec) {
    if (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
        ec = LastError();
        return false;
    }
    return true;
}

}  // namespace kelva::platform
