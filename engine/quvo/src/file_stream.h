// Streams of bytes with a position: FileStream over a file, MemoryStream
// (memory_stream.h) over a growable block. Operations return true, or
// false with the thread's last error set. One thread uses a stream at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "heap.h"

namespace kelva::platform {
class PlainFile;
}

namespace kelva::quvo {

// Flags of FileStream::open.
inline constexpr unsigned kStreamRead = 0x1;
inline constexpr unsigned kStreamWrite = 0x2;
inline constexpr unsigned kStreamCreate = 0x4;       // create or empty; else it must exist
inline constexpr unsigned kStreamShareWrite = 0x10;  // sharing is not enforced here
inline constexpr unsigned kStreamShareRead = 0x20;

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class FileStream : public HeapObject {
  public:
    FileStream();
    ~FileStream() override;

    // QUVO_ERR_OPEN when the file cannot be opened.
    virtual bool open(std::string_view path, unsigned flags);
    virtual bool tell(uint64_t& position);
    virtual bool size(uint64_t& bytes);
    // QUVO_ERR_SYSTEM (file) or QUVO_ERR_ARGUMENT (memory) for a position
    // before the start.
    virtual bool seek(int64_t offset, SeekOrigin origin, uint64_t* position = nullptr);
    // Cuts or extends the stream at position.
    virtual bool setEnd(uint64_t position);
    // Up to count bytes; *got (may be null) the number read.
    virtual bool read(void* data, size_t count, size_t* got);
    virtual bool write(const void* data, size_t count);
    // Copies min(count, bytes left in source) from the source's position,
    // a page at a time, stopping at the first failure; *copied (may be
    // null) gets the bytes written.
    virtual bool copyFrom(FileStream& source, uint64_t count, uint64_t* copied);
    virtual void close();
    virtual bool isOpen();

  private:
    std::unique_ptr<platform::PlainFile> file_;
};

}  // namespace kelva::quvo
