// Throughput of the analyser's best-path analysis over a Japanese text of
// at least 1 MB (CP932), single thread, on the analyser's test fixture
// data: each line's runs of double-byte characters, cut into units of at
// most 255 characters, become a chain lattice that is prepared and
// analysed with search method 0, as the kernel does for a text. The
// figure is characters per second (items_per_second). With the fixture's
// thirty words most of the text is unknown words, so this mostly measures
// the unknown-word automaton, the table and the linking.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "pavo/core.h"
#include "pavo/search.h"
#include "pavo/vell_paths.h"
#include "pavo_fixture.h"
#include "platform/cp932.h"
#include "testing/test_support.h"

namespace {

namespace pv = kelva::pavo;

constexpr size_t kMaxUnitChars = 255;

// Runs of double-byte characters, at most kMaxUnitChars each.
std::vector<std::string> LoadUnits(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> units;
    std::string unit;
    auto flush = [&] {
        if (!unit.empty()) units.push_back(unit);
        unit.clear();
    };
    for (std::string line; std::getline(in, line);) {
        for (size_t i = 0; i < line.size(); ++i) {
            if (kelva::platform::IsLeadByte(line[i]) && i + 1 < line.size() && line[i + 1]) {
                unit.append(line, i, 2);
                ++i;
                if (unit.size() / 2 == kMaxUnitChars) flush();
            } else {
                flush();
            }
        }
        flush();
    }
    return units;
}

void CollectNothing(pv::Morph*, void* count) {
    ++*static_cast<size_t*>(count);
}

void Pavo_AnalyseText(benchmark::State& state) {
    const char* path = std::getenv("KELVA_JA_TEXT");
    const auto units = LoadUnits(path ? path : KELVA_DEFAULT_JA_TEXT);
    if (units.empty()) {
        state.SkipWithError("no text");
        return;
    }
    kelva::testing::TempFolder dir("pavo_bench");
    pv::Core core;
    if (pv::testing::OpenKernelCore(core, dir, pv::testing::SampleKernelFiles()) != 0) {
        state.SkipWithError("the fixture kernel did not open");
        return;
    }
    size_t chars = 0;
    for (const auto& u : units) chars += u.size() / 2;
    size_t morphs = 0;
    int failures = 0;
    pv::CoreScope scope(core);
    for (auto _ : state) {
        for (const auto& u : units) {
            core.lattice.Reset();
            vell* v = nullptr;
            if (vell_create(&v) != VELL_OK) {
                state.SkipWithError("lattice memory");
                return;
            }
            const int length = int(u.size() / 2);
            for (int i = 0; i < length; ++i) {
                vell_arc* arc = nullptr;
                vell_add_arc(v, i, i + 1, &arc);
                vell_arc_set_codes_from_text(arc, u.data() + 2 * i, 2);
            }
            vell_init_for_perse(v);
            if (pv::lattice_parse(core, v, length, CollectNothing, &morphs, pv::SEARCH_BEST, 0,
                                  0) != pv::PARSE_OK)
                ++failures;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars));
    state.counters["chars"] = double(chars);
    state.counters["units"] = double(units.size());
    state.counters["morphs_per_char"] = double(morphs) / double(chars) / double(state.iterations());
    state.counters["failed_units"] = failures;
}
BENCHMARK(Pavo_AnalyseText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
