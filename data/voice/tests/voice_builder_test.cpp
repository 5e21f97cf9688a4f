/*
 * Checks the voice builder stage by stage, from the labels of one word up to speech from a
 * finished voice file. The early tests compare labels, pulse marks and resampled times with values
 * worked out by hand. The segment tests cut up a synthetic rendering whose sample positions are
 * known exactly, so they need no voice. The script test measures the designed words. The tests
 * inside KELVA_TEST_HTS_VOICE render with a real HTS voice, are skipped when its file is absent,
 * and end by playing a small built voice through the synthesis pipeline.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chunk_pipeline.h"
#include "hts_labels.h"
#include "hts_renderer.h"
#include "pcm_buffer.h"
#include "platform/file_io.h"
#include "resampler.h"
#include "synthesis_settings.h"
#include "testing/test_support.h"
#include "unit_segmenter.h"
#include "voice_dictionary.h"
#include "voice_file_registry.h"
#include "voice_maker.h"
#include "voice_script.h"

using namespace kelva::voice_data;
using kelva::synthe::VoiceFileBuilder;
using kelva::synthe::voice_format::PartKind;

namespace {

// Returns the text between "/name:" and the next slash. The added 2 steps over the slash and the
// colon. For the last field the search finds no slash, and substr cuts the huge count down to the
// end of the label. A missing field gives an empty string, so the comparison fails with the label
// printed.
std::string Field(const std::string& label, const std::string& name) {
    size_t at = label.find("/" + name + ":");
    if (at == std::string::npos) return "";
    at += name.size() + 2;
    return label.substr(at, label.find('/', at) - at);
}

}  // namespace

TEST(VoiceLabels, QuinphoneAndAccentPhraseFieldsOfEachPhoneme) {
    Word word = {{"ky", "o"}, {"", "N"}, {"t", "U"}};
    std::vector<std::string> labels = WordLabels(word);
    ASSERT_EQ(labels.size(), 7u);  // sil ky o N t U sil
    struct Case {
        size_t i;
        std::string quinphone, a, f;
    };
    // The last two numbers of A count the mora from the front and from the back: ky and o share
    // mora 1 of 3 (1+3), N is mora 2 (2+2) and U is mora 3 (3+1). Silences belong to no mora, so
    // their fields are all xx.
    const Case cases[] = {
        {0, "xx^xx-sil+ky=o", "xx+xx+xx", "xx_xx#xx_xx@xx_xx|xx_xx"},
        {1, "xx^sil-ky+o=N", "-2+1+3", "3_0#0_xx@1_1|1_3"},
        {2, "sil^ky-o+N=t", "-2+1+3", "3_0#0_xx@1_1|1_3"},
        {3, "ky^o-N+t=U", "-1+2+2", "3_0#0_xx@1_1|1_3"},
        {5, "N^t-U+sil=xx", "0+3+1", "3_0#0_xx@1_1|1_3"},
        {6, "t^U-sil+xx=xx", "xx+xx+xx", "xx_xx#xx_xx@xx_xx|xx_xx"},
    };
    for (const Case& c : cases) {
        const std::string& l = labels[c.i];
        EXPECT_EQ(l.substr(0, l.find('/')), c.quinphone) << l;
        EXPECT_EQ(Field(l, "A"), c.a) << l;
        EXPECT_EQ(Field(l, "F"), c.f) << l;
        EXPECT_EQ(Field(l, "K"), "1+1-3") << l;
    }
    // The silences name the phrase next to them.
    EXPECT_EQ(Field(labels[0], "G"), "3_0%0_xx_xx");
    EXPECT_EQ(Field(labels[6], "E"), "3_0!0_xx-xx");
}

TEST(VoicePulseMarks, ReplayTheExcitationCounter) {
    struct Case {
        const char* what;
        // A period of 0 makes the frame unvoiced, and marks count samples from the start of the
        // first frame: in the second case voicing starts with frame 1, so its first mark is 240.
        std::vector<double> periods;  // per frame of 240 samples
        std::vector<double> marks;    // without the filter delay
    };
    const Case cases[] = {
        // A voiced stretch starts with a pulse and a counter at 1: its
        // first period is one sample short.
        {"flat from the first frame", {150, 150}, {0, 149, 299, 449}},
        {"voicing starts with a pulse", {0, 150, 150}, {240, 389, 539, 689}},
        {"a gap restarts the counter", {160, 0, 160}, {0, 159, 480, 639}},
        // The period falls from 150 to 100 across the second frame, by
        // 50/240 a sample: the counter (90 when the frame starts) meets it
        // at sample 49 and again at 165.
        {"periods change linearly within a frame", {150, 100}, {0, 149, 289, 405}},
    };
    for (const Case& c : cases) {
        std::vector<double> got = ReplayPulseMarks(c.periods, 240, 15);
        std::vector<double> want;
        // The replay is given a filter delay of 15 samples, which shifts each mark by the same
        // amount. The table leaves it out to keep the arithmetic readable.
        for (double m : c.marks) want.push_back(m + 15);
        ASSERT_EQ(got.size(), want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1.0) << c.what;
    }
}

// Puts one impulse in each half of a second of silence and looks for it again after resampling.
// Sample 4800 is at 0.1 s, so 2205 at 22050 Hz and 1600 at 16000 Hz; sample 30000 is at 0.625 s,
// near 13781 and at 10000.
TEST(VoiceResampling, TimesMapByTheRateRatio) {
    for (double rate : {22050.0, 16000.0}) {
        std::vector<double> in(48000, 0.0);
        in[4800] = 10000;
        in[30000] = -10000;
        std::vector<double> out = Resample(in, 48000, rate);
        EXPECT_EQ(out.size(), static_cast<size_t>(rate));
        // Compares magnitudes because the second impulse is negative. The resampling filter may
        // spread an impulse over several samples, so the largest one stands for its time.
        auto peak = [&](size_t from, size_t to) {
            size_t best = from;
            for (size_t i = from; i < to; ++i)
                if (std::abs(out[i]) > std::abs(out[best])) best = i;
            return best;
        };
        size_t half = out.size() / 2;
        EXPECT_NEAR(peak(0, half), MapTime(4800, 48000, rate), 1.0) << rate;
        EXPECT_NEAR(peak(half, out.size()), MapTime(30000, 48000, rate), 1.0) << rate;
    }
}

namespace {

// A word made by hand at 22050 Hz: silence, a stop (quiet closure, noise
// burst), a vowel of pulses every 69 samples, a fricative whose first
// periods are still voiced, silence.
Rendering HandMadeWord() {
    Rendering r;
    r.rate = 22050;
    // A fixed seed makes the noise the same in every run. Unsigned overflow wraps, the shift
    // leaves 24 bits, and the division brings them to 0 up to 1, so level 8000 gives values from
    // -4000 to just under 4000.
    uint32_t seed = 1;
    auto noise = [&](double level) {
        seed = seed * 1664525u + 1013904223u;
        return level * (static_cast<double>(seed >> 8) / (1 << 24) - 0.5);
    };
    // Appends zeroed samples and a span that covers them, so the phones lie end to end in call
    // order and quiet stretches need no further writing. The returned start is the base for
    // filling in sound.
    auto add = [&](const char* name, size_t length) {
        size_t start = r.samples.size();
        r.samples.resize(start + length, 0.0);
        r.phones.push_back({name, start, start + length});
        return start;
    };
    add("sil", 2205);
    size_t k = add("k", 1323);  // 40 ms closure, 20 ms burst
    for (size_t i = k + 882; i < k + 1323; ++i) r.samples[i] = noise(8000);
    size_t a = add("a", 2070);  // 30 periods
    for (size_t p = 0; p < 30; ++p) {
        double mark = a + 10 + 69.0 * p;
        r.marks.push_back(mark);
        // The last pulse starts 2011 samples into the 2070 of the vowel, so only 59 of its 69
        // samples fit. The bound stops there because the next phone has not been added yet.
        for (size_t i = 0; i < 69 && mark + i < r.samples.size(); ++i)
            r.samples[static_cast<size_t>(mark) + i] = 6000 * std::exp(-0.05 * i);
    }
    size_t s = add("s", 2205);
    // The first of these marks is 69 samples after the vowel's last one, so the pulses run on
    // across the boundary without a break. The last mark is at 217, before the noise begins at
    // 300.
    for (size_t p = 0; p < 4; ++p) r.marks.push_back(s + 10 + 69.0 * p);
    for (size_t i = s + 300; i < s + 2205; ++i) r.samples[i] = noise(3000);
    add("sil", 2205);
    return r;
}

// Reduces a segment to its part kinds in order, so that a whole layout can be compared at once.
std::vector<PartKind> Kinds(const VoiceFileBuilder::Segment& s) {
    std::vector<PartKind> out;
    for (const auto& p : s.parts) out.push_back(p.kind);
    return out;
}

}  // namespace

TEST(VoiceSegments, EachPhonemeGetsALayoutItsBuilderPlays) {
    Rendering r = HandMadeWord();
    std::vector<VoiceFileBuilder::Segment> segs = SegmentWord(r);
    ASSERT_EQ(segs.size(), 5u);
    using K = PartKind;
    EXPECT_EQ(Kinds(segs[0]), std::vector<K>{K::Closure});
    EXPECT_EQ(Kinds(segs[1]), (std::vector<K>{K::Closure, K::Stretch1}));
    EXPECT_EQ(Kinds(segs[2]), std::vector<K>{K::Periods});
    EXPECT_EQ(Kinds(segs[3]), (std::vector<K>{K::Periods, K::Stretch2}));
    EXPECT_EQ(Kinds(segs[4]), std::vector<K>{K::Closure});
    // The silence keeps at most 100 ms; the closure ends where the burst rises.
    EXPECT_EQ(segs[0].parts[0].closureLength, 2205);
    // The burst was written from sample 882 of the stop. The tolerance of 22 samples is about 1 ms
    // at 22050 Hz.
    EXPECT_NEAR(segs[1].parts[0].closureLength, 882, 22);
    // Periods are cut at the marks less the lead (9 samples at 22050 Hz):
    // whole periods of 69 samples within the vowel's span.
    const auto& vowel = segs[2].parts[0];
    // The vowel has 30 marks; a period or two may be lost at its edges, where a cut would fall
    // outside the span.
    EXPECT_GE(vowel.periodLengths.size(), 28u);
    for (uint16_t p : vowel.periodLengths) EXPECT_EQ(p, 69);
    // The period lengths must divide the part's samples completely, with nothing left over between
    // or after them.
    size_t sum = 0;
    for (uint16_t p : vowel.periodLengths) sum += p;
    EXPECT_EQ(sum, vowel.samples.size());
    EXPECT_GT(segs[2].amplitude, 500);
    // Four marks enclose three whole periods.
    EXPECT_EQ(segs[3].parts[0].periodLengths.size(), 3u);
    EXPECT_EQ(segs[1].code, 92);
    EXPECT_EQ(segs[3].code, 88);
}

TEST(VoiceSegments, APhonemeWithoutVoiceCodeIsRefused) {
    Rendering r = HandMadeWord();
    // Index 1 is the stop, which segments without trouble under its own name, so the new name
    // alone causes the exception.
    r.phones[1].name = "ng";
    EXPECT_THROW(SegmentWord(r), std::invalid_argument);
}

TEST(VoiceScript, CoversEveryConsonantContextWithinTheFormatsLimits) {
    std::vector<Word> script = DesignScript();
    Coverage c = MeasureCoverage(script);
    EXPECT_EQ(c.covered, c.wanted) << (c.missing.empty() ? "" : c.missing.front());
    EXPECT_LE(script.size(), 1024u);
    std::set<std::string> pairs;
    for (const Word& w : script) {
        std::vector<std::string> ph = WordPhonemes(w);
        EXPECT_LE(ph.size(), 255u);
        for (size_t i = 0; i < ph.size(); ++i) {
            ASSERT_NE(FindPhone(ph[i]), nullptr) << ph[i];
            // Collects each pair of neighbouring phonemes as one string, such as "k a".
            // WordPhonemes puts "sil" at both ends, so a word that begins with a vowel also yields
            // the pair "sil a".
            if (i + 1 < ph.size()) pairs.insert(ph[i] + " " + ph[i + 1]);
        }
    }
    // Vowels and N in every order Japanese allows, and after and before silence.
    for (std::string v1 : {"a", "i", "u", "e", "o"}) {
        EXPECT_TRUE(pairs.count("sil " + v1) && pairs.count(v1 + " sil")) << v1;
        EXPECT_TRUE(pairs.count(v1 + " N") && pairs.count("N " + v1)) << v1;
        for (std::string v2 : {"a", "i", "u", "e", "o"}) EXPECT_TRUE(pairs.count(v1 + " " + v2));
    }
    EXPECT_EQ(DesignScript().size(), script.size());  // deterministic
}

#ifdef KELVA_TEST_HTS_VOICE
namespace {

bool HaveVoice() {
    return kelva::platform::PathExists(KELVA_TEST_HTS_VOICE);
}

}  // namespace

TEST(VoiceRendering, FlatPitchGivesWholePeriodsAtTheRenderRate) {
    if (!HaveVoice()) GTEST_SKIP() << "no HTS voice at " << KELVA_TEST_HTS_VOICE;
    HtsRenderer renderer(KELVA_TEST_HTS_VOICE);
    // A flat pitch of 320 at 48000 samples a second gives periods of 48000 / 320 = 150 samples.
    // The six phones are the four of the words' morae and a silence at each end.
    Rendering r = renderer.Render({{"m", "a"}, {"s", "a"}}, 320, -4);
    ASSERT_EQ(r.rate, 48000u);
    ASSERT_EQ(r.phones.size(), 6u);
    EXPECT_EQ(r.phones.back().end, r.samples.size());
    // Within a voiced stretch every period is 150 samples (the first 149).
    size_t whole = 0;
    // Distances of 200 samples or more are gaps between voiced stretches and are passed over.
    // Counting the others keeps the test from passing when there are hardly any marks.
    for (size_t i = 1; i < r.marks.size(); ++i)
        if (r.marks[i] - r.marks[i - 1] < 200) {
            EXPECT_NEAR(r.marks[i] - r.marks[i - 1], 150, 1.0);
            ++whole;
        }
    EXPECT_GT(whole, 20u);
    // The vowels are voiced, the /s/ mostly not.
    auto marksIn = [&](const PhoneSpan& p) {
        return std::count_if(r.marks.begin(), r.marks.end(),
                             [&](double m) { return m >= p.start && m < p.end; });
    };
    // Marks times 150 approximates the voiced samples of a phone. The first vowel must be voiced
    // for more than half its length, while the /s/ must stay below its full length.
    EXPECT_GT(marksIn(r.phones[2]) * 150,
              static_cast<long>(r.phones[2].end - r.phones[2].start) / 2);
    EXPECT_LT(marksIn(r.phones[3]) * 150, static_cast<long>(r.phones[3].end - r.phones[3].start));
    // Rendering the same word again gives the same samples.
    Rendering again = renderer.Render({{"m", "a"}, {"s", "a"}}, 320, -4);
    EXPECT_EQ(again.samples, r.samples);
}

TEST(VoiceRendering, ATinyVoiceSpeaksItsOwnWordsWithoutSilencedPhonemes) {
    if (!HaveVoice()) GTEST_SKIP() << "no HTS voice at " << KELVA_TEST_HTS_VOICE;
    VoiceMakerOptions options;
    options.htsVoice = KELVA_TEST_HTS_VOICE;
    options.tiny = true;
    options.threads = 2;
    VoiceMakerReport report;
    kelva::testing::TempFolder folder;
    std::string path = folder.Path() + "voxa01.dic";
    MakeVoice(options, report).Write(path);
    EXPECT_EQ(report.units, 2u);
    EXPECT_LT(report.peak, 1.0);

    using namespace kelva::synthe;
    // Opens the file just written, so the reader is tested against the builder's output. The
    // folder is declared earlier and therefore outlives the voice.
    VoiceDictionary voice(path, VoiceFileRegistry::Process());
    ASSERT_EQ(voice.SampleRate(), 22050u);
    UnitChunkPipeline pipeline(voice);
    // A female voice: the text's female-voice command takes effect, the
    // male one does not.
    ASSERT_EQ(voice.VoiceBits(), 1);
    SynthesisSettings settings(voice.VoiceBits());
    EXPECT_EQ(settings.VoiceType(), 2);
    const int pitch = settings.Pitch();
    settings.ApplyVoiceCommand('M', 5);
    EXPECT_EQ(settings.Pitch(), pitch);
    settings.ApplyVoiceCommand('F', 5);
    EXPECT_EQ(settings.Pitch(), 5);
    EXPECT_EQ(settings.VoiceType(), 2);
    std::string text = "カサナ’ンタ．";  // code page 932 at run time
    ChunkPlan plan;
    ASSERT_TRUE(pipeline.PlanNextChunk(text, settings, plan));
    ASSERT_EQ(plan.result, PlanResult::Planned);
    for (const PlannedPhoneme& p : plan.units.phonemes) EXPECT_FALSE(p.silenced) << int(p.code);
    PcmBuffer pcm(16);
    ASSERT_TRUE(pipeline.Render(plan, pcm));
    std::vector<uint8_t> bytes(pcm.Pending());
    pcm.Take(bytes.data(), bytes.size());
    int peak = 0;
    // Joins two bytes, low one first, into a signed sample. The absolute value is taken as an int,
    // so -32768 becomes 32768 and fails the upper limit below instead of overflowing.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8))));
    EXPECT_GT(peak, 3000);
    EXPECT_LT(peak, 32767);
}
#endif
