#include "waveform_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "chunk_pipeline.h"
#include "join_windows.h"
#include "mu_law.h"
#include "pcm_buffer.h"
#include "qd7msy6.h"
#include "synthesis_instance.h"
#include "synthesis_settings.h"
#include "test_voice.h"
#include "testing/test_support.h"
#include "voice_dictionary.h"

using namespace kelva::synthe;
using kelva::testing::TempFolder;
namespace ph = kelva::synthe::phoneme;

namespace {

std::vector<int16_t> Linear(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

// Voice settings of a test, applied as the exports would.
struct Knobs {
    int mode = 0;
    std::optional<int> speed = std::nullopt, pitch = std::nullopt;
    int intonation = 2, volume = 7, tone = 0;

    void Apply(SynthesisSettings& s) const {
        ASSERT_EQ(s.SetMode(mode), SYT_OK);
        if (speed) {
            ASSERT_EQ(s.SetSpeed(*speed), SYT_OK);
        }
        if (pitch) {
            ASSERT_EQ(s.SetPitch(*pitch), SYT_OK);
        }
        ASSERT_EQ(s.SetIntonation(intonation), SYT_OK);
        ASSERT_EQ(s.SetVolume(volume), SYT_OK);
        ASSERT_EQ(s.SetTone(tone), SYT_OK);
    }
};

// Speaks text through the exports with the voice at path: 16-bit samples
// as little-endian bytes, or mu-law codes.
std::vector<uint8_t> Speak(const std::string& path, const char* text, const Knobs& knobs = {},
                           bool use16Bit = true, bool marks = false) {
    int error = 0;
    SynthesisInstance* h = SYT_syntheInit(path.c_str(), 2, use16Bit ? 1 : 0, &error, "test");
    EXPECT_NE(h, nullptr) << error;
    if (!h) return {};
    knobs.Apply(h->Settings());
    std::vector<uint8_t> out;
    std::vector<char> buffer(44100);
    EXPECT_EQ(marks ? SYT_PcmGenerateStart(h, text, 0, nullptr) : SYT_generatePcmStart(h, text, 0),
              SYT_OK);
    int rc = SYT_OK;
    do {
        int written = 0;
        int size = static_cast<int>(buffer.size());
        rc = marks ? SYT_PcmGenerate(h, buffer.data(), size, &written, nullptr)
                   : SYT_generatePcm(h, buffer.data(), size, &written);
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(written, 0));
    } while (rc == SYT_MORE);
    EXPECT_EQ(rc, SYT_OK);
    EXPECT_EQ(SYT_syntheEnd(h), SYT_OK);
    return out;
}

std::vector<int16_t> SpeakLinear(const std::string& path, const char* text,
                                 const Knobs& knobs = {}) {
    return Linear(Speak(path, text, knobs));
}

// The samples the chunks of text are planned to last, each chunk times its
// time-scale factor.
double PlannedSamples(const std::string& path, const char* text, const Knobs& knobs) {
    VoiceDictionary voice(path, VoiceFileRegistry::Process());
    SynthesisSettings settings(voice.VoiceBits());
    knobs.Apply(settings);
    double total = 0;
    ChunkPlan plan;
    std::string_view rest = text;
    while (SynthesizeChunk(rest, settings, voice, plan)) {
        rest.remove_prefix(plan.chunk.consumed);
        total += PlannedMilliseconds(plan.durations) * voice.SampleRate() / 1000.0 *
                 plan.settings.timeScale;
    }
    return total;
}

// The lag from lo to hi at which the normalised autocorrelation of x over
// [from, from + span) is largest.
int PeriodOf(const std::vector<int16_t>& x, size_t from, size_t span, int lo, int hi) {
    int best = lo;
    double bestValue = -2;
    for (int k = lo; k <= hi; ++k) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t n = from; n < from + span; ++n) {
            double a = x.at(n), b = x.at(n + k);
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        double r = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (r > bestValue) bestValue = r, best = k;
    }
    return best;
}

// A sustained "a": intonation 0 keeps the pitch at its base value.
const char kHeldVowel[] = "アーーーーーー。";

double Rms(const std::vector<int16_t>& x) {
    double sum = 0;
    for (int16_t s : x) sum += static_cast<double>(s) * s;
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

class Waveform : public ::testing::Test {
  protected:
    std::string VoicePath(const TestVoiceOptions& o = {}) {
        return dir_.Write("voice" + std::to_string(count_++) + ".dic", TestVoiceBytes(o));
    }
    TempFolder dir_;
    int count_ = 0;
};

}  // namespace

// A held vowel has the planned pitch period in its PCM, at every pitch of
// both modes and at three sample rates.
TEST_F(Waveform, AHeldVowelHasThePlannedPeriod) {
    struct Case {
        uint32_t rate;
        int mode, pitch;
        double hz;
    } cases[] = {
        {16000, 0, 1, 80},  {16000, 0, 2, 90},       {16000, 0, 3, 100}, {16000, 0, 4, 110},
        {16000, 0, 5, 125}, {16000, 1, -10, 74.915}, {16000, 1, 0, 100}, {16000, 1, 10, 133.48},
        {8000, 0, 1, 80},   {8000, 0, 5, 125},       {11025, 0, 3, 100}, {22050, 0, 4, 110},
    };
    for (const Case& c : cases) {
        std::string voice = VoicePath({.sampleRate = c.rate});
        std::vector<int16_t> pcm =
            SpeakLinear(voice, kHeldVowel, {.mode = c.mode, .pitch = c.pitch, .intonation = 0});
        const double expected = c.rate / c.hz;
        // 100 to 400 ms: inside the vowel, away from its ends.
        size_t from = c.rate / 10, span = c.rate * 3 / 10;
        ASSERT_GT(pcm.size(), from + span + 2 * expected);
        int measured = PeriodOf(pcm, from, span, static_cast<int>(expected * 0.7),
                                static_cast<int>(expected * 1.45));
        EXPECT_NEAR(measured, expected, 0.02 * expected)
            << c.rate << " Hz, mode " << c.mode << ", pitch " << c.pitch;
    }
}

TEST_F(Waveform, LengthsMatchThePlannedDurations) {
    const char* texts[] = {
        "カナ　ネコ、アサノ　ミセ。",
        "ソ’ラニ　ト’ブ　ト’リ？",
        "ガ’ッコー　デ　ザ’ンネン。",
    };
    const Knobs settings[] = {
        {.speed = 0},
        {.speed = 6},
        {.speed = 9},
        {.mode = 1, .speed = -10},
        {.mode = 1, .speed = 0},
        {.mode = 1, .speed = 10},
    };
    for (uint32_t rate : {16000u, 8000u}) {
        std::string voice = VoicePath({.sampleRate = rate});
        for (const char* text : texts)
            for (const Knobs& k : settings) {
                double planned = PlannedSamples(voice, text, k);
                EXPECT_NEAR(SpeakLinear(voice, text, k).size(), planned, rate / 100.0)
                    << rate << " Hz, mode " << k.mode << ", speed " << *k.speed;
            }
    }
}

// At the loudest volume the test voice stays inside 16 bits; volume 9 is
// 65280/32768 of volume 7. Tone 1 lifts the highs through its filter, but
// on a voice of encoding 3 it only raises the gain.
TEST_F(Waveform, VolumeAndToneScaleTheLevelWithoutClipping) {
    const char* text = "カ’ナ　ネ’コ　イ’マス？";
    for (auto encoding :
         {voice_format::WaveEncoding::Linear16, voice_format::WaveEncoding::MuLawReordered}) {
        std::string voice = VoicePath({.encoding = encoding});
        const Knobs loud{.pitch = 5, .intonation = 3};
        std::vector<int16_t> base = SpeakLinear(voice, text, loud);
        for (int tone : {0, 1}) {
            Knobs k = loud;
            k.volume = 9;
            k.tone = tone;
            std::vector<int16_t> pcm = SpeakLinear(voice, text, k);
            ASSERT_EQ(pcm.size(), base.size());
            int peak = 0;
            for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
            EXPECT_LT(peak, 32767) << "tone " << tone;
            EXPECT_GT(peak, 16000) << "tone " << tone;
        }
        Knobs louder = loud;
        louder.volume = 9;
        EXPECT_NEAR(Rms(SpeakLinear(voice, text, louder)) / Rms(base), 65280.0 / 32768, 0.01);

        Knobs bright = loud;
        bright.tone = 1;
        std::vector<int16_t> toned = SpeakLinear(voice, text, bright);
        ASSERT_EQ(toned.size(), base.size());
        int worst = 0;
        for (size_t n = 1; n < base.size(); ++n) {
            double x = base[n] * 41216.0 / 32768, before = base[n - 1] * 41216.0 / 32768;
            double expected =
                encoding == voice_format::WaveEncoding::MuLawReordered ? x : x - 0.7998 * before;
            worst = std::max(worst, static_cast<int>(std::lround(std::abs(toned[n] - expected))));
        }
        EXPECT_LE(worst, 6) << "encoding " << static_cast<int>(encoding);
    }
}

// Speech never drops to digital zero between its sounds: closures and
// pauses inside the sentence, also where it passes from one chunk to the
// next, keep a faint floor (no run of zeros over 5 ms); each chunk starts
// softly (its first 5 ms below -40 dBFS) and its last sound falls away.
TEST_F(Waveform, SpeechHasNoDigitalGapsAndSoftEdges) {
    const std::string voice = VoicePath();
    const int ms = 16;  // samples at 16000 Hz
    for (const char* text : {"カ’タ　ア’カ、ト’コ　イ’マス。", "ア’カイ・タ’ネ。"}) {
        std::vector<int16_t> pcm = SpeakLinear(voice, text);
        ASSERT_GT(pcm.size(), 200u * ms) << text;
        size_t first = pcm.size(), last = 0;
        for (size_t n = 0; n < pcm.size(); ++n)
            if (std::abs(pcm[n]) > 300) first = std::min(first, n), last = n;
        ASSERT_LT(first, last) << text;
        size_t run = 0, longest = 0;
        for (size_t n = first; n <= last; ++n) {
            run = pcm[n] == 0 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, 5u * ms) << text;
        int onset = 0;
        for (size_t n = 0; n < 5u * ms; ++n) onset = std::max(onset, std::abs(int{pcm[n]}));
        EXPECT_LT(onset, 328) << text;  // -40 dBFS
        // The floor stays faint: no louder than -60 dBFS in the quietest
        // 10 ms inside the speech.
        double quietest = 1e9;
        for (size_t n = first; n + 10 * ms <= last; n += 10 * ms)
            quietest = std::min(quietest, Rms({pcm.begin() + n, pcm.begin() + n + 10 * ms}));
        EXPECT_LT(quietest, 33) << text;
        EXPECT_GT(quietest, 0) << text;
    }
}

// Both kinds of generation give the same speech.
TEST_F(Waveform, MuLawAndLinearOutputAgreeAfterDecoding) {
    std::string voice = VoicePath();
    const char* text = "カナ　ネコ、アサノ　ミセ。";
    const Knobs loud{.volume = 9};
    std::vector<int16_t> linear = Linear(Speak(voice, text, loud, true));
    std::vector<uint8_t> codes = Speak(voice, text, loud, false);
    EXPECT_EQ(Linear(Speak(voice, text, loud, true, true)), linear);
    EXPECT_EQ(Speak(voice, text, loud, false, true), codes);
    ASSERT_EQ(codes.size(), linear.size());
    ASSERT_GT(Rms(linear), 500);
    for (size_t n = 0; n < codes.size(); ++n) {
        int s = std::clamp<int>(linear[n], -32635, 32635);
        ASSERT_LE(std::abs(MuLawExpand(codes[n]) - s), (std::abs(s) + 132) / 32 + 1) << n;
    }
}

// Fast speech in mode 1 is shorter by the time-scale factor, and it is
// scaled as one piece: a long held vowel keeps its period from start to
// end, with no gap or jump anywhere (formerly at each 16384-sample block).
TEST_F(Waveform, FastSpeechIsShorterByItsFactorAndScaledWhole) {
    std::string voice = VoicePath({.sampleRate = 8000});
    std::string text = "ア";
    for (int i = 0; i < 120; ++i) text += "ー";
    text += "。";
    const Knobs fast{.mode = 1, .speed = 10, .intonation = 0};
    std::vector<int16_t> pcm = SpeakLinear(voice, text.c_str(), fast);
    // About 60000 samples before scaling: three 16384-sample blocks and more.
    EXPECT_NEAR(pcm.size(), PlannedSamples(voice, text.c_str(), fast), 80);
    ASSERT_GT(pcm.size(), 40000u);

    size_t first = 0, last = pcm.size();
    while (first < pcm.size() && pcm[first] == 0) ++first;
    while (last > first && pcm[last - 1] == 0) --last;
    const size_t margin = 800;  // 100 ms
    ASSERT_GT(last, first + 2 * margin + 16384);
    const int period = PeriodOf(pcm, first + margin, 1600, 56, 116);
    EXPECT_NEAR(period, 80, 1.6);  // 100 Hz, the base pitch
    int peak = 0, worst = 0;
    for (size_t n = first + margin; n + period < last - margin; ++n) {
        peak = std::max(peak, std::abs(static_cast<int>(pcm[n])));
        worst = std::max(worst, std::abs(pcm[n + period] - pcm[n]));
    }
    EXPECT_LT(worst, peak / 20) << "peak " << peak;
}

namespace {

// The waveform stage on streams written by hand over the test voice's
// recordings.
class Stage : public Waveform {
  protected:
    Stage() : path_(VoicePath()), voice_(path_, VoiceFileRegistry::Process()) {}

    // The part of kind of the first recorded segment of the phoneme code.
    SegmentPart Part(uint8_t code, voice_format::PartKind kind) const {
        const VoiceUnits& units = voice_.File().Units();
        for (size_t u = 0; u < units.UnitCount(); ++u)
            for (size_t s = 0; s < units.SegmentCount(u); ++s) {
                if (units.PhonemeCode(u, s) != code) continue;
                Segment seg = units.ReadSegment(u, s);
                for (int p = 0; p < seg.partCount; ++p)
                    if (seg.parts[p].kind == kind) return seg.parts[p];
            }
        ADD_FAILURE() << "no part";
        return {};
    }
    std::vector<int16_t> Recording(const SegmentPart& p) const {
        std::vector<int16_t> out(p.length);
        voice_.ReadSamples(p.waveOffset / 2, out);
        return out;
    }
    std::vector<uint8_t> PlayBytes(const UnitCommandStream& stream, int volume = 7, int bits = 16) {
        WaveformOutput output(voice_);
        PcmBuffer pcm(bits);
        SettingsSnapshot settings;
        settings.volume = volume;
        EXPECT_TRUE(output.Assemble(stream, settings, pcm));
        std::vector<uint8_t> bytes(pcm.Pending());
        pcm.Take(bytes.data(), bytes.size());
        return bytes;
    }
    std::vector<int16_t> Play(const UnitCommandStream& stream, int volume = 7) {
        return Linear(PlayBytes(stream, volume));
    }

    std::string path_;
    VoiceDictionary voice_;
};

constexpr int kJoin = 15;  // at 16000 Hz

}  // namespace

// A stretch shorter than its target is joined from its start and its end,
// or looped through; a longer one is cut. The recording plays unchanged
// away from the seams, and a seam never rises above the recording's peak.
TEST_F(Stage, StretchesAreCutJoinedOrLoopedToTheirTarget) {
    const SegmentPart noise = Part(ph::kS, voice_format::PartKind::Stretch2);
    const std::vector<int16_t> rec = Recording(noise);
    const uint32_t r = noise.length;
    ASSERT_EQ(r, 1600u);
    int peak = 0;
    for (int16_t s : rec) peak = std::max(peak, std::abs(static_cast<int>(s)));
    for (uint32_t target : {800u, 1600u, 2000u, 3150u, 5000u, 8000u}) {
        UnitCommandStream stream;
        stream.Silence(100);
        stream.Stretch(UnitCommandCode::Stretch, kUnityAmplitude, noise.waveOffset, r, target);
        stream.Silence(100);
        std::vector<int16_t> out = Play(stream);
        ASSERT_EQ(out.size(), 200 + target);
        // The start, then the end of the recording (the last range always
        // ends with it).
        uint32_t head = target <= r ? target : target + kJoin <= 2 * r ? (target + kJoin) / 2 : r;
        for (uint32_t k = kJoin; k < head - kJoin; ++k)
            ASSERT_EQ(out[100 + k], rec[k]) << target << " at " << k;
        if (target > r) {
            for (uint32_t k = kJoin; k < 2 * kJoin; ++k)
                ASSERT_EQ(out[100 + target - 1 - k], rec[r - 1 - k]) << target << " at end - " << k;
        }
        for (uint32_t k = 0; k < target; ++k) ASSERT_LE(std::abs(out[100 + k]), peak + 1);
        EXPECT_EQ(std::count(out.begin(), out.begin() + 100, 0), 100);
    }
}

// Volume 7 plays the recording at its planned amplitude; volume 9 nearly
// doubles it (65280/32768) and clips at 16 bits.
TEST_F(Stage, VolumeAndAmplitudeScaleEverySample) {
    const SegmentPart vowel = Part(ph::kA, voice_format::PartKind::Periods);
    const std::vector<int16_t> rec = Recording(vowel);
    struct Case {
        int volume, amplitude;
        bool clips;
    } cases[] = {
        {7, 1024, false}, {7, 512, false}, {9, 1024, false}, {9, 4096, true}, {0, 1024, false}};
    for (const Case& c : cases) {
        UnitCommandStream stream;
        stream.Silence(50);
        stream.Stretch(UnitCommandCode::StretchAfterClosure, static_cast<uint16_t>(c.amplitude),
                       vowel.waveOffset, vowel.length, vowel.length);
        stream.Silence(50);
        std::vector<int16_t> out = Play(stream, c.volume);
        ASSERT_EQ(out.size(), 100 + vowel.length);
        const int64_t gain = VolumeGain(c.volume, 0) / 32, limit = 33553408;
        int clipped = 0;
        for (uint32_t k = kJoin; k < vowel.length - kJoin; ++k) {
            int64_t y = std::clamp<int64_t>(gain * rec[k], -limit, limit) / 1024;
            int64_t z = std::clamp<int64_t>(c.amplitude * y, -limit, limit) / 1024;
            ASSERT_EQ(out[50 + k], z) << "volume " << c.volume << " at " << k;
            clipped += std::abs(z) == 32767;
        }
        EXPECT_EQ(clipped > 0, c.clips);
    }
    EXPECT_EQ(VolumeGain(7, 0), 32768);
    EXPECT_EQ(VolumeGain(9, 1), 65280);
    EXPECT_EQ(VolumeGain(0, 1), 3584);
}

// Periods are placed their target length apart whatever the recorded
// length; at the recorded length they give the recording back.
TEST_F(Stage, PeriodsArePlacedTheirTargetLengthApart) {
    const SegmentPart vowel = Part(ph::kA, voice_format::PartKind::Periods);
    const std::vector<int16_t> rec = Recording(vowel);
    ASSERT_EQ(vowel.PeriodLength(0), kVowelPeriod);
    for (uint16_t target : {100, 128, 160, 213}) {
        UnitCommandStream stream;
        stream.Silence(200);
        stream.Periods(kUnityAmplitude, vowel.waveOffset, kVowelPeriod,
                       std::vector<uint16_t>(30, target));
        stream.Silence(200);
        std::vector<int16_t> out = Play(stream);
        ASSERT_EQ(out.size(), 400u + 30 * target);
        for (size_t n = 200 + 2 * target; n < 200 + 27 * size_t{target}; ++n)
            ASSERT_EQ(out[n + target], out[n]) << target << " at " << n;
        if (target == kVowelPeriod) {
            for (size_t n = 200 + kVowelPeriod; n < 200 + 20 * kVowelPeriod; ++n)
                ASSERT_NEAR(out[n], rec[(n - 200) % kVowelPeriod], 1) << n;
        }
    }
}

// Where the recording passes from one unit to another between periods,
// the new unit's first periods are blended from the old unit's last one:
// the share of the new recording rises over several periods, not one.
TEST_F(Stage, ANewUnitsFirstPeriodsBlendFromTheOldUnit) {
    const SegmentPart a = Part(ph::kA, voice_format::PartKind::Periods);
    const SegmentPart i = Part(ph::kI, voice_format::PartKind::Periods);
    const std::vector<int16_t> ra = Recording(a), ri = Recording(i);
    const std::vector<uint16_t> ten(10, kVowelPeriod);
    for (bool units : {true, false}) {
        UnitCommandStream stream;
        stream.SetUnit(units ? 1 : -1);
        stream.Periods(kUnityAmplitude, a.waveOffset, kVowelPeriod, ten);
        stream.SetUnit(units ? 2 : -1);
        stream.Periods(kUnityAmplitude, i.waveOffset, kVowelPeriod, ten);
        std::vector<int16_t> out = Play(stream);
        ASSERT_EQ(out.size(), 20u * kVowelPeriod);
        // The share of "i" in each output period, by least squares over the
        // two recorded periods.
        std::vector<double> shares;
        for (int p = 6; p < 16; ++p) {
            double aa = 0, ii = 0, ai = 0, ao = 0, io = 0;
            for (int k = 0; k < kVowelPeriod; ++k) {
                double x = ra[k], y = ri[k], o = out[p * kVowelPeriod + k];
                aa += x * x, ii += y * y, ai += x * y, ao += x * o, io += y * o;
            }
            shares.push_back((aa * io - ai * ao) / (aa * ii - ai * ai));
        }
        EXPECT_NEAR(shares.front(), 0, 0.02);
        EXPECT_NEAR(shares.back(), 1, 0.02);
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        long between = std::count_if(shares.begin(), shares.end(),
                                     [](double v) { return v > 0.05 && v < 0.95; });
        EXPECT_EQ(between >= 4, units) << between;
    }
}

TEST_F(Stage, SilenceComesOutWholeAndAnUnknownCommandFailsTheChunk) {
    UnitCommandStream silence;
    silence.Silence(40000);
    std::vector<uint8_t> linear = PlayBytes(silence, 9, 16), codes = PlayBytes(silence, 9, 8);
    EXPECT_EQ(linear, std::vector<uint8_t>(80000, 0));
    EXPECT_EQ(codes, std::vector<uint8_t>(40000, kMuLawSilence));

    UnitCommandStream bad;
    bad.Silence(100);
    bad.Stretch(static_cast<UnitCommandCode>(0x90), kUnityAmplitude, 0, 100, 100);
    WaveformOutput output(voice_);
    PcmBuffer pcm(16);
    EXPECT_FALSE(output.Assemble(bad, SettingsSnapshot{}, pcm));
    EXPECT_EQ(pcm.Pending(), 0u);
}

TEST(JoinWindows, LengthsAndWeights) {
    const std::pair<int64_t, int> lengths[] = {{0, 0},     {6, 0},     {7, 7},     {14, 7},
                                               {15, 15},   {30, 15},   {31, 31},   {160, 159},
                                               {494, 479}, {495, 495}, {9000, 495}};
    for (auto [limit, length] : lengths) EXPECT_EQ(JoinLength(limit), length) << limit;
    for (int d = 7; d <= kLongestJoin; d = d == 7 ? 15 : d + 16) {
        std::span<const uint16_t> w = FallingWindow(d);
        ASSERT_EQ(w.size(), static_cast<size_t>(d));
        for (int k = 0; k < d; ++k) {
            EXPECT_NEAR(w[k] + w[d - 1 - k], kWindowUnity, 1) << d << " at " << k;
            if (k > 0) {
                EXPECT_LE(w[k], w[k - 1]);
            }
        }
    }
    // The 9-point window: 1024 x (1 + cos(pi k / 8)) / 2 for k = 1 to 7.
    std::span<const uint16_t> nine = FallingWindow(7);
    EXPECT_EQ(std::vector<uint16_t>(nine.begin(), nine.end()),
              (std::vector<uint16_t>{985, 874, 708, 512, 316, 150, 39}));
}
