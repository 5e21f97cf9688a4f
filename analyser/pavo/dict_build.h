// Builds an analyser dictionary (index X.idx and data file X.dic) from a
// list of entries with the index builder run inside the process: the
// generated system dictionary and the tests' dictionaries are made with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelva::pavo {

// One entry: its key (CP932), connection classes, part of speech, flags,
// application data (K bytes) and items.
struct DictionaryWord {
    std::string key;
    uint8_t lc = 1, rc = 1, sc = 81, pos = 57, flags = 0;
    std::string app;
    std::vector<std::string> items;
};

// The data-file body of an entry: K, the data, a zero byte, the items.
std::string EntryBody(const std::string& app, const std::vector<std::string>& items);

// Builds index and data file from the words (two-byte keys, split records
// with five inline bytes); the builder's input is written beside the index
// as "<index>.in". Returns the builder's messages; empty on success.
std::string BuildDictionary(const std::string& index, const std::vector<DictionaryWord>& words);

}  // namespace kelva::pavo
