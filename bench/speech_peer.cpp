// Our speech against the peer command-line synthesiser on the same twenty
// sentences, in one run, repetitions interleaved:
//   taskset -c 7 build/bench/speech_peer build/dist/VOFILE/voxa01.dic HTSVOICE
//     bench/voice/sentences.txt bench/voice/sentences_text.txt [REPETITIONS]
// (one command line)
// Ours: the text through the language library (with the small test
// dictionary until the real one is built), and the sentence's phonetic
// string (written by hand, as the real dictionary gives it) through the
// synthesis library to PCM; CPU seconds of this thread per second of
// speech. The peer: its program on the text at the same sample rate with
// the same HTS voice; CPU seconds of the child per second of its speech.
// Also our time from starting generation to the first PCM handed out.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "qd7mlg6.h"
#include "qd7msy6.h"
#include "testing/test_support.h"
#include "word_list_dictionary.h"

namespace {

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double ChildrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<std::string> Lines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// The data chunk's length of a WAV file, in samples of 16 bits.
double WavSeconds(const std::string& path) {
    std::error_code ec;
    auto bytes = kelva::platform::ReadWholeFile(path, ec);
    if (!bytes || bytes->size() < 44) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
    uint32_t rate = b[24] | b[25] << 8 | b[26] << 16 | static_cast<uint32_t>(b[27]) << 24;
    return rate ? (bytes->size() - 44) / 2.0 / rate : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s VOICE.dic HTSVOICE PHONETIC.txt TEXT.txt [REPETITIONS]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<std::string> phonetic = Lines(argv[3]), text = Lines(argv[4]);
    const int repetitions = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
    if (phonetic.size() != text.size() || phonetic.empty()) {
        std::fprintf(stderr, "the two sentence files differ in length\n");
        return 2;
    }
    kelva::testing::TempFolder folder;
    std::string dictionary = folder.Path() + "qd7mlg6.dic";
    kelva::lgproc::wordlist::Write(
        dictionary, kelva::lgproc::wordlist::Build(kelva::lgproc::wordlist::Standard()));
    LNG_INITPARAM init{};
    init.systemDictionary = dictionary.c_str();
    AnalysisContext* context = nullptr;
    int error = 0;
    SynthesisInstance* synth = SYT_syntheInit(argv[1], 1, 1, &error, "");
    if (LNG_analyzeInit(&context, &init) != LNG_OK || !synth) {
        std::fprintf(stderr, "cannot open the dictionary or the voice (%d)\n", error);
        return 1;
    }
    int rate = 0;
    SYT_getSampleFreq(synth, &rate);
    const std::string peer = "/usr/bin/open_jtalk";
    const std::string peerDictionary = "/var/lib/mecab/dic/open-jtalk/naist-jdic";

    std::vector<double> oursRtf, peerRtf, ratios, firstChunk;
    std::vector<char> chunk(4096);
    for (int rep = 0; rep < repetitions; ++rep) {
        double oursCpu = 0, oursSeconds = 0, peerCpu = 0, peerSeconds = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // Ours.
            double cpu = ThreadCpu();
            std::string cp932 = kelva::platform::FromUtf8(text[i]);
            LNG_ANALYZEPARAM param{};
            param.text = cp932.c_str();
            param.unitMode = LNG_UNIT_WHOLE;
            LNG_analyzeEx(context, &param, 0, nullptr);
            std::free(param.result);
            std::string ph = kelva::platform::FromUtf8(phonetic[i]);
            auto start = std::chrono::steady_clock::now();
            bool first = true;
            size_t bytes = 0;
            SYT_ERROR rc = SYT_generatePcmStart(synth, ph.c_str(), 0);
            while (rc == SYT_OK || rc == 1) {
                int written = 0;
                rc = SYT_generatePcm(synth, chunk.data(), static_cast<int>(chunk.size()), &written);
                if (rc < 0) break;
                if (first && written > 0) {
                    firstChunk.push_back(
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count());
                    first = false;
                }
                bytes += written;
                if (rc == SYT_OK) break;
            }
            oursCpu += ThreadCpu() - cpu;
            oursSeconds += bytes / 2.0 / rate;

            // The peer.
            std::string in = folder.Write("in.txt", text[i]), out = folder.Path() + "out.wav";
            double before = ChildrenCpu();
            std::string why;
            auto pid = kelva::platform::StartProcess(
                peer,
                {"-x", peerDictionary, "-m", argv[2], "-s", std::to_string(rate), "-p",
                 std::to_string(rate / 200), "-ow", out, in},
                "", &why);
            if (pid < 0) {
                std::fprintf(stderr, "peer not started: %s\n", why.c_str());
                return 1;
            }
            kelva::platform::WaitForProcess(pid);
            peerCpu += ChildrenCpu() - before;
            peerSeconds += WavSeconds(out);
        }
        oursRtf.push_back(oursCpu / oursSeconds);
        peerRtf.push_back(peerCpu / peerSeconds);
        ratios.push_back(oursRtf.back() / peerRtf.back());
    }
    std::printf("%zu sentences x %d repetitions at %d Hz\n", text.size(), repetitions, rate);
    std::printf("ours: real-time factor %.5f (CPU s per s of speech)\n", Median(oursRtf));
    std::printf("peer: real-time factor %.5f\n", Median(peerRtf));
    std::printf("ours / peer: %.4f (median of the per-repetition ratios)\n", Median(ratios));
    std::printf("ours: first PCM after %.2f ms (median), %.2f ms (worst)\n",
                1000 * Median(firstChunk),
                1000 * *std::max_element(firstChunk.begin(), firstChunk.end()));
    SYT_syntheEnd(synth);
    LNG_analyzeEnd(context);
    return 0;
}
