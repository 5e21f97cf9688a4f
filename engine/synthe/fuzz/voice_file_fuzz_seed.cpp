// Writes small valid voices (each encoding) into the folder given, as the
// fuzzer's seed corpus.
#include <cstdio>
#include <string>

#include "test_voice.h"

using namespace kelva::synthe;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string folder = std::string(argv[1]) + "/";
    // One row per encoding; the mu-law voice is also the one with a nonzero leak, so that header
    // value varies in the corpus.
    struct {
        const char* name;
        voice_format::WaveEncoding encoding;
        uint16_t leak;
    } seeds[] = {{"linear.dic", voice_format::WaveEncoding::Linear16, 0},
                 {"mulaw.dic", voice_format::WaveEncoding::MuLaw, 20000},
                 {"reordered.dic", voice_format::WaveEncoding::MuLawReordered, 0}};
    for (const auto& s : seeds) {
        // Fresh options for each voice keep one row's values out of the next; tiny is set for all
        // three.
        TestVoiceOptions o;
        o.tiny = true;
        o.encoding = s.encoding;
        o.leak = s.leak;
        // The folder already ends in a slash, so the name is simply appended.
        MakeTestVoice(o).Write(folder + s.name);
    }
    return 0;
}
