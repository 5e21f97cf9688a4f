// The window through which queued texts reach the language processing: a
// memory stream of at most 512 bytes (by default) whose content is always
// followed by a NUL byte, with the list of segments that says which text
// and which bytes of it each part of the window came from. Used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <deque>

#include "memory_stream.h"
#include "qd7mts6.h"

namespace kelva::quvo {

inline constexpr size_t kTextWindowSize = 512;

// A run of window bytes from one text.
struct TextSegment {
    uint32_t id;      // the text's id
    uint32_t offset;  // byte offset within the text
    uint32_t length;  // bytes in the window
};

// Where a piece of the window comes from: the text where it begins, the
// offset there, and the piece's length.
struct TextTrace {
    uint32_t id;
    uint32_t offset;
    uint32_t length;
};

class TextStream : public MemoryStream {
  public:
    // An empty window on heap.
    bool init(Heap& heap, size_t limit = kTextWindowSize);

    // Copies up to count bytes of a text from the source's position to the
    // end of the window, clipped to the room left, and records them as a
    // segment of text id. kind is the text's flags word (its low byte
    // becomes the window's kind when the window was empty); a source at
    // its end with unit bit 2 adds nothing. The window's position is kept.
    bool append(FileStream& source, uint32_t id, unsigned kind, unsigned unit, uint64_t count,
                size_t* appended);
    // The text where the piece [position, position + length) begins;
    // false when the segments do not cover it.
    bool trace(size_t position, size_t length, TextTrace& trace) const;
    // Drops the bytes before the position and the segments they filled.
    bool compact();
    // Empty: no bytes, no segments, no kind.
    void clear();

    // Clipped to the limit; the NUL after the data is kept.
    bool write(const void* data, size_t count) override;
    void close() override { clear(); }

    // The content, NUL-terminated.
    const char* text() const { return data() ? data() : ""; }
    size_t length() const { return contentSize(); }
    size_t limit() const { return limit_; }
    // The first text's flags low byte | 0x1000000, or 0 when empty.
    unsigned kind() const { return kind_; }
    const std::deque<TextSegment>& segments() const { return segments_; }

  private:
    bool terminate();

    size_t limit_ = kTextWindowSize;
    unsigned kind_ = 0;
    std::deque<TextSegment> segments_;
};

}  // namespace kelva::quvo
