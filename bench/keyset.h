// The benchmark key set: every surface of the IPA dictionary source in
// CP932, in file order (duplicates kept), as make_keyset writes it.
#pragma once

#include <string>
#include <vector>

namespace kelva::bench {

struct KeySet {
    std::vector<std::string> all;     // in file order, duplicates kept
    std::vector<std::string> sorted;  // distinct keys, ascending as unsigned bytes
    std::vector<int> values;          // per distinct key: its first line number
};

// Loads the key set named by KELVA_KEYSET, else the one built beside the
// benchmark. Ends the program with a message when it cannot be read.
const KeySet& LoadKeySet();

}  // namespace kelva::bench
