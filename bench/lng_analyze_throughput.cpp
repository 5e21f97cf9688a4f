// Throughput of LNG_analyze over a Japanese text of at least 1 MB, single
// thread, with the test fixture dictionary and a one-character entry for
// every other character of the text. The text goes in one call per line
// (argument 0) or in calls of about the given number of bytes, lines joined
// by line breaks. The figure is characters per second (items_per_second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary_file.h"
#include "dictionary_tables.h"
#include "lgproc_fixture.h"
#include "platform/cp932.h"
#include "qd7mlg6.h"
#include "testing/test_support.h"
#include "word_list_dictionary.h"

namespace {

namespace lg = kelva::lgproc;

std::vector<std::string> LoadLines(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

size_t Characters(const std::string& line) {
    size_t count = 0;
    for (size_t i = 0; i < line.size(); ++i, ++count)
        if (kelva::platform::IsLeadByte(line[i]) && i + 1 < line.size()) ++i;
    return count;
}

// The fixture words, and for every double-byte character of the text
// without one a fallback entry: katakana read as themselves, the rest "カ".
lg::wordlist::Dictionary BenchDictionary(const std::vector<std::string>& lines) {
    lg::wordlist::Dictionary d = lg::wordlist::Standard();
    std::set<std::string> known;
    for (const auto& w : d.words)
        if (w.plain) known.insert(w.surface);
    std::set<std::string> chars;
    for (const auto& line : lines)
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (kelva::platform::IsLeadByte(line[i])) chars.insert(line.substr(i, 2)), ++i;
    for (const auto& c : chars) {
        if (known.count(c) || lg::BucketNumber(lg::CharAt(c, 0), 188) < 0) continue;
        lg::wordlist::Word w;
        w.surface = c;
        w.reading = lg::SyllableCode(lg::BuiltInTables(), c) ? c : "カ";
        w.plain = true;
        d.words.push_back(w);
    }
    return d;
}

// Lines joined into pieces of about maxBytes (one line per piece for 0).
std::vector<std::string> Pieces(const std::vector<std::string>& lines, size_t maxBytes) {
    std::vector<std::string> pieces;
    for (const auto& line : lines) {
        if (pieces.empty() || maxBytes == 0 || pieces.back().size() + line.size() > maxBytes)
            pieces.emplace_back();
        else
            pieces.back() += "\n";
        pieces.back() += line;
    }
    return pieces;
}

void LNG_analyze_Throughput(benchmark::State& state) {
    const char* path = std::getenv("KELVA_JA_TEXT");
    const auto lines = LoadLines(path ? path : KELVA_DEFAULT_JA_TEXT);
    if (lines.empty()) {
        state.SkipWithError("no text");
        return;
    }
    const auto pieces = Pieces(lines, size_t(state.range(0)));
    size_t characters = 0, bytes = 0;
    for (const auto& line : lines) characters += Characters(line), bytes += line.size();

    // A lock and registry of its own, apart from any running instance.
    kelva::testing::PrivateRuntimeFolder runtime;
    kelva::testing::TempFolder folder("lgproc-bench");
    const std::string dictionary =
        folder.Write("qd7mlg6.dic", lg::wordlist::Build(BenchDictionary(lines)));
    LNG_INITPARAM init{};
    init.systemDictionary = dictionary.c_str();
    AnalysisContext* context = nullptr;
    if (LNG_analyzeInit(&context, &init) != 0) {
        state.SkipWithError("LNG_analyzeInit failed");
        return;
    }
    size_t failed = 0;
    for (auto _ : state) {
        for (const auto& piece : pieces) {
            LNG_ANALYZEPARAM p{};
            p.text = piece.c_str();
            failed += LNG_analyze(context, &p) != 0;
            benchmark::DoNotOptimize(p.result);
            std::free(p.result);
        }
    }
    LNG_analyzeEnd(context);
    state.SetItemsProcessed(int64_t(state.iterations() * characters));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["text_bytes"] = double(bytes);
    state.counters["calls"] = double(pieces.size());
    state.counters["failed_calls"] = double(failed) / double(state.iterations());
}
BENCHMARK(LNG_analyze_Throughput)->Arg(0)->Arg(4096)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
