#include "pavo/dict_ops.h"

#include <string>
#include <vector>

#include "pavo/dict.h"
#include "trcrtid.h"

namespace kelva::pavo {

int dictwrap_create_empty(const char* indexName) {
    if (!indexName) return DICT_OP_BUILD;
    const std::string dataName = DataFileName(indexName);
    if (dataName.empty()) return DICT_OP_BUILD;
    // The empty device as input: the index gets its arrays and no record.
    std::vector<std::string> args = {"trcrtid", "-d", "NUL", "-i",  indexName, "-a",
                                     "10000",   "-s", "5",   "-b",  "2",       "-c",
                                     "2",       "-Q", "5",   "-R",  dataName,  "-q"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    tp* handle = nullptr;
    KTTree* tree = nullptr;
    int ok = trcrtid_main(&handle, &tree, int(argv.size()), argv.data());
    trie_close(handle);
    kttree_free(tree);
    return ok ? DICT_OP_OK : DICT_OP_BUILD;
}

}  // namespace kelva::pavo
