#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/folders.h"

namespace platform {

namespace {

std::atomic<int> gFailWriteCountdown{0};
std::atomic<unsigned> gTempCounter{0};

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// True when the injected failure is due at this write.
bool WriteFailureDue() {
    int left = gFailWriteCountdown.load();
    while (left > 0) {
        if (gFailWriteCountdown.compare_exchange_weak(left, left - 1)) return left == 1;
    }
    return false;
}

bool WriteAll(int fd, std::string_view data, std::error_code& ec) {
    if (WriteFailureDue()) {
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = LastError();
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& native) {
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return native.substr(0, slash);
}

}  // namespace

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
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok;
}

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
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ec = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                 : std::make_error_code(std::errc::invalid_argument);
        close(fd);
        return std::nullopt;
    }
    std::string content;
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
    ec.clear();
    std::string native = NativePath(path);
    std::string temp = native + ".tmp-" + std::to_string(getpid()) + "-" +
                       std::to_string(gTempCounter.fetch_add(1));
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        ec = LastError();
        return false;
    }
    struct stat old;
    bool ok = true;
    if (stat(native.c_str(), &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
    if (!WriteAll(fd, data, ec)) {
        ok = false;
    } else if (fsync(fd) != 0) {
        ec = LastError();
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        ec = LastError();
        ok = false;
    }
    if (ok && rename(temp.c_str(), native.c_str()) != 0) {
        ec = LastError();
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dir = open(FolderOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool WriteToFile(std::string_view path, std::string_view data, bool truncate, std::error_code& ec) {
    ec.clear();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    int fd = open(NativePath(path).c_str(), flags, 0666);
    if (fd < 0) {
        ec = LastError();
        return false;
    }
    bool ok = WriteAll(fd, data, ec);
    if (close(fd) != 0 && ok) {
        ec = LastError();
        ok = false;
    }
    return ok;
}

bool DeleteFile(std::string_view path) {
    return unlink(NativePath(path).c_str()) == 0;
}

bool SetModifiedTime(std::string_view path, std::time_t when) {
    struct timespec times[2];
    times[0].tv_sec = when;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return utimensat(AT_FDCWD, NativePath(path).c_str(), times, 0) == 0;
}

std::time_t CurrentTime() {
    return std::time(nullptr);
}

std::tm LocalTime(std::time_t when) {
    std::tm result{};
    localtime_r(&when, &result);
    return result;
}

void FailNthWriteForTests(int n) {
    gFailWriteCountdown.store(n < 0 ? 0 : n);
}

}  // namespace platform
