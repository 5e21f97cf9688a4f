// Reads the input as the data file beside a small valid index: the first
// byte picks the record form (text, binary with one- or two-byte lengths,
// hybrid, split, compressed trie) and, with its top bit, stamps a split
// file with the index's date so that the body is reached. Opening, the
// searches that fetch records, the dump and the updates must fail cleanly
// or give results, never read or write out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data_file_forms.h"
#include "lattice/arena.h"

using namespace kelva::trie::fuzzing;

namespace {

std::string Folder() {
    static std::string folder = [] {
        // Updates flush to disk; a memory file system makes that free.
        char shm[] = "/dev/shm/trie-data-fuzz-XXXXXX";
        char tmp[] = "/tmp/trie-data-fuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made) made = mkdtemp(tmp);
        return std::string(made ? made : ".") + "/";
    }();
    return folder;
}

// Each form's index bytes, built once.
const std::vector<std::vector<uint8_t>>& Indexes() {
    static std::vector<std::vector<uint8_t>> indexes = [] {
        std::vector<std::vector<uint8_t>> all;
        for (const DataFileForm& f : kDataFileForms) {
            const std::string index = Folder() + "build.idx", data = Folder() + "build.dic";
            if (!BuildDataFileForm(f, index, data)) std::abort();
            all.push_back(FileBytes(index));
        }
        return all;
    }();
    return indexes;
}

// Touches every byte handed over, so that ASan sees a short record.
void* Touch(const char* begin, const char* end, const void* record, int length) {
    unsigned sum = 0;
    for (const char* p = begin; p && p < end; ++p) sum += static_cast<uint8_t>(*p);
    for (int i = 0; i < length; ++i) sum += static_cast<const uint8_t*>(record)[i];
    return reinterpret_cast<void*>(uintptr_t(sum) | 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t which = data[0] % kDataFileFormCount;
    const DataFileForm& form = kDataFileForms[which];
    const std::string index = Folder() + "index.idx", dataFile = Folder() + "index.dic";
    std::vector<uint8_t> body(data + 1, data + size);
    if ((data[0] & 0x80) && body.size() >= 4)
        kelva::platform::StoreLe32(body.data(), kDataFileDate);

    const bool clct = form.indexType == TRIE_CLCT;
    static const char* const kModes[] = {"r", "f", "wt", "r+"};
    for (const char* m : kModes) {
        // "r+" writes to both files: every mode starts from the input.
        const std::vector<uint8_t>& idx = Indexes()[which];
        PutFile(index, idx.data(), idx.size());
        PutFile(dataFile, body.data(), body.size());
        tp* h = trie_open(index.c_str(), dataFile.c_str(), m);
        if (!h) continue;
        h->user_def_func = Touch;
        const char* keys[] = {"a", "ab", "abc", "abd", "b", "zz", "abcdzz"};
        for (const char* k : keys) {
            for (int type : {POINT, DATA, USER_DEF}) {
                mem_reset();
                for (auto* search : {clct ? trie_search_clct : trie_search_da,
                                     clct ? trie_prefix_search_clct : trie_prefix_search_da,
                                     clct ? trie_first_clct : trie_first_da}) {
                    trie_result* r = search(h, k, type);
                    if (type == DATA)
                        for (; r; r = r->next) std::free(r->value);
                }
            }
        }
        if (FILE* sink = std::fopen("/dev/null", "wb")) {
            trie_dump_file(sink, h);
            std::fclose(sink);
        }
        if (m[0] == 'w' || m[1] == '+') {
            // Both compare with the stored records; a duplicate is refused.
            (clct ? trie_insert_clct : trie_insert_da)(h, "ab",
                                                       RecordFor(form, "ab", "abcde").c_str());
            (clct ? trie_insert_clct : trie_insert_da)(
                h, "abe", RecordFor(form, "abe", "fresh-record").c_str());
            trie_delete(h, "a", RecordFor(form, "a", "first-a").c_str());
        }
        trie_close(h);
    }
    mem_reset();
    return 0;
}
