// How a record given to insert or delete is kept: checked, turned into its
// inline form (appending to the data file where the form needs it), and
// matched against stored records.
#pragma once

#include <cstdint>
#include <vector>

#include "trie_handle.h"

namespace kelva::trie {

// The record's own checks: 28673 when a binary record kept in a data file
// does not carry the key (or its length fields disagree).
bool ValidateRecord(const tp* h, const char* key, size_t keyBytes, const uint8_t* record);
// The inline record of data length bytes; appends to the data file for
// the forms that keep data there (32769 when a hybrid or split record's
// data is shorter than its inline part; 20481 to 20484 on file errors).
bool MakeInlineRecord(tp* h, const char* key, size_t keyBytes, const uint8_t* record,
                      std::vector<uint8_t>& inlineRecord);
// True when the stored inline record stands for the given record.
bool RecordMatches(tp* h, const uint8_t* stored, const uint8_t* record);
// The offset that the stored inline record points to in the data file.
uint32_t DataOffset(const tp* h, const uint8_t* stored);

}  // namespace kelva::trie
