// Dictionary operations on open indexes: creating an empty user
// dictionary with the index builder run inside the process.
#pragma once

namespace kelva::pavo {

// Status codes of the dictionary operations.
enum DictOpStatus {
    DICT_OP_OK = 0,
    DICT_OP_NO_USER_DICT = 32,
    DICT_OP_BUILD = 46,  // the index builder failed
};

// Builds an index X.idx with its data file X.dic that hold no records.
// 0, or DICT_OP_BUILD (nothing of the new files is left behind).
int dictwrap_create_empty(const char* indexName);

}  // namespace kelva::pavo
