// Fixture files for the analysis core's tests: dictionaries built with the
// index builder, and table files, all written into a test's own folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pavo/core.h"
#include "testing/test_support.h"

namespace kelva::pavo::testing {

// A temporary stream holding the bytes, at its start.
std::FILE* Stream(const std::string& bytes);

// UTF-8 text as CP932 bytes.
std::string Sjis(const char8_t* utf8);

struct FixtureWord {
    std::string key;  // CP932
    uint8_t lc = 1, rc = 1, sc = 81, pos = 57, flags = 0;
    std::string app;  // application data (K bytes)
    std::vector<std::string> items;
};

// The data-file body of an entry: K, the data, a zero byte, the items.
std::string EntryBody(const std::string& app, const std::vector<std::string>& items);

// Builds index (X.idx) and data file (X.dic) from the words with the
// index builder (two-byte keys, split records with five inline bytes).
// Returns the builder's messages; empty on success.
std::string BuildDictionary(const std::string& index, const std::vector<FixtureWord>& words);

// The records of a key: index records in stored order.
std::vector<IndexRecord> Lookup(Core& core, int slot, const std::string& key);

// A core with built-in parameters and every message kept in messages.
struct MessageLog {
    std::vector<std::string> messages;
    void Attach(Core& core) {
        core.sink = [this](const std::string& m) { messages.push_back(m); };
    }
};

}  // namespace kelva::pavo::testing
