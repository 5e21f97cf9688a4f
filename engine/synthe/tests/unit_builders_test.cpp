/*
 * Feeds hand-made recordings to the unit builders and checks the commands they write. Segments
 * lays out a recording, Spoken or Quiet turns it into a planned phoneme, PlanOf sets it between
 * neighbours under an F0 contour, and Build runs the builder on the middle one at 16 kHz. A
 * Segments object has to outlive the plans made from it, since it holds their period lengths. The
 * last two tests go through BuildUnits and the clock's Generate instead.
 */
#include "unit_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "unit_planner.h"

using namespace kelva::synthe;
using voice_format::PartKind;
namespace ph = kelva::synthe::phoneme;

namespace {

constexpr uint32_t kRate = 16000;

struct PartLayout {
    PartKind kind;
    uint32_t length = 0;  // samples; periods: the period length
    int periods = 0;
};

// Segments made by hand, with their period lengths kept alive.
class Segments {
  public:
    // Parts lie back to back in the wave data, in the order given, starting at offset 0 for every
    // segment made.
    Segment Make(const std::vector<PartLayout>& parts) {
        Segment s;
        uint32_t offset = 0;
        for (const PartLayout& layout : parts) {
            SegmentPart& p = s.parts[s.partCount++];
            p.kind = layout.kind;
            p.waveOffset = offset;
            p.length = layout.length;
            if (layout.kind == PartKind::Periods) {
                auto& bytes = storage_.emplace_back();
                for (int i = 0; i < layout.periods; ++i) {
                    // Two bytes per period, low byte first: 150 is stored as 0x96, 0x00.
                    bytes.push_back(static_cast<uint8_t>(layout.length & 0xFF));
                    bytes.push_back(static_cast<uint8_t>(layout.length >> 8));
                }
                // The count is held in eight bits, so a layout can have at most 255 periods.
                p.periodCount = static_cast<uint8_t>(layout.periods);
                p.periodLengths = bytes;
                // From here on the length is that of the whole part: six periods of 150 make 900
                // samples.
                p.length = layout.length * layout.periods;
            }
            // Offsets advance by two per sample, so a closure of 640 samples puts the part after
            // it at 1280.
            offset += 2 * p.length;
        }
        return s;
    }

  private:
    // A list does not move its elements when it grows, so what earlier segments refer to stays in
    // place while more are made.
    std::list<std::vector<uint8_t>> storage_;
};

// Fills only the first recording; a test that wants a joined phoneme sets the second itself.
PlannedPhoneme Spoken(uint8_t code, const Segment& s, uint8_t kind, double ratio = 1.0) {
    PlannedPhoneme p;
    p.code = code;
    p.first.unit = 0;
    p.first.segment = 1;
    p.first.recording = s;
    p.first.ratio = ratio;
    p.kind = kind;
    return p;
}

PlannedPhoneme Quiet(uint8_t code = ph::kSil) {
    PlannedPhoneme p;
    p.code = code;
    p.asSilence = true;
    return p;
}

// A plan of a leading silence, the phoneme and what follows it, at the
// given F0 per frame.
UnitPlan PlanOf(const PlannedPhoneme& p, std::vector<int> f0,
                const PlannedPhoneme& next = Quiet()) {
    UnitPlan plan;
    plan.phonemes = {Quiet(), p, next};
    plan.frameF0 = std::move(f0);
    return plan;
}

// Builds the phoneme at index 1, where PlanOf puts the one under test. The clock points into the
// plan's own contour, and the commands are appended to the plan, so it is taken by reference and
// not const.
std::vector<UnitCommand> Build(UnitPlan& plan, uint64_t target, uint64_t* written = nullptr) {
    BuildClock clock;
    clock.rate = kRate;
    clock.frame = kRate * 8 / 1000;
    clock.f0 = &plan.frameF0;
    uint64_t n = BuildPhoneme(clock, plan.commands, plan, 1, target);
    if (written) *written = n;
    return plan.commands.Commands();
}

// Sets just the fields the stop test compares; wave offsets, heads and tails stay at their
// defaults.
UnitCommand Cmd(UnitCommandCode code, uint32_t length, uint16_t amplitude = kUnityAmplitude) {
    UnitCommand c;
    c.code = code;
    c.length = length;
    c.amplitude = amplitude;
    return c;
}

}  // namespace

TEST(UnitBuilders, AVowelAtOneHundredHertzGetsPeriodsOfOneHundredSixtySamples) {
    Segments segs;
    Segment vowel = segs.Make({{PartKind::Periods, 150, 6}});
    PlannedPhoneme next = Spoken(ph::kO, vowel, 13);  // voicing goes on: no closing period
    UnitPlan plan = PlanOf(Spoken(ph::kA, vowel, 13), std::vector<int>(40, 100), next);
    uint64_t written = 0;
    auto commands = Build(plan, 3200, &written);
    EXPECT_EQ(written, 3200u);
    ASSERT_EQ(commands.size(), 20u);
    // At 100 Hz a period is 16000 / 100 = 160 samples, and 3200 / 160 gives 20 of them. The
    // recorded index rounds down: commands 0 to 3 take period 0, 4 to 7 take period 1 at offset
    // 300, and 16 to 19 take period 4, so the sixth is not reached.
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].code, UnitCommandCode::Period);
        EXPECT_EQ(commands[i].length, 160u);
        // The two parts cover the whole recorded period of 150 even though 160 samples are
        // written.
        EXPECT_EQ(commands[i].head + commands[i].tail, 150);
        // Recorded period i x 5 / 20 of the six.
        EXPECT_EQ(commands[i].waveOffset, 2u * 150 * (i * 5 / 20));
    }
}

TEST(UnitBuilders, StretchesAreLimitedToFourToFiveHundredMilliseconds) {
    Segments segs;
    Segment noise = segs.Make({{PartKind::Stretch2, 1600}});
    const struct {
        uint64_t target;
        uint32_t written;
    } cases[] = {{16, 64}, {1600, 1600}, {14400, 8000}};
    // At 16 kHz the limits are 64 and 8000 samples. A target of 16 is raised to the first, 14400
    // (900 ms) is cut to the second, and 1600 passes unchanged.
    for (const auto& c : cases) {
        UnitPlan plan = PlanOf(Spoken(ph::kS, noise, 9), std::vector<int>(10, 100));
        auto commands = Build(plan, c.target);
        ASSERT_EQ(commands.size(), 1u) << c.target;
        EXPECT_EQ(commands[0].code, UnitCommandCode::Stretch);
        EXPECT_EQ(commands[0].length, c.written) << c.target;
        EXPECT_EQ(commands[0].head + commands[0].tail, 1600);
    }
}

TEST(UnitBuilders, AShortStopKeepsItsClosureAndCutsItsBurst) {
    Segments segs;
    // In the first case the period and the 80 samples of silence leave 60 of the 300, below the 64
    // a stretch has at least, so 304 are written. In the second, 1000 - 160 - 240 leaves 600 for
    // the silence and the burst keeps its recorded length.
    Segment stop = segs.Make({{PartKind::Closure, 640}, {PartKind::Stretch1, 240}});
    const struct {
        uint64_t target;
        double ratio;
        std::vector<UnitCommand> expected;
    } cases[] = {
        // Shorter than a period and the burst: 5 ms closure, the burst cut.
        {300,
         1.0,
         {Cmd(UnitCommandCode::Period, 160, 0), Cmd(UnitCommandCode::Silence, 80, 0),
          Cmd(UnitCommandCode::StretchAfterClosure, 64)}},
        // Long enough: the closure is what the burst leaves; a loud burst is
        // capped at twice the recording.
        {1000,
         3.5,
         {Cmd(UnitCommandCode::Period, 160, 0), Cmd(UnitCommandCode::Silence, 600, 0),
          Cmd(UnitCommandCode::StretchAfterClosure, 240, 2048)}},
    };
    for (const auto& c : cases) {
        UnitPlan plan = PlanOf(Spoken(ph::kK, stop, 6, c.ratio), std::vector<int>(20, 100));
        auto commands = Build(plan, c.target);
        ASSERT_EQ(commands.size(), c.expected.size()) << c.target;
        for (size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].code, c.expected[i].code) << c.target << " " << i;
            EXPECT_EQ(commands[i].length, c.expected[i].length) << c.target << " " << i;
            EXPECT_EQ(commands[i].amplitude, c.expected[i].amplitude) << c.target << " " << i;
        }
    }
}

// Every builder fills its target within one period, and every period it
// writes is the contour's period at its time, on a contour rising from 90
// to 180 Hz.
TEST(UnitBuilders, EveryKindFillsItsTargetAtTheContoursPeriods) {
    Segments segs;
    const PartLayout closure{PartKind::Closure, 480}, burst{PartKind::Stretch1, 160},
        noise{PartKind::Stretch2, 960}, periods{PartKind::Periods, 150, 5};
    const struct {
        uint8_t code, kind;
        std::vector<PartLayout> parts;
        bool first = false, leading = false, trailing = false;
    } kinds[] = {
        {ph::kH, 5, {burst}, true},
        {ph::kH, 5, {burst}},
        {ph::kH, 133, {burst}},
        {ph::kS, 9, {noise}},
        {ph::kA, 13, {periods}},
        {ph::kA, 13, {periods}, false, true, true},
        {ph::kB, 141, {periods}, true},
        {ph::kB, 141, {periods}},
        {ph::kK, 6, {closure, burst}},
        {ph::kG, 30, {burst, periods}},
        {ph::kG, 158, {burst, periods}},
        {ph::kZ, 46, {noise, periods}},
        {ph::kR, 54, {periods, burst}},
        {ph::kR, 58, {periods, noise}},
        {ph::kD, 31, {closure, burst, periods}},
        {ph::kR, 223, {periods, burst, periods}},
        {ph::kR, 239, {periods, noise, periods}},
    };
    std::vector<int> f0;
    // Integer steps from 90 at frame 0 to 180 at frame 79. The 80 frames span 10240 samples,
    // beyond the latest target end of 2000 + 6400.
    for (int f = 0; f < 80; ++f) f0.push_back(90 + f * 90 / 79);
    for (const auto& k : kinds) {
        for (uint64_t target : {400u, 1000u, 2400u, 6400u}) {
            SCOPED_TRACE("kind " + std::to_string(k.kind) + " target " + std::to_string(target));
            PlannedPhoneme p = Spoken(k.code, segs.Make(k.parts), k.kind);
            p.leadingTransition = k.leading;
            p.trailingTransition = k.trailing;
            UnitPlan plan = PlanOf(p, f0);
            // With `first` the phoneme directly follows the plan's single leading silence at index
            // 1; otherwise another silence goes in front and moves it to index 2.
            if (!k.first) plan.phonemes.insert(plan.phonemes.begin(), Quiet());
            size_t index = k.first ? 1 : 2;
            BuildClock clock;
            clock.rate = kRate;
            clock.frame = 128;
            clock.f0 = &plan.frameF0;
            // Time 2000 is in frame 15, at 107 Hz, so a builder that counted from its own start
            // would take the 177-sample period of 90 Hz instead of 149.
            clock.time = 2000;  // mid-chunk
            uint64_t written = BuildPhoneme(clock, plan.commands, plan, index, target);
            uint64_t t = 2000;
            for (const UnitCommand& c : plan.commands.Commands()) {
                // A Period command is one period as long as the command; others may carry a list
                // of periods. Both are walked one period at a time, because the contour is read at
                // each period's own start.
                std::vector<uint16_t> list = c.periods;
                if (c.code == UnitCommandCode::Period) list = {static_cast<uint16_t>(c.length)};
                for (uint16_t period : list) {
                    int expected = kRate / f0[std::min<uint64_t>(t / 128, f0.size() - 1)];
                    EXPECT_NEAR(period, expected, 1) << "at " << t;
                    t += period;
                }
                // Commands without periods have no pitch to check but still move the time on, or
                // later periods would be compared with the wrong frame.
                if (list.empty()) t += c.Samples();
            }
            EXPECT_EQ(t - 2000, written);
            // The tolerance is the period where the target ends: for 400, frame 18 at 110 Hz gives
            // 145 samples.
            int period = kRate / f0[std::min<uint64_t>((2000 + target) / 128, f0.size() - 1)];
            EXPECT_NEAR(static_cast<double>(written), static_cast<double>(target), period);
        }
    }
}

TEST(UnitBuilders, AJoinedPhonemePassesFromOneRecordingToTheOther) {
    Segments segs;
    Segment few = segs.Make({{PartKind::Periods, 150, 2}});
    Segment many = segs.Make({{PartKind::Periods, 150, 8}});
    // Moves this recording's offsets far above those of the short one, which reach 300, so an
    // offset alone tells which recording a command reads.
    for (SegmentPart& p : many.parts) p.waveOffset += 100000;
    PlannedPhoneme vowel = Spoken(ph::kA, few, 13);
    vowel.second = vowel.first;
    vowel.second->recording = many;
    UnitPlan plan = PlanOf(vowel, std::vector<int>(40, 100), Spoken(ph::kO, many, 13));
    auto commands = Build(plan, 3200);
    // 20 periods; the short recording has under half of them, so it takes
    // its share by recorded count: 20 x 2 / 10.
    ASSERT_EQ(commands.size(), 20u);
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].length, 160u);
        // Comparing the two conditions for equality catches a change of recording that comes too
        // early as well as one that comes too late.
        EXPECT_EQ(commands[i].waveOffset >= 100000, i >= 4) << i;
    }

    // Two noise recordings share the target by their recorded lengths.
    Segment longNoise = segs.Make({{PartKind::Stretch2, 960}});
    // Both noises start at offset 0, so a non-zero offset in the second command comes from the
    // hand-over and not from the layout.
    Segment shortNoise = segs.Make({{PartKind::Stretch2, 480}});
    PlannedPhoneme s = Spoken(ph::kS, longNoise, 9);
    s.second = s.first;
    s.second->recording = shortNoise;
    plan = PlanOf(s, std::vector<int>(40, 100));
    // The shares are 2880 x 960 / 1440 = 1920 and 2880 x 480 / 1440 = 960.
    commands = Build(plan, 2880);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].code, UnitCommandCode::Stretch);
    EXPECT_EQ(commands[0].length, 1920u);
    EXPECT_EQ(commands[1].code, UnitCommandCode::Stretch);
    EXPECT_EQ(commands[1].length, 960u);
    // The second goes on where the first left off, 15 samples earlier.
    EXPECT_GT(commands[1].waveOffset, 0u);
}

TEST(UnitBuilders, SilencesAreFramedByZeroAmplitudePeriods) {
    UnitPlan plan;
    plan.phonemes = {Quiet(), Quiet(ph::kQ), Quiet(ph::kEnd)};
    plan.frameF0 = std::vector<int>(100, 100);
    BuildUnits(plan, kRate);
    // The lengths are set after a first build, whose commands are then reset, so the list checked
    // below comes from the second build alone.
    for (PlannedPhoneme& p : plan.phonemes) p.length = 3200;
    plan.commands.Reset();
    BuildUnits(plan, kRate);
    // Each phoneme's commands add up to its 3200 samples: 3040 + 160 for the first, 160 + 2880 +
    // 160 for the other two.
    const auto& c = plan.commands.Commands();
    // At the chunk start only the closing period; elsewhere one at each end.
    const std::vector<std::pair<UnitCommandCode, uint32_t>> expected = {
        {UnitCommandCode::Silence, 3040}, {UnitCommandCode::Period, 160},
        {UnitCommandCode::Period, 160},   {UnitCommandCode::Silence, 2880},
        {UnitCommandCode::Period, 160},   {UnitCommandCode::Period, 160},
        {UnitCommandCode::Silence, 2880}, {UnitCommandCode::Period, 160}};
    ASSERT_EQ(c.size(), expected.size());
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].code, expected[i].first) << i;
        EXPECT_EQ(c[i].length, expected[i].second) << i;
        EXPECT_EQ(c[i].amplitude, 0) << i;
    }
}

// A slow glide of the contour comes out as a glide, not as steps: the table's
// integer F0 (11025 / k: 290, 297, 306, 315 Hz) held the same period through
// several 40-ms stretches; the unrounded contour changes the mean period in
// every one, and the periods' ends stay within half a sample of the glide's.
TEST(UnitBuilders, PeriodsFollowASlowGlideWithoutSteps) {
    constexpr uint32_t rate = 22050, frame = rate * 8 / 1000;
    std::vector<int> f0;
    std::vector<double> smooth;
    for (int f = 0; f < 50; ++f) {
        // Equal ratios per frame, from 280 Hz to exactly 320 Hz at frame 49. The stepped value
        // beside it differs: 280 Hz has a rounded table period of 39, which gives 282.
        smooth.push_back(280.0 * std::pow(320.0 / 280.0, f / 49.0));
        // What the table gives the scores: 11025 / its rounded period.
        f0.push_back(11025 / static_cast<int>(std::lround(11025 / smooth.back())));
    }
    BuildClock clock;
    clock.rate = rate;
    clock.frame = frame;
    clock.f0 = &f0;
    clock.smoothF0 = &smooth;
    std::vector<uint16_t> periods = clock.Generate(50 * frame);
    double exact = 0;
    uint64_t at = 0;
    std::vector<double> windows;  // mean period of each 40 ms
    // A window is 882 samples. The 50 frames of 176 make 8800, enough for nine windows but not for
    // a tenth, which would end at 8820.
    uint64_t windowEnd = rate / 25, inWindow = 0, count = 0;
    for (uint16_t p : periods) {
        // The unrounded period is read before the time moves on, since it belongs to the period
        // starting there. Comparing running sums shows that rounding errors are carried over:
        // rounding each period by itself could add up to half a sample every time.
        exact += clock.ExactPeriodAt(at);
        at += p;
        EXPECT_LE(std::fabs(static_cast<double>(at) - exact), 0.5 + 1e-9) << "at " << at;
        inWindow += p;
        ++count;
        // A window closes at the first period end on or past its boundary. The boundary then moves
        // by a fixed 882, so the overshoot does not build up from window to window.
        if (at >= windowEnd) {
            windows.push_back(static_cast<double>(inWindow) / count);
            inWindow = count = 0;
            windowEnd += rate / 25;
        }
    }
    ASSERT_EQ(windows.size(), 9u);
    // Rising pitch means shorter periods, so each mean has to be strictly below the one before; a
    // held step would give two equal means.
    for (size_t w = 0; w + 1 < windows.size(); ++w)
        EXPECT_LT(windows[w + 1], windows[w]) << "40-ms stretch " << w;
}
