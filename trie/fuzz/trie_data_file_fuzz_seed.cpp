// Writes each record form's valid data file into the corpus folder given
// as the argument, behind the fuzzer's form byte.
#include <cstdio>
#include <string>
#include <vector>

#include "data_file_forms.h"

using namespace kelva::trie::fuzzing;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    for (size_t n = 0; n < kDataFileFormCount; ++n) {
        const std::string index = folder + "/build.idx", data = folder + "/build.dic";
        if (!BuildDataFileForm(kDataFileForms[n], index, data)) return 1;
        std::vector<uint8_t> seed = FileBytes(data);
        seed.insert(seed.begin(), static_cast<uint8_t>(n | 0x80));
        PutFile(folder + "/form" + std::to_string(n), seed.data(), seed.size());
        std::remove(index.c_str());
        std::remove(data.c_str());
    }
    return 0;
}
