// The analyser with the generated dictionary over a Japanese text (UTF-8,
// one unit a line, each at most 255 characters), through its exported
// interface: kvo_analyze_string and the morph walk, reading every morph's
// surface, part of speech and first reading.
//   analyser_prose words PROFILE INDEX TEXT OUT   one line of morphs a line
//       (surface|reading|pos, tab-separated, UTF-8) for the agreement script
//   analyser_prose speed PROFILE INDEX TEXT [REPS] characters per second and
//       resident memory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "analyser_data.h"
#include "platform/cp932.h"
#include "qelanlz.h"

namespace {

// The first reading of a morph's application data (hiragana, CP932).
std::string FirstReading(const unsigned char* data) {
    // A morph without readings gives an empty string, which shows as "surface||pos" in the words
    // output.
    auto readings = kelva::data::ipadic::ReadingsOf(data);
    return readings.empty() ? std::string() : readings.front();
}

// Converts each line from UTF-8 to code page 932 and drops those that are empty or cannot be
// converted, so later output follows the kept units, not the line numbers of the file.
std::vector<std::string> ReadUnits(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> units;
    for (std::string line; std::getline(in, line);) {
        auto text = kelva::platform::TryFromUtf8(line);
        if (text && !text->empty()) units.push_back(*text);
    }
    return units;
}

// Finds the status line that starts with field, colon included, and reads the number after it:
// atol skips the blanks and stops before the unit, so "VmRSS:   5120 kB" gives 5120. Returns -1 if
// no line matches.
long ResidentKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s words|speed PROFILE INDEX TEXT [OUT|REPS]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    kvo_initdata init{argv[2], argv[3], nullptr};
    kvo_session session = nullptr;
    // Any status but zero means that no session was made.
    if (int r = kvo_create_on_initdata(&session, &init)) {
        std::fprintf(stderr, "session: status 0x%x\n", r);
        return 1;
    }
    const auto units = ReadUnits(argv[4]);
    size_t characters = 0;
    for (const auto& u : units) characters += kelva::platform::CharCount(u);
    // Reused for each morph. A unit of 255 characters is at most 510 bytes in code page 932, so a
    // surface taken from it fits.
    char surface[1024];
    unsigned char data[1024];
    std::string buffer;
    size_t failures = 0;
    if (mode == "words") {
        std::ofstream out(argc > 5 ? argv[5] : "/dev/stdout", std::ios::binary);
        for (const auto& u : units) {
            // The analyser gets a writable copy, so nothing it does to the text can change units.
            buffer = u;
            kvo_morph list = nullptr;
            std::string line;
            if (kvo_analyze_string(session, buffer.data(), int(buffer.size()), &list) != 0) {
                ++failures;
                // A failed unit still writes an empty line, which keeps output lines in step with
                // units.
                out << "\n";
                continue;
            }
            kvo_morph m = nullptr;
            kvo_get_first_morph(session, list, &m);
            // m is both the current morph and the place for the next one; the walk ends when it
            // becomes null.
            for (; m; kvo_get_next_morph_list(session, m, &m)) {
                int length = 0, pos = 0;
                kvo_morph_lex(session, m, surface, &length);
                kvo_morph_pos_code(session, m, &pos);
                kvo_morph_application_data(session, m, data);
                const std::string reading = FirstReading(data);
                if (!line.empty()) line += '\t';
                // The surface is cut by the returned length. Surface 国語 with reading こくご and code
                // 5 becomes "国語|こくご|5".
                line += std::string(surface, length) + "|" + reading + "|" + std::to_string(pos);
            }
            // The line is gathered in code page 932 and converted once; if that fails, an empty
            // line takes its place.
            out << kelva::platform::TryToUtf8(line).value_or("") << "\n";
        }
        std::fprintf(stderr, "%zu units, %zu characters, %zu failed\n", units.size(), characters,
                     failures);
    } else {
        // Any mode other than "words" runs the speed test.
        const int reps = argc > 5 ? std::atoi(argv[5]) : 3;
        std::vector<double> rates;
        size_t readings = 0;
        for (int rep = 0; rep < reps; ++rep) {
            const auto start = std::chrono::steady_clock::now();
            for (const auto& u : units) {
                buffer = u;
                kvo_morph list = nullptr;
                if (kvo_analyze_string(session, buffer.data(), int(buffer.size()), &list) != 0) {
                    // Adds up over all runs: two failing units in three runs are reported as 6.
                    ++failures;
                    continue;
                }
                kvo_morph m = nullptr;
                kvo_get_first_morph(session, list, &m);
                for (; m; kvo_get_next_morph_list(session, m, &m)) {
                    int length = 0;
                    kvo_morph_lex(session, m, surface, &length);
                    kvo_morph_application_data(session, m, data);
                    // The sum is printed at the end, so the reading work has a visible result.
                    readings += FirstReading(data).size();
                }
            }
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The count covers all units, failed ones included, so each run divides the same
            // number.
            rates.push_back(characters / s);
            std::printf("run %d: %.0f characters/s\n", rep + 1, characters / s);
        }
        // The median is taken by position, so the rates must be in order: three runs use index 1,
        // four use index 2, the upper of the middle pair.
        std::sort(rates.begin(), rates.end());
        // Memory is read while the session is still open, so what it holds is counted; VmHWM is
        // the peak and VmRSS the current size.
        std::printf("median %.0f characters/s over %zu characters; %zu failed; VmHWM %ld kB, "
                    "VmRSS %ld kB (%zu reading bytes)\n",
                    rates[rates.size() / 2], characters, failures, ResidentKb("VmHWM:"),
                    ResidentKb("VmRSS:"), readings);
    }
    kvo_destroy(session);
    return 0;
}
