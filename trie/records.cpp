// Record blocks in the tail and result lists.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api.h"
#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "record_cache.h"
#include "walk.h"

namespace kelva::trie {

// Looks for the NUL only within the tail, and returns null when pos is outside it or no NUL
// follows. len leaves the NUL out, so a record block after the string starts at pos + len + 1.
const char* TailString(const tp* h, uint32_t pos, size_t* len) {
    if (pos >= h->tail.Size()) return nullptr;
    const auto* start = reinterpret_cast<const char*>(h->tail.Data() + pos);
    const void* nul = std::memchr(start, 0, h->tail.Size() - pos);
    if (!nul) return nullptr;
    *len = static_cast<size_t>(static_cast<const char*>(nul) - start);
    return start;
}

trie_result* KeyRefused(const char* key) {
    errno = key ? TRIE_E_EMPTY_KEY : TRIE_E_NULL_KEY;
    return nullptr;
}

trie_result* NoListMemory() {
    Message("Mymalloc() error for ZL\n");
    return nullptr;
}

// Makes the whole list in one arena allocation, each node linking to the one before it, so the
// list runs from the last record to the first. With count 3 and len 4 the values are record + 8,
// record + 4, record. They point into the caller's block, which must outlive the list.
trie_result* PointListAnyCount(kelva::lattice::AnalysisArena* arena, const uint8_t* record,
                               uint32_t count, size_t len) {
    if (count == 0) return nullptr;
    auto* nodes = static_cast<trie_result*>(arena->Alloc(sizeof(trie_result) * count));
    if (!nodes) return NoListMemory();
    nodes[0] = {const_cast<uint8_t*>(record), nullptr};
    for (uint32_t k = 1; k < count; ++k) {
        record += len;
        nodes[k] = {const_cast<uint8_t*>(record), &nodes[k - 1]};
    }
    return &nodes[count - 1];
}

}  // namespace kelva::trie

namespace {

trie_result* NewNode(const tp* h, void* value, trie_result* next) {
    auto* node = static_cast<trie_result*>(h->arena->Alloc(sizeof(trie_result)));
    if (!node) {
        kelva::trie::Message("Mymalloc() error for ZL\n");
        return nullptr;
    }
    node->value = value;
    node->next = next;
    return node;
}

// The record that answers a search for one stored inline record, or null
// to leave it out.
void* ValueOf(tp* h, const char* keyBegin, const char* keyEnd, const uint8_t* inline_, int type,
              int dataPosition, bool* stop) {
    const size_t len = h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
    const bool inlineAnswer = dataPosition != ON_DISK;
    if (type == POINT) return const_cast<uint8_t*>(inline_);
    // An unknown type sets stop, which ends the whole list; a plain null return only leaves this
    // one record out.
    if (type != DATA && type != USER_DEF) {
        kelva::trie::Message(inlineAnswer ? "unknown type for set_res() \n"
                                          : "unknonwn type for set_res()\n");
        *stop = true;
        return nullptr;
    }
    if (type == USER_DEF && !h->user_def_func) {
        kelva::trie::Message("user_def_func is not defined\n");
        return nullptr;
    }
    if (inlineAnswer) {
        if (type == USER_DEF)
            return h->user_def_func(keyBegin, keyEnd, inline_, static_cast<int>(len));
        // malloc(0) may return null, which the caller would take as a record to leave out, so at
        // least one byte is asked for.
        void* copy = std::malloc(len ? len : 1);
        if (copy && len) std::memcpy(copy, inline_, len);
        return copy;
    }
    // The inline record is the record's offset in the data file.
    if (len < 4 || !h->data_file) return nullptr;
    uint32_t offset = kelva::platform::LoadLe32(inline_);
    std::vector<uint8_t> record;
    if (!kelva::trie::read_data_record(h->data_file.get(), h->cache.get(), offset,
                                       h->info.data_type, h->info.binary_data_field, record))
        return nullptr;
    // The function gets a pointer into the local vector, valid only during the call.
    if (type == USER_DEF)
        return h->user_def_func(keyBegin, keyEnd, record.data(), static_cast<int>(record.size()));
    if (h->info.data_type == TEXT_DATA) {
        // "key<TAB>data"; the key is taken whole, however long.
        size_t keyLen = keyBegin && keyEnd > keyBegin ? static_cast<size_t>(keyEnd - keyBegin) : 0;
        // The text's size already counts its NUL: key "ab" with data "xyz" takes 2 + 1 + 4 = 7
        // bytes. Without a key the result starts with the tab.
        auto* text = static_cast<char*>(std::malloc(keyLen + 1 + record.size()));
        if (!text) return nullptr;
        if (keyLen) std::memcpy(text, keyBegin, keyLen);
        text[keyLen] = '\t';
        std::memcpy(text + keyLen + 1, record.data(), record.size());
        return text;
    }
    void* copy = std::malloc(record.size());
    if (copy) std::memcpy(copy, record.data(), record.size());
    return copy;
}

}  // namespace

// Builds the answer list from a block made of a count field followed by count inline records of
// len bytes each. Records whose value is null are skipped, so the list can be shorter than count,
// or null.
trie_result* kelva::trie::api::set_res(tp* h, const char* key_begin, const char* key_end,
                                       const unsigned char* block, int result_type,
                                       int data_position) {
    // A marker for "found", not a node: it must not be dereferenced. The block is not read for
    // this type.
    if (result_type == CHECK) return reinterpret_cast<trie_result*>(1);
    const size_t field = kelva::trie::CountFieldSize(h);
    uint32_t count = field == 2 ? kelva::platform::LoadLe16(block) : block[0];
    const size_t len = h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
    if (result_type == POINT) return kelva::trie::PointList(h, block, count);
    trie_result* head = nullptr;
    for (uint32_t k = 0; k < count; ++k) {
        bool stop = false;
        // With a 2-byte count field and len 4, record k = 3 lies at block + 2 + 12 = block + 14.
        void* value = ValueOf(h, key_begin, key_end, block + field + k * len, result_type,
                              data_position, &stop);
        // The type is the same for each record, so a stop comes at the first one, before a node is
        // made.
        if (stop) return nullptr;
        if (!value) continue;
        trie_result* node = NewNode(h, value, head);
        if (!node) return nullptr;
        // Prepending puts the last record first, the same order as PointListAnyCount gives.
        head = node;
    }
    return head;
}
