/*
 * Keeps a byte block with a content size, a capacity and a position. The size never exceeds the
 * capacity, but the position may lie beyond the size after a seek. Writing and resizing both go
 * through grow(), which needs the heap that init() sets.
 */
#include "memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "last_error.h"
#include "platform/mapped_file.h"

namespace kelva::quvo {

MemoryStream::~MemoryStream() {
    close();
}

void MemoryStream::init(Heap& heap) {
    MemoryStream::close();  // frees the block on the heap it came from
    heap_ = &heap;
    step_ = platform::MappingGranularity();
}

Heap& MemoryStream::heap() {
    return heap_ ? *heap_ : ProcessHeap();
}

bool MemoryStream::open(std::string_view, unsigned) {
    return Fail(QUVO_ERR_ARGUMENT);
}

bool MemoryStream::grow(size_t bytes) {
    if (bytes <= capacity_) return true;
    if (!heap_) return Fail(QUVO_ERR_MEMORY);
    // Rounds up to whole steps: with a step of 4096, 5000 bytes need 2 steps, or 8192 bytes. The
    // next line refuses a product that would overflow.
    size_t steps = bytes / step_ + (bytes % step_ ? 1 : 0);
    if (steps > std::numeric_limits<size_t>::max() / step_) return Fail(QUVO_ERR_MEMORY);
    size_t wanted = steps * step_;
    void* grown = realloc(buffer_, wanted);
    if (!grown) return false;
    // The fields change only after success, so a refused request leaves the content reachable.
    buffer_ = static_cast<char*>(grown);
    capacity_ = wanted;
    return true;
}

bool MemoryStream::setSize(size_t bytes) {
    if (!grow(bytes)) return false;
    // Shrinking keeps the old bytes in the block; clearing from size_ here stops them from
    // reappearing when the stream is lengthened again.
    if (bytes > size_) std::memset(buffer_ + size_, 0, bytes - size_);
    size_ = bytes;
    position_ = std::min(position_, bytes);
    return true;
}

bool MemoryStream::tell(uint64_t& position) {
    position = position_;
    return true;
}

bool MemoryStream::size(uint64_t& bytes) {
    bytes = size_;
    return true;
}

bool MemoryStream::seek(int64_t offset, SeekOrigin origin, uint64_t* position) {
    int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin:
            // A negative offset from the beginning counts as 0, whereas from the other origins a
            // target below 0 is refused.
            offset = std::max<int64_t>(offset, 0);
            break;
        case SeekOrigin::Current:
            base = static_cast<int64_t>(position_);
            break;
        case SeekOrigin::End:
            base = static_cast<int64_t>(size_);
            break;
        default:
            return Fail(QUVO_ERR_ARGUMENT);
    }
    int64_t at = base + offset;
    if (at < 0) return Fail(QUVO_ERR_ARGUMENT);
    position_ = static_cast<size_t>(at);
    if (position) *position = position_;
    return true;
}

bool MemoryStream::setEnd(uint64_t position) {
    return setSize(static_cast<size_t>(position));
}

bool MemoryStream::read(void* data, size_t count, size_t* got) {
    // At or past the end this reads 0 bytes and still succeeds, so callers recognise the end by
    // the count in got.
    size_t n = position_ < size_ ? std::min(count, size_ - position_) : 0;
    if (n) std::memcpy(data, buffer_ + position_, n);
    position_ += n;
    if (got) *got = n;
    return true;
}

bool MemoryStream::write(const void* data, size_t count) {
    if (count == 0) return true;
    // Keeps position_ + count from wrapping round to a small end that grow() would accept.
    if (count > std::numeric_limits<size_t>::max() - position_) return Fail(QUVO_ERR_MEMORY);
    size_t end = position_ + count;
    if (!grow(end)) return false;
    // A gap left by seeking past the end reads as zeros.
    if (position_ > size_) std::memset(buffer_ + size_, 0, position_ - size_);
    std::memcpy(buffer_ + position_, data, count);
    position_ = end;
    size_ = std::max(size_, end);
    return true;
}

void MemoryStream::close() {
    free(buffer_);
    buffer_ = nullptr;
    capacity_ = size_ = position_ = 0;
}

// Depends on the heap alone, so it stays true after close().
bool MemoryStream::isOpen() {
    return heap_ != nullptr;
}

}  // namespace kelva::quvo
