// Dictionary maintenance: the entry record that adding and deleting
// store, the part of speech of a code triple, and the work behind the
// kvo_dict_, kvo_create_dict and kvo_dump_dict exports.
#pragma once

#include <cstdint>
#include <string>

#include "pavo/kernel.h"
#include "qelanlz.h"

namespace kelva::kvo {

// The part-of-speech code of a code triple: the first row of the category
// table that matches, rows without a wildcard tried before rows with one.
// 0 when nothing matches.
int CategoryPos(uint8_t lc, uint8_t rc, uint8_t sc);

// The entry record of a word: total length, word length, word, info
// length, lc, rc, sc, part of speech, flags, the application data (two
// length bytes and the payload; two zero bytes without data) and a zero
// byte. Only the low length byte counts, and only it and the marker bit
// are stored. 0, KVO_DICT_TOO_LONG (no word, or one or data too long to
// store or read back) or KVO_NO_CATEGORY.
int BuildEntry(const char* word, uint8_t lc, uint8_t rc, uint8_t sc, int erroneous, int famed,
               const unsigned char* data, std::string& out);

// Filters of a lookup; null passes everything.
struct MatchFilter {
    const unsigned char *lc, *rc, *sc;
    const int *erroneous, *famed;
    const unsigned char* const* data;
};

// The operations on one open slot, with statuses as the exports give them
// (category included).
int DictAdd(pavo::pvlp kernel, int slot, const char* word, uint8_t lc, uint8_t rc, uint8_t sc,
            int erroneous, int famed, const unsigned char* data);
int DictDelete(pavo::pvlp kernel, int slot, const char* word, uint8_t lc, uint8_t rc, uint8_t sc,
               int erroneous, int famed, const unsigned char* data);
int DictLookup(pavo::pvlp kernel, int slot, const char* word, const MatchFilter& filter,
              kvo_match_callback callback);
int CreateDict(const char* index, kvo_entry_callback callback);
int DumpDict(const char* index, kvo_match_callback callback);
// The file a dump of the index goes through: its last three characters
// become "bin", unless that names the index itself.
std::string DumpFileName(const std::string& index);

}  // namespace kelva::kvo
