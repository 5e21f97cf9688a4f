// Our index on the same work as the peers: the index builder makes it from
// the key set (every surface a record of its line number), then every
// surface is looked up in the index opened from its file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyset.h"
#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "platform/cp932.h"
#include "trcrtid.h"
#include "trie_handle.h"

namespace {

struct Variant {
    const char* type;  // -M
    const char* keys;  // -c
};

bool DoubleByteOnly(const std::string& key) {
    for (size_t i = 0; i < key.size(); i += 2)
        if (!kelva::platform::IsLeadByte(key[i]) || i + 1 >= key.size()) return false;
    return true;
}

// The surfaces the variant can hold: all of them for one-byte keys, the
// pure double-byte ones for two-byte keys.
std::vector<std::string> Surfaces(const Variant& v) {
    const auto& set = kelva::bench::LoadKeySet();
    if (std::string(v.keys) != "2") return set.all;
    std::vector<std::string> out;
    for (const auto& k : set.all)
        if (DoubleByteOnly(k)) out.push_back(k);
    return out;
}

std::string Folder() {
    auto dir = std::filesystem::temp_directory_path() / "kelva_trie_bench";
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
}

// Writes the builder's binary input: records sorted by key, ties in line
// order, each holding its line number.
std::string WriteInput(const Variant& v, const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, uint32_t>> records;
    for (size_t i = 0; i < keys.size(); ++i) records.emplace_back(keys[i], uint32_t(i));
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string path = Folder() + "input_" + v.keys + ".bin";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& [key, line] : records) {
        out.put(char(key.size() + 4 + 1 + 2));
        out.put(char(key.size()));
        out.write(key.data(), std::streamsize(key.size()));
        out.put(4);
        char lineBytes[4];
        kelva::platform::StoreLe32(lineBytes, uint32_t(line));
        out.write(lineBytes, 4);
    }
    return path;
}

std::string Build(const Variant& v, const std::string& input) {
    const std::string index = Folder() + "index_" + v.type + v.keys + ".idx";
    std::vector<std::string> args = {"trcrtid", "-M", v.type, "-c", v.keys, "-p",  "m",  "-b", "1",
                                     "-s",      "4",  "-S",   "-q", "-d",   input, "-i", index};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    tp* handle = nullptr;
    KTTree* tree = nullptr;
    if (!trcrtid_main(&handle, &tree, int(argv.size()), argv.data())) return "";
    trie_close(handle);
    kttree_free(tree);
    return index;
}

void BM_KelvaBuild(benchmark::State& state, Variant v) {
    const auto keys = Surfaces(v);
    const std::string input = WriteInput(v, keys);
    std::string index;
    for (auto _ : state) {
        index = Build(v, input);
        if (index.empty()) return state.SkipWithError("build failed");
    }
    state.counters["keys"] = double(keys.size());
    state.counters["index_bytes"] = double(std::filesystem::file_size(index));
}

using Search = trie_result* (*)(tp*, const char*, int);

// POINT builds the result list of the key's records; CHECK only answers
// whether the key is there, which isolates the walk from the list.
// The result lists live in the analysis arena until its reset. The
// analyser resets it once per analysis, after some tens of searches:
// resetEvery is that many searches, or 0 for one reset per pass over all
// the surfaces (several megabytes of lists, which push the index out of
// the cache).
void Lookup(benchmark::State& state, Variant v, Search search, int resultType, size_t resetEvery) {
    const auto keys = Surfaces(v);
    const std::string index = Build(v, WriteInput(v, keys));
    if (index.empty()) return state.SkipWithError("build failed");
    tp* h = trie_open(index.c_str(), nullptr, "r");
    if (!h) return state.SkipWithError("open failed");
    long found = 0;
    for (auto _ : state) {
        size_t sinceReset = 0;
        for (const auto& k : keys) {
            found += search(h, k.c_str(), resultType) != nullptr;
            if (++sinceReset == resetEvery) {
                mem_reset();
                sinceReset = 0;
            }
        }
        mem_reset();
    }
    trie_close(h);
    if (found != long(keys.size() * state.iterations())) state.SkipWithError("missed keys");
    state.SetItemsProcessed(int64_t(keys.size() * state.iterations()));
}

// Searches between two resets of the arena in one analysis of a sentence.
constexpr size_t kSearchesPerAnalysis = 64;

void BM_KelvaLookup(benchmark::State& state, Variant v) {
    Lookup(state, v, trie_search_da, POINT, kSearchesPerAnalysis);
}

void BM_KelvaLookupOnePass(benchmark::State& state, Variant v) {
    Lookup(state, v, trie_search_da, POINT, 0);
}

void BM_KelvaContains(benchmark::State& state, Variant v) {
    Lookup(state, v, trie_search_da, CHECK, 0);
}

void BM_KelvaLookupClct(benchmark::State& state, Variant v) {
    Lookup(state, v, trie_search_clct, POINT, kSearchesPerAnalysis);
}

void BM_KelvaLookupOnePassClct(benchmark::State& state, Variant v) {
    Lookup(state, v, trie_search_clct, POINT, 0);
}

void BM_KelvaContainsClct(benchmark::State& state, Variant v) {
    Lookup(state, v, trie_search_clct, CHECK, 0);
}

// The same exact walk over the same file, written inline without the
// library's per-search work (key parsing into a list of codes, checks,
// the result node): what the index format itself allows.
bool RawContains(const tp* h, const char* key, bool twoByte) {
    const auto* bc = h->base_check.Data();
    auto base = [bc](uint32_t i) {
        int32_t v;
        std::memcpy(&v, bc + size_t(i) * 8, 4);
        return v;
    };
    auto check = [bc](uint32_t i) {
        int32_t v;
        std::memcpy(&v, bc + size_t(i) * 8 + 4, 4);
        return v;
    };
    const uint16_t* codes = h->index_code_table.data();
    const uint32_t begin = h->info.begin_of_character, end = h->info.end_of_character;
    const uint32_t highest = uint32_t(check(1));
    const auto* p = reinterpret_cast<const unsigned char*>(key);
    uint32_t s = 1;
    for (;;) {
        uint32_t value = *p;
        if (value && twoByte) value = value << 8 | p[1];
        uint32_t code = codes[0];
        if (value) {
            if (value < begin || value > end) return false;
            code = codes[value - begin + 1];
        }
        const uint32_t t = uint32_t(base(s)) + code;
        if (t > highest || uint32_t(check(t)) != s) return false;
        s = t;
        if (!value) return base(s) < 0;
        p += twoByte ? 2 : 1;
        if (base(s) < 0)
            return std::strcmp(reinterpret_cast<const char*>(h->tail.Data()) - base(s),
                               reinterpret_cast<const char*>(p)) == 0;
    }
}

bool RawContainsClct(const tp* h, const char* key, bool) {
    const auto* words = h->trie.Data();
    auto word = [words](uint32_t i) {
        uint32_t v;
        std::memcpy(&v, words + size_t(i) * 4, 4);
        return v;
    };
    const uint16_t* codes = h->index_code_table.data();
    const uint32_t begin = h->info.begin_of_character, end = h->info.end_of_character;
    const uint32_t highest = word(0);
    const auto* p = reinterpret_cast<const unsigned char*>(key);
    uint32_t s = 1;
    for (;;) {
        const uint32_t value = *p;
        uint32_t code = codes[0];
        if (value) {
            if (value < begin || value > end) return false;
            code = codes[value - begin + 1];
        }
        const uint32_t t = (word(s) >> 8) + code;
        if (t > highest || word(t) == 0 || (word(t) & 0xFF) != value) return false;
        s = t;
        const bool leaf = (word(s) & 0x80000000u) != 0;
        if (!value) return leaf;
        ++p;
        if (leaf)
            return std::strcmp(
                       reinterpret_cast<const char*>(h->tail.Data()) + ((word(s) >> 8) & 0x7FFFFF),
                       reinterpret_cast<const char*>(p)) == 0;
        if ((word(s) >> 8) == 0) return false;
    }
}

void BM_KelvaRawWalk(benchmark::State& state, Variant v) {
    const auto keys = Surfaces(v);
    const std::string index = Build(v, WriteInput(v, keys));
    if (index.empty()) return state.SkipWithError("build failed");
    tp* h = trie_open(index.c_str(), nullptr, "r");
    if (!h) return state.SkipWithError("open failed");
    const bool twoByte = std::string(v.keys) == "2";
    auto contains = *v.type == 'c' ? RawContainsClct : RawContains;
    long found = 0;
    for (auto _ : state)
        for (const auto& k : keys) found += contains(h, k.c_str(), twoByte);
    trie_close(h);
    if (found != long(keys.size() * state.iterations())) state.SkipWithError("missed keys");
    state.SetItemsProcessed(int64_t(keys.size() * state.iterations()));
}

// Both index types on the byte keys the peers get; the double array also
// with the two-byte keys of the analyser's dictionaries.
BENCHMARK_CAPTURE(BM_KelvaBuild, double_array_1byte, Variant{"d", "1"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_KelvaBuild, double_array_2byte, Variant{"d", "2"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_KelvaBuild, clct_1byte, Variant{"c", "1"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_KelvaLookup, double_array_1byte, Variant{"d", "1"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaLookup, double_array_2byte, Variant{"d", "2"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaLookupOnePass, double_array_1byte, Variant{"d", "1"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaLookupOnePass, double_array_2byte, Variant{"d", "2"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaContains, double_array_1byte, Variant{"d", "1"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaContains, double_array_2byte, Variant{"d", "2"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaRawWalk, double_array_1byte, Variant{"d", "1"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaRawWalk, double_array_2byte, Variant{"d", "2"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaRawWalk, clct_1byte, Variant{"c", "1"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaLookupClct, clct_1byte, Variant{"c", "1"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaLookupOnePassClct, clct_1byte, Variant{"c", "1"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KelvaContainsClct, clct_1byte, Variant{"c", "1"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
