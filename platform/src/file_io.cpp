/*
 * Wraps the POSIX file calls for callers whose paths are in CP932; NativePath turns each path into
 * the file system's form just before the call. Whole files are read into a string, and written
 * either in place or through a MappedFile replacement. Functions that take an error code report
 * failure through it and the return value, the OrThrow pair turns that into an exception with the
 * path in it, and the simple ones return only success or failure.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "injected_faults.h"
#include "platform/folders.h"
#include "platform/mapped_file.h"

namespace kelva::platform {

namespace {

// Must be called right after the failing call, before anything else can change errno.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

}  // namespace

// Repeats write until all is out, since one call may take only part: if 4 of 10 bytes go, the next
// call starts 4 bytes on with 6 left. The error code is left alone on success, so callers clear it
// first.
bool detail::WriteAll(int fd, std::string_view data, std::error_code& ec) {
    if (detail::InjectedWriteFailure()) {
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            // A signal arrived before anything was written; the same bytes are tried again.
            if (errno == EINTR) continue;
            ec = LastError();
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Follows symbolic links, so a link to nothing counts as absent, as does any other failure.
std::optional<FileStatus> StatPath(std::string_view path) {
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
    FileStatus status;
    status.isFolder = S_ISDIR(st.st_mode);
    status.isRegular = S_ISREG(st.st_mode);
    status.size = static_cast<uint64_t>(st.st_size);
    status.modified = st.st_mtime;
    return status;
}

bool CanReadFile(std::string_view path) {
    // Non-blocking, so that a named pipe cannot hold the caller up.
    int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // A folder can also be opened for reading, so the type is checked, and on the open descriptor
    // so that it is the same file.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

bool CanWriteFile(std::string_view path) {
    const std::string native = NativePath(path);
    struct stat st;
    // For root, access grants writing even to a file with no write bits; the mode test makes such
    // a file count as read-only for root too.
    return stat(native.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 &&
           access(native.c_str(), W_OK) == 0;
}

// Creates one level only: a missing parent or an existing folder gives false. The umask narrows
// the mode.
bool MakeFolder(std::string_view path) {
    return mkdir(NativePath(path).c_str(), 0777) == 0;
}

std::optional<std::string> ReadWholeFile(std::string_view path, std::error_code& ec) {
    ec.clear();
    int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        ec = LastError();
        return std::nullopt;
    }
    // Zeroed so that the mode can be tested below even when fstat fails; the result is then
    // invalid_argument.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ec = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                 : std::make_error_code(std::errc::invalid_argument);
        close(fd);
        return std::nullopt;
    }
    std::string content;
    // Only saves reallocation. The loop reads to the real end, so a file that grows, or reports
    // size 0 as those in /proc do, is still read fully.
    content.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = LastError();
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return content;
}

bool ReplaceFile(std::string_view path, std::string_view data, std::error_code& ec) {
    auto file = MappedFile::CreateReplacement(path, ec);
    // The commit is reached only when all the data was appended.
    if (!file) return false;
    // Dropped without a commit, the replacement removes itself.
    return file->Append(data.data(), data.size(), ec) && file->CommitReplacement(ec);
}

// Writes to the file in place, creating it if needed, and appends unless told to truncate. A
// failure midway can leave part of the data there, unlike ReplaceFile.
bool WriteToFile(std::string_view path, std::string_view data, bool truncate, std::error_code& ec) {
    ec.clear();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = open(NativePath(path).c_str(), flags, 0666);
    if (fd < 0) {
        ec = LastError();
        return false;
    }
    bool ok = detail::WriteAll(fd, data, ec);
    // Some file systems report a failed write only on close. An earlier write error is kept rather
    // than overwritten.
    if (close(fd) != 0 && ok) {
        ec = LastError();
        ok = false;
    }
    return ok;
}

bool DeleteFile(std::string_view path) {
    return unlink(NativePath(path).c_str()) == 0;
}

// Replaces the whole mode, so group and others lose any access they had.
bool MakeOwnerExecutable(std::string_view path) {
    return chmod(NativePath(path).c_str(), 0700) == 0;
}

bool SetModifiedTime(std::string_view path, std::time_t when) {
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    // The first entry is the access time and the second the modification time; both are set to the
    // same moment.
    times[1] = times[0];
    return utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) == 0;
}

std::time_t CurrentTime() {
    return std::time(nullptr);
}

// Uses the reentrant call, which fills our own struct instead of one shared between threads.
std::tm LocalTime(std::time_t when) {
    std::tm result{};
    localtime_r(&when, &result);
    return result;
}

std::string ReadWholeFileOrThrow(std::string_view path) {
    std::error_code ec;
    auto text = ReadWholeFile(path, ec);
    if (!text) throw std::runtime_error("cannot read " + std::string(path) + ": " + ec.message());
    // The move avoids a copy of the content, which returning the dereferenced optional would make.
    return std::move(*text);
}

void ReplaceFileOrThrow(std::string_view path, std::string_view data) {
    std::error_code ec;
    if (!ReplaceFile(path, data, ec))
        throw std::runtime_error("cannot write " + std::string(path) + ": " + ec.message());
}

}  // namespace kelva::platform
