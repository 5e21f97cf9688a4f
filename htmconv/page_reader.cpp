/*
 * The unread bytes of a page lie at data[position..end), whether data points at the caller's text,
 * a heap copy or the file buffer. OpenMemory or OpenFile sets up that range, Refill extends it for
 * a file, and LookAhead calls Refill until there are enough bytes to compare. Refill moves the
 * bytes and resets position, so an index into the buffer taken before such a call is stale after
 * it.
 */
#include "page_reader.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/plain_file.h"

namespace kelva::htmconv {

namespace {

// Drops the 0xFF bytes of bytes[0..size); returns the count kept.
size_t DropMarks(uint8_t* bytes, size_t size) {
    // kept never runs ahead of i, so the bytes can be packed in place: 41 FF 42 becomes 41 42 and
    // the result is 2.
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0xFF) bytes[kept++] = bytes[i];
    return kept;
}

uint8_t Upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c;
}

}  // namespace

bool OpenMemory(Reader& r, const uint8_t* text, size_t size, bool keepMarks, SessionHeap& heap) {
    r = Reader{};
    r.keepMarks = keepMarks;
    r.heap = &heap;
    r.data = text;
    r.end = size;
    for (; r.headSize < 2 && r.headSize < size; ++r.headSize) r.head[r.headSize] = text[r.headSize];
    // Without a 0xFF byte no copy is made, and data keeps pointing at the caller's text, which
    // must then outlive the reader.
    if (!keepMarks && size && std::memchr(text, 0xFF, size)) {
        r.copy = static_cast<uint8_t*>(heap.Alloc(size));
        if (!r.copy) return false;
        std::memcpy(r.copy, text, size);
        r.end = DropMarks(r.copy, size);
        r.data = r.copy;
    }
    return true;
}

void OpenFile(Reader& r, platform::PlainFile& file, uint8_t* buffer, bool keepMarks) {
    r = Reader{};
    r.file = &file;
    r.buffer = buffer;
    r.data = buffer;
    r.keepMarks = keepMarks;
}

void CloseReader(Reader& r) {
    if (r.copy && r.heap) r.heap->Free(r.copy);
    r = Reader{};
}

int Refill(Reader& r, int& error) {
    if (!r.file) return kRefillEnd;
    const size_t unread = r.end - r.position;
    if (r.position) std::memmove(r.buffer, r.buffer + r.position, unread);
    r.position = 0;
    r.end = unread;
    while (r.end < kReaderBytes) {
        std::error_code ec;
        const long long n = r.file->Read(r.buffer + r.end, kReaderBytes - r.end, ec);
        if (n < 0) {
            const int e = ec.value();
            error = e == ENOMEM || e == EMFILE || e == ENFILE ? 2 : 5;
            return -1;
        }
        if (n == 0) break;
        for (size_t i = 0; r.headSize < 2 && i < size_t(n); ++i)
            r.head[r.headSize++] = r.buffer[r.end + i];
        const size_t got = r.keepMarks ? size_t(n) : DropMarks(r.buffer + r.end, size_t(n));
        r.end += got;
        // A block of nothing but 0xFF bytes is not the end of the page.
        if (got) break;
    }
    // If unread bytes already fill the buffer, the loop does not run and this gives kRefillEnd
    // too, which keeps LookAhead from looping forever.
    return r.end > unread ? kRefillRead : kRefillEnd;
}

int LookAhead(Reader& r, std::string_view text, int& error) {
    while (r.end - r.position < text.size()) {
        const int got = Refill(r, error);
        if (got < 0) return -1;
        if (got == kRefillEnd) return 0;
    }
    for (size_t i = 0; i < text.size(); ++i)
        if (Upper(r.data[r.position + i]) != Upper(uint8_t(text[i]))) return 0;
    return 1;
}

}  // namespace kelva::htmconv
