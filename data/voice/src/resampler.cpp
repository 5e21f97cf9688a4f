/*
 * Converts one channel of doubles in a single call, with no state kept between calls; an empty
 * input, or one that rounds to no output, returns before the resampler runs.
 */
#include "resampler.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kelva::voice_data {

std::vector<double> Resample(const std::vector<double>& in, double inRate, double outRate) {
    std::vector<double> out(static_cast<size_t>(std::lround(in.size() * outRate / inRate)));
    if (in.empty() || out.empty()) return out;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    size_t done = 0;
    soxr_error_t error = soxr_oneshot(inRate, outRate, 1, in.data(), in.size(), nullptr, out.data(),
                                      out.size(), &done, &io, &quality, nullptr);
    if (error) throw std::runtime_error(std::string("resampling failed: ") + error);
    // The length above is only an estimate; cutting to what was written keeps unfilled zeros off
    // the end.
    out.resize(done);
    return out;
}

}  // namespace kelva::voice_data
