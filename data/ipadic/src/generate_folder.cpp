/*
 * Reads the lexicon folder into memory, has it mapped, and only then touches the output folder, so
 * an unreadable or missing lexicon leaves the output as it was. The CSV lines of all files are
 * joined into one list and mapped together with the matrix and the id files. The results are first
 * written under a staging folder and then renamed to their final names; a failure on the way
 * removes what is still staged and passes the exception on.
 */
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyser_data.h"
#include "pavo/dict_build.h"
#include "platform/file_io.h"

namespace kelva::data::ipadic {

namespace {

std::string ReadText(const std::string& path) { return kelva::platform::ReadWholeFileOrThrow(path); }

void WriteText(const std::string& path, std::string_view data) {
    kelva::platform::ReplaceFileOrThrow(path, data);
}

// A folder that cannot be opened gives an empty list, just like one without CSV files;
// GenerateFolder turns both into the same error.
std::vector<std::string> CsvFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".csv") == 0) names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting keeps the order of the lexicon lines the same from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void GenerateFolder(const std::string& source, const std::string& notice,
                    const std::string& output, const Options& options, Report& report) {
    const auto csvs = CsvFiles(source);
    if (csvs.empty())
        throw std::runtime_error("no lexicon (*.csv) in " + source +
                                 ": the package mecab-ipadic is needed (tools/install-deps.sh)");
    std::vector<std::string> lines;
    for (const std::string& name : csvs) {
        auto part = ConvertLines(ReadText(source + "/" + name), report);
        lines.insert(lines.end(), std::make_move_iterator(part.begin()),
                     std::make_move_iterator(part.end()));
    }
    const Matrix matrix = ReadMatrix(ReadText(source + "/matrix.def"));
    // Conversion losses in the id files go to a throwaway report, so that the caller's counts
    // speak of lexicon lines alone.
    auto ids = [&](const char* name) {
        Report ignored;
        std::string text;
        for (auto& l : ConvertLines(ReadText(source + "/" + name), ignored)) text += l + "\n";
        return text;
    };
    const std::string leftIds = ids("left-id.def"), rightIds = ids("right-id.def");
    Output data = MakeAnalyserData(lines, matrix, leftIds, rightIds, options, report);
    lines.clear();
    // The unknown-word definitions are optional: without them the analyser
    // keeps its own unknown-word cost.
    if (access((source + "/unk.def").c_str(), F_OK) == 0) {
        Report ignored;
        // Must follow MakeAnalyserData, which fills in report.costScale: at a scale of 50, an
        // unknown noun of cost 6000 becomes 120. The lines are appended to the profile text
        // already made.
        data.tables[kProfileName] +=
            UnknownWordCostLines(ConvertLines(ReadText(source + "/unk.def"), ignored), report.costScale);
    }

    // Everything is made in a staging folder inside the output and
    // renamed into place file by file.
    const std::string staging = output + "/.staging-" + std::to_string(getpid());
    kelva::platform::MakeFolder(output);  // may exist already
    // Thrown before the try block, so the cleanup never runs on a folder that this call did not
    // make.
    if (!kelva::platform::MakeFolder(staging))
        throw std::runtime_error("cannot make " + staging);
    try {
        std::vector<kelva::pavo::DictionaryWord> words;
        words.reserve(data.words.size());
        for (auto& w : data.words)
            words.push_back(kelva::pavo::DictionaryWord{w.key, w.lc, w.rc, w.sc, w.pos, 0,
                                                        std::move(w.app), {}});
        data.words.clear();
        const std::string index = staging + "/" + kIndexName;
        const std::string messages = kelva::pavo::BuildDictionary(index, words);
        // Removed before the messages are checked, because rmdir takes only an empty folder, also
        // after a refused build.
        std::remove((index + ".in").c_str());
        if (!messages.empty()) throw std::runtime_error("index builder: " + messages);
        std::vector<std::string> files = {kIndexName, kDataName};
        for (auto& [name, text] : data.tables) {
            WriteText(staging + "/" + name, text);
            files.push_back(name);
        }
        WriteText(staging + "/" + kNoticeName,
                  "The analyser's dictionary QelConv.idx and QelConv.dic and its tables are "
                  "generated from the IPA dictionary\n(Debian package mecab-ipadic), whose "
                  "copyright notice and licence follow.\n\n" +
                      ReadText(notice));
        files.push_back(kNoticeName);
        // Staging lies inside the output because rename cannot cross file systems. The index and
        // its data file go first, the notice last.
        for (const std::string& f : files) {
            if (std::rename((staging + "/" + f).c_str(), (output + "/" + f).c_str()) != 0)
                throw std::runtime_error("cannot move " + f + " into " + output);
        }
    } catch (...) {
        // Files never made or already moved make remove fail, which is ignored.
        for (const char* f : {kIndexName, kDataName}) std::remove((staging + "/" + f).c_str());
        for (auto& [name, text] : data.tables) std::remove((staging + "/" + name).c_str());
        std::remove((staging + "/" + kNoticeName).c_str());
        rmdir(staging.c_str());
        throw;
    }
    rmdir(staging.c_str());
}

}  // namespace kelva::data::ipadic
