#include "unit_planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "chunk_pipeline.h"
#include "synthesis_settings.h"
#include "test_voice.h"
#include "unit_builders.h"
#include "voice_dictionary.h"

using namespace kelva::synthe;
using namespace kelva::synthe::testing;
namespace ph = kelva::synthe::phoneme;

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

// The period the contour asks for at output time t, worked out from the
// contour index without the planner: F0 = 8000 / round(8000 / (44.70 x
// e^(i / 64))) for a 16000 Hz voice.
int ExpectedPeriod(const std::vector<uint16_t>& contour, uint32_t rate, uint64_t t) {
    size_t f = std::min<uint64_t>(t / (rate * 8 / 1000), contour.size() - 1);
    int i = std::min<int>(contour[f], 167);
    int f0 = 8000 / static_cast<int>(std::lround(8000 / (44.70 * std::exp(i / 64.0))));
    return static_cast<int>(rate) / f0;
}

// Every period written equals the contour's period at its time within one
// sample; every phoneme ends within one period of where the plan ends it.
void ExpectFollowsPlan(const UnitPlan& plan, const std::vector<uint16_t>& contour, uint32_t rate) {
    uint64_t t = 0;
    for (const UnitCommand& c : plan.commands.Commands()) {
        std::vector<uint16_t> periods = c.periods;
        if (c.code == UnitCommandCode::Period) periods = {static_cast<uint16_t>(c.length)};
        for (uint16_t p : periods) {
            EXPECT_NEAR(p, ExpectedPeriod(contour, rate, t), 1) << "at " << t;
            t += p;
        }
        if (periods.empty()) t += c.Samples();
    }
    uint64_t planned = 0, built = 0;
    for (size_t i = 0; i < plan.phonemes.size(); ++i) {
        const PlannedPhoneme& p = plan.phonemes[i];
        planned += p.length;
        built += p.built;
        int period = ExpectedPeriod(contour, rate, planned);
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
