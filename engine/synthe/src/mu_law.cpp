/*
 * Converts between 16-bit samples and mu-law codes, whose bits are stored inverted: sign, three
 * exponent bits, four mantissa bits.
 */
#include "mu_law.h"

namespace kelva::synthe {

namespace {
constexpr int kBias = 0x84;
constexpr int kClip = 32635;
}  // namespace

int16_t MuLawExpand(uint8_t code) {
    int value = static_cast<uint8_t>(~code);
    int exponent = (value >> 4) & 0x07;
    int mantissa = value & 0x0F;
    // Code 0x00 inverts to exponent 7 and mantissa 15: ((120 + 132) << 7) - 132 = 32124, negated
    // by the sign bit.
    int magnitude = (((mantissa << 3) + kBias) << exponent) - kBias;
    return static_cast<int16_t>((value & 0x80) ? -magnitude : magnitude);
}

uint8_t MuLawCompress(int16_t sample) {
    int value = sample;
    int sign = 0;
    if (value < 0) {
        value = -value;
        sign = 0x80;
    }
    // 32635 + 132 is 32767, so the biased value stays within the 15 bits searched below.
    if (value > kClip) value = kClip;
    value += kBias;
    int exponent = 7;
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    int mantissa = (value >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

uint8_t ReverseCodeBits(uint8_t code) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (code & (1u << i)) r = static_cast<uint8_t>(r | (0x80u >> i));
    return r;
}

}  // namespace kelva::synthe
