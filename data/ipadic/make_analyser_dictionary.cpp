// Generates the analyser's system dictionary ("QelConv.idx" with its data
// file "QelConv.dic"), its tables, variant rules and profile ("QEL.prf")
// from the installed IPA dictionary source, with the source's licence
// notice beside them and a report of every entry left out or simplified.
// Usage: make_analyser_dictionary <source folder> <licence notice>
//            <output folder> <report> [proper-noun cost limit]
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "analyser_data.h"
#include "pavo_fixture.h"
#include "platform/cp932.h"
#include "platform/file_io.h"

namespace {

namespace ip = kelva::data::ipadic;

std::string ReadText(const std::string& path) {
    std::error_code ec;
    auto text = kelva::platform::ReadWholeFile(path, ec);
    if (!text) throw std::runtime_error("cannot read " + path + ": " + ec.message());
    return *text;
}

void WriteText(const std::string& path, std::string_view data) {
    std::error_code ec;
    if (!kelva::platform::ReplaceFile(path, data, ec))
        throw std::runtime_error("cannot write " + path + ": " + ec.message());
}

std::vector<std::string> CsvFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".csv") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: %s SOURCE_FOLDER NOTICE OUTPUT_FOLDER REPORT [PROPER_NOUN_COST_LIMIT]\n",
                     argv[0]);
        return 2;
    }
    const std::string source = argv[1], notice = argv[2], output = argv[3], reportPath = argv[4];
    ip::Options options;
    options.properNounCostLimit = argc == 6 ? std::atoi(argv[5]) : 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto csvs = CsvFiles(source);
        if (csvs.empty()) {
            std::fprintf(stderr,
                         "make_analyser_dictionary: no lexicon (*.csv) in %s.\n"
                         "The package mecab-ipadic is needed: run tools/install-deps.sh.\n",
                         source.c_str());
            return 1;
        }
        ip::Report report;
        std::vector<std::string> lines;
        for (const std::string& name : csvs) {
            auto part = ip::ConvertLines(ReadText(source + "/" + name), report);
            lines.insert(lines.end(), std::make_move_iterator(part.begin()),
                         std::make_move_iterator(part.end()));
        }
        const ip::Matrix matrix = ip::ReadMatrix(ReadText(source + "/matrix.def"));
        auto ids = [&](const char* name) {
            auto converted = ip::ConvertLines(ReadText(source + "/" + name), report);
            std::string text;
            for (auto& l : converted) text += l + "\n";
            return text;
        };
        const std::string leftIds = ids("left-id.def"), rightIds = ids("right-id.def");
        ip::Output data =
            ip::MakeAnalyserData(lines, matrix, leftIds, rightIds, options, report);
        lines.clear();

        // Everything is made in a staging folder beside the output and
        // renamed into place file by file.
        const std::string staging = output + "/.staging-" + std::to_string(getpid());
        kelva::platform::MakeFolder(output);  // may exist already
        if (!kelva::platform::MakeFolder(staging))
            throw std::runtime_error("cannot make " + staging);
        std::vector<kelva::pavo::testing::FixtureWord> words;
        words.reserve(data.words.size());
        for (auto& w : data.words)
            words.push_back(kelva::pavo::testing::FixtureWord{w.key, w.lc, w.rc, w.sc, w.pos, 0,
                                                              std::move(w.app), {}});
        data.words.clear();
        const std::string index = staging + "/" + ip::kIndexName;
        const std::string messages = kelva::pavo::testing::BuildDictionary(index, words);
        if (!messages.empty()) throw std::runtime_error("index builder: " + messages);
        std::remove((index + ".in").c_str());
        std::vector<std::string> files = {ip::kIndexName, "QelConv.dic"};
        for (auto& [name, text] : data.tables) {
            WriteText(staging + "/" + name, text);
            files.push_back(name);
        }
        WriteText(staging + "/QelConv-LICENSE.txt",
                  "The analyser's dictionary QelConv.idx and QelConv.dic and its tables are "
                  "generated from the IPA dictionary\n(Debian package mecab-ipadic), whose "
                  "copyright notice and licence follow.\n\n" +
                      ReadText(notice));
        files.push_back("QelConv-LICENSE.txt");
        for (const std::string& f : files) {
            if (std::rename((staging + "/" + f).c_str(), (output + "/" + f).c_str()) != 0)
                throw std::runtime_error("cannot move " + f + " into " + output);
        }
        rmdir(staging.c_str());

        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string text = ip::FormatReport(report);
        char summary[160];
        std::snprintf(summary, sizeof summary, "generation time: %.1f s\n", seconds);
        text += summary;
        // The report is read by people: UTF-8.
        if (auto utf8 = kelva::platform::TryToUtf8(text)) text = *utf8;
        WriteText(reportPath, text);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_analyser_dictionary: %s\n", e.what());
        return 1;
    }
}
