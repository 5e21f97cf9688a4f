// Recently read data-file records of one handle: a table of buckets, each
// an MRU list of at most `units` records. Not thread-safe (one handle, one
// thread).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/mapped_file.h"

namespace kelva::trie {

class RecordCache {
  public:
    // Null when the table cannot be made: more entries than maxEntries
    // (buckets times units, a bucket counting at least one) or no memory.
    // Entries are made as records arrive, so an unused cache costs only its
    // buckets.
    static std::unique_ptr<RecordCache> Create(uint32_t buckets, int32_t units,
                                               uint64_t maxEntries = kMaxEntries);
    // The most entries any data file may ask for; a larger file may ask for
    // one entry per byte, since every record takes at least one.
    static constexpr uint64_t kMaxEntries = 1u << 16;

    static uint32_t Hash(uint32_t offset);
    uint32_t BucketOf(uint32_t offset) const { return Hash(offset) % buckets_.size(); }

    // Copies a cached record into out and makes it the most recent.
    bool Lookup(uint32_t offset, std::vector<uint8_t>& out);
    // Stores a record, reusing the bucket's least recent entry when full.
    void Store(uint32_t offset, const uint8_t* bytes, size_t size);
    void Remove(uint32_t offset);
    bool Enabled() const { return !buckets_.empty(); }

  private:
    struct Entry {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };
    struct Bucket {
        std::list<Entry> used;  // most recent first
        std::list<Entry> free;
        size_t made = 0;  // entries made so far, in used or free
    };
    std::vector<Bucket> buckets_;
    size_t units_ = 0;
};

// Reads the data-file record at offset, through the cache when there is
// one. Text records come without their line end (size = text length + 1,
// with a NUL appended); binary records are whole, their length field
// included. False on any failure.
bool read_data_record(kelva::platform::MappedFile* file, RecordCache* cache, uint32_t offset,
                      int dataType, int binaryDataField, std::vector<uint8_t>& out);

}  // namespace kelva::trie
