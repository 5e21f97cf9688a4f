/*
 * Runs TimeScale on sine waves, whose known period makes lengths and phase easy to check. The
 * tests cover how many samples come out for a factor, which inputs are refused with an empty
 * output, and whether a periodic signal stays periodic across joins. They share only the Sine
 * helper and no state, so they can run in any order.
 */
#include "time_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "synthesis_factors.h"

using namespace kelva::synthe;

namespace {

// The amplitude must stay within 32767: the cast after rounding wraps and does not saturate.
std::vector<int16_t> Sine(size_t n, double period, double amplitude = 10000) {
    std::vector<int16_t> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * i / period)));
    return x;
}

}  // namespace

TEST(TimeScaler, OutputLengthIsTheInputTimesTheFactor) {
    const double slowest = TimeScaleFactorMode1(-10, 0), fastest = TimeScaleFactorMode1(10, 0);
    // The sizes are rounded to the nearest sample: 10001 x 12/7 is 17144.57 and gives 17145, 10001
    // x 2/3 is 6667.33 and gives 6667.
    struct Case {
        size_t in;
        double factor;
        size_t out;
    } cases[] = {
        {3500, slowest, 6000},  // 1.714
        {3500, fastest, 2333},  // 0.6667
        {350, 2.0, 700},        // one block
        {10001, slowest, 17145}, {10001, fastest, 6667}, {20000, 1.0, 20000},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> out;
        ASSERT_EQ(TimeScale(Sine(c.in, 100), c.factor, out), TimeScaleResult::Scaled);
        EXPECT_EQ(out.size(), c.out) << c.in << " x " << c.factor;
    }
}

TEST(TimeScaler, RefusesWhatItCannotScale) {
    // Starts filled, so the first empty check proves that a refusal clears old samples. The 349
    // samples are one fewer than the 350 accepted above.
    std::vector<int16_t> out{1, 2, 3};
    EXPECT_EQ(TimeScale(Sine(349, 100), 0.6667, out), TimeScaleResult::TooShort);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(TimeScale(Sine(1000, 100), 0.6667, out, 2, 16), TimeScaleResult::Unsupported);
    EXPECT_EQ(TimeScale(Sine(1000, 100), 0.6667, out, 1, 8), TimeScaleResult::Unsupported);
    EXPECT_EQ(TimeScale(Sine(1000, 100), 0.0, out), TimeScaleResult::Unsupported);
    // NaN compares false with everything, so a plain test for factors of zero or less would let it
    // through.
    EXPECT_EQ(TimeScale(Sine(1000, 100), std::nan(""), out), TimeScaleResult::Unsupported);
    EXPECT_TRUE(out.empty());
}

// A periodic input comes out with the same period and no phase jump at any
// of the pieces' joins: every sample repeats one period later.
TEST(TimeScaler, APeriodicInputKeepsItsPeriodWithoutPhaseJumps) {
    for (double factor : {TimeScaleFactorMode1(10, 0), TimeScaleFactorMode1(7, 0),
                          TimeScaleFactorMode1(-6, 0), TimeScaleFactorMode1(-10, 0)}) {
        // With a period of exactly 100 samples, input samples n and n + 100 agree up to rounding,
        // so a larger difference in the output comes from the scaling.
        std::vector<int16_t> in = Sine(12000, 100), out;
        ASSERT_EQ(TimeScale(in, factor, out), TimeScaleResult::Scaled);
        // The last block is padded with silence past the input's end.
        size_t checked = out.size() - static_cast<size_t>(factor * 2 * kTimeScaleBlock) - 100;
        int worst = 0;
        for (size_t n = 0; n < checked; ++n)
            worst = std::max(worst, std::abs(out[n + 100] - out[n]));
        EXPECT_LE(worst, 1) << factor;
    }
}
