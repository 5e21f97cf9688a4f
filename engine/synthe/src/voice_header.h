// The 256-byte header of a voice dictionary file, read and checked.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "voice_file_format.h"

namespace kelva::synthe {

struct VoiceHeader {
    uint8_t voiceBits = 0;  // 1: voice type 2, 2: voice type 1; 0 and 3 unusable
    uint8_t version = 0;
    uint32_t indexOffset = 0;  // section offsets count from the end of the header
    uint32_t unitListOffset = 0;
    uint32_t unitListLength = 0;
    uint32_t amplitudeOffset = 0;
    uint32_t amplitudeLength = 0;
    uint32_t segmentOffset = 0;
    uint32_t segmentLength = 0;
    uint32_t waveOffset = 0;
    uint32_t sampleRate = 0;
    voice_format::WaveEncoding encoding = voice_format::WaveEncoding::Linear16;
    std::array<uint16_t, voice_format::kPitchLevelCount> pitchLevels{};  // F0 in Hz x 64
    uint16_t leak = 0;                                                   // in 1/65536
    uint32_t decodeBufferSize = 0;                                       // bytes
    std::array<uint8_t, voice_format::kAmplitudeModelPhonemes> amplitudeIntercepts{};
    std::array<uint8_t, voice_format::kAmplitudeModelPhonemes> amplitudeSlopes{};
};

// Reads the header at the start of the file and checks its rules and that
// every section starts inside the file and every section length fits.
// Throws VoiceFileError.
VoiceHeader ReadVoiceHeader(std::span<const uint8_t> file);

}  // namespace kelva::synthe
