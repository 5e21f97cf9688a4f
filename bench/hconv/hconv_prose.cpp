// The hiragana engine with the generated dictionaries over a Japanese text
// (UTF-8, one unit a line), through its exports: HConvConvert at grade 0,
// every record's first reading and grade read out. A line longer than the
// engine's 254 bytes goes in pieces, each cut after the last "、" or "。"
// that fits, else at the last whole character.
//   hconv_prose readings FOLDER TEXT OUT   one line of records a line
//       (surface|reading|0, tab-separated, UTF-8) for bench/ipadic/agreement.py
//   hconv_prose speed FOLDER TEXT [REPS] [FORM]   characters per second and
//       resident memory: every record's reading and grade read out, or with
//       FORM (hiragana, ruby, roman) the whole form made at grade 0
//   hconv_prose hiragana|ruby|roman FOLDER TEXT OUT [GRADE]   the text in
//       one of the engine's forms (engine_outputs.h), line for line, UTF-8;
//       GRADE (default 0) is the reader's grade for hiragana and ruby
//   hconv_prose words FOLDER WORDS OUT   each word's hiragana reading spelled
//       in roman letters as one kana text
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_outputs.h"
#include "platform/cp932.h"
#include "qelconv.h"

namespace {

constexpr size_t kPiece = 254;

std::vector<std::string> Pieces(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        std::string_view rest(line.data() + at, line.size() - at);
        size_t cut = kelva::platform::TruncatedLength(rest, kPiece);
        if (cut < rest.size()) {
            size_t best = 0;
            for (size_t i = 0; i < cut; i = kelva::platform::NextChar(rest, i)) {
                const std::string_view c = rest.substr(i, 2);
                if (c == "、" || c == "。") best = i + 2;
            }
            if (best) cut = best;
        }
        out.emplace_back(rest.substr(0, cut));
        at += cut;
    }
    return out;
}

using kelva::bench::EngineOutput;

EngineOutput FormOf(const std::string& name) {
    return name == "hiragana" ? EngineOutput::kHiragana
           : name == "ruby"   ? EngineOutput::kRuby
                              : EngineOutput::kRoman;
}

long ResidentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr, "usage: %s readings|speed|hiragana|ruby|roman FOLDER TEXT [OUT|REPS] [GRADE]\n",
            argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (HConvInit(argv[2]) != 1) {
        std::fprintf(stderr, "HConvInit: error %u\n", HConvGetError());
        return 1;
    }
    std::vector<std::vector<std::string>> lines;
    size_t characters = 0;
    {
        std::ifstream in(argv[3], std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            auto text = kelva::platform::TryFromUtf8(line);
            lines.push_back(Pieces(text.value_or("")));
            characters += kelva::platform::CharCount(text.value_or(""));
        }
    }
    std::string buffer;
    size_t failures = 0;
    if (mode == "readings") {
        std::ofstream out(argc > 4 ? argv[4] : "/dev/stdout", std::ios::binary);
        for (const auto& pieces : lines) {
            std::string line;
            for (const std::string& piece : pieces) {
                buffer = piece;
                HConvPhrase* r = nullptr;
                if (HConvConvert(buffer.data(), 0, 0, &r) != 1) {
                    ++failures;
                    continue;
                }
                for (; r; r = r->next) {
                    if (!line.empty()) line += '\t';
                    line += std::string(r->surface) + "|" +
                            (r->readingCount ? r->readings[0] : "") + "|0";
                }
            }
            out << kelva::platform::TryToUtf8(line).value_or("") << "\n";
        }
        std::fprintf(stderr, "%zu lines, %zu characters, %zu pieces failed\n", lines.size(),
                     characters, failures);
    } else if (mode == "words") {
        HConvPhraseRomeEnv(kelva::bench::kRomanOptions);
        std::ofstream out(argc > 4 ? argv[4] : "/dev/stdout", std::ios::binary);
        for (const auto& pieces : lines) {
            const std::string word = pieces.empty() ? std::string() : pieces[0];
            out << kelva::platform::TryToUtf8(word).value_or("") << '\t'
                << kelva::bench::RomanOfWord(word) << "\n";
        }
    } else if (mode == "hiragana" || mode == "ruby" || mode == "roman") {
        const EngineOutput form = FormOf(mode);
        const int grade = argc > 5 ? std::atoi(argv[5]) : 0;
        HConvPhraseRomeEnv(kelva::bench::kRomanOptions);
        std::ofstream out(argc > 4 ? argv[4] : "/dev/stdout", std::ios::binary);
        for (const auto& pieces : lines) {
            std::string line;
            for (const std::string& piece : pieces) {
                if (!kelva::bench::ConvertPiece(piece, form, grade, line)) {
                    ++failures;
                    line += piece;  // kept as it is
                }
            }
            out << kelva::platform::TryToUtf8(line).value_or("") << "\n";
        }
        std::fprintf(stderr, "%zu lines, %zu characters, %zu pieces failed\n", lines.size(),
                     characters, failures);
    } else {
        const int reps = argc > 4 ? std::atoi(argv[4]) : 3;
        const char* formName = argc > 5 ? argv[5] : nullptr;
        const EngineOutput form = FormOf(formName ? formName : "");
        HConvPhraseRomeEnv(kelva::bench::kRomanOptions);
        std::vector<double> rates;
        size_t bytes = 0;
        for (int rep = 0; rep < reps; ++rep) {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& pieces : lines) {
                for (const std::string& piece : pieces) {
                    if (formName) {  // a whole text form
                        buffer.clear();
                        if (!kelva::bench::ConvertPiece(piece, form, 0, buffer)) ++failures;
                        bytes += buffer.size();
                        continue;
                    }
                    buffer = piece;
                    HConvPhrase* r = nullptr;
                    if (HConvConvert(buffer.data(), 0, 0, &r) != 1) {
                        ++failures;
                        continue;
                    }
                    for (; r; r = r->next)
                        bytes += r->grade + (r->readingCount ? std::strlen(r->readings[0]) : 0);
                }
            }
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            rates.push_back(characters / s);
            std::printf("run %d: %.0f characters/s\n", rep + 1, characters / s);
        }
        std::sort(rates.begin(), rates.end());
        std::printf(
            "median %.0f characters/s over %zu characters; %zu failed; VmHWM %ld kB, "
            "VmRSS %ld kB (%zu bytes read out)\n",
            rates[rates.size() / 2], characters, failures, ResidentKb("VmHWM:"),
            ResidentKb("VmRSS:"), bytes);
    }
    HConvTerm();
    return 0;
}
