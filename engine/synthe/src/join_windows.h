// The raised-cosine half-windows that cross-fade one stretch of samples
// into the next. A join of d samples uses the inner d points of a window of
// d + 2 points, so that at every sample the falling and the rising weights
// add up to 1024 (give or take one for rounding). Joins come in the lengths
// 495, 479, ..., 31, 15 and 7.
#pragma once

#include <cstdint>
#include <span>

namespace kelva::synthe {

inline constexpr int kWindowUnity = 1024;
inline constexpr int kLongestJoin = 495;

// The longest join length that does not exceed limit; 0 below 7.
int JoinLength(int64_t limit);

// The falling weights of a join of length d (a value JoinLength gives, not
// 0), in 1/1024, from nearly 1024 down to nearly 0. The rising weight at
// sample k is the falling weight at d - 1 - k.
std::span<const uint16_t> FallingWindow(int d);

// The join length between stretches, blends and silences: 7 samples below
// 16000 Hz, 15 from 16000 Hz.
inline int ShortJoin(uint32_t sampleRate) {
    return sampleRate < 16000 ? 7 : 15;
}

}  // namespace kelva::synthe
