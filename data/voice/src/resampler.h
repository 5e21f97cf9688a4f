// Changes the sample rate of a whole rendering with a band-limited
// resampler. A time t in the input is at t x outRate / inRate in the
// output (no delay is added), so spans and marks map by that ratio.
#pragma once

#include <vector>

namespace kelva::voice_data {

// Throws std::runtime_error when the resampler fails.
std::vector<double> Resample(const std::vector<double>& in, double inRate, double outRate);

inline double MapTime(double t, double inRate, double outRate) {
    return t * outRate / inRate;
}

}  // namespace kelva::voice_data
