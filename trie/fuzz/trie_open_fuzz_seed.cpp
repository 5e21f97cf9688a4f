// Writes a few small valid indexes into the corpus folder given as the
// argument: one-byte and two-byte keys, with some keys inserted.
#include <cstdio>
#include <string>

#include "trie_handle.h"

namespace {

bool Seed(const std::string& folder, int n, int keyType, const char* const* keys) {
    tp* h = trie_new_handle();
    if (!h) return false;
    h->info.key_character_type = static_cast<int16_t>(keyType);
    h->info.begin_of_character = keyType == TWO_BYTE ? 0x8140 : 0x20;
    h->info.end_of_character = keyType == TWO_BYTE ? 0x8300 : 0x7E;
    h->info.data_position = ON_MEMORY;
    h->info.data_type = BINARY_DATA;
    h->info.alloc_unit = 64;
    if (!kelva::trie::InitEmptyDoubleArray(h, 0, 64)) return false;
    // Updates need an open handle: write, reopen in memory-only mode, insert, write.
    std::string path = folder + "/seed" + std::to_string(n);
    std::string raw = path + ".idx";
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f || !trie_write_index(f, h, 0)) return false;
    std::fclose(f);
    trie_close(h);
    h = trie_open(raw.c_str(), nullptr, "wt");
    if (!h) return false;
    for (const char* const* k = keys; *k; ++k) trie_insert_da(h, *k, "RRRR");
    f = std::fopen(path.c_str(), "wb");
    std::fputc(0, f);  // the fuzzer's mode byte
    bool ok = trie_write_index(f, h, n % 2);
    std::fclose(f);
    std::remove(raw.c_str());
    trie_close(h);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const char* oneByte[] = {"a", "ab", "abc", "abd", "b", "zz", nullptr};
    const char* twoByte[] = {"\x82\xA0", "\x82\xA0\x82\xA2", "\x82\xA0\x82\xA4", "\x81\x40",
                             nullptr};
    bool ok = Seed(argv[1], 0, ONE_BYTE, oneByte) && Seed(argv[1], 1, ONE_BYTE, oneByte) &&
              Seed(argv[1], 2, TWO_BYTE, twoByte) && Seed(argv[1], 3, TWO_BYTE, twoByte);
    return ok ? 0 : 1;
}
