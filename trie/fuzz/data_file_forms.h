// Small valid indexes whose records live in a data file, one per record
// form, built in code, for the data-file fuzz target and its seed writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "trie_handle.h"

namespace kelva::trie::fuzzing {

struct DataFileForm {
    int16_t position, type, dataLength, field;
    uint32_t indexType;
};

inline constexpr DataFileForm kDataFileForms[] = {
    {ON_DISK, TEXT_DATA, 4, 1, TRIE_DOUBLE_ARRAY},
    {ON_DISK, BINARY_DATA, 4, 1, TRIE_DOUBLE_ARRAY},
    {ON_DISK, BINARY_DATA, 4, 2, TRIE_DOUBLE_ARRAY},
    {HYBRID, HYBRID, 7, 1, TRIE_DOUBLE_ARRAY},
    {SPLIT, SPLIT, 9, 2, TRIE_DOUBLE_ARRAY},
    {ON_DISK, TEXT_DATA, 4, 1, TRIE_CLCT},
};
inline constexpr size_t kDataFileFormCount = sizeof kDataFileForms / sizeof kDataFileForms[0];
// Fixed, so that a committed split data file's stamp matches the index.
inline constexpr uint32_t kDataFileDate = 0x4B56444Cu;

// total(F) keylen key datalen(F) data
inline std::string BinaryRecord(int field, const std::string& key, const std::string& data) {
    std::string r;
    auto put = [&](size_t v) {
        if (field == 2)
            kelva::platform::AppendLe16(r, static_cast<uint16_t>(v));
        else
            r += static_cast<char>(v);
    };
    put(key.size() + data.size() + 1 + 2 * field);
    r += static_cast<char>(key.size());
    r += key;
    put(data.size());
    r += data;
    return r;
}

inline std::string RecordFor(const DataFileForm& f, const std::string& key,
                             const std::string& data) {
    return f.type == TEXT_DATA ? data : BinaryRecord(f.field, key, data);
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void PutFile(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(bytes, 1, size, f);
    std::fclose(f);
}

// Builds the form's index and data file at the two paths (records added
// through the update path, as a user would); false if any step fails.
inline bool BuildDataFileForm(const DataFileForm& f, const std::string& index,
                              const std::string& data) {
    tp* h = trie_new_handle();
    if (!h) return false;
    h->info.key_character_type = ONE_BYTE;
    h->info.begin_of_character = 0x20;
    h->info.end_of_character = 0x7E;
    h->info.data_position = f.position;
    h->info.data_type = f.type;
    h->info.binary_data_field = f.field;
    h->info.cache_buckets = 7;
    h->info.cache_units = 4;
    h->info.data_length = f.dataLength;
    h->info.data_number_field_size = 1;
    h->info.max_data_number = 255;
    h->info.alloc_unit = 64;
    h->info.date = kDataFileDate;
    const bool made =
        f.indexType == TRIE_CLCT ? InitEmptyClct(h, 0, 64) : InitEmptyDoubleArray(h, 0, 64);
    FILE* out = made ? std::fopen(index.c_str(), "wb") : nullptr;
    bool ok = out && trie_write_index(out, h, 0) == 1;
    if (out) std::fclose(out);
    trie_close(h);
    if (!ok) return false;
    std::vector<uint8_t> stamp;
    if (f.position == SPLIT) {
        kelva::platform::AppendLe32(stamp, kDataFileDate);
        stamp.resize(8);
    }
    PutFile(data, stamp.data(), stamp.size());

    h = trie_open(index.c_str(), data.c_str(), "r+");
    if (!h) return false;
    auto insert = f.indexType == TRIE_CLCT ? trie_insert_clct : trie_insert_da;
    const char* const entries[][2] = {
        {"a", "first-a"}, {"a", "second-a"}, {"ab", "abcde"},  {"abc", "data-abc-long"},
        {"abd", "12345"}, {"b", "bbbbbbbb"}, {"zz", "zz-end"},
    };
    for (const auto& e : entries) ok = insert(h, e[0], RecordFor(f, e[0], e[1]).c_str()) == 1 && ok;
    return trie_close(h) == 1 && ok;
}

}  // namespace kelva::trie::fuzzing
