// Speaks a phonetic string with a voice file into a WAV file, for listening
// to the synthesis and for timing it:
//   kelva_phonetic_wav [settings] VOICE.dic OUT.wav PHONETIC
//   kelva_phonetic_wav --test-voice OUT.dic
// Arguments are UTF-8; the phonetic string is spoken as code page 932, as
// the language library writes it. The second form writes the synthetic
// voice the tests use.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/wav_writer.h"
#include "qd7msy6.h"
#include "test_voice.h"

namespace {

void Usage(const char* self) {
    std::fprintf(
        stderr,
        "usage: %s [--mode N] [--speed N] [--speed-rate N] [--pitch N] [--intonation N]\n"
        "          [--volume N] [--tone N] [--emphasis N] [--mulaw] VOICE OUT.wav PHONETIC\n"
        "       %s --test-voice OUT.dic\n",
        self, self);
}

// One row per numeric option. Parsing fills in given and value; the setters run later, in table
// order, once the voice is open.
struct Setting {
    const char* option;
    SYT_ERROR (*set)(SynthesisInstance*, int);
    bool given = false;
    int value = 0;
};

bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // Checks in turn for empty text, trailing characters and the range. strtol returns LONG_MAX or
    // LONG_MIN on overflow, which the range refuses too. value is unchanged on failure.
    if (!*text || *end || v < -100 || v > 100) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

// Exits with 0 on success, 2 for bad arguments or a refused setting, and 1 when opening,
// generating or writing fails or an exception arrives.
int main(int argc, char** argv) {
    // The mode first: pitch and speed are kept per mode.
    std::vector<Setting> settings = {
        {"--mode", SYT_ModeSet},   {"--speed-rate", SYT_setSpeedRate},  {"--speed", SYT_SpeedSet},
        {"--pitch", SYT_PitchSet}, {"--intonation", SYT_setIntonation}, {"--volume", SYT_setVolume},
        {"--tone", SYT_setTone},   {"--emphasis", SYT_EmphasisSet},
    };
    bool muLaw = false;
    std::vector<std::string> args;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            // Taken as the second form only when it is the first of exactly two arguments;
            // otherwise it counts as a plain argument.
            if (arg == "--test-voice" && i + 1 < argc && argc == 3) {
                kelva::synthe::MakeTestVoice().Write(kelva::platform::FromUtf8(argv[i + 1]));
                return 0;
            }
            if (arg == "--mulaw") {
                muLaw = true;
                continue;
            }
            bool matched = false;
            for (Setting& s : settings) {
                if (arg != s.option) continue;
                if (i + 1 >= argc || !ParseInt(argv[i + 1], s.value)) {
                    std::fprintf(stderr, "%s needs a number\n", s.option);
                    return 2;
                }
                s.given = matched = true;
                // Steps over the number. arg is a copy, so the rest of this loop still compares
                // the option's name. A repeated option keeps its last value.
                ++i;
            }
            // Unknown options land here too: "--sped 5" beside the three needed arguments makes
            // five, which ends in the usage text.
            if (!matched) args.push_back(arg);
        }
        if (args.size() != 3) {
            Usage(argv[0]);
            return 2;
        }
        const std::string voice = kelva::platform::FromUtf8(args[0]);
        const std::string out = kelva::platform::FromUtf8(args[1]);
        const std::string phonetic = kelva::platform::FromUtf8(args[2]);

        int error = 0;
        // The third argument, 0 for mu-law and 1 otherwise, has to agree with bits below, which
        // describes the same samples in the WAV header.
        SynthesisInstance* synth = SYT_syntheInit(voice.c_str(), 1, muLaw ? 0 : 1, &error, "");
        if (!synth) {
            std::fprintf(stderr, "%s: voice not opened (%d)\n", args[0].c_str(), error);
            return 1;
        }
        // "--pitch 5 --mode 1" still sets the mode first, because the table's order counts and not
        // the command line's.
        for (const Setting& s : settings) {
            if (s.given && s.set(synth, s.value) != SYT_OK) {
                std::fprintf(stderr, "%s %d is not accepted\n", s.option, s.value);
                SYT_syntheEnd(synth);
                return 2;
            }
        }
        int rate = 0;
        SYT_getSampleFreq(synth, &rate);
        std::vector<uint8_t> pcm;
        std::vector<char> buffer(44100);
        // Processor time, not elapsed time. It covers the start call and the generation, but
        // neither opening the voice nor writing the file.
        std::clock_t cpu = std::clock();
        SYT_ERROR rc = SYT_generatePcmStart(synth, phonetic.c_str(), 0);
        // A failed start skips the loop and is reported below. SYT_OK lets the loop begin, but
        // from SYT_generatePcm it means the last piece, hence the break after the samples are
        // stored.
        while (rc == SYT_OK || rc == SYT_MORE) {
            int written = 0;
            rc = SYT_generatePcm(synth, buffer.data(), static_cast<int>(buffer.size()), &written);
            // Only the part filled in this round is kept. The max guards against a negative count,
            // which would put the range's end before its beginning.
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + std::max(written, 0));
            if (rc == SYT_OK) break;
        }
        double seconds = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        SYT_syntheEnd(synth);
        if (rc < 0) {
            std::fprintf(stderr, "generation failed (%d)\n", rc);
            return 1;
        }
        std::string why;
        const int bits = muLaw ? 8 : 16;
        if (!kelva::platform::WriteWav(out, pcm, static_cast<uint32_t>(rate), bits, why)) {
            std::fprintf(stderr, "cannot write %s: %s\n", args[1].c_str(), why.c_str());
            return 1;
        }
        // 44100 bytes of 16-bit sound are 22050 samples, or 1.000 s at 22050 Hz. A rate of 0
        // prints 0.0 instead of dividing by it.
        size_t samples = pcm.size() / (bits / 8);
        std::printf("wrote %s: %zu samples at %d Hz (%.3f s) in %.3f CPU s\n", args[1].c_str(),
                    samples, rate, rate ? static_cast<double>(samples) / rate : 0.0, seconds);
        return 0;
    } catch (const kelva::platform::EncodingError& e) {
        std::fprintf(stderr, "an argument has no code page 932 form: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // Both handlers come down to here after printing their message.
    return 1;
}
