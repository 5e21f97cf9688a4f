// A whole file mapped into memory: read-only, or as a private copy whose
// changes never reach the file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "heap.h"

namespace kelva::platform {
class MappedView;
}

namespace kelva::quvo {

class FileMapping : public HeapObject {
  public:
    enum class Access { ReadOnly, Copy };
    FileMapping();
    ~FileMapping() override;

    // QUVO_ERR_SYSTEM when the file cannot be opened, QUVO_ERR_RESOURCE
    // when it cannot be mapped. An empty file maps as an empty view.
    bool create(std::string_view path, Access access);
    void close();
    std::span<const uint8_t> bytes() const;
    // The copy's bytes; empty for a read-only mapping.
    std::span<uint8_t> writableBytes() const;

  private:
    std::unique_ptr<platform::MappedView> view_;
};

}  // namespace kelva::quvo
