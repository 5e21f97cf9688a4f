// A stream over a block on a borrowed heap that grows in whole steps of
// the system page size. Writing past the end extends it; seeking past the
// end is allowed, and a gap that a later write leaves reads as zeros.
#pragma once

#include "file_stream.h"

namespace kelva::quvo {

class MemoryStream : public FileStream {
  public:
    MemoryStream() = default;
    ~MemoryStream() override;

    // Empties the stream and takes its blocks from heap from now on.
    void init(Heap& heap);
    // Raises the capacity in whole steps until it covers bytes
    // (QUVO_ERR_MEMORY when the heap refuses).
    bool grow(size_t bytes);
    bool setSize(size_t bytes);

    size_t capacity() const { return capacity_; }
    size_t contentSize() const { return size_; }
    size_t position() const { return position_; }
    const char* data() const { return buffer_; }

    Heap& heap() override;
    bool open(std::string_view path, unsigned flags) override;
    bool tell(uint64_t& position) override;
    bool size(uint64_t& bytes) override;
    bool seek(int64_t offset, SeekOrigin origin, uint64_t* position = nullptr) override;
    bool setEnd(uint64_t position) override;
    bool read(void* data, size_t count, size_t* got) override;
    bool write(const void* data, size_t count) override;
    // Frees the block; the stream stays usable on its heap.
    void close() override;
    bool isOpen() override;

  private:
    Heap* heap_ = nullptr;
    size_t step_ = 0;
    size_t position_ = 0;
    size_t capacity_ = 0;
    size_t size_ = 0;
    char* buffer_ = nullptr;
};

}  // namespace kelva::quvo
