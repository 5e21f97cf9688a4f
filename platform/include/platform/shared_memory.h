// Named shared memory: a block of bytes that every process of the user
// opening the same name sees. Made as a file in the runtime folder mapped
// MAP_SHARED; the first opener gets it zero-filled, and the file goes away
// when the last holder closes it. Not synchronised: guard the contents with
// a NamedMutex.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace kelva::platform {

class SharedMemory {
  public:
    // Opens or creates the block. created tells whether this call made it
    // (its bytes are then zero). An existing block smaller than size is
    // extended with zeros. Null on failure, with ec set.
    static std::unique_ptr<SharedMemory> Open(std::string_view name, size_t size, bool* created,
                                              std::error_code& ec);
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void* Data() const { return data_; }
    size_t Size() const { return size_; }

  private:
    SharedMemory() = default;
    std::string path_;
    int fd_ = -1;
    void* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace kelva::platform
