// A stream that is either owned (deleted with the holder) or borrowed.
#pragma once

#include <memory>

#include "file_stream.h"

namespace kelva::quvo {

class StreamHolder : public HeapObject {
  public:
    // The raw pointer passes over with owned_ true, so the destructor deletes the stream.
    static StreamHolder owning(std::unique_ptr<FileStream> stream) {
        return StreamHolder(stream.release(), true);
    }
    // The caller stays the owner and must keep the stream alive for as long as the holder's
    // pointer is used.
    static StreamHolder borrowing(FileStream& stream) { return StreamHolder(&stream, false); }
    // Only the pointer is cleared in the source, whose owned_ stays as it was: its destructor then
    // deletes null, which does nothing.
    StreamHolder(StreamHolder&& other) noexcept : stream_(other.stream_), owned_(other.owned_) {
        other.stream_ = nullptr;
    }
    ~StreamHolder() override {
        if (owned_) delete stream_;
    }

    FileStream* stream() const { return stream_; }
    bool owns() const { return owned_; }

  private:
    StreamHolder(FileStream* stream, bool owned) : stream_(stream), owned_(owned) {}
    FileStream* stream_;
    bool owned_;
};

}  // namespace kelva::quvo
