#include "time_scaler.h"

#include <cmath>
#include <new>

namespace kelva::synthe {

namespace {

constexpr int64_t kOverlap = 50;  // the correlation length; lags 0 to 2W - 1
constexpr int64_t kLags = 2 * kOverlap;
constexpr int64_t kFade = 16;
constexpr double kNoLag = -10000.0;

int16_t At(std::span<const int16_t> x, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(x.size()) ? x[i] : 0;
}

// The start, within kLags samples from base, where the input best goes on
// like the input from continuation on. The correlation is divided by the
// root energy of the candidate samples: a plain sum prefers loud stretches
// over the right phase and makes periodic sounds jump.
int64_t Align(std::span<const int16_t> x, int64_t continuation, int64_t base) {
    // Silence goes on like anything: pauses cost no search.
    bool silent = true;
    for (int64_t j = 0; j < kOverlap && silent; ++j) silent = At(x, continuation + j) == 0;
    if (silent) return base;
    double best = kNoLag;
    int64_t lag = 0;
    for (int64_t k = 0; k < kLags; ++k) {
        double sum = 0, energy = 0;
        for (int64_t j = 0; j < kOverlap; ++j) {
            double candidate = At(x, base + k + j);
            sum += At(x, continuation + j) * candidate;
            energy += candidate * candidate;
        }
        if (energy > 0) sum /= std::sqrt(energy);
        if (sum > best) {
            best = sum;
            lag = k;
        }
    }
    return best < 0 ? base : base + lag;
}

}  // namespace

TimeScaleResult TimeScale(std::span<const int16_t> input, double factor, std::vector<int16_t>& out,
                          int channels, int bits) {
    out.clear();
    if (channels != 1 || bits != 16 || !(factor > 0) || !std::isfinite(factor))
        return TimeScaleResult::Unsupported;
    const int64_t length = static_cast<int64_t>(input.size());
    if (length < static_cast<int64_t>(kTimeScaleBlock)) return TimeScaleResult::TooShort;
    const int64_t step = std::llround(factor * kTimeScaleBlock);
    const int64_t wanted = std::llround(static_cast<double>(length) * factor);
    const int64_t blocks = (length + kTimeScaleBlock - 1) / kTimeScaleBlock;
    try {
        out.reserve(static_cast<size_t>(wanted));
        int64_t continuation = 0;  // where the input last played goes on
        for (int64_t m = 0; m < blocks; ++m) {
            const int64_t base = m * static_cast<int64_t>(kTimeScaleBlock);
            const int64_t start = m == 0 ? 0 : Align(input, continuation, base);
            // The last block fills the output to its length; the input past
            // its end plays as silence.
            const int64_t n = m + 1 < blocks
                                  ? step
                                  : std::max<int64_t>(wanted - static_cast<int64_t>(out.size()), 0);
            for (int64_t i = 0; i < n; ++i) {
                int32_t v = At(input, start + i);
                if (m > 0 && i < kFade) {
                    int32_t old = At(input, continuation + i);
                    v = (old * static_cast<int32_t>(kFade - i) + v * static_cast<int32_t>(i)) >> 4;
                }
                out.push_back(static_cast<int16_t>(v));
            }
            continuation = start + n;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return TimeScaleResult::OutOfMemory;
    }
    return TimeScaleResult::Scaled;
}

}  // namespace kelva::synthe
