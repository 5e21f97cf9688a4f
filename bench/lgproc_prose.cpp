// The speech front end on real prose with the generated language
// dictionary: the phonetic string of each sentence (for the comparison
// with a peer reader, bench/front_end_agreement.py), or the throughput of
// LNG_analyze and the resident memory of the process with the dictionary
// loaded.
// Usage: lgproc_prose <qd7mlg6.dic> <sentences, UTF-8> phonetic
//        lgproc_prose <qd7mlg6.dic> <sentences, UTF-8> throughput [seconds]
//        lgproc_prose <qd7mlg6.dic> <sentences, UTF-8> dump   (the chosen words)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "qd7mlg6.h"

namespace {

// Looks for the first line of the process status that starts with the key. rfind with position 0
// can match at the start only, so it serves as a prefix test. The line comes back whole, with its
// unit; when nothing matches, the key with a question mark stands in, so the report still prints.
std::string StatusLine(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return line;
    return std::string(key) + " ?";
}

// CPU time of the whole process, all threads together. Time spent waiting does not count, and the
// callers use differences between two readings.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DICTIONARY SENTENCES phonetic|throughput [seconds]\n",
                     argv[0]);
        return 2;
    }
    std::vector<std::string> lines;
    size_t characters = 0;
    {
        std::ifstream in(argv[2]);
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            auto text = kelva::platform::TryFromUtf8(line);
            // A line that does not convert is kept as an empty text, so the phonetic output still
            // has one line for each non-empty input line and can be matched up by position.
            lines.push_back(text.value_or(""));
            // Counts characters, not bytes: NextChar moves from one character start to the next,
            // so カナ, four bytes in CP932, adds 2.
            for (size_t i = 0; i < lines.back().size();
                 i = kelva::platform::NextChar(lines.back(), i))
                ++characters;
        }
    }
    // Read after the sentences are in memory and before the dictionary is opened, so the growth up
    // to the later reading leaves the sentence list out.
    const std::string before = StatusLine("VmRSS:");
    LNG_INITPARAM init{};
    init.systemDictionary = argv[1];
    AnalysisContext* context = nullptr;
    if (LNG_analyzeInit(&context, &init) != LNG_OK) {
        std::fprintf(stderr, "LNG_analyzeInit failed for %s\n", argv[1]);
        return 1;
    }
    const std::string mode = argv[3];
    if (mode == "phonetic" || mode == "dump") {
        for (const auto& line : lines) {
            // Zeroed anew for each sentence: result starts as null, and freeing it is harmless
            // when a call sets none.
            LNG_ANALYZEPARAM p{};
            p.text = line.c_str();
            p.unitMode = LNG_UNIT_WHOLE;
            char* dump = nullptr;
            const int rc =
                mode == "dump" ? LNG_analyzeWithDPR(context, &p, &dump) : LNG_analyze(context, &p);
            if (dump) {
                std::printf("%s", kelva::platform::TryToUtf8(dump).value_or("?").c_str());
                LNG_DpResultFree(dump);
            }
            // The copy takes its length from resultLength. The result is released with free, while
            // the dump has a release function of its own.
            std::string out = p.result ? std::string(p.result, p.resultLength) : "";
            std::free(p.result);
            // A failed call prints its code after an exclamation mark, so a code of 5 gives !5. A
            // result that cannot be shown in UTF-8 prints as a question mark.
            const std::string shown = rc == LNG_OK
                                          ? kelva::platform::TryToUtf8(out).value_or("?")
                                          : std::string("!").append(std::to_string(rc));
            std::printf("%s\n", shown.c_str());
        }
    } else {
        const double seconds = argc > 4 ? std::atof(argv[4]) : 5.0;
        const std::string loaded = StatusLine("VmRSS:");
        const double start = CpuSeconds();
        size_t rounds = 0, failed = 0;
        // The clock is checked between rounds only, so each round covers all the sentences and the
        // run may go past the limit. With a limit of 5 s and rounds of 2 s, rounds start at 0, 2
        // and 4 s and the time used is 6 s.
        while (CpuSeconds() - start < seconds) {
            for (const auto& line : lines) {
                LNG_ANALYZEPARAM p{};
                p.text = line.c_str();
                failed += LNG_analyze(context, &p) != LNG_OK;
                std::free(p.result);
            }
            ++rounds;
        }
        const double used = CpuSeconds() - start;
        std::printf("%zu sentences, %zu characters, %zu rounds in %.2f s CPU, %zu failed calls\n",
                    lines.size(), characters, rounds, used, failed);
        // Divides by the time really used, not the time asked for: 10,000 characters in 3 rounds
        // over 6 s give 5,000 per second.
        std::printf("LNG_analyze: %.0f characters per second (one call per sentence)\n",
                    double(characters * rounds) / used);
        std::printf("before LNG_analyzeInit %s\nafter LNG_analyzeInit %s\nafter the runs %s\n%s\n",
                    before.c_str(), loaded.c_str(), StatusLine("VmRSS:").c_str(),
                    StatusLine("VmHWM:").c_str());
    }
    LNG_analyzeEnd(context);
    return 0;
}
