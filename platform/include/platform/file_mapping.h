// A read-only view of a whole file, mapped into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

namespace kelva::platform {

class FileMapping {
  public:
    // Maps the file at the CP932 path. An empty file gives an empty view.
    // Null on failure, with ec set.
    static std::unique_ptr<FileMapping> OpenReadOnly(std::string_view path, std::error_code& ec);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    std::span<const uint8_t> Bytes() const { return {static_cast<const uint8_t*>(data_), size_}; }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(data_); }
    size_t Size() const { return size_; }

  private:
    FileMapping() = default;
    void* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace kelva::platform
