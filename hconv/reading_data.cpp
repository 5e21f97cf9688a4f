#include "reading_data.h"

#include <cstring>

namespace kelva::hconv {

ReadingEntry EntryAt(const uint8_t* p, size_t size) {
    ReadingEntry e;
    if (size == 0) return e;
    const uint8_t length = p[0];
    size_t body = length & 0x7F;
    e.bytes = p;
    if (length & 0x80) {
        e.kind = 1;
        e.items = p + 1;
        e.itemsSize = body;
        e.size = 1 + body;
    } else {
        if (body == 0 || size < 2) return ReadingEntry{};
        e.kind = p[1];
        e.items = p + 2;
        e.itemsSize = body - 1;
        e.size = 1 + body;
    }
    if (e.size > size) return ReadingEntry{};
    return e;
}

size_t ParseEntries(const uint8_t* data, size_t size, ReadingEntry* out, size_t max) {
    size_t n = 0, at = 0;
    while (at < size && n < max) {
        ReadingEntry e = EntryAt(data + at, size - at);
        if (!e.bytes) break;
        out[n++] = e;
        at += e.size;
    }
    return n;
}

bool HasItem(const uint8_t* items, size_t size, uint8_t tag) {
    bool found = false;
    ForEachItem(items, size, [&](uint8_t t, const uint8_t*, size_t) {
        found = t == tag;
        return !found;
    });
    return found;
}

size_t JoinLongForm(const uint8_t* data, size_t size, uint8_t* out, uint8_t& kind) {
    // The first entry's length byte (0xFF kindless, or 127 then the kind)
    // opens a chunk of 127 bytes counted from that byte; each further
    // chunk has a length byte of its own.
    if (size < 2) return 0;
    const bool kindless = data[0] == 0xFF;
    if (!kindless && data[0] != 127) return 0;
    kind = kindless ? 1 : data[1];
    size_t n = 0;
    size_t at = kindless ? 1 : 2;
    size_t chunkEnd = 128;  // the first chunk: 127 bytes after its length byte
    while (at < size) {
        const size_t end = chunkEnd < size ? chunkEnd : size;
        while (at < end) {
            if (n == kMaxReadingData) return 0;
            out[n++] = data[at++];
        }
        if (at >= size) break;
        const size_t next = data[at++];
        if (next == 0 || next > 127) return 0;
        chunkEnd = at + next;
    }
    return n;
}

}  // namespace kelva::hconv
