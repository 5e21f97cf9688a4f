// The peers: the same work (build an index of the key set, then look up
// every surface) through the darts double array and libdatrie.
#include <benchmark/benchmark.h>
#include <darts.h>

extern "C" {
#include <datrie/trie.h>
}

#include <cstdio>
#include <memory>
#include <vector>

#include "keyset.h"

namespace {

// The arrays hold pointers into the key set, which has to stay alive during the build. Darts needs
// its keys in ascending unsigned byte order, which is why the sorted list is used and not the file
// order. Null means the build failed.
std::unique_ptr<Darts::DoubleArray> BuildDarts(const kelva::bench::KeySet& set) {
    std::vector<const char*> keys;
    std::vector<size_t> lengths;
    for (const auto& k : set.sorted) {
        keys.push_back(k.c_str());
        lengths.push_back(k.size());
    }
    auto da = std::make_unique<Darts::DoubleArray>();
    if (da->build(keys.size(), keys.data(), lengths.data(), set.values.data()) != 0) return nullptr;
    return da;
}

// The key set is loaded before the loop and stays out of the timing. Each pass times the pointer
// arrays, the build and the release of the index.
void BM_DartsBuild(benchmark::State& state) {
    const auto& set = kelva::bench::LoadKeySet();
    size_t bytes = 0;
    for (auto _ : state) {
        auto da = BuildDarts(set);
        if (!da) return state.SkipWithError("darts build failed");
        // Units times bytes per unit: 1,000 units of 4 bytes make 4,000. Each pass builds from the
        // same keys, so the last size stands for all.
        bytes = da->size() * da->unit_size();
    }
    state.counters["index_bytes"] = static_cast<double>(bytes);
}

void BM_DartsLookup(benchmark::State& state) {
    const auto& set = kelva::bench::LoadKeySet();
    auto da = BuildDarts(set);
    if (!da) return state.SkipWithError("darts build failed");
    long found = 0;
    // A miss gives -1 and a hit gives the stored line number, so zero or more counts as found.
    // Duplicate surfaces are looked up and counted each time.
    for (auto _ : state)
        for (const auto& k : set.all) found += da->exactMatchSearch<int>(k.c_str(), k.size()) >= 0;
    // Every lookup must hit: 3 surfaces over 10 passes must give 30. Using the count here also
    // keeps the compiler from dropping the lookups.
    if (found != static_cast<long>(set.all.size() * state.iterations()))
        state.SkipWithError("darts missed keys");
    state.SetItemsProcessed(static_cast<int64_t>(set.all.size() * state.iterations()));
}

// libdatrie keys are arrays of alphabet characters; bytes 1-255 map to
// themselves.
std::vector<AlphaChar> Alpha(const std::string& key) {
    std::vector<AlphaChar> out(key.begin(), key.end());
    // Where char is signed, byte 0x83 widens to 0xFFFFFF83; the mask brings it back to 0x83,
    // inside the range of the alphabet map.
    for (auto& c : out) c &= 0xFF;
    // libdatrie finds the end of a key by a zero character, which is why the map starts at 1.
    out.push_back(0);
    return out;
}

struct DatrieDeleter {
    void operator()(Trie* t) const { trie_free(t); }
};

// Unlike Darts, the trie takes its keys one at a time. It gets its own copy of the alphabet map,
// so the map is freed right after the trie is made. One refused key drops the whole trie and
// returns null.
std::unique_ptr<Trie, DatrieDeleter> BuildDatrie(const kelva::bench::KeySet& set) {
    AlphaMap* map = alpha_map_new();
    alpha_map_add_range(map, 1, 255);
    std::unique_ptr<Trie, DatrieDeleter> trie(trie_new(map));
    alpha_map_free(map);
    // Key and value share an index. The converted key is a temporary that lives until trie_store
    // returns.
    for (size_t i = 0; i < set.sorted.size(); ++i)
        if (!trie_store(trie.get(), Alpha(set.sorted[i]).data(), set.values[i])) return nullptr;
    return trie;
}

void BM_DatrieBuild(benchmark::State& state) {
    const auto& set = kelva::bench::LoadKeySet();
    size_t bytes = 0;
    for (auto _ : state) {
        auto trie = BuildDatrie(set);
        if (!trie) return state.SkipWithError("libdatrie build failed");
        // The size the trie would have when written out, not its memory in use.
        bytes = trie_get_serialized_size(trie.get());
    }
    state.counters["index_bytes"] = static_cast<double>(bytes);
}

void BM_DatrieLookup(benchmark::State& state) {
    const auto& set = kelva::bench::LoadKeySet();
    auto trie = BuildDatrie(set);
    if (!trie) return state.SkipWithError("libdatrie build failed");
    std::vector<std::vector<AlphaChar>> keys;
    // Converted ahead of the loop, so that the timing covers the trie walk and not the widening of
    // bytes.
    for (const auto& k : set.all) keys.push_back(Alpha(k));
    long found = 0;
    for (auto _ : state)
        for (const auto& k : keys) {
            TrieData data;
            found += trie_retrieve(trie.get(), k.data(), &data) ? 1 : 0;
        }
    if (found != static_cast<long>(set.all.size() * state.iterations()))
        state.SkipWithError("libdatrie missed keys");
    state.SetItemsProcessed(static_cast<int64_t>(set.all.size() * state.iterations()));
}

// Builds run a fixed three passes; for the lookups the library picks the number.
BENCHMARK(BM_DartsBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DartsLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatrieBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DatrieLookup)->Unit(benchmark::kMillisecond);

}  // namespace
