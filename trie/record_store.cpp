/*
 * Turns a caller's record into the fixed-length inline form kept for its key, and tells whether a
 * stored form stands for a given record. When records live in a data file, MakeInlineRecord writes
 * them at its end through Append and puts the offset into the inline form; RecordMatches gets the
 * offset back through DataOffset and compares the bytes read there. Appends share and advance the
 * handle's data_file_end. MakeInlineRecord does not compare the record's key with the given one,
 * so ValidateRecord has to run first for that.
 */
#include "record_store.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "record_cache.h"

namespace kelva::trie {

namespace {

size_t Field(const tp* h) {
    return h->info.binary_data_field == 2 ? 2 : 1;
}
size_t InlineLength(const tp* h) {
    return h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
}
bool InDataFile(const tp* h) {
    return (h->info.data_position & 2) != 0;
}
bool Binary(const tp* h) {
    return (h->info.data_type & 1) != 0;
}

uint32_t GetN(const uint8_t* p, size_t n) {
    return n == 2 ? kelva::platform::LoadLe16(p) : p[0];
}
void PutN(uint8_t* p, size_t n, uint32_t v) {
    if (n == 2)
        kelva::platform::StoreLe16(p, static_cast<uint16_t>(v));
    else
        p[0] = static_cast<uint8_t>(v);
}

// The parts of a binary record: total(F) keylen(1) key datalen(F) data.
struct BinaryRecord {
    size_t total, keyLen, dataLen;
    const uint8_t* key;
    const uint8_t* data;
};

// Checks the lengths against each other and points key and data into r, copying nothing. With F =
// 1, a 3-byte key and 5 data bytes, total is 3 + 5 + 1 + 2 = 11, the key starts at r + 2, datalen
// sits at r + 5 and data at r + 6.
bool Parse(const tp* h, const uint8_t* r, BinaryRecord& out) {
    const size_t f = Field(h);
    out.total = GetN(r, f);
    out.keyLen = r[f];
    out.key = r + f + 1;
    // Tested before datalen is read, so that the field lies within the record's stated total.
    if (out.total < 2 * f + 1 + out.keyLen) return false;
    out.dataLen = GetN(r + f + 1 + out.keyLen, f);
    out.data = r + 2 * f + 1 + out.keyLen;
    return out.total == out.keyLen + out.dataLen + 1 + 2 * f;
}

bool Append(tp* h, const uint8_t* bytes, size_t size, uint32_t* at) {
    if (!h->data_file) return errno = TRIE_E_WRITE, false;
    // Summed in 64 bits because a 32-bit sum could wrap; inline records hold offsets in four
    // bytes.
    if (uint64_t(h->data_file_end) + size > 0xFFFFFFFFu) return errno = TRIE_E_TELL, false;
    std::error_code ec;
    if (!h->data_file->WriteAt(h->data_file_end, bytes, size, ec))
        return errno = TRIE_E_WRITE, false;
    *at = h->data_file_end;
    // The end moves only after the write has succeeded, so a failed append leaves it where it was.
    h->data_file_end += static_cast<uint32_t>(size);
    return true;
}

}  // namespace

bool ValidateRecord(const tp* h, const char* key, size_t keyBytes, const uint8_t* record) {
    if (!(InDataFile(h) && Binary(h))) return true;
    BinaryRecord r;
    // The length test comes before memcmp, which could otherwise read past the key's keyBytes.
    if (!Parse(h, record, r) || r.keyLen > keyBytes || std::memcmp(r.key, key, r.keyLen) != 0) {
        errno = TRIE_E_RECORD_KEY;
        return false;
    }
    return true;
}

uint32_t DataOffset(const tp* h, const uint8_t* stored) {
    const size_t len = InlineLength(h);
    const uint8_t* p = h->info.data_position == HYBRID || h->info.data_position == SPLIT
                           ? stored + (len >= 4 ? len - 4 : 0)
                           : stored;
    return kelva::platform::LoadLe32(p);
}

bool MakeInlineRecord(tp* h, const char* key, size_t keyBytes, const uint8_t* record,
                      std::vector<uint8_t>& out) {
    const size_t len = InlineLength(h);
    out.assign(len, 0);
    if (!InDataFile(h)) {
        std::memcpy(out.data(), record, len);
        return true;
    }
    if (len < 4) return errno = EIO, false;
    uint32_t at = 0;
    const int16_t position = h->info.data_position;
    if (!Binary(h)) {
        // "key<sep>data\n"; the inline record points at the data text.
        std::string line(key, keyBytes);
        line += static_cast<char>(h->info.key_data_sep);
        line += reinterpret_cast<const char*>(record);
        line += '\n';
        if (!Append(h, reinterpret_cast<const uint8_t*>(line.data()), line.size(), &at))
            return false;
        // With a 2-byte key and the line appended at 100, the data begins at 100 + 2 + 1 = 103,
        // past key and separator.
        kelva::platform::StoreLe32(out.data(), at + static_cast<uint32_t>(keyBytes) + 1);
        return true;
    }
    BinaryRecord r;
    if (!Parse(h, record, r)) return errno = TRIE_E_RECORD_KEY, false;
    if (position == ON_DISK) {
        if (!Append(h, record, r.total, &at)) return false;
        kelva::platform::StoreLe32(out.data(), at);
        return true;
    }
    // With len 12 and 20 data bytes, 8 stay inline. SPLIT with F = 1 then appends 1 + 12 = 13
    // bytes, its length field counting itself; the other form appends the whole record.
    const size_t head = len - 4;  // data bytes kept inline
    if (r.dataLen < head) return errno = TRIE_E_SHORT_RECORD, false;
    std::memcpy(out.data(), r.data, head);
    if (position == SPLIT) {
        const size_t f = Field(h);
        std::vector<uint8_t> rest(f + r.dataLen - head);
        if (rest.size() > (f == 2 ? 0xFFFFu : 0xFFu)) return errno = TRIE_E_SHORT_RECORD, false;
        PutN(rest.data(), f, static_cast<uint32_t>(rest.size()));
        std::memcpy(rest.data() + f, r.data + head, r.dataLen - head);
        // An empty remainder is the file's zero word at offset 4.
        if (rest.size() == f)
            at = 4;
        else if (!Append(h, rest.data(), rest.size(), &at))
            return false;
    } else if (!Append(h, record, r.total, &at)) {
        return false;
    }
    kelva::platform::StoreLe32(out.data() + head, at);
    return true;
}

bool RecordMatches(tp* h, const uint8_t* stored, const uint8_t* record) {
    const size_t len = InlineLength(h);
    if (!InDataFile(h)) return std::memcmp(stored, record, len) == 0;
    std::vector<uint8_t> kept;
    if (!read_data_record(h->data_file.get(), nullptr, DataOffset(h, stored), h->info.data_type,
                          h->info.binary_data_field, kept))
        return false;
    if (!Binary(h)) {
        // The text read from the file has a NUL appended, so the terminator is counted here too.
        size_t n = std::strlen(reinterpret_cast<const char*>(record)) + 1;
        return kept.size() == n && std::memcmp(kept.data(), record, n) == 0;
    }
    BinaryRecord r;
    if (!Parse(h, record, r)) return false;
    if (h->info.data_position != SPLIT)
        return kept.size() == r.total && std::memcmp(kept.data(), record, r.total) == 0;
    const size_t f = Field(h), head = len - 4;
    if (r.dataLen < head || kept.size() != f + r.dataLen - head) return false;
    // The data is compared in two parts: the inline bytes, then the file's bytes after their
    // length field.
    return std::memcmp(stored, r.data, head) == 0 &&
           std::memcmp(kept.data() + f, r.data + head, r.dataLen - head) == 0;
}

}  // namespace kelva::trie
