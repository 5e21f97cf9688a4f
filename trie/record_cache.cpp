/*
 * Reads records from the data file by offset and keeps recently used ones in memory. A read asks
 * the cache first, goes to the file on a miss and stores the finished record for next time. Each
 * bucket has a used list, most recent first, and a free list; entries move between them by
 * splicing, so their buffers are reused. No lock is taken, and even a lookup reorders a list, so
 * threads sharing a cache must take turns.
 */
#include "record_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/byte_order.h"
#include "trie.h"
#include "trie_handle.h"

namespace kelva::trie {

std::unique_ptr<RecordCache> RecordCache::Create(uint32_t buckets, int32_t units,
                                                 uint64_t maxEntries) {
    // Counting at least one unit per bucket limits the bucket table even when units is 0: 1000
    // buckets with a limit of 500 are refused. The product is taken in 64 bits so it cannot wrap.
    if (units < 0 || uint64_t(buckets) * uint64_t(std::max(units, 1)) > maxEntries) return nullptr;
    try {
        auto cache = std::make_unique<RecordCache>();
        cache->buckets_.resize(buckets);
        cache->units_ = static_cast<size_t>(units);
        return cache;
    } catch (const std::bad_alloc&) {
        Message("malloc() error for cache\n");
        return nullptr;
    }
}

uint32_t RecordCache::Hash(uint32_t offset) {
    uint32_t h = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t byte = (offset >> shift) & 0xFF;
        h = (h * 133 + byte) ^ byte;
    }
    return h;
}

// Hands out a copy, since a later Store may reuse the entry's buffer for another record.
bool RecordCache::Lookup(uint32_t offset, std::vector<uint8_t>& out) {
    if (buckets_.empty()) return false;
    auto& b = buckets_[BucketOf(offset)];
    for (auto it = b.used.begin(); it != b.used.end(); ++it) {
        if (it->offset != offset) continue;
        // Moving a hit to the front leaves the least recently used entry at the back, where Store
        // takes it.
        b.used.splice(b.used.begin(), b.used, it);
        out = b.used.front().bytes;
        return true;
    }
    return false;
}

// Does not look for an entry already holding this offset, so call it only after a miss, as
// read_data_record does.
void RecordCache::Store(uint32_t offset, const uint8_t* bytes, size_t size) {
    if (buckets_.empty()) return;
    auto& b = buckets_[BucketOf(offset)];
    // Entries are made on demand up to units_ per bucket. With two units, records A and B get new
    // entries and C takes over A's, unless A was looked up after B was stored.
    if (b.free.empty() && b.made < units_) {
        try {
            b.free.emplace_front();
        } catch (const std::bad_alloc&) {
            Message("malloc() error for cache element\n");
            return;
        }
        ++b.made;
    }
    if (!b.free.empty())
        b.used.splice(b.used.begin(), b.free, b.free.begin());
    else if (!b.used.empty())
        b.used.splice(b.used.begin(), b.used, std::prev(b.used.end()));
    else
        return;  // a bucket without entries caches nothing
    Entry& e = b.used.front();
    try {
        e.bytes.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        Message("malloc() error for cache element\n");
        // The old contents may be lost by now, so the entry leaves the used list; otherwise a
        // lookup of its old offset could return wrong bytes.
        b.free.splice(b.free.begin(), b.used, b.used.begin());
        return;
    }
    e.offset = offset;
}

// Needed when the record at an offset changes, or Lookup would go on returning the old bytes. The
// entry keeps its buffer for reuse.
void RecordCache::Remove(uint32_t offset) {
    if (buckets_.empty()) return;
    auto& b = buckets_[BucketOf(offset)];
    for (auto it = b.used.begin(); it != b.used.end(); ++it) {
        if (it->offset == offset) {
            b.free.splice(b.free.begin(), b.used, it);
            return;
        }
    }
}

bool read_data_record(kelva::platform::MappedFile* file, RecordCache* cache, uint32_t offset,
                      int dataType, int binaryDataField, std::vector<uint8_t>& out) {
    const size_t field = binaryDataField == 2 ? 2 : 1;
    if (dataType == SPLIT && offset == 4) {
        // The empty remainder: just a length field that counts itself.
        out.assign(field, 0);
        out[0] = static_cast<uint8_t>(field);
        return true;
    }
    // A cached record is returned even when there is no file.
    if (cache && cache->Lookup(offset, out)) return true;
    if (!file) return false;
    std::error_code ec;
    if (dataType == TEXT_DATA) {
        uint8_t line[MAX_DATA];
        long long n = file->ReadAt(offset, line, sizeof line, ec);
        if (n <= 0) {
            Message("fseek() error\n");
            return false;
        }
        auto* end = static_cast<uint8_t*>(std::memchr(line, '\n', static_cast<size_t>(n)));
        // A line longer than a record may be is refused, not cut short.
        if (!end && n == static_cast<long long>(sizeof line)) return false;
        // The last line of the file may lack a newline and then ends where the data does.
        // "abc\r\n" gives abc and a NUL; an empty line gives the NUL alone.
        size_t len = end ? static_cast<size_t>(end - line) : static_cast<size_t>(n);
        if (len > 0 && line[len - 1] == '\r') --len;
        out.assign(line, line + len);
        out.push_back(0);
    } else {
        uint8_t head[2] = {0, 0};
        if (file->ReadAt(offset, head, field, ec) != static_cast<long long>(field)) {
            Message("fread error of length\n");
            return false;
        }
        size_t total = field == 2 ? kelva::platform::LoadLe16(head) : head[0];
        // The length counts its own field: with a one-byte field, 5 means four more bytes. A
        // smaller value than the field would make total - field wrap to a huge size.
        if (total < field) return false;
        out.resize(total);
        std::memcpy(out.data(), head, field);
        if (file->ReadAt(offset + field, out.data() + field, total - field, ec) !=
            static_cast<long long>(total - field)) {
            Message("fread error of body\n");
            return false;
        }
    }
    // Reached only with a whole record, so failed reads are not cached. On failure out may already
    // be changed and must not be used.
    if (cache) cache->Store(offset, out.data(), out.size());
    return true;
}

}  // namespace kelva::trie
