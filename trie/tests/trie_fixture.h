// Small index files made in code for the trie's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "trie_handle.h"

namespace kelva::trie::testing {

struct IndexShape {
    int keyType = ONE_BYTE;
    uint16_t begin = 0x20;
    uint16_t end = 0x7E;
    int16_t dataLength = 4;
    int16_t countField = 1;
    uint16_t maxData = 255;
    uint32_t allocUnit = 65536;
    uint32_t elements = 0;  // 0: the smallest the code table allows
    uint32_t tailBytes = 64;
    uint32_t mmapFlag = 0;
    uint32_t prohibit = 0;
    int16_t dataPosition = ON_MEMORY;
    int16_t dataType = BINARY_DATA;
    int16_t binaryField = 1;
    uint32_t indexType = TRIE_DOUBLE_ARRAY;
};

using TempDir = kelva::testing::TempFolder;

// Writes an empty double array index to path, and its empty data file to
// dataPath when the shape keeps records in one.
void MakeEmptyIndex(const std::string& path, const IndexShape& shape,
                    const std::string& dataPath = "");

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// UTF-8 text as CP932 bytes.
std::string Sjis(const char8_t* utf8);

// One record of a result list: the key text handed to the callback and the
// record bytes.
struct Hit {
    std::string key;
    std::string record;
    bool operator==(const Hit&) const = default;
};
// Runs a USER_DEF search with a callback that records every hit, and
// returns the hits in the order of the result list. The list's nodes stay
// in the analysis arena until the caller resets it.
std::vector<Hit> Collect(tp* h, trie_result* (*search)(tp*, const char*, int), const char* key);
std::vector<std::string> Records(trie_result* list, size_t length);

}  // namespace kelva::trie::testing
