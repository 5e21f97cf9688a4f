#include "unit_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chunk_pipeline.h"
#include "synthesis_settings.h"
#include "test_voice.h"
#include "testing/test_support.h"
#include "unit_builders.h"
#include "voice_dictionary.h"

using namespace kelva::synthe;
using kelva::testing::TempFolder;
namespace ph = kelva::synthe::phoneme;
using voice_format::PartKind;

namespace {

std::string Describe(const UnitPlan& plan) {
    std::ostringstream out;
    for (const PlannedPhoneme& p : plan.phonemes) {
        out << int(p.code) << " u" << p.first.unit << "/" << p.first.segment;
        if (p.second) out << "+u" << p.second->unit << "/" << p.second->segment;
        out << " k" << int(p.kind) << (p.asSilence ? " sil" : "") << (p.silenced ? " gap" : "")
            << (p.leftOut ? " out" : "") << " len " << p.length << " built " << p.built << "\n";
    }
    return out.str();
}

// The period of contour index i at the voice's rate: R / (44.70 x e^(i / 64)).
double IndexPeriod(const std::vector<uint16_t>& contour, uint32_t rate, size_t f) {
    f = std::min(f, contour.size() - 1);
    return rate / (44.70 * std::exp(std::min<int>(contour[f], 167) / 64.0));
}

// The period the contour asks for at output time t, worked out from the
// contour indices without the planner: the pitch glides between the frames
// and its corners are rounded, so a period lies between those of t's frame
// and its eight neighbours on either side (64 ms, beyond which the
// rounding hardly reaches).
std::pair<double, double> ExpectedPeriods(const std::vector<uint16_t>& contour, uint32_t rate,
                                          uint64_t t) {
    size_t f = t / (rate * 8 / 1000);
    double low = IndexPeriod(contour, rate, f), high = low;
    for (size_t g = f > 8 ? f - 8 : 0; g <= f + 8; ++g) {
        low = std::min(low, IndexPeriod(contour, rate, g));
        high = std::max(high, IndexPeriod(contour, rate, g));
    }
    return {low, high};
}

int ExpectedPeriod(const std::vector<uint16_t>& contour, uint32_t rate, uint64_t t) {
    return static_cast<int>(std::ceil(ExpectedPeriods(contour, rate, t).second));
}

// Every period written follows the contour's period at its time within one
// sample; every phoneme ends within one period of where the plan ends it.
void ExpectFollowsPlan(const UnitPlan& plan, const std::vector<uint16_t>& contour, uint32_t rate) {
    uint64_t t = 0;
    for (const UnitCommand& c : plan.commands.Commands()) {
        std::vector<uint16_t> periods = c.periods;
        if (c.code == UnitCommandCode::Period) periods = {static_cast<uint16_t>(c.length)};
        for (uint16_t p : periods) {
            auto [low, high] = ExpectedPeriods(contour, rate, t);
            EXPECT_GE(p, low - 1) << "at " << t;
            EXPECT_LE(p, high + 1) << "at " << t;
            t += p;
        }
        if (periods.empty()) t += c.Samples();
    }
    uint64_t planned = 0, built = 0;
    for (size_t i = 0; i < plan.phonemes.size(); ++i) {
        const PlannedPhoneme& p = plan.phonemes[i];
        // One period: the longer of those at the phoneme's two ends.
        int period = std::max(ExpectedPeriod(contour, rate, planned),
                              ExpectedPeriod(contour, rate, planned + p.length));
        planned += p.length;
        built += p.built;
        EXPECT_LE(std::llabs(static_cast<long long>(built) - static_cast<long long>(planned)),
                  period)
            << "phoneme " << i << "\n"
            << Describe(plan);
        bool afterLeftOut = i > 0 && plan.phonemes[i - 1].leftOut;
        if (p.leftOut || afterLeftOut) continue;
        EXPECT_LE(std::llabs(static_cast<long long>(p.built) - static_cast<long long>(p.length)),
                  period)
            << "phoneme " << i << "\n"
            << Describe(plan);
    }
    EXPECT_EQ(built, t);
    EXPECT_EQ(plan.commands.TotalSamples(), t);
    // A phoneme is split between two recordings only where the joined
    // builder can pass from one to the other.
    for (const PlannedPhoneme& p : plan.phonemes) {
        if (!p.second || p.asSilence || p.leftOut) continue;
        auto kind = [](const ChosenSegment& s) { return s.recording.Descriptor(); };
        auto noise = [](uint8_t k) { return k == 9 || k == 46 || k == 58; };
        EXPECT_TRUE((kind(p.first) == 13 && kind(*p.second) == 13) ||
                    (noise(kind(p.first)) && noise(kind(*p.second))))
            << Describe(plan);
    }
}

class UnitSelection : public ::testing::Test {
  protected:
    UnitSelection()
        : path_(dir_.Write("voice.dic", TestVoiceBytes())),
          voice_(path_, VoiceFileRegistry::Process()),
          planner_(voice_.File()),
          settings_(voice_.VoiceBits()) {}

    PlanResult Plan(const std::string& text, ChunkPlan& plan) {
        if (!SynthesizeChunk(text, settings_, voice_, plan)) return PlanResult::NoPlan;
        return planner_.Plan(plan.durations, plan.contour, BaseF0(voice_, plan.settings),
                             plan.settings.emphasis == 1, plan.units);
    }

    std::vector<uint8_t> Codes(const UnitPlan& plan) {
        std::vector<uint8_t> out;
        for (const PlannedPhoneme& p : plan.phonemes) out.push_back(p.code);
        return out;
    }

    TempFolder dir_;
    std::string path_;
    VoiceDictionary voice_;
    UnitPlanner planner_;
    SynthesisSettings settings_;
};

}  // namespace

TEST_F(UnitSelection, ChosenUnitsAndBuiltPeriodsFollowThePlan) {
    struct Case {
        const char* text;
        std::vector<uint8_t> phonemes;
        int silenced;  // phonemes the voice has no unit for
    };
    const Case cases[] = {
        {"ア。", {ph::kSil, ph::kA, ph::kEnd}, 0},
        {"カ’タナ。", {ph::kSil, ph::kK, ph::kA, ph::kT, ph::kA, ph::kCN, ph::kA, ph::kEnd}, 0},
        {"アサ’ニ、", {ph::kSil, ph::kA, ph::kS, ph::kA, ph::kCN, ph::kI, ph::kSil}, 0},
        {"ミ’ンナ？", {ph::kSil, ph::kM, ph::kI, ph::kN, ph::kCN, ph::kA, ph::kSil}, 0},
        {"ダ’ガ／ゴ’ゼン。",
         {ph::kSil, ph::kD, ph::kA, ph::kG, ph::kA, ph::kG, ph::kO, ph::kZ, ph::kE, ph::kN,
          ph::kEnd},
         0},
        {"ハ’ラバ。", {ph::kSil, ph::kH, ph::kA, ph::kR, ph::kA, ph::kB, ph::kA, ph::kEnd}, 0},
        {"ワ’タシ。", {ph::kSil, ph::kW, ph::kA, ph::kT, ph::kA, ph::kSh, ph::kI, ph::kEnd}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ChunkPlan plan;
        ASSERT_EQ(Plan(c.text, plan), PlanResult::Planned);
        const UnitPlan& units = plan.units;
        EXPECT_EQ(Codes(units), c.phonemes) << Describe(units);
        int silenced = 0;
        for (const PlannedPhoneme& p : units.phonemes) {
            if (p.silenced) {
                ++silenced;
                continue;
            }
            if (p.asSilence) continue;
            // A spoken phoneme is spoken by a recording of itself.
            ASSERT_GE(p.first.unit, 0) << Describe(units);
            EXPECT_TRUE(p.matchesPhoneme) << Describe(units);
            EXPECT_EQ(voice_.File().Units().PhonemeCode(p.first.unit, p.first.segment), p.code);
        }
        EXPECT_EQ(silenced, c.silenced) << Describe(units);
        ExpectFollowsPlan(units, plan.contour, voice_.SampleRate());
    }
}

TEST_F(UnitSelection, APunctuationChunkWritesSilenceOnly) {
    ChunkPlan plan;
    ASSERT_EQ(Plan("・", plan), PlanResult::Planned);
    EXPECT_EQ(Codes(plan.units), (std::vector<uint8_t>{ph::kSil}));
    for (const UnitCommand& c : plan.units.commands.Commands())
        EXPECT_TRUE(c.code == UnitCommandCode::Silence || c.amplitude == 0);
    EXPECT_EQ(plan.units.commands.TotalSamples(), PlannedMilliseconds(plan.durations) * 16);
}

TEST_F(UnitSelection, TheSameChunkGetsTheSameUnits) {
    ChunkPlan one, two;
    ASSERT_EQ(Plan("ダ’ガ／サカナ’ヲ／ゴ’ゼンニ、", one), PlanResult::Planned);
    ASSERT_EQ(Plan("ダ’ガ／サカナ’ヲ／ゴ’ゼンニ、", two), PlanResult::Planned);
    EXPECT_EQ(one.units.commands.Commands(), two.units.commands.Commands());
}

TEST_F(UnitSelection, OnlyASpokenPhonemeTooLongForItsFramesLosesTheChunk) {
    namespace ic = item_code;
    auto contour = [](const DurationRecords& d) {
        return std::vector<uint16_t>(PlannedMilliseconds(d) / 8 + 1, 52);
    };
    UnitPlan plan;
    // A 2100 ms vowel: more than 256 frames.
    DurationRecords longVowel = {
        {consonant::kK, 0, 40}, {vowel::kA, 0, 2100}, {64, 2, 0}, {ic::kEndStop, 0, 800}};
    EXPECT_EQ(planner_.Plan(longVowel, contour(longVowel), 100, false, plan), PlanResult::NoPlan);
    // A 3000 ms pause is silence, however long.
    DurationRecords longPause = {
        {consonant::kK, 0, 40}, {vowel::kA, 0, 100}, {64, 1, 0}, {ic::kLongPause, 0, 3000},
        {consonant::kN, 0, 40}, {vowel::kA, 0, 100}, {64, 1, 0}, {ic::kEndStop, 0, 800}};
    ASSERT_EQ(planner_.Plan(longPause, contour(longPause), 100, false, plan), PlanResult::Planned);
    EXPECT_EQ(Codes(plan), (std::vector<uint8_t>{ph::kSil, ph::kK, ph::kA, ph::kSil, ph::kCN,
                                                 ph::kA, ph::kEnd}));
    EXPECT_EQ(plan.phonemes[3].length, 48000u);
    ExpectFollowsPlan(plan, contour(longPause), voice_.SampleRate());
}

TEST_F(UnitSelection, ConsonantsTakeTheirVowelsAmplitudeAndEmphasisRaisesIt) {
    ChunkPlan plan;
    ASSERT_EQ(Plan("カ’タナ。", plan), PlanResult::Planned);
    const auto& p = plan.units.phonemes;
    ASSERT_EQ(Codes(plan.units)[1], ph::kK);
    EXPECT_GT(p[2].first.ratio, 0.2);
    EXPECT_LT(p[2].first.ratio, 5.0);
    EXPECT_EQ(p[1].first.ratio, p[2].first.ratio);
    EXPECT_EQ(p[3].first.ratio, p[4].first.ratio);
    double plain = p[2].first.ratio;

    ASSERT_EQ(settings_.SetMode(1), 0);
    ASSERT_EQ(settings_.SetEmphasis(1), 0);
    ASSERT_EQ(settings_.SetPitch(-5), 0);  // emphasis raises the pitch; keep it near
    ASSERT_EQ(Plan("カ’タナ。", plan), PlanResult::Planned);
    ASSERT_EQ(plan.units.phonemes.size(), p.size());
    EXPECT_GT(plan.units.phonemes[2].first.ratio, 1.3 * plain);
}

// Strings of morae the test voice has are spoken throughout: no phoneme is
// silenced and the built periods follow the plan. The voice has no N after
// a consonant and few vowels after a mora, so chains often break there.
TEST_F(UnitSelection, RandomStringsOfCoveredMoraeAreSpokenWhole) {
    const std::vector<std::string> morae = {
        "ア", "イ", "ウ", "エ", "オ", "ン", "カ", "キ", "ク", "ケ", "コ", "サ", "ス", "セ",
        "ソ", "タ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "マ", "ミ", "ム", "メ", "モ",
        "ラ", "リ", "ル", "レ", "ロ", "ザ", "ズ", "ゼ", "ゾ", "ダ", "デ", "ド", "バ", "ビ",
        "ブ", "ベ", "ボ", "ガ", "ギ", "グ", "ゲ", "ゴ", "ハ", "ヘ", "ホ"};
    const uint32_t seed = kelva::testing::TestSeed();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int i = 0; i < 100; ++i) {
        std::string text;
        int n = 1 + static_cast<int>(random() % 8);
        for (int k = 0; k < n; ++k) text += morae[random() % morae.size()];
        text += random() % 2 ? "。" : "、";
        SCOPED_TRACE(text);
        ChunkPlan plan;
        ASSERT_EQ(Plan(text, plan), PlanResult::Planned);
        for (const PlannedPhoneme& p : plan.units.phonemes)
            EXPECT_FALSE(p.silenced) << Describe(plan.units);
        ExpectFollowsPlan(plan.units, plan.contour, voice_.SampleRate());
    }
}

// A voice made of the given units, with a planner for chunks in it.
class SmallVoice {
  public:
    explicit SmallVoice(const std::vector<std::vector<VoiceFileBuilder::Segment>>& units)
        : path_(dir_.Write("small.dic", Build(units))),
          voice_(path_, VoiceFileRegistry::Process()),
          planner_(voice_.File()) {}

    PlanResult Plan(const std::string& text, ChunkPlan& plan) {
        SynthesisSettings settings(voice_.VoiceBits());
        if (!SynthesizeChunk(text, settings, voice_, plan)) return PlanResult::NoPlan;
        return planner_.Plan(plan.durations, plan.contour, 100, false, plan.units);
    }
    uint32_t SampleRate() const { return voice_.SampleRate(); }

  private:
    static std::vector<uint8_t> Build(
        const std::vector<std::vector<VoiceFileBuilder::Segment>>& units) {
        VoiceFileBuilder b;
        b.PitchLevels({80, 90, 100, 110, 125});
        for (const auto& u : units) b.AddUnit(u);
        return b.Build();
    }
    TempFolder dir_;
    std::string path_;
    VoiceDictionary voice_;
    UnitPlanner planner_;
};

// A unit that stops without its closing silence is found for a key ending
// in silence; it cannot speak the key's last phoneme and is passed over.
TEST(UnitSelectionVoice, AUnitWithoutClosingSilenceIsNotReadPastItsEnd) {
    using B = VoiceFileBuilder;
    std::vector<int16_t> period(160, 100);
    std::vector<int16_t> samples;
    for (int i = 0; i < 4; ++i) samples.insert(samples.end(), period.begin(), period.end());
    B::Segment sil{ph::kSil, 0, {B::Closure(1600)}};
    B::Segment k{ph::kK, 500, {B::Closure(640), B::Stretch(PartKind::Stretch1, samples)}};
    B::Segment a{ph::kA, 1650, {B::Periods(samples, std::vector<uint16_t>(4, 160))}};
    SmallVoice voice({{sil, k, a}, {sil, a, sil}});
    ChunkPlan plan;
    ASSERT_EQ(voice.Plan("カ、", plan), PlanResult::Planned);
    const auto& p = plan.units.phonemes;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[1].first.unit, 0);
    EXPECT_EQ(p[2].code, ph::kA);
    EXPECT_FALSE(p[2].silenced);
}

// "タケタ": the unit that speaks "t a k" ends in a closure and burst, where
// no other unit can take over, and no unit goes on from "e" with "t a". The
// e is spoken by its recording after k in another unit instead of silence.
TEST(UnitSelectionVoice, APhonemeNoChainReachesIsSpokenByARecordingOfItsOwn) {
    using B = VoiceFileBuilder;
    std::vector<int16_t> period(160);
    for (size_t i = 0; i < period.size(); ++i)
        period[i] = static_cast<int16_t>(3000 * std::sin(2 * std::acos(-1.0) * i / 160.0));
    std::vector<int16_t> periods;
    for (int i = 0; i < 12; ++i) periods.insert(periods.end(), period.begin(), period.end());
    std::vector<int16_t> burst(320, 400);
    auto stop = [&](uint8_t code) {
        return B::Segment{code, 500, {B::Closure(640), B::Stretch(PartKind::Stretch1, burst)}};
    };
    auto vowel = [&](uint8_t code) {
        return B::Segment{code, 1650, {B::Periods(periods, std::vector<uint16_t>(12, 160))}};
    };
    B::Segment sil{ph::kSil, 0, {B::Closure(1600)}};
    SmallVoice voice({{sil, stop(ph::kT), vowel(ph::kA), stop(ph::kK), vowel(ph::kA), sil},
                      {sil, stop(ph::kK), vowel(ph::kE), sil},
                      {sil, stop(ph::kT), vowel(ph::kA), sil}});
    ChunkPlan plan;
    ASSERT_EQ(voice.Plan("タケタ。", plan), PlanResult::Planned);
    const auto& p = plan.units.phonemes;
    ASSERT_EQ(p.size(), 8u) << Describe(plan.units);
    EXPECT_EQ(p[3].first.unit, 0) << Describe(plan.units);
    EXPECT_EQ(p[4].code, ph::kE);
    EXPECT_FALSE(p[4].silenced) << Describe(plan.units);
    EXPECT_EQ(p[4].first.unit, 1);
    EXPECT_EQ(p[4].first.segment, 2);
    EXPECT_EQ(p[5].first.unit, 2);
    ExpectFollowsPlan(plan.units, plan.contour, voice.SampleRate());
}

// "アマ": a loud recording speaks "a m" and a quiet one "m a"; the voice
// passes from one to the other inside the m. The ratio corrects the level
// of a recording, so the loud unit's part of the m keeps the loud unit's
// ratio (that of its a), not the quiet one's, which would lift it eightfold
// over its neighbours; the quiet unit's part takes its own a's.
TEST(UnitSelectionVoice, AConsonantTakesTheLevelOfItsOwnRecording) {
    using B = VoiceFileBuilder;
    auto voiced = [](double level) {
        std::vector<int16_t> out;
        for (int n = 0; n < 12 * 160; ++n)
            out.push_back(
                static_cast<int16_t>(level * std::sin(2 * std::acos(-1.0) * (n % 160) / 160.0)));
        return B::Periods(out, std::vector<uint16_t>(12, 160));
    };
    B::Segment sil{ph::kSil, 0, {B::Closure(1600)}};
    SmallVoice voice({{sil, {ph::kA, 6600, {voiced(8000)}}, {ph::kM, 6600, {voiced(8000)}}, sil},
                      {sil, {ph::kM, 825, {voiced(1000)}}, {ph::kA, 825, {voiced(1000)}}, sil}});
    ChunkPlan plan;
    ASSERT_EQ(voice.Plan("ア’マ。", plan), PlanResult::Planned);
    const auto& p = plan.units.phonemes;
    ASSERT_EQ(p.size(), 5u) << Describe(plan.units);
    ASSERT_EQ(p[1].first.unit, 0) << Describe(plan.units);
    ASSERT_EQ(p[3].first.unit, 1) << Describe(plan.units);
    ASSERT_TRUE(p[2].second) << Describe(plan.units);
    ASSERT_EQ(p[2].first.unit, 0);
    ASSERT_EQ(p[2].second->unit, 1);
    EXPECT_LT(p[1].first.ratio, 1.0);
    EXPECT_GT(p[3].first.ratio, 1.5);
    EXPECT_DOUBLE_EQ(p[2].first.ratio, p[1].first.ratio);
    EXPECT_DOUBLE_EQ(p[2].second->ratio, p[3].first.ratio);
}

// "アス％": the devoiced u is recorded as a whisper, and its ratio (up to 5)
// lifts it to the model's level. The s before it takes that ratio only up
// to the 2.0 its noise is limited to, or the voicing that runs into the s
// jumps out by up to 14 dB.
TEST(UnitSelectionVoice, AConsonantBeforeAWhisperIsLiftedAtMostTwice) {
    using B = VoiceFileBuilder;
    std::vector<int16_t> periods;
    for (int n = 0; n < 12 * 160; ++n)
        periods.push_back(
            static_cast<int16_t>(3000 * std::sin(2 * std::acos(-1.0) * (n % 160) / 160.0)));
    std::vector<int16_t> noise(1600), whisper(1600);
    for (size_t n = 0; n < noise.size(); ++n) {
        noise[n] = static_cast<int16_t>((n * 7919) % 2001) - 1000;
        whisper[n] = static_cast<int16_t>(noise[n] / 50);
    }
    B::Segment sil{ph::kSil, 0, {B::Closure(1600)}};
    SmallVoice voice({{sil,
                       {ph::kA, 1650, {B::Periods(periods, std::vector<uint16_t>(12, 160))}},
                       {ph::kS, 577, {B::Stretch(PartKind::Stretch2, noise)}},
                       {ph::kDevU, 12, {B::Stretch(PartKind::Stretch2, whisper)}},
                       sil}});
    ChunkPlan plan;
    ASSERT_EQ(voice.Plan("ア’ス％。", plan), PlanResult::Planned);
    const auto& p = plan.units.phonemes;
    ASSERT_EQ(p.size(), 5u) << Describe(plan.units);
    ASSERT_EQ(p[3].code, ph::kDevU);
    EXPECT_GT(p[3].first.ratio, 2.0);
    EXPECT_DOUBLE_EQ(p[2].first.ratio, 2.0);
}

// The periods follow the contour before it is rounded to table steps, with
// the kinks where its commands start and stop rounded off: the pitch's
// largest change of slope from one frame to the next is less than half the
// contour's, and the pitch stays where the contour is on the whole.
TEST_F(UnitSelection, ThePeriodsPitchFollowsTheContourWithoutKinks) {
    ChunkPlan plan;
    ASSERT_TRUE(SynthesizeChunk("カ’ナ　ネ’コ　イ’マス？", settings_, voice_, plan));
    ASSERT_EQ(planner_.Plan(plan.durations, plan.contour, BaseF0(voice_, plan.settings), false,
                            plan.units, &plan.logF0),
              PlanResult::Planned);
    const std::vector<double>& hz = plan.units.smoothF0;
    ASSERT_EQ(hz.size(), plan.logF0.size());
    auto bend = [](const std::vector<double>& l) {
        double most = 0;
        for (size_t f = 1; f + 1 < l.size(); ++f)
            most = std::max(most, std::fabs(l[f + 1] - 2 * l[f] + l[f - 1]));
        return most;
    };
    std::vector<double> contour, pitch;
    double offset = 0;
    for (size_t f = 0; f < hz.size(); ++f) {
        contour.push_back(3.8 + plan.logF0[f] / 8192.0);
        pitch.push_back(std::log(hz[f]));
        offset += (pitch.back() - contour.back()) / hz.size();
    }
    EXPECT_GT(bend(contour), 0.01);  // the contour has kinks to round
    EXPECT_LT(bend(pitch), 0.5 * bend(contour));
    EXPECT_LT(std::fabs(offset), 0.005);
}
