// A file opened for sequential reads and writes through a position, as a
// stream over a file needs: open existing or create, seek, read, write,
// cut at a length. Writes honour FailNthFileWrite (fault_injection.h).
// Paths are CP932. One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>

namespace kelva::platform {

class PlainFile {
  public:
    struct Access {
        bool read = true;
        bool write = false;
        bool createAlways = false;  // create or empty it; otherwise it must exist
    };
    enum class Origin { Begin, Current, End };

    // Null with ec set on failure (no_such_file_or_directory when missing).
    static std::unique_ptr<PlainFile> Open(std::string_view path, Access access,
                                           std::error_code& ec);
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Up to size bytes from the position; the count read (0 at the end),
    // or -1 with ec set.
    long long Read(void* data, size_t size, std::error_code& ec);
    // Every byte at the position.
    bool Write(const void* data, size_t size, std::error_code& ec);
    // The new position, or -1 with ec set.
    long long Seek(long long offset, Origin origin, std::error_code& ec);
    // Cuts or extends the file to length bytes; the position is unchanged.
    bool Truncate(uint64_t length, std::error_code& ec);

  private:
    explicit PlainFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace kelva::platform
