// The buffered reader of a page: 8 KB at a time from a file, or the
// caller's text in memory. Raw 0xFF bytes of a page are dropped as they
// are read: no character of the three page encodings holds one, and in the
// library's own buffers 0xFF opens a mark. Only a page whose fixed
// readings are written as marks keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "session_heap.h"

namespace kelva::platform {
class PlainFile;
}

namespace kelva::htmconv {

inline constexpr size_t kReaderBytes = 8192;

// Plain fields only: the session context may hold one.
struct Reader {
    const uint8_t* data;
    size_t position;
    size_t end;
    platform::PlainFile* file;  // null for memory input
    uint8_t* buffer;            // kReaderBytes, for file input
    bool keepMarks;
    uint8_t* copy;  // memory input without its 0xFF bytes, in the heap
    SessionHeap* heap;
    // The input's first two bytes as they came, before any was dropped:
    // a UTF-16 byte-order mark is told by them.
    uint8_t head[2];
    size_t headSize;
};

// Memory input. A text with 0xFF bytes is read from a copy without them,
// made in the heap; false when memory runs out.
bool OpenMemory(Reader& r, const uint8_t* text, size_t size, bool keepMarks, SessionHeap& heap);
// File input through buffer (kReaderBytes); nothing is read yet.
void OpenFile(Reader& r, platform::PlainFile& file, uint8_t* buffer, bool keepMarks);
void CloseReader(Reader& r);

inline constexpr int kRefillRead = 1;
inline constexpr int kRefillEnd = 3;
// Moves the unread bytes to the start of the buffer and reads behind them:
// kRefillRead when bytes were added, kRefillEnd at the end of the input, -1
// on a read error with error set (2 for lack of memory or files, else 5).
int Refill(Reader& r, int& error);

// 1 when text follows at the position (ASCII letters compared in either
// case), 0 when not or at the end, -1 on a read error.
int LookAhead(Reader& r, std::string_view text, int& error);

}  // namespace kelva::htmconv
