/*
 * Builds small index files on disk for the trie tests and turns search results into values that
 * can be compared. A header shape becomes a handle, an empty array is laid out from it, and the
 * normal writer puts it in a file that tests may patch byte by byte. Callback results travel
 * through one file-level pointer, so collecting searches must not nest or run in parallel.
 */
#include "trie_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"

namespace kelva::trie::testing {

void MakeEmptyIndex(const std::string& path, const IndexShape& shape, const std::string& dataPath) {
    tp* h = trie_new_handle();
    ASSERT_NE(h, nullptr);
    h->info.key_character_type = static_cast<int16_t>(shape.keyType);
    h->info.begin_of_character = shape.begin;
    h->info.end_of_character = shape.end;
    h->info.data_position = shape.dataPosition;
    h->info.data_type = shape.dataType;
    h->info.binary_data_field = shape.binaryField;
    h->info.cache_buckets = 149;
    h->info.cache_units = 20;
    h->info.data_length = shape.dataLength;
    h->info.data_number_field_size = shape.countField;
    h->info.max_data_number = shape.maxData;
    h->info.alloc_unit = shape.allocUnit;
    h->info.mmap_flag = shape.mmapFlag;
    h->info.realloc_prohibit_flag = shape.prohibit;
    // Both initialisers derive the code table and minimum sizes from the character range, so the
    // header fields must be set first.
    if (shape.indexType == TRIE_CLCT)
        ASSERT_TRUE(kelva::trie::InitEmptyClct(h, shape.elements, shape.tailBytes));
    else
        ASSERT_TRUE(kelva::trie::InitEmptyDoubleArray(h, shape.elements, shape.tailBytes));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(trie_write_index(f, h, 0), 1);
    std::fclose(f);
    if (!dataPath.empty()) {
        std::vector<uint8_t> stamp;
        if (shape.dataPosition == SPLIT) {
            // Open compares these four bytes with the header's date; four zero bytes fill the
            // stamp up to 8.
            kelva::platform::AppendLe32(stamp, h->info.date);
            stamp.resize(8);
        }
        WriteBytes(dataPath, stamp);
    }
    trie_close(h);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string Sjis(const char8_t* utf8) {
    return kelva::platform::FromUtf8(reinterpret_cast<const char*>(utf8));
}

namespace {
std::vector<Hit>* gHits = nullptr;

// Returns the 1-based position of the hit, because a null value would drop the record: the first
// hit gives 1. begin must not be null here.
void* Remember(const char* begin, const char* end, const void* record, int length) {
    gHits->push_back({std::string(begin, end),
                      std::string(static_cast<const char*>(record), static_cast<size_t>(length))});
    return reinterpret_cast<void*>(gHits->size());
}
}  // namespace

std::vector<Hit> Collect(tp* h, trie_result* (*search)(tp*, const char*, int), const char* key) {
    std::vector<Hit> seen;
    gHits = &seen;
    h->user_def_func = Remember;
    trie_result* list = search(h, key, USER_DEF);
    std::vector<Hit> ordered;
    // Maps each value back to its hit, so 3 selects seen[2]; list order may differ from callback
    // order.
    for (; list; list = list->next)
        ordered.push_back(seen[reinterpret_cast<size_t>(list->value) - 1]);
    gHits = nullptr;
    return ordered;
}

// Copies exactly length bytes per value, so records need no terminator and may contain zero bytes.
std::vector<std::string> Records(trie_result* list, size_t length) {
    std::vector<std::string> out;
    for (; list; list = list->next) out.emplace_back(static_cast<const char*>(list->value), length);
    return out;
}

}  // namespace kelva::trie::testing
