// Opens the input as an index file in every mode and searches it: a
// damaged header or body must fail cleanly or give results, never read or
// write out of bounds. An index verified at a read-only open must answer
// every search as the checked walk over the same arrays does. The input's
// first byte picks the data-file form.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lattice/arena.h"
#include "lattice/vell.h"
#include "trie_handle.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/trie-fuzz-XXXXXX";
        return std::string(mkdtemp(pattern)) + "/";
    }();
    return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The answer of a search: the records it points at, and its error.
std::pair<std::vector<void*>, int> Answer(trie_result* r, int type) {
    std::pair<std::vector<void*>, int> out{{}, errno};
    if (r == reinterpret_cast<trie_result*>(1)) out.first.push_back(r);
    for (; type != CHECK && r; r = r->next) out.first.push_back(r->value);
    return out;
}

// A verified handle answers as its checked walk; aborts (a finding) when
// it does not.
void CompareWithCheckedWalk(tp* h, const char* const* keys, size_t count) {
    if (h->verified.form == 0) return;
    const kelva::trie::Verified verified = h->verified;
    const bool clct = h->info.index_type == TRIE_CLCT;
    vell* lattice = nullptr;
    if (vell_create(&lattice) == VELL_OK) {
        // A chain of the keys' first characters with a parallel arc.
        const uint16_t codes[] = {0x6162, 0x82A0, 0x6263, 0x82A2};
        for (int i = 0; i < 4; ++i) {
            vell_arc* arc = nullptr;
            if (vell_add_arc(lattice, i / 2, i / 2 + 1, &arc) == VELL_OK)
                vell_arc_set_code(arc, codes[i]);
        }
    }
    for (size_t k = 0; k < count; ++k) {
        for (int type : {POINT, CHECK}) {
            for (auto* search : {clct ? trie_search_clct : trie_search_da,
                                 clct ? trie_prefix_search_clct : trie_prefix_search_da}) {
                errno = 0;
                h->verified = verified;
                const auto fast = Answer(search(h, keys[k], type), type);
                errno = 0;
                h->verified.form = 0;
                if (fast != Answer(search(h, keys[k], type), type)) std::abort();
            }
            if (lattice && k < 2) {
                auto search = clct ? trie_lattice_search_clct : trie_lattice_search_da;
                errno = 0;
                h->verified = verified;
                const auto fast = Answer(search(h, lattice, int(k), type), type);
                errno = 0;
                h->verified.form = 0;
                if (fast != Answer(search(h, lattice, int(k), type), type)) std::abort();
            }
            mem_reset();
        }
    }
    h->verified = verified;
    if (lattice) vell_destroy(lattice);
    vell_mem_release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string index = Folder() + "index.idx";
    const std::string dataFile = Folder() + "index.dic";
    const uint8_t mode = data[0];
    Write(index, data + 1, size - 1);
    // A small data file whose first word may or may not match the date.
    const uint8_t dic[] = {mode, 0, 0, 0, 0, 0, 0, 0, 5, 1, 'a', 1, 'x'};
    Write(dataFile, dic, sizeof dic);
    static const char* const kModes[] = {"r", "f", "wt", "r+"};
    for (const char* m : kModes) {
        tp* h = trie_open(index.c_str(), dataFile.c_str(), m);
        if (!h) continue;
        const bool two = h->info.key_character_type == TWO_BYTE;
        const char* keys[] = {"a", "ab", "abc", "\x82\xA0", "\x82\xA0\x82\xA2", "zz"};
        CompareWithCheckedWalk(h, keys, sizeof keys / sizeof *keys);
        for (const char* k : keys) {
            for (int type : {POINT, DATA, CHECK}) {
                mem_reset();
                const bool clct = h->info.index_type == TRIE_CLCT;
                for (auto* search : {clct ? trie_search_clct : trie_search_da,
                                     clct ? trie_prefix_search_clct : trie_prefix_search_da,
                                     clct ? trie_first_clct : trie_first_da}) {
                    trie_result* r = search(h, k, type);
                    if (type == DATA && r != reinterpret_cast<trie_result*>(1))
                        for (; r; r = r->next) std::free(r->value);
                }
            }
        }
        // Updates in memory only ("r+" would rewrite the input), with a
        // record of the largest inline size; a huge growth step is a valid
        // setting but only costs memory here.
        if (m[0] == 'w' && h->info.alloc_unit <= (1u << 16)) {
            static const char record[ADRWORKSIZE] = "RRRRRRRR";
            (h->info.index_type == TRIE_CLCT ? trie_insert_clct : trie_insert_da)(
                h, two ? "\x82\xA0\x82\xA4" : "abd", record);
            trie_delete(h, two ? "\x82\xA0" : "ab", record);
        }
        trie_close(h);
    }
    mem_reset();
    return 0;
}
