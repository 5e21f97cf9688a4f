// Writes every record of a double array index, in key order, in the
// builder's input form.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api.h"
#include "platform/byte_order.h"
#include "record_cache.h"
#include "record_store.h"
#include "walk.h"

namespace kelva::trie {

namespace {

// Progress lines, through the library's message sink.
void Say(const char* format, int value) {
    // A longer message is cut to fit the 64 bytes; the format must take exactly one int.
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    Message(line);
}

// One record of one key; a key with several records gets several pairs. The record pointer is
// borrowed from the index, so the handle must stay open and unchanged while pairs are in use.
struct Pair {
    std::string key;
    const uint8_t* record;  // inline record in the tail
};

// The key of leaf t: the characters on the way up from t to the root.
bool KeyOf(const tp* h, uint32_t t, const std::vector<uint32_t>& valueOf, std::string& key) {
    const size_t cs = CharSize(h);
    std::vector<uint32_t> values;
    // Node 1 is the root, where the climb ends.
    for (uint32_t node = t; node != 1;) {
        int32_t parent = Check(h, node);
        // A parent must lie inside the array and have a positive base, as a leaf's base is
        // negative. The cap on collected values ends the climb if damaged check links form a loop.
        if (parent <= 0 || uint32_t(parent) >= Elements(h) || Base(h, parent) <= 0 ||
            values.size() > MAX_DATA)
            return false;
        // A child sits at its parent's base plus the character's code, so base 10 and node 15 give
        // code 5.
        int64_t code = int64_t(node) - Base(h, parent);
        if (code <= 0 || uint64_t(code) >= valueOf.size() || valueOf[code] == UINT32_MAX)
            return false;
        values.push_back(valueOf[code]);
        node = static_cast<uint32_t>(parent);
    }
    key.clear();
    // The climb collected the characters last to first, so they are read backwards here.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (*it == 0) continue;  // the terminator
        // Two-byte characters go out high byte first: 0x3042 becomes 0x30, 0x42.
        if (cs == 2) key += static_cast<char>(*it >> 8);
        key += static_cast<char>(*it);
    }
    return true;
}

std::vector<uint8_t> BinaryRecord(const tp* h, const std::string& key, const uint8_t* data,
                                  size_t dataLen) {
    const size_t f = h->info.binary_data_field == 2 ? 2 : 1;
    // The total counts its own field too: key "ab" with 5 data bytes and one-byte fields gives 2 +
    // 5 + 1 + 2 = 10.
    const size_t total = key.size() + dataLen + 1 + 2 * f;
    std::vector<uint8_t> out;
    auto putN = [&](size_t v) {
        if (f == 2)
            kelva::platform::AppendLe16(out, static_cast<uint16_t>(v));
        else
            out.push_back(static_cast<uint8_t>(v));
    };
    putN(total);
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    putN(dataLen);
    out.insert(out.end(), data, data + dataLen);
    return out;
}

// The record as the dump writes it; false when it cannot be read.
bool DumpForm(tp* h, const Pair& p, std::vector<uint8_t>& out) {
    const size_t len = h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
    const int16_t position = h->info.data_position;
    // With this bit clear the whole record is inline, and the data file is not read.
    if (!(position & 2)) {
        out = BinaryRecord(h, p.key, p.record, len);
        return true;
    }
    std::vector<uint8_t> kept;
    if (!read_data_record(h->data_file.get(), h->cache.get(), DataOffset(h, p.record),
                          h->info.data_type, h->info.binary_data_field, kept))
        return false;
    if (h->info.data_type == TEXT_DATA) {
        out.assign(p.key.begin(), p.key.end());
        out.push_back('\t');
        out.insert(out.end(), kept.begin(), kept.end() - 1);  // without its NUL
        out.push_back('\n');
    } else if (position == SPLIT) {
        const size_t f = h->info.binary_data_field == 2 ? 2 : 1;
        // The data is joined from two places, the inline part first. The last four inline bytes
        // are left out, so a length of 9 gives 5 bytes; the stored part follows without its first
        // f bytes, because BinaryRecord writes a length for the joined data.
        std::vector<uint8_t> data(p.record, p.record + (len - 4));
        data.insert(data.end(), kept.begin() + static_cast<long>(f), kept.end());
        out = BinaryRecord(h, p.key, data.data(), data.size());
    } else {
        out = kept;
    }
    return true;
}

// The compressed trie's dump: depth first, the terminator first, then the
// children by character value, so keys come in order as they are reached;
// a key whose records cannot be written is passed over.
struct ClctDump {
    tp* h;
    FILE* stream;
    // The path to the current node, shared by all levels of Walk; each level must leave it as it
    // found it.
    std::string key;
    int records = 0;
    bool failed = false;

    void Yield(uint32_t blockPos) {
        uint32_t count = 0;
        const uint8_t* block = RecordBlock(h, blockPos, &count);
        if (!block) return;
        const size_t len = h->info.data_length > 0 ? size_t(h->info.data_length) : 0;
        std::vector<uint8_t> out;
        for (uint32_t k = 0; k < count; ++k) {
            // Records lie at a fixed stride after the count: with a one-byte count and length 4,
            // record 2 starts at byte 9.
            if (!DumpForm(h, {key, block + CountFieldSize(h) + k * len}, out)) continue;
            if (std::fwrite(out.data(), 1, out.size(), stream) != out.size()) {
                errno = TRIE_E_WRITE;
                failed = true;
                return;
            }
            if (++records % 1000 == 0) Say("%d data pass\r", records);
        }
        std::fflush(stream);
    }

    void Walk(uint32_t s, size_t depth) {
        // Bounds the recursion, whatever the index's links say.
        if (depth > kMaxDepth) return;
        // A key ending at this node comes before its extensions, "ab" before "abc". Nothing of it
        // is left to read, so its records start right at the tail position.
        uint32_t u = ClctForm::Child(h, s, Terminator(h), 0);
        if (u && ClctForm::Leaf(h, u)) Yield(ClctForm::TailPos(h, u));
        for (uint32_t v = h->info.begin_of_character; v <= h->info.end_of_character; ++v) {
            uint32_t t = ClctForm::Child(h, s, CodeOf(h, v), v & 0xFF);
            if (!t) continue;
            key += static_cast<char>(v);
            if (!ClctForm::Leaf(h, t)) {
                Walk(t, depth + 1);
            } else {
                size_t len = 0;
                // A leaf keeps the rest of its key in the tail, with the records one byte past
                // that string: position 40 and rest "cd" put them at 43.
                const char* str = TailString(h, ClctForm::TailPos(h, t), &len);
                if (str) {
                    const size_t mark = key.size();
                    key.append(str, len);
                    Yield(ClctForm::TailPos(h, t) + static_cast<uint32_t>(len) + 1);
                    key.resize(mark);
                }
            }
            key.pop_back();
        }
    }
};

}  // namespace

}  // namespace kelva::trie

using namespace kelva::trie;

int kelva::trie::api::trie_dump_file(FILE* stream, tp* h) {
    // The compressed form is written during the walk and needs no sort, so it is handled and
    // returned from here.
    if (stream && h && IsClct(h) && ClctForm::Size(h) >= 2 && !h->index_code_table.empty()) {
        ClctDump dump{h, stream, {}, 0, false};
        dump.Walk(1, 0);
        Say("Total record %d\n", dump.records);
        return 1;
    }
    if (!stream || !h || h->info.index_type != TRIE_DOUBLE_ARRAY || Elements(h) < 2) {
        errno = EINVAL;
        return 0;
    }
    // The inverse of the code table: code -> character value (0 for
    // the terminator).
    std::vector<uint32_t> valueOf(h->index_code_table.size() + 2, UINT32_MAX);
    for (size_t k = 0; k < h->index_code_table.size(); ++k) {
        uint32_t code = h->index_code_table[k];
        if (code == 0 || code >= valueOf.size()) continue;
        // Entry 0 is the terminator and entry k the character begin + k - 1: with begin 0x20,
        // entry 0x42 is 0x61.
        valueOf[code] = k == 0 ? 0 : h->info.begin_of_character + static_cast<uint32_t>(k) - 1;
    }
    const size_t field = CountFieldSize(h);
    const size_t len = h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
    std::vector<Pair> pairs;
    pairs.reserve(500000);
    // The check above ensures at least two elements, so the subtraction cannot wrap.
    const uint32_t last = std::min<uint64_t>(HighestUsed(h), Elements(h) - 1);
    for (uint32_t t = 2; t <= last; ++t) {
        int32_t b = Base(h, t);
        // Only leaves have a negative base; a check of 0 marks a slot to pass over.
        if (b >= 0 || Check(h, t) == 0) continue;
        std::string key;
        if (!KeyOf(h, t, valueOf, key) || key.empty()) continue;
        // Widened before negation, since the lowest 32-bit value has no positive counterpart.
        uint32_t pos = static_cast<uint32_t>(-static_cast<int64_t>(b));
        // KeyOf has already checked this parent and code, so the lookup stays in range.
        const bool terminator =
            valueOf[static_cast<size_t>(t - Base(h, static_cast<uint32_t>(Check(h, t))))] == 0;
        if (!terminator) {
            size_t strLen = 0;
            const char* str = TailString(h, pos, &strLen);
            if (!str) continue;
            key.append(str, strLen);
            pos += static_cast<uint32_t>(strLen) + 1;
        }
        uint32_t count = 0;
        const uint8_t* block = RecordBlock(h, pos, &count);
        if (!block) continue;
        for (uint32_t k = 0; k < count; ++k) pairs.push_back({key, block + field + k * len});
    }
    // Slot order is not key order. The stable sort keeps records of one key in their stored order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.key < b.key; });
    std::vector<uint8_t> out;
    for (const auto& p : pairs) {
        // An unreadable record is skipped and the dump goes on; only a write error makes it fail.
        if (!DumpForm(h, p, out)) continue;
        if (std::fwrite(out.data(), 1, out.size(), stream) != out.size()) {
            errno = TRIE_E_WRITE;
            return 0;
        }
    }
    // Buffered bytes may fail only now, so success waits for the flush.
    if (std::fflush(stream) != 0) {
        errno = TRIE_E_WRITE;
        return 0;
    }
    return 1;
}
