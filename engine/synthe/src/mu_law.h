// G.711 mu-law: the expansion the voice file's coded waveforms use and the
// compression of the 8-bit output.
#pragma once

#include <cstdint>

namespace kelva::synthe {

// The 16-bit value of a mu-law code (G.711 expansion, range +-32124).
int16_t MuLawExpand(uint8_t code);

// The mu-law code of a 16-bit sample.
uint8_t MuLawCompress(int16_t sample);

// The code bits in reverse order: how encoding 3 of the voice file stores
// a mu-law code. Its own inverse.
uint8_t ReverseCodeBits(uint8_t code);

// The mu-law code of silence.
inline constexpr uint8_t kMuLawSilence = 0xFF;

}  // namespace kelva::synthe
