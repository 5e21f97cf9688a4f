// Builds the voice dictionary from the HTS voice, during the build:
//   kelva_make_voice HTSVOICE OUTFOLDER [--tiny] [--threads N]
// writes OUTFOLDER/voxa01.dic and the voice's licence notice beside it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/file_io.h"
#include "voice_maker.h"

// Returns 2 for bad arguments and 1 for an exception during the work. The dictionary is written
// before the notice, so a failure at the notice returns 1 with the dictionary already in place.
int main(int argc, char** argv) {
    using namespace kelva::voice_data;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s HTSVOICE OUTFOLDER [--tiny] [--threads N]\n", argv[0]);
        return 2;
    }
    VoiceMakerOptions options;
    options.htsVoice = argv[1];
    std::string folder = argv[2];
    // An empty folder stays empty, so the output names remain relative to the current folder
    // instead of starting at the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // hardware_concurrency may return 0 when the number is unknown.
    options.threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--tiny") {
            options.tiny = true;
        } else if (a == "--threads" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, which becomes one thread, as do negative
            // values. A final --threads without a value falls through to the unknown argument.
            options.threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    try {
        auto wall = std::chrono::steady_clock::now();
        std::clock_t cpu = std::clock();
        VoiceMakerReport report;
        size_t shown = 0;
        auto builder = MakeVoice(options, report, [&](size_t done, size_t total) {
            // Reports about every tenth of the words and the end: with 250 words, once 25 more
            // than last shown are done. Below ten words the step is 0 and each call prints.
            if (done == total || done >= shown + total / 10) {
                std::printf("voice: %zu of %zu words rendered\n", done, total);
                std::fflush(stdout);
                shown = done;
            }
        });
        kelva::platform::MakeFolder(folder);
        builder.Write(folder + "voxa01.dic");
        std::error_code ec;
        std::string licence =
            options.htsVoice.substr(0, options.htsVoice.find_last_of('/') + 1) + "COPYRIGHT.txt";
        auto text = kelva::platform::ReadWholeFile(licence, ec);
        std::string notice =
            "The voice in voxa01.dic is rendered from the HTS voice tohoku-f01 (neutral):\n"
            "HTS voice tohoku-f01 (c) 2015 Ito-Nose Laboratory, Tohoku University,\n"
            "licensed under the Creative Commons Attribution 4.0 licence\n"
            "(http://creativecommons.org/licenses/by/4.0/). Changed: rendered word by word at a\n"
            "flat pitch, resampled, and cut into units.\n\n";
        // A licence text that can't be read is no error; the notice then has just the lines above.
        if (text) notice += *text;
        if (!kelva::platform::ReplaceFile(folder + "voxa01-LICENSE.txt", notice, ec))
            throw std::runtime_error("cannot write the licence notice: " + ec.message());
        double wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        // The floor of 1e-9 keeps the logarithm finite for a silent voice, shown as -180 dBFS; a
        // peak of 0.5 shows as -6.0.
        std::printf(
            "voice: %zu units, %.1f s of speech, peak %.1f dBFS, %zu of %zu consonant contexts; "
            "%.1f s wall, %.1f s CPU on %u threads\n",
            report.units, report.seconds, 20 * std::log10(std::max(report.peak, 1e-9)),
            report.coveredTriples, report.wantedTriples, wallSeconds,
            static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC, options.threads);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voice: %s\n", e.what());
        return 1;
    }
}
