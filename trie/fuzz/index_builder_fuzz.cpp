// The index builder over any record input: the first byte picks the trie
// type, key characters and record form; the rest is the input file. A
// build must succeed or fail with a message, never read or write out of
// bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lattice/arena.h"
#include "trcrtid.h"
#include "trie_handle.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/trie-builder-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern)) + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string input = Folder() + "records.txt";
    const std::string index = Folder() + "index.idx";
    FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    const uint8_t pick = data[0];
    std::vector<std::string> args = {"trcrtid",
                                     "-M",
                                     (pick & 1) ? "c" : "d",
                                     "-c",
                                     std::string(1, char('0' + (pick >> 1) % 3)),
                                     "-p",
                                     (pick & 8) ? "d" : "m",
                                     "-a",
                                     "5120",
                                     "-d",
                                     input,
                                     "-i",
                                     index,
                                     "-q"};
    const int form = (pick >> 4) % 3;  // text, binary 1, binary 2
    if (form == 0) args.push_back("-t");
    if (form == 1) args.insert(args.end(), {"-b", "1"});
    if (form == 2) args.insert(args.end(), {"-b", "2"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());

    tp* handle = nullptr;
    KTTree* tree = nullptr;
    trcrtid_main(&handle, &tree, static_cast<int>(argv.size()), argv.data());
    if (handle) trie_close(handle);
    kttree_free(tree);
    mem_reset();
    return 0;
}
