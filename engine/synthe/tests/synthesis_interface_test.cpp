/*
 * Drives the synthesis library both through its SYT_ exports and through SynthesisInstance
 * directly: opening a voice, starting a text, pulling PCM until the result is no longer SYT_MORE,
 * stopping and ending. The fixture and the failure test put their own ChunkPipeline under the
 * instance, so that the expected byte counts follow from the number of codes, the speech rate and
 * the sample rate alone. A chunk is planned first and rendered after, and the test pipelines carry
 * the planned length from one step to the other. Settings, generation states, rate tables, mark
 * records and setting changes from a second thread are checked around that loop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pcm_buffer.h"
#include "qd7mlg6.h"
#include "qd7msy6.h"
#include "synthesis_factors.h"
#include "synthesis_instance.h"
#include "test_voice.h"
#include "testing/test_support.h"

using namespace kelva::synthe;
using kelva::testing::TempFolder;

namespace {

// Three chunks of 6, 7 and 3 codes, in phonemes the test voice holds.
const char kText[] = "カナ　ネコ、アサノ　ミセ。ムネ。";
// The space and the closing mark count as codes too: カナ, the space, ネコ and 、 make 6. Expected PCM
// sizes are summed from these counts, so a change to kText needs a change here.
const int kChunkCodes[] = {6, 7, 3};

// The pull loop's tests run over a pipeline of their own, so that they
// check the loop and not what the stages make of a text: it cuts the text
// into its real chunks (voice commands included) and renders each as
// silence of 100 ms per code at the normal rate, scaled by the speech rate.
class CodeCountingPipeline : public ChunkPipeline {
  public:
    // Only the sample rate is copied out of the voice, so the pipeline keeps no reference to the
    // dictionary.
    explicit CodeCountingPipeline(const VoiceDictionary& voice) : rate_(voice.SampleRate()) {}
    bool PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                       ChunkPlan& plan) override {
        // False means that no chunk was read, which ends the text. samples_ then still holds the
        // length of the chunk before, so Render must not follow a false result.
        if (!ReadChunk(text, plan.chunk)) return false;
        // The snapshot fixes the settings for this chunk. The length below is worked out from the
        // plan and not from the live settings, which another thread may change meanwhile.
        plan.settings = settings.Snapshot();
        // Six codes at the default rate 8.75 give 100 x 6 x 7 / 8.75 = 480 ms, which is 7680
        // samples at 16 kHz.
        double ms = 100.0 * plan.chunk.codes.size() * 7.0 / plan.settings.speechRate;
        samples_ = static_cast<uint64_t>(std::llround(ms * rate_ / 1000.0));
        return true;
    }
    // The plan argument is ignored and the length comes from samples_, so each chunk has to be
    // rendered before the next one is planned.
    bool Render(const ChunkPlan&, PcmBuffer& out) override { return out.AppendSilence(samples_); }

  private:
    uint32_t rate_;
    uint64_t samples_ = 0;  // of the chunk last planned
};

// Has the form of the factory that Create takes: it gets the opened voice and hands over ownership
// of the pipeline.
std::unique_ptr<ChunkPipeline> MakeCodeCounting(const VoiceDictionary& v) {
    return std::make_unique<CodeCountingPipeline>(v);
}

// GoogleTest builds a new fixture for each test, so h_ starts out null and dir_ is a folder of the
// test's own. A test that ends its instance itself must set h_ back to null, or TearDown would end
// it a second time.
class Synthesis : public ::testing::Test {
  protected:
    // An instance over the code-counting pipeline, driven through the
    // exports like one made by SYT_syntheInit.
    SynthesisInstance* Open(int use16Bit = 1, const TestVoiceOptions& o = {}) {
        path_ = dir_.Write("voice.dic", TestVoiceBytes(o));
        // Starts at a value other than SYT_OK, so the check below passes only if Create has
        // written its result.
        int error = 1;
        // release() gives up the unique_ptr's ownership. From here the raw handle belongs to the
        // test and is given back through SYT_syntheEnd.
        SynthesisInstance* h =
            SynthesisInstance::Create(path_, use16Bit != 0, error, VoiceFileRegistry::Process(),
                                      MakeCodeCounting)
                .release();
        EXPECT_EQ(error, SYT_OK);
        return h;
    }
    // Runs after a failed ASSERT as well, and before dir_ is destroyed, so the instance is ended
    // while the folder object that holds its voice file still exists.
    void TearDown() override {
        if (h_) {
            EXPECT_EQ(SYT_syntheEnd(h_), SYT_OK);
        }
    }

    TempFolder dir_;
    std::string path_;
    SynthesisInstance* h_ = nullptr;
};

// 100 ms of silence per code at the normal rate (7.0), 16 kHz, in the
// code-counting pipeline; the default speed 6 has the rate 8.75.
size_t ChunkSamples(int codes) {
    // 100 ms x 7 / 8.75 is 80 ms a code, and 80 ms at 16 samples per ms is 1280. The result counts
    // samples, so callers multiply by 2 for 16-bit PCM. It holds only at the default speed and at
    // 16 kHz.
    return static_cast<size_t>(codes) * 1280;
}

// What a run of pull calls gave: results and sizes have one entry per call, in call order, and pcm
// joins the bytes of all of them.
struct Pulled {
    std::vector<int> results;
    std::vector<int> sizes;
    std::vector<uint8_t> pcm;
};

// Calls the export that matches the kind of start until a result other than SYT_MORE comes. An
// error ends the loop as well, so results.back() is the code that ended the run.
Pulled PullAll(SynthesisInstance* h, int bufferSize, bool marks = false) {
    Pulled out;
    std::vector<char> buffer(bufferSize);
    // The cap stops a loop that never finishes. It has to stay above the longest real run:
    // one-byte buffers over the 40960 bytes of kText need about 41000 calls.
    for (int i = 0; i < 100000; ++i) {
        int written = -1;
        int rc = marks ? SYT_PcmGenerate(h, buffer.data(), bufferSize, &written, nullptr)
                       : SYT_generatePcm(h, buffer.data(), bufferSize, &written);
        out.results.push_back(rc);
        out.sizes.push_back(written);
        // written starts at -1 for each call, and a call that leaves it so must not produce a
        // range that ends before it begins.
        out.pcm.insert(out.pcm.end(), buffer.begin(), buffer.begin() + std::max(written, 0));
        if (rc != SYT_MORE) break;
    }
    return out;
}

}  // namespace

// Each case spoils one thing about an otherwise good call. Bad arguments, a file that is missing
// or has a bad header, and a voice with unsupported voice bits each have their own error code.
TEST_F(Synthesis, InitRefusesBadArgumentsAndVoiceFiles) {
    std::string good = dir_.Write("good.dic", TestVoiceBytes({.tiny = true}));
    std::vector<uint8_t> badHeader = TestVoiceBytes({.tiny = true});
    badHeader[2] = 9;
    std::string bad = dir_.Write("bad.dic", badHeader);
    std::string bits0 = dir_.Write("bits0.dic", TestVoiceBytes({.voiceBits = 0, .tiny = true}));
    std::string bits3 = dir_.Write("bits3.dic", TestVoiceBytes({.voiceBits = 3, .tiny = true}));
    std::string missing = dir_.File("missing.dic");
    struct Case {
        const char* path;
        int flags;
        const char* info;
        int error;
    } cases[] = {
        {good.c_str(), 0, "info", SYT_ERR_PARAMETER},
        {good.c_str(), 2, nullptr, SYT_ERR_PARAMETER},
        {nullptr, 2, "info", SYT_ERR_PARAMETER},
        {missing.c_str(), 2, "info", SYT_ERR_VOICE_FILE},
        {bad.c_str(), 2, "info", SYT_ERR_VOICE_FILE},
        {bits0.c_str(), 2, "info", SYT_ERR_SYNTHESIS},
        {bits3.c_str(), 2, "info", SYT_ERR_SYNTHESIS},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a code left by the case before cannot satisfy the check.
        int error = 0;
        EXPECT_EQ(SYT_syntheInit(c.path, c.flags, 1, &error, c.info), nullptr);
        EXPECT_EQ(error, c.error) << (c.path ? c.path : "null");
    }
    // The error pointer may be null.
    EXPECT_EQ(SYT_syntheInit(bad.c_str(), 2, 1, nullptr, "info"), nullptr);
    // The refused files must leave nothing registered. The registry is shared by the whole
    // process, so an instance left open by a test that ran earlier would fail this check too.
    EXPECT_EQ(VoiceFileRegistry::Process().EntryCount(), 0u);
    EXPECT_EQ(SYT_syntheEnd(nullptr), SYT_ERR_PARAMETER);
}

TEST_F(Synthesis, PullLoopHandsOutEveryChunkAt16And8Bits) {
    for (int use16 : {1, 0}) {
        SCOPED_TRACE(use16);
        h_ = Open(use16);
        ASSERT_NE(h_, nullptr);
        int rate = 0;
        EXPECT_EQ(SYT_getSampleFreq(h_, &rate), SYT_OK);
        EXPECT_EQ(rate, 16000);
        ASSERT_EQ(SYT_generatePcmStart(h_, kText, 0), SYT_OK);
        const int bytesPerSample = use16 ? 2 : 1;
        // 4000 does not divide the total, so the last call has a remainder to return. At 16 bits
        // 40960 bytes make ten full buffers and 960 bytes; at 8 bits 20480 make five and 480.
        Pulled p = PullAll(h_, 4000);
        size_t expected = 0;
        for (int codes : kChunkCodes) expected += ChunkSamples(codes) * bytesPerSample;
        ASSERT_EQ(p.pcm.size(), expected);
        // Every call but the last fills the buffer and returns 1; the last
        // returns 0 with the remainder.
        for (size_t i = 0; i + 1 < p.results.size(); ++i) {
            EXPECT_EQ(p.results[i], SYT_MORE);
            EXPECT_EQ(p.sizes[i], 4000);
        }
        EXPECT_EQ(p.results.back(), SYT_OK);
        EXPECT_EQ(p.sizes.back(), static_cast<int>(expected % 4000));
        const uint8_t silence = use16 ? 0x00 : 0xFF;  // mu-law of 0 is 0xFF
        EXPECT_EQ(std::count(p.pcm.begin(), p.pcm.end(), silence), static_cast<long>(expected));
        // The end does not change the state: further calls give 0 and no bytes.
        int written = -1;
        char buf[16];
        EXPECT_EQ(SYT_generatePcm(h_, buf, sizeof buf, &written), SYT_OK);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(SYT_generatePcmStop(h_), SYT_OK);
        EXPECT_EQ(SYT_syntheEnd(h_), SYT_OK);
        h_ = nullptr;
    }
}

TEST_F(Synthesis, ChunksComeOneAtATimeAndBuffersOfAnySizeGiveTheSamePcm) {
    h_ = Open();
    size_t total = 0;
    for (int codes : kChunkCodes) total += 2 * ChunkSamples(codes);
    // The sizes cover single bytes, an odd size that splits samples, the first chunk exactly (6 x
    // 1280 x 2 = 15360), one byte more, and a buffer larger than the whole text. 4096 divides the
    // total of 40960, so there the last full buffer still returns SYT_MORE and a further call ends
    // the text with no bytes.
    for (int size : {1, 7, 4096, 15360, 15361, 1 << 20}) {
        // Starts again without a stop: plain generation that has run to its end accepts a new
        // plain start. The length is given in bytes here, while other starts pass 0 for the same
        // null-terminated text.
        ASSERT_EQ(SYT_generatePcmStart(h_, kText, static_cast<int>(std::strlen(kText))), SYT_OK);
        Pulled p = PullAll(h_, size);
        EXPECT_EQ(p.pcm.size(), total) << size;
        EXPECT_EQ(p.results.back(), SYT_OK) << size;
    }
    // A buffer that holds exactly the first chunk: 1 with the chunk, as the
    // loop does not look ahead; the next call starts the next chunk.
    ASSERT_EQ(SYT_generatePcmStart(h_, kText, 0), SYT_OK);
    std::vector<char> buf(2 * ChunkSamples(6));
    int written = 0;
    EXPECT_EQ(SYT_generatePcm(h_, buf.data(), static_cast<int>(buf.size()), &written), SYT_MORE);
    EXPECT_EQ(written, static_cast<int>(buf.size()));
    // A zero-sized buffer only says that more follows.
    EXPECT_EQ(SYT_generatePcm(h_, nullptr, 0, &written), SYT_MORE);
    EXPECT_EQ(written, 0);
}

// Plain generation and generation with marks exclude each other. Once one has been started, the
// other's start, pull and stop give SYT_ERR_STATE and leave the running one as it was, so the next
// matching call still works.
TEST_F(Synthesis, GenerationStatesAndTheirCodes) {
    h_ = Open();
    char buf[64];
    int written = 0;
    LNG_DIVIDEDTEXT* none = nullptr;
    SYT_MARKINFO info{};
    // Idle: nothing to generate or stop.
    EXPECT_EQ(SYT_generatePcm(h_, buf, 64, &written), SYT_ERR_STATE);
    EXPECT_EQ(SYT_PcmGenerate(h_, buf, 64, &written, &info), SYT_ERR_STATE);
    EXPECT_EQ(SYT_generatePcmStop(h_), SYT_ERR_STATE);
    EXPECT_EQ(SYT_PcmGenerateStop(h_), SYT_ERR_STATE);
    // Plain generation.
    EXPECT_EQ(SYT_generatePcmStart(h_, kText, 0), SYT_OK);
    EXPECT_EQ(SYT_PcmGenerateStart(h_, kText, 0, none), SYT_ERR_STATE);
    EXPECT_EQ(SYT_PcmGenerate(h_, buf, 64, &written, &info), SYT_ERR_STATE);
    EXPECT_EQ(SYT_PcmGenerateStop(h_), SYT_ERR_STATE);
    EXPECT_EQ(SYT_generatePcm(h_, buf, 64, &written), SYT_MORE);
    EXPECT_EQ(SYT_generatePcmStop(h_), SYT_OK);
    EXPECT_EQ(SYT_generatePcm(h_, buf, 64, &written), SYT_ERR_STATE);
    // Generation with marks.
    EXPECT_EQ(SYT_PcmGenerateStart(h_, kText, 0, none), SYT_OK);
    // A plain start is accepted over plain generation but not over generation with marks, which
    // has to be stopped first.
    EXPECT_EQ(SYT_generatePcmStart(h_, kText, 0), SYT_ERR_STATE);
    EXPECT_EQ(SYT_generatePcm(h_, buf, 64, &written), SYT_ERR_STATE);
    EXPECT_EQ(SYT_generatePcmStop(h_), SYT_ERR_STATE);
    Pulled p = PullAll(h_, 4096, true);
    EXPECT_EQ(p.results.back(), SYT_OK);
    EXPECT_EQ(SYT_PcmGenerateStop(h_), SYT_OK);
    // Bad arguments.
    EXPECT_EQ(SYT_generatePcmStart(nullptr, kText, 0), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_generatePcmStart(h_, nullptr, 0), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_generatePcmStart(h_, "", 0), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_generatePcmStart(h_, kText, -1), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_PcmGenerateStart(h_, "", 0, none), SYT_ERR_PARAMETER);
    // Set to a value other than 0 to show that the byte count is cleared even when the handle is
    // null.
    written = 5;
    EXPECT_EQ(SYT_generatePcm(nullptr, buf, 64, &written), SYT_ERR_PARAMETER);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(SYT_generatePcmStop(nullptr), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_PcmGenerate(nullptr, buf, 64, &written, &info), SYT_ERR_PARAMETER);
    // A failed start leaves the instance idle.
    EXPECT_EQ(SYT_generatePcm(h_, buf, 64, &written), SYT_ERR_STATE);
}

TEST_F(Synthesis, RestartSpeaksOnlyTheNewText) {
    h_ = Open();
    ASSERT_EQ(SYT_generatePcmStart(h_, kText, 0), SYT_OK);
    char buf[100];
    int written = 0;
    // Takes 100 of the first chunk's 15360 bytes, so plenty of the old text is still waiting when
    // the new start comes.
    ASSERT_EQ(SYT_generatePcm(h_, buf, sizeof buf, &written), SYT_MORE);
    // "ア。" is one chunk of two codes.
    ASSERT_EQ(SYT_generatePcmStart(h_, "ア。イ", 3), SYT_OK);
    // The buffer is far larger than the 5120 bytes expected, so a single call ends the text. Bytes
    // left over from the old text would show in the size.
    Pulled p = PullAll(h_, 1 << 16);
    EXPECT_EQ(p.pcm.size(), 2 * ChunkSamples(2));
    EXPECT_EQ(p.results, (std::vector<int>{SYT_OK}));
}

TEST_F(Synthesis, SpeedSettingsScaleTheChunkLength) {
    h_ = Open();
    struct Case {
        int mode, speed, rate;
        double value;
    } cases[] = {
        {0, 6, 0, 8.75}, {0, 0, 0, 4.0}, {0, 0, 9, 7.0}, {1, 10, 0, 14.0}, {1, -10, 0, 4.0}};
    for (const Case& c : cases) {
        // The mode goes first because it decides which speeds are accepted: -10 is valid in mode 1
        // only.
        ASSERT_EQ(SYT_ModeSet(h_, c.mode), SYT_OK);
        ASSERT_EQ(SYT_SpeedSet(h_, c.speed), SYT_OK);
        // Mode 1 refuses the speed rate with SYT_ERR_MODE. The 9 set by the third case is
        // therefore not reset before the mode 1 cases, whose rates must come out the same
        // regardless.
        if (c.mode == 0) {
            ASSERT_EQ(SYT_setSpeedRate(h_, c.rate), SYT_OK);
        }
        ASSERT_EQ(SYT_generatePcmStart(h_, "ア。", 0), SYT_OK);
        Pulled p = PullAll(h_, 1 << 16);
        // Two codes are 200 ms at rate 7, and 16 is the samples per ms. Rate 14 gives 100 ms or
        // 1600 samples, rate 4 gives 350 ms or 5600 samples, so even the longest text fits the
        // buffer in one call.
        size_t samples = static_cast<size_t>(std::llround(200.0 * 7.0 / c.value * 16));
        EXPECT_EQ(p.pcm.size(), 2 * samples) << c.mode << " " << c.speed << " " << c.rate;
        ASSERT_EQ(SYT_generatePcmStop(h_), SYT_OK);
    }
}

TEST_F(Synthesis, PcmIsAtTheVoicesSampleRate) {
    // The expected sizes are 1280, 1764 and 3528 samples for the same 160 ms. The instance is
    // ended in each round because the next Open writes its voice to the same path.
    for (uint32_t rate : {8000u, 11025u, 22050u}) {
        TestVoiceOptions o;
        o.sampleRate = rate;
        o.tiny = true;
        h_ = Open(1, o);
        ASSERT_NE(h_, nullptr);
        int reported = 0;
        EXPECT_EQ(SYT_getSampleFreq(h_, &reported), SYT_OK);
        EXPECT_EQ(reported, static_cast<int>(rate));
        ASSERT_EQ(SYT_generatePcmStart(h_, "ア。", 0), SYT_OK);
        Pulled p = PullAll(h_, 1 << 16);
        // Two codes of 80 ms at the default speed.
        EXPECT_EQ(p.pcm.size(), 2 * static_cast<size_t>(std::llround(0.160 * rate))) << rate;
        EXPECT_EQ(SYT_syntheEnd(h_), SYT_OK);
        h_ = nullptr;
    }
}

TEST_F(Synthesis, SettingsRangesPerMode) {
    h_ = Open();
    int v = 0;
    // Defaults of mode 0; the voice holds voice type 1 (voice bits 2).
    EXPECT_EQ(SYT_ModeGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(SYT_getVoiceType(h_), 1);
    EXPECT_EQ(SYT_PitchGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(SYT_SpeedGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(SYT_getSpeedRate(h_), 0);
    EXPECT_EQ(SYT_getIntonation(h_), 2);
    EXPECT_EQ(SYT_getVolume(h_), 7);
    EXPECT_EQ(SYT_getTone(h_), 0);
    EXPECT_EQ(SYT_EmphasisGet(h_), SYT_ERR_MODE);

    using Setter = SYT_ERROR (*)(SynthesisInstance*, int);
    // Cases run in order on one instance, and what an accepted value sets stays for the cases
    // after it and for the checks behind the loop.
    struct Case {
        const char* name;
        Setter set;
        int mode, value, result;
    } cases[] = {
        {"mode", SYT_ModeSet, 0, 2, SYT_ERR_PARAMETER},
        {"mode", SYT_ModeSet, 0, -1, SYT_ERR_PARAMETER},
        {"voice type 2", SYT_setVoiceType, 0, 2, SYT_ERR_PARAMETER},
        {"voice type 1", SYT_setVoiceType, 0, 1, SYT_OK},
        {"pitch", SYT_PitchSet, 0, 0, SYT_ERR_PARAMETER},
        {"pitch", SYT_PitchSet, 0, 5, SYT_OK},
        {"pitch", SYT_PitchSet, 0, 6, SYT_ERR_PARAMETER},
        {"pitch", SYT_PitchSet, 1, -10, SYT_OK},
        {"pitch", SYT_PitchSet, 1, 11, SYT_ERR_PARAMETER},
        {"speed", SYT_SpeedSet, 0, 9, SYT_OK},
        {"speed", SYT_SpeedSet, 0, -1, SYT_ERR_PARAMETER},
        {"speed", SYT_SpeedSet, 1, -10, SYT_OK},
        {"speed", SYT_SpeedSet, 1, -11, SYT_ERR_PARAMETER},
        {"speed rate", SYT_setSpeedRate, 0, 9, SYT_OK},
        {"speed rate", SYT_setSpeedRate, 0, 10, SYT_ERR_PARAMETER},
        {"speed rate", SYT_setSpeedRate, 1, 5, SYT_ERR_MODE},
        {"speed rate", SYT_setSpeedRate, 1, 10, SYT_ERR_MODE},
        {"emphasis", SYT_EmphasisSet, 0, 1, SYT_ERR_MODE},
        {"emphasis", SYT_EmphasisSet, 1, 1, SYT_OK},
        {"emphasis", SYT_EmphasisSet, 1, 2, SYT_ERR_PARAMETER},
        {"intonation", SYT_setIntonation, 0, 3, SYT_OK},
        {"intonation", SYT_setIntonation, 1, 4, SYT_ERR_PARAMETER},
        {"volume", SYT_setVolume, 1, 9, SYT_OK},
        {"volume", SYT_setVolume, 0, 10, SYT_ERR_PARAMETER},
        {"tone", SYT_setTone, 0, 1, SYT_OK},
        {"tone", SYT_setTone, 1, 2, SYT_ERR_PARAMETER},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SYT_ModeSet(h_, c.mode), SYT_OK);
        EXPECT_EQ(c.set(h_, c.value), c.result) << c.name << " mode " << c.mode << " " << c.value;
        // The null handle is refused as a parameter error even where the mode or the value would
        // have given another result.
        EXPECT_EQ(c.set(nullptr, c.value), SYT_ERR_PARAMETER) << c.name;
    }
    // The values accepted last are still there, so the refused ones (emphasis 2, volume 10, tone
    // 2, intonation 4) changed nothing. Intonation and tone were set in mode 0 and are read here
    // in mode 1: unlike pitch and speed, they are shared by the modes.
    ASSERT_EQ(SYT_ModeSet(h_, 1), SYT_OK);
    EXPECT_EQ(SYT_getSpeedRate(h_), SYT_ERR_MODE);
    EXPECT_EQ(SYT_EmphasisGet(h_), 1);
    EXPECT_EQ(SYT_getVolume(h_), 9);
    EXPECT_EQ(SYT_getTone(h_), 1);
    EXPECT_EQ(SYT_getIntonation(h_), 3);
    for (auto get : {SYT_getVoiceType, SYT_getSpeedRate, SYT_EmphasisGet, SYT_getIntonation,
                     SYT_getVolume, SYT_getTone})
        EXPECT_EQ(get(nullptr), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_ModeGet(h_, nullptr), SYT_ERR_PARAMETER);
    EXPECT_EQ(SYT_getSampleFreq(h_, nullptr), SYT_ERR_PARAMETER);
}

TEST_F(Synthesis, PitchAndSpeedAreKeptApartPerMode) {
    h_ = Open();
    int v = 0;
    ASSERT_EQ(SYT_PitchSet(h_, 5), SYT_OK);
    ASSERT_EQ(SYT_SpeedSet(h_, 2), SYT_OK);
    ASSERT_EQ(SYT_ModeSet(h_, 1), SYT_OK);
    EXPECT_EQ(SYT_PitchGet(h_, &v), SYT_OK);
    // Mode 1 shows its own default and not the 5 and 2 just set in mode 0.
    EXPECT_EQ(v, 0);
    EXPECT_EQ(SYT_SpeedGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(SYT_PitchSet(h_, -7), SYT_OK);
    ASSERT_EQ(SYT_ModeSet(h_, 0), SYT_OK);
    EXPECT_EQ(SYT_PitchGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(SYT_SpeedGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(SYT_ModeSet(h_, 1), SYT_OK);
    EXPECT_EQ(SYT_PitchGet(h_, &v), SYT_OK);
    EXPECT_EQ(v, -7);
}

TEST(SynthesisFactors, TablesHoldTheirAnchorValues) {
    // The mode 0 function takes the speed rate first and the speed second. A higher speed rate
    // draws the result towards 7: speed 9 gives 14 at rate 0 and 11.67 at rate 3, and speed 0 goes
    // from 4 up to 7 at rate 9.
    EXPECT_DOUBLE_EQ(SpeechRateMode0(0, 0), 4.0);
    EXPECT_DOUBLE_EQ(SpeechRateMode0(0, 9), 14.0);
    EXPECT_DOUBLE_EQ(SpeechRateMode0(9, 0), 7.0);
    EXPECT_DOUBLE_EQ(SpeechRateMode0(3, 9), 11.67);  // 7 + 7 * 6 / 9, two decimals
    EXPECT_DOUBLE_EQ(SpeechRateMode1(0, 0), 7.0);
    EXPECT_DOUBLE_EQ(SpeechRateMode1(-10, 0), 4.0);
    EXPECT_DOUBLE_EQ(SpeechRateMode1(10, 0), 14.0);
    struct Case {
        int speed, emphasis;
        double timeScale;
    } cases[] = {{-10, 0, 1.714}, {-6, 0, 1.105},  {-5, 0, 1.0}, {6, 0, 1.0}, {7, 0, 0.9269},
                 {10, 0, 0.6667}, {-10, 1, 2.136}, {-3, 1, 1.0}, {8, 1, 1.0}};
    // The scale is 1 at both ends of a middle range, speeds -5 to 6 without emphasis and -3 to 8
    // with it. The cases at -6 and 7 lie just outside the first range. The tolerance allows for
    // expected values written with few decimals.
    for (const Case& c : cases)
        EXPECT_NEAR(TimeScaleFactorMode1(c.speed, c.emphasis), c.timeScale, 0.0005)
            << c.speed << " " << c.emphasis;
    EXPECT_DOUBLE_EQ(PitchFactorMode1(0, 0), 1.0);
    EXPECT_NEAR(PitchFactorMode1(-10, 0), 0.7492, 0.0001);
    EXPECT_NEAR(PitchFactorMode1(10, 1), 1.542, 0.001);
    EXPECT_DOUBLE_EQ(IntonationFactor(1, 0), 0.8);
    EXPECT_DOUBLE_EQ(IntonationFactor(3, 0), 1.2);
    EXPECT_DOUBLE_EQ(IntonationFactor(3, 1), 1.4);
    // Level 0 has no factor and the lookup throws, so a caller has to deal with that level before
    // asking for one.
    EXPECT_THROW(IntonationFactor(0, 0), std::out_of_range);
}

namespace {

// Fails the second chunk: its rendering returns false or throws, or its
// planning runs out of memory.
enum class Failure { RenderFalse, RenderThrows, PlanOutOfMemory };
// A global because the factory gets nothing but the voice and so cannot be told which failure to
// produce. FailingPipeline reads it at each second call, so it must not change while a case is
// running.
Failure gFailure;

// Counts its calls and fails the second of the chosen kind; all others go to the base class. The
// counters belong to the object, so each new instance starts its count again.
class FailingPipeline : public CodeCountingPipeline {
  public:
    using CodeCountingPipeline::CodeCountingPipeline;
    bool PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                       ChunkPlan& plan) override {
        // Throws before the base class reads the chunk, so neither the text position nor the
        // planned length moves.
        if (++plans_ == 2 && gFailure == Failure::PlanOutOfMemory) throw std::bad_alloc();
        return CodeCountingPipeline::PlanNextChunk(text, settings, plan);
    }
    bool Render(const ChunkPlan& plan, PcmBuffer& out) override {
        // The chunk has already been planned at this point, so its text is used up. That is why
        // the next call goes on with the third chunk and does not try the second again.
        if (++renders_ == 2) {
            if (gFailure == Failure::RenderThrows) throw std::runtime_error("render");
            if (gFailure == Failure::RenderFalse) return false;
        }
        return CodeCountingPipeline::Render(plan, out);
    }
    int plans_ = 0, renders_ = 0;
};

std::unique_ptr<ChunkPipeline> MakeFailing(const VoiceDictionary& v) {
    return std::make_unique<FailingPipeline>(v);
}

}  // namespace

// A chunk that fails to render is lost (-5 with the bytes before it) and
// the next call goes on after it; planning out of memory ends the text.
TEST(SynthesisPipeline, FailuresOfTheSecondChunk) {
    TempFolder dir;
    std::string path = dir.Write("voice.dic", TestVoiceBytes({.tiny = true}));
    struct Case {
        Failure failure;
        int firstResult, firstCodes, secondResult, secondCodes;
    } cases[] = {
        {Failure::RenderFalse, SYT_ERR_SYNTHESIS, 6, SYT_OK, 3},
        {Failure::RenderThrows, SYT_ERR_SYNTHESIS, 6, SYT_OK, 3},
        {Failure::PlanOutOfMemory, SYT_OK, 6, SYT_OK, 0},
    };
    // The buffer would hold the whole text, so the first call ends early only because of the
    // failure. It returns the 15360 bytes of chunk one; after a lost chunk the second call returns
    // the 7680 bytes of chunk three, and after the planning failure it returns none.
    for (const Case& c : cases) {
        gFailure = c.failure;
        int error = 0;
        auto s =
            SynthesisInstance::Create(path, true, error, VoiceFileRegistry::Process(), MakeFailing);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->StartPlain(kText, 0), SYT_OK);
        std::vector<char> buf(1 << 20);
        int written = -1;
        EXPECT_EQ(s->Generate(GenerationState::Plain, buf.data(), 1 << 20, &written, nullptr),
                  c.firstResult);
        EXPECT_EQ(written, static_cast<int>(2 * ChunkSamples(c.firstCodes)));
        EXPECT_EQ(s->Generate(GenerationState::Plain, buf.data(), 1 << 20, &written, nullptr),
                  c.secondResult);
        EXPECT_EQ(written, static_cast<int>(2 * ChunkSamples(c.secondCodes)));
    }
}

TEST(SynthesisPipeline, MarkPiecesAreCopiedAndUnreportedInfoIsFreed) {
    TempFolder dir;
    std::string path = dir.Write("voice.dic", TestVoiceBytes({.tiny = true}));
    int error = 0;
    // Passes no factory, so this instance runs on the pipeline that Create uses by default.
    auto s = SynthesisInstance::Create(path, true, error);
    ASSERT_TRUE(s);
    char a[] = "今日は", empty[] = "", b[] = "いい天気";
    // Built from the tail, since each node needs the address of the next; the list reads n1, n2,
    // n3.
    LNG_DIVIDEDTEXT n3{b, 3, nullptr}, n2{empty, 2, &n3}, n1{a, 2, &n2};
    ASSERT_EQ(s->StartWithMarks(kText, 0, &n1), SYT_OK);
    ASSERT_EQ(s->Marks()->Size(), 2u);  // the empty piece is passed over
    // Pieces come out in list order, so the second one popped is n3 with its flags of 3.
    EXPECT_EQ(s->Marks()->Pop()->text, "今日は");
    EXPECT_EQ(s->Marks()->Pop()->flags, 3);
    EXPECT_EQ(s->Stop(GenerationState::WithMarks), SYT_OK);

    LNG_DIVIDEDTEXT badFlags{b, 4, nullptr};
    // Flags of 3 were accepted above and 4 is refused. The stop before it made the instance idle,
    // and the failed start has to leave it so.
    EXPECT_EQ(s->StartWithMarks(kText, 0, &badFlags), SYT_ERR_SYNTHESIS);
    EXPECT_EQ(s->State(), GenerationState::Idle);

    // A record that a call could not hand over (no record given) is freed
    // by the next call rather than leaked.
    ASSERT_EQ(s->StartWithMarks(kText, 0, nullptr), SYT_OK);
    // Fills the instance's own record by hand, as if marks had been reported. The memory comes
    // from malloc and strdup and so must be released with free, and charCount has to match the two
    // ints allocated.
    SYT_MARKINFO& own = s->MarkInfo();
    own.charCount = 2;
    own.charDurations = static_cast<int*>(std::malloc(2 * sizeof(int)));
    own.notationText = strdup("KA");
    // Marks the record as waiting to be handed over.
    s->SetInfoReady(true);
    char buf[64];
    int written = 0;
    EXPECT_EQ(s->Generate(GenerationState::WithMarks, buf, 64, &written, nullptr), SYT_MORE);
    // A null pointer shows that the old array was let go and that no stale address stays behind to
    // be freed twice.
    EXPECT_EQ(s->MarkInfo().charDurations, nullptr);

    // Nothing to check afterwards: a null record just has to be accepted.
    SYT_PcmGenerateFree(nullptr);
    SYT_MARKINFO handed{};
    handed.divisionMarkCount = 1;
    handed.divisionMarkPositions = static_cast<int*>(std::malloc(sizeof(int)));
    // calloc leaves the members of the piece that are not set here at zero, so the release finds
    // no stray pointers in them.
    handed.pieces = static_cast<SYT_MARKPIECE*>(std::calloc(1, sizeof(SYT_MARKPIECE)));
    handed.pieces->text = strdup("piece");
    SYT_PcmGenerateFree(&handed);
    // The record itself is a local variable: the call releases what its members point to and
    // clears them, but must not free the record.
    EXPECT_EQ(handed.divisionMarkCount, 0);
    EXPECT_EQ(handed.pieces, nullptr);
}

TEST_F(Synthesis, SettingsMayChangeOnAnotherThreadWhileGenerating) {
    h_ = Open();
    std::atomic<bool> done{false};
    std::thread setter([&] {
        // Results are not checked, as the calls only have to run alongside generation. The values
        // stay in the ranges of mode 0, with speed and volume from 0 to 9 and intonation from 0 to
        // 3.
        for (int i = 0; !done; ++i) {
            SYT_SpeedSet(h_, i % 10);
            SYT_setVolume(h_, i % 10);
            SYT_setIntonation(h_, i % 4);
        }
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(SYT_generatePcmStart(h_, kText, 0), SYT_OK);
        Pulled p = PullAll(h_, 4096);
        EXPECT_EQ(p.results.back(), SYT_OK);
        // The speed may change between chunks and with it their length, so no exact size can be
        // expected, only that the text ends normally and gives some PCM.
        EXPECT_GT(p.pcm.size(), 0u);
    }
    // Must be set before the join, or the setter would loop for ever. The join in turn comes
    // before TearDown ends the handle that the thread uses.
    done = true;
    setter.join();
}
