// A small synthetic voice, written with VoiceFileBuilder: vowels of
// pitch periods of exactly 160 samples (damped sinusoids at a frequency per
// vowel, so that a test can tell which one played), nasals at 250 Hz,
// k and t as a closure and a noise burst, s as noise, and silence units.
// It covers the phonemes sil a i u e o N k s t n m in the units
// [sil V sil], [sil C V sil], [sil V C V sil] and [sil V N sil]; then
// r and b (periods), z (noise, periods), d (closure, burst, periods),
// g (burst, periods) and h (burst) in [sil C V sil] and [sil a C V sil];
// and every vowel after every vowel in [sil V V sil]. Other phonemes (w, y, sh, ...) have no units
// at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voice_file_builder.h"

namespace kelva::synthe {

inline constexpr int kVowelPeriod = 160;
inline constexpr int kVowelPeriods = 4;
inline constexpr size_t kTestVoiceUnits = 245;

struct TestVoiceOptions {
    uint32_t sampleRate = 16000;
    voice_format::WaveEncoding encoding = voice_format::WaveEncoding::Linear16;
    uint16_t leak = 0;
    uint8_t voiceBits = 2;
    bool tiny = false;  // only [sil a sil] and [sil k a sil]
};

// The samples of one period of a vowel (its code) as recorded.
std::vector<int16_t> VowelPeriod(uint8_t code, uint32_t sampleRate = 16000);

VoiceFileBuilder MakeTestVoice(const TestVoiceOptions& options = {});
std::vector<uint8_t> TestVoiceBytes(const TestVoiceOptions& options = {});

}  // namespace kelva::synthe
