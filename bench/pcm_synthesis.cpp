// The acoustic synthesis with the synthetic test voice, single thread:
//   taskset -c 7 build/bench/synthe_bench
// PcmThroughput: seconds of PCM made per CPU second (pcm_s_per_cpu_s)
// over a text of several sentences, at 16-bit and 8-bit output and in fast
// mode-1 speech, where every chunk is also time-scaled.
// FirstChunk: the time from starting generation on a new text to the first
// PCM handed out (one wave buffer of 44100 bytes, which the first chunk of
// each text fills or ends).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qd7msy6.h"
#include "test_voice.h"
#include "testing/test_support.h"

namespace {

// Phonetic strings in the phonemes the test voice holds.
const char* const kSentences[] = {
    "アサノ　ミ’セニ　ナ’ニカ　アル’ノ？",
    "カ’ナモ　ネ’コモ　イ’マス。",
    "ソ’ラニ　ト’ブ　ト’リオ　ミマ’シタ。",
    "ガ’ッコー　デ　ザ’ンネン　ナ　コ’トガ　アリマ’シタ、",
    "タ’ナカサンワ　マ’イニチ　ハ’シッテ　イ’マス。",
    "カゼ’ガ　ツ’ヨク　ナ’ッテ　キタ’ノデ、　モ’ー　カエリマ’ス。",
};

class Voice {
  public:
    Voice() : path_(folder_.Write("voice.dic", kelva::synthe::TestVoiceBytes())) {}
    const char* Path() const { return path_.c_str(); }

  private:
    kelva::testing::TempFolder folder_;
    std::string path_;
};

const Voice& TheVoice() {
    static const Voice voice;
    return voice;
}

SynthesisInstance* Open(bool use16Bit, int mode, int speed) {
    int error = 0;
    SynthesisInstance* h = SYT_syntheInit(TheVoice().Path(), 2, use16Bit ? 1 : 0, &error, "bench");
    if (h && mode == 1) SYT_ModeSet(h, 1);
    if (h) SYT_SpeedSet(h, speed);
    return h;
}

// Arguments: 16-bit output (1) or mu-law (0), mode, speed.
void PcmThroughput(benchmark::State& state) {
    const bool use16Bit = state.range(0) != 0;
    SynthesisInstance* h =
        Open(use16Bit, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    if (!h) return state.SkipWithError("voice not opened");
    std::string text;
    for (const char* s : kSentences) text += s;
    int rate = 0;
    SYT_getSampleFreq(h, &rate);
    std::vector<char> buffer(44100);
    double samples = 0;
    for (auto _ : state) {
        SYT_generatePcmStart(h, text.c_str(), 0);
        int rc = SYT_MORE;
        while (rc == SYT_MORE) {
            int written = 0;
            rc = SYT_generatePcm(h, buffer.data(), static_cast<int>(buffer.size()), &written);
            samples += use16Bit ? written / 2 : written;
        }
        if (rc != SYT_OK) state.SkipWithError("generation failed");
    }
    SYT_syntheEnd(h);
    // A rate counter is divided by the CPU time of the run.
    state.counters["pcm_s_per_cpu_s"] =
        benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(PcmThroughput)
    ->ArgNames({"16bit", "mode", "speed"})
    ->Args({1, 0, 6})
    ->Args({0, 0, 6})
    ->Args({1, 1, 10})
    ->Unit(benchmark::kMillisecond);

void FirstChunk(benchmark::State& state) {
    SynthesisInstance* h = Open(true, 0, 6);
    if (!h) return state.SkipWithError("voice not opened");
    std::vector<char> buffer(44100);
    size_t next = 0;
    for (auto _ : state) {
        const char* text = kSentences[next++ % std::size(kSentences)];
        SYT_PcmGenerateStart(h, text, 0, nullptr);
        int written = 0;
        int rc =
            SYT_PcmGenerate(h, buffer.data(), static_cast<int>(buffer.size()), &written, nullptr);
        if (rc < 0 || written == 0) state.SkipWithError("no first chunk");
        state.PauseTiming();
        SYT_PcmGenerateStop(h);
        state.ResumeTiming();
    }
    SYT_syntheEnd(h);
}
BENCHMARK(FirstChunk)->Unit(benchmark::kMicrosecond);

}  // namespace
