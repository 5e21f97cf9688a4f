// Dictionary operations on open indexes: adding and deleting words,
// looking keys up exactly or as prefixes of a text, dumping every record
// to a file, and creating an empty user dictionary with the index builder
// run inside the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trie.h"

namespace kelva::pavo {

struct Core;

// Status codes of the dictionary operations.
enum DictOpStatus {
    DICT_OP_OK = 0,
    DICT_OP_MEMORY = 1,  // the analysis arena could not provide memory
    DICT_OP_NO_USER_DICT = 32,
    DICT_OP_NO_ENTRY = 33,
    DICT_OP_INSERT = 34,
    DICT_OP_DUPLICATE = 35,  // the index already holds that record
    DICT_OP_DELETE = 36,
    DICT_OP_NOT_FOUND = 37,  // no such record to delete
    DICT_OP_DUMP_CREATE = 38,
    DICT_OP_DUMP_WRITE = 39,
    DICT_OP_DUMP_CLOSE = 40,
    DICT_OP_BUILD = 46,  // the index builder failed
};

// One hit of a lookup.
struct DictMatch {
    std::string text;  // the key
    int dict_id = 0;
    uint32_t entry = 0;    // position of the entry in the data file
    uint8_t info[5] = {};  // lc, rc, sc, part of speech, flags
};

// The entry is the index's binary record: total length, key length, key,
// data length, data (the five codes, then the entry body).
int dictwrap_add(tp* trie, const char* key, const void* entry);
int dictwrap_delete(tp* trie, const char* key, const void* entry);
// Exact and prefix lookups, hits in search order. They reset the core's
// analysis arena, so an earlier morph list is no longer valid. 0 or 1.
int dictwrap_match(Core& core, tp* trie, const char* key, int dictId, std::vector<DictMatch>& out);
int dictwrap_match_prefixes(Core& core, tp* trie, const char* text, int dictId,
                            std::vector<DictMatch>& out);
// Every record of the index into the file, in the index builder's input
// form.
int dictwrap_dump(tp* trie, const char* fileName);

// Builds an index X.idx with its data file X.dic that hold no records.
// 0, or DICT_OP_BUILD (nothing of the new files is left behind).
int dictwrap_create_empty(const char* indexName);

}  // namespace kelva::pavo
