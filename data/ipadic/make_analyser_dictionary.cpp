// Generates the analyser's system dictionary ("QelConv.idx" with its data
// file "QelConv.dic"), its tables, variant rules and profile ("QEL.prf")
// from the installed IPA dictionary source, with the source's licence
// notice beside them and a report of every entry left out or simplified.
// Usage: make_analyser_dictionary <source folder> <licence notice>
//            <output folder> <report> [proper-noun cost limit [kana word cost limit]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "analyser_data.h"
#include "platform/cp932.h"
#include "platform/file_io.h"

namespace ip = kelva::data::ipadic;

int main(int argc, char** argv) {
    if (argc < 5 || argc > 7) {
        std::fprintf(stderr,
                     "usage: %s SOURCE_FOLDER NOTICE OUTPUT_FOLDER REPORT [PROPER_NOUN_COST_LIMIT "
                     "[KANA_WORD_COST_LIMIT]]\n",
                     argv[0]);
        return 2;
    }
    ip::Options options;
    options.properNounCostLimit = argc > 5 ? std::atoi(argv[5]) : 0;
    options.kanaWordCostLimit = argc > 6 ? std::atoi(argv[6]) : 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        ip::Report report;
        ip::GenerateFolder(argv[1], argv[2], argv[3], options, report);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string text = ip::FormatReport(report);
        char summary[160];
        std::snprintf(summary, sizeof summary, "generation time: %.1f s\n", seconds);
        text += summary;
        // The report is read by people: UTF-8.
        if (auto utf8 = kelva::platform::TryToUtf8(text)) text = *utf8;
        std::error_code ec;
        if (!kelva::platform::ReplaceFile(argv[4], text, ec)) {
            std::fprintf(stderr, "make_analyser_dictionary: cannot write %s: %s\n", argv[4],
                         ec.message().c_str());
            return 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_analyser_dictionary: %s\n", e.what());
        return 1;
    }
}
