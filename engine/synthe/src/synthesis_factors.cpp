/*
 * Computes the voice-setting factors once, on first use, into tables that the public functions
 * then only index. Settings out of range throw std::out_of_range before a table is read.
 */
#include "synthesis_factors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace kelva::synthe {

namespace {

constexpr int kMode1Steps = 21;  // -10 to 10
constexpr double kMinRate = 4.0;
constexpr double kMaxRate = 14.0;
constexpr std::array<double, 10> kRateAtSpeedRate0 = {4.0, 4.6,  5.2,  5.8,   6.4,
                                                      7.0, 8.75, 10.5, 12.25, 14.0};

struct Tables {
    double rateMode0[10][10];
    double rateMode1[kMode1Steps * 2];
    double pitchMode1[kMode1Steps * 2];
    double intonation[6];
    double timeScale[kMode1Steps * 2];

    Tables() {
        for (int r = 0; r < 10; ++r)
            for (int s = 0; s < 10; ++s) {
                double b = kRateAtSpeedRate0[s];
                // The speed rate pulls each speed towards the normal 7.0: speed 9 gives 14.0 at
                // rate 0, 7 + 7 x 6 / 9 = 11.67 at rate 3 and 7.0 at rate 9.
                rateMode0[r][s] = std::round((7.0 + (b - 7.0) * (9 - r) / 9.0) * 100.0) / 100.0;
            }
        for (int speed = -10; speed <= 10; ++speed)
            for (int e = 0; e <= 1; ++e) {
                int i = Mode1Index(speed, e);
                double raw = 7.0 * std::pow(3.0, (speed - 2.0 * e) / 10.0);
                rateMode1[i] = std::clamp(raw, kMinRate, kMaxRate);
                // Speed 10 without emphasis asks for 21.0 but is held at 14.0, so the time scale
                // is 14 / 21 = 0.667; it is 1 wherever the clamp does nothing.
                timeScale[i] = rateMode1[i] / raw;
                pitchMode1[i] = std::pow(2.0, (speed + 5.0 * e) / 24.0);
            }
        const double base[3] = {0.8, 1.0, 1.2};
        for (int e = 0; e <= 1; ++e)
            for (int i = 0; i < 3; ++i) intonation[e * 3 + i] = base[i] + 0.2 * e;
    }
    // Pairs of emphasis 0 and 1 per value: -10 starts at 0, and 10 with emphasis is 41, the last
    // of the 42 entries.
    static int Mode1Index(int value, int emphasis) {
        if (value < -10 || value > 10 || emphasis < 0 || emphasis > 1)
            throw std::out_of_range("mode-1 setting");
        return (value + 10) * 2 + emphasis;
    }
};

const Tables& Get() {
    static const Tables tables;
    return tables;
}

}  // namespace

double SpeechRateMode0(int speedRate, int speed) {
    if (speedRate < 0 || speedRate > 9 || speed < 0 || speed > 9)
        throw std::out_of_range("mode-0 speed");
    return Get().rateMode0[speedRate][speed];
}

double SpeechRateMode1(int speed, int emphasis) {
    return Get().rateMode1[Tables::Mode1Index(speed, emphasis)];
}

double PitchFactorMode1(int pitch, int emphasis) {
    return Get().pitchMode1[Tables::Mode1Index(pitch, emphasis)];
}

double IntonationFactor(int intonation, int emphasis) {
    if (intonation < 1 || intonation > 3 || emphasis < 0 || emphasis > 1)
        throw std::out_of_range("intonation");
    return Get().intonation[emphasis * 3 + intonation - 1];
}

double TimeScaleFactorMode1(int speed, int emphasis) {
    return Get().timeScale[Tables::Mode1Index(speed, emphasis)];
}

}  // namespace kelva::synthe
