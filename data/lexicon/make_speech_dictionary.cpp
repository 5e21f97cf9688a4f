// Generates the language system dictionary ("qd7mlg6.dic") from the
// installed speech lexicon package, with the lexicon's licence notice
// beside it and a report of every entry left out or simplified.
// Usage: make_speech_dictionary <lexicon folder> <grammar folder>
//            <counters.txt> <licence notice> <output .dic> <report>
//            [<own_words.txt>]
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_io.h"
#include "platform/mapped_file.h"
#include "speech_dictionary.h"
#include "sys_dic_reader.h"

namespace {

std::string ReadText(const std::string& path) { return kelva::platform::ReadWholeFileOrThrow(path); }

void WriteText(const std::string& path, std::string_view data) {
    kelva::platform::ReplaceFileOrThrow(path, data);
}

}  // namespace

// Exit status 2 means wrong usage and 1 a failed run, whether the lexicon could not be mapped or a
// later step threw.
int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr,
                     "usage: %s LEXICON_FOLDER GRAMMAR_FOLDER COUNTERS NOTICE OUTPUT REPORT "
                     "[OWN_WORDS]\n",
                     argv[0]);
        return 2;
    }
    const std::string lexicon = argv[1], grammar = argv[2], counters = argv[3], notice = argv[4],
                      output = argv[5], reportPath = argv[6];
    // Started before the inputs are read, so the reported time covers loading, generation and the
    // writing of the dictionary and its notice, but not of the report.
    const auto start = std::chrono::steady_clock::now();
    try {
        const std::string sysDic = lexicon + "/sys.dic";
        std::error_code ec;
        // A failed mapping comes back as an empty result with the reason in ec, not as an
        // exception, which lets the message name the package to install.
        auto mapping = kelva::platform::MappedView::MapReadOnly(sysDic, ec);
        if (!mapping) {
            std::fprintf(stderr,
                         "make_speech_dictionary: cannot read %s (%s).\n"
                         "The speech lexicon package open-jtalk-mecab-naist-jdic is needed: "
                         "run tools/install-deps.sh.\n",
                         sysDic.c_str(), ec.message().c_str());
            return 1;
        }
        // Both tables are parsed here, so a malformed line in either stops the run before any
        // output is replaced.
        kelva::data::LexiconMapper mapper(
            kelva::data::AccentConnections(ReadText(grammar + "/accent_connections.txt")),
            kelva::data::ReadCounterClasses(ReadText(counters)));
        kelva::data::GenerationReport report;
        // Own words are optional: argv[7] is read only when argc is 8, otherwise the list is
        // empty.
        const auto own = argc == 8 ? kelva::data::ReadOwnWords(ReadText(argv[7]))
                                   : std::vector<kelva::data::OwnWord>{};
        // The report is passed in to be filled during generation, so it can be formatted only
        // after this call. The mapping has to stay open while its bytes are read here.
        const auto bytes =
            kelva::data::MakeSpeechDictionary(mapping->Bytes(), mapper, report, own);
        // The view carries an explicit size, so zero bytes inside the dictionary do not cut it
        // short.
        WriteText(output,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        WriteText(output + ".copyright.txt",
                  "The language dictionary qd7mlg6.dic is generated from the NAIST Japanese "
                  "Dictionary for Open JTalk\n(Debian package open-jtalk-mecab-naist-jdic), "
                  "whose copyright notice and licence follow.\n\n" +
                      ReadText(notice));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string text = kelva::data::FormatReport(report);
        char summary[160];
        // snprintf is bounded by the buffer, so an overlong summary would be cut, not overrun it.
        std::snprintf(summary, sizeof summary, "file size: %zu bytes\ngeneration time: %.1f s\n",
                      bytes.size(), seconds);
        text += summary;
        WriteText(reportPath, text);
        // The text goes through "%s" because a percent sign in a report line would otherwise be
        // taken as a format.
        std::printf("%s", text.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_speech_dictionary: %s\n", e.what());
        return 1;
    }
}
