// Speaks a sentence end to end through the staged speech libraries: the
// text becomes a phonetic string (language library), the phonetic string
// becomes 16-bit PCM (synthesis library), and the PCM is written as a WAV
// file. The language dictionary is the one the build generates into the
// program folder ("VOFILE/qd7mlg6.dic"). The voice is the program folder's
// VOFILE/voxa01.dic when the build rendered it, else the small synthetic
// test voice (phonemes it has no recording of are silent).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "qd7mlg6.h"
#include "qd7msy6.h"
#include "test_voice.h"
#include "wav_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEXT OUT.wav\n", argv[0]);
        return 2;
    }
    std::string text;
    try {
        text = kelva::platform::FromUtf8(argv[1]);
    } catch (const kelva::platform::EncodingError& e) {
        std::fprintf(stderr, "the text has no code page 932 form: %s\n", e.what());
        return 2;
    }

    kelva::synthe::testing::TempFolder folder;
    const std::string dictionary = kelva::platform::ProgramFolder() + "VOFILE/qd7mlg6.dic";
    if (!kelva::platform::PathExists(dictionary)) {
        std::fprintf(stderr, "the language dictionary %s is missing (the build generates it)\n",
                     dictionary.c_str());
        return 1;
    }
    std::string voice = kelva::platform::ProgramFolder() + "VOFILE/voxa01.dic";
    if (kelva::platform::PathExists(voice)) {
        std::printf("voice: %s\n", voice.c_str());
    } else {
        std::printf("voice: the synthetic test voice (no %s)\n", voice.c_str());
        voice = folder.Write("voxa01.dic", kelva::synthe::testing::TestVoiceBytes());
    }

    LNG_INITPARAM init{};
    init.systemDictionary = dictionary.c_str();
    AnalysisContext* context = nullptr;
    LNG_ERROR lrc = LNG_analyzeInit(&context, &init);
    if (lrc != LNG_OK) {
        std::fprintf(stderr, "language library: initialisation failed (%d)\n", lrc);
        return 1;
    }
    LNG_ANALYZEPARAM param{};
    param.text = text.c_str();
    param.unitMode = LNG_UNIT_WHOLE;
    lrc = LNG_analyzeEx(context, &param, 0, nullptr);
    std::string phonetic = param.result ? std::string(param.result, param.resultLength) : "";
    std::free(param.result);
    LNG_analyzeEnd(context);
    if (lrc != LNG_OK) {
        std::fprintf(stderr, "language library: analysis failed (%d)\n", lrc);
        return 1;
    }
    std::printf("phonetic string: %s\n",
                kelva::platform::TryToUtf8(phonetic).value_or("?").c_str());

    int error = 0;
    SynthesisInstance* synth = SYT_syntheInit(voice.c_str(), 1, 1, &error, "");
    if (!synth) {
        std::fprintf(stderr, "synthesis library: voice not opened (%d)\n", error);
        return 1;
    }
    int rate = 0;
    SYT_getSampleFreq(synth, &rate);
    std::vector<uint8_t> pcm;
    SYT_ERROR src = SYT_generatePcmStart(synth, phonetic.c_str(), 0);
    char chunk[4096];
    while (src == SYT_OK || src == 1) {
        int written = 0;
        src = SYT_generatePcm(synth, chunk, sizeof(chunk), &written);
        if (src < 0) break;
        pcm.insert(pcm.end(), chunk, chunk + written);
        if (src == SYT_OK) break;
    }
    SYT_syntheEnd(synth);
    if (src < 0) {
        std::fprintf(stderr, "synthesis library: generation failed (%d)\n", src);
        return 1;
    }
    std::string why;
    std::string outPath = kelva::platform::TryFromUtf8(argv[2]).value_or(argv[2]);
    if (!kelva::tools::WriteWav(outPath, pcm, static_cast<uint32_t>(rate), 16, why)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[2], why.c_str());
        return 1;
    }
    std::printf("wrote %s: %zu samples at %d Hz (%.2f s)\n", argv[2], pcm.size() / 2, rate,
                rate ? static_cast<double>(pcm.size()) / 2 / rate : 0.0);
    return 0;
}
