// Time-scale modification by synchronised overlap-add: a chunk of speech
// is made longer or shorter by a factor without changing its pitch. The
// input is cut into blocks of 350 samples; for each block a piece of the
// input near it, as long as the output step (factor x 350), is appended to
// the output. Each piece starts where, within 100 samples of its block,
// the input best continues what the output last played (cross-correlation
// over 50 samples), and its first 16 samples are cross-faded.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelva::synthe {

inline constexpr size_t kTimeScaleBlock = 350;

enum class TimeScaleResult {
    Scaled = 0,
    Unsupported = 1,  // not mono 16-bit, or a factor that is not positive
    TooShort = 3,     // fewer samples than one block
    OutOfMemory = 4,
};

// Scales mono 16-bit samples by factor (above 1 lengthens) into out, which
// then holds round(input size x factor) samples. On any result but Scaled
// out is left empty and the caller keeps the input as it is.
TimeScaleResult TimeScale(std::span<const int16_t> input, double factor, std::vector<int16_t>& out,
                          int channels = 1, int bits = 16);

}  // namespace kelva::synthe
