// The reading entries of a dictionary entry's application data: a 16-bit
// length word (bit 15: the long form, whose first entry continues in
// chunks), then entries of a length byte, a kind byte (absent when the
// length byte has bit 7: kind 1) and items.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelva::hconv {

inline constexpr uint8_t kItemUserWord = 18;
inline constexpr uint8_t kItemReading = 0x6F;    // 'o': packed kana
inline constexpr uint8_t kItemAttribute = 0x6E;  // 'n'
inline constexpr uint8_t kItemUGo = 17;          // read as う+ご/御 in context
inline constexpr size_t kMaxReadingData = 252;

// One entry: its bytes as stored (length byte, kind, items).
struct ReadingEntry {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    uint8_t kind = 1;
    const uint8_t* items = nullptr;
    size_t itemsSize = 0;
};

// The entries of short-form data (size bytes after the length word), at
// most max; stops at an entry that would pass the end.
size_t ParseEntries(const uint8_t* data, size_t size, ReadingEntry* out, size_t max);

// The items of an entry: calls f(tag, payload, payloadSize) for each until
// the end tag or the end of the bytes; stops when f returns false.
template <typename F>
void ForEachItem(const uint8_t* items, size_t size, F f) {
    size_t i = 0;
    while (i < size) {
        const uint8_t tag = items[i];
        size_t head = 1, length = 0;
        if (tag >= 1 && tag <= 47) {
        } else if (tag <= 63 && tag >= 48) {
            length = 1;
        } else if (tag >= 64 && tag <= 79) {
            length = 2;
        } else if (tag >= 80 && tag <= 111) {
            if (i + 1 >= size) return;
            head = 2;
            length = items[i + 1];
        } else if (tag >= 112 && tag <= 126) {
            if (i + 2 >= size) return;
            head = 3;
            length = items[i + 2];
        } else {
            return;  // 0 and 127..255 end the items
        }
        if (i + head + length > size) return;
        if (!f(tag, items + i + head, length)) return;
        i += head + length;
    }
}

bool HasItem(const uint8_t* items, size_t size, uint8_t tag);

// The entry at the start of stored reading data (length byte first).
ReadingEntry EntryAt(const uint8_t* bytes, size_t size);

// The items of long-form data (the first entry's chunks joined) into out
// (at most kMaxReadingData bytes) and the entry's kind; their size, or 0
// when the data is malformed or does not fit.
size_t JoinLongForm(const uint8_t* data, size_t size, uint8_t* out, uint8_t& kind);

}  // namespace kelva::hconv
