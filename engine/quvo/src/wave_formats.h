// Voice dictionary headers and the wave formats a voice can be spoken in:
// the capability flags (one bit per rate, channel count and sample size),
// formats built from a flag, and the check of a requested output format.
// Free functions; thread-safe. Failures return false with the thread's
// last error set.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "qd7mts6.h"

namespace kelva::quvo {

using PitchLevels = std::array<uint16_t, 5>;  // Hz of levels 1 to 5, lowest first

inline constexpr size_t kVoiceHeaderSize = 256;

// Reads the 256-byte header: QUVO_ERR_ARGUMENT for a null path,
// QUVO_ERR_WAVEDIC_OPEN when the file cannot be opened,
// QUVO_ERR_WAVEDIC_HEADER when it is short or its header is not valid.
// pitchLevels (may be null) gets the voice's pitch frequencies.
bool ReadVoiceHeader(const char* path, QUVO_WAVEDICINFO& info, PitchLevels* pitchLevels,
                     bool* littleEndian = nullptr);

// The same for the header's bytes (at least kVoiceHeaderSize of them).
bool ParseVoiceHeader(std::span<const uint8_t> header, QUVO_WAVEDICINFO& info,
                      PitchLevels* pitchLevels, bool* littleEndian = nullptr);

// The format of one capability flag with tag 1 (PCM) or 7 (mu-law).
bool MakeWaveFormat(int tag, uint32_t capability, WAVEFORMATEX& format);

// The capability flag of a format described by rate, bits and channels
// read with the given tag (QUVO_ERR_WAVE_FORMAT when there is none).
bool CapabilityOf(int tag, uint32_t rate, unsigned bits, unsigned channels, uint32_t& capability);

// The voice's capability for the tag and its voice flags.
bool GetWaveOutCaps(const char* path, int tag, int& voiceFlags, uint32_t& capability);

// True when the voice at path can be spoken in format: its own rate, mono,
// 16-bit PCM or 8-bit mu-law; else QUVO_ERR_WAVE_FORMAT.
bool CheckFormat(const char* path, const WAVEFORMATEX* format);

// The voice description handed to the synthesis:
// "QUVOWAVEDIC(128):22050Hz 16Bit V02L03 2026.01.01 00:00:00".
std::string DescribeVoice(const QUVO_WAVEDICINFO& info);

}  // namespace kelva::quvo
