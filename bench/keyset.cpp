/*
 * Loads the benchmark surfaces on first use, from the file named by KELVA_KEYSET or a default
 * path, and shares one constant set for the life of the process. A file that cannot be opened ends
 * the program.
 */
#include "keyset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_map>

namespace kelva::bench {

const KeySet& LoadKeySet() {
    static const KeySet set = [] {
        const char* path = std::getenv("KELVA_KEYSET");
        if (!path) path = KELVA_DEFAULT_KEYSET;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read the key set %s (build target ipadic_keyset)\n", path);
            std::exit(1);
        }
        KeySet s;
        std::unordered_map<std::string, int> first;
        std::string line;
        while (std::getline(in, line)) {
            // emplace ignores repeats, so a key keeps its first line number: lines a, b, a give
            // sorted {a, b} and values {0, 1}.
            first.emplace(line, static_cast<int>(s.all.size()));
            s.all.push_back(line);
        }
        for (const auto& [key, value] : first) s.sorted.push_back(key);
        std::sort(s.sorted.begin(), s.sorted.end());
        for (const auto& key : s.sorted) s.values.push_back(first[key]);
        std::fprintf(stderr, "key set %s: %zu surfaces, %zu distinct keys\n", path, s.all.size(),
                     s.sorted.size());
        return s;
    }();
    return set;
}

}  // namespace kelva::bench
