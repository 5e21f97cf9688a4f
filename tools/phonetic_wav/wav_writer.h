// Writes mono PCM as a WAV file: 16-bit linear or 8-bit mu-law samples as
// the synthesis hands them out. The file is written whole under a temporary
// name and renamed, so a crash leaves the old file or the new one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelva::tools {

// bits: 16 (little-endian linear samples) or 8 (mu-law codes). False with
// error set when the file cannot be written or the data would not fit.
bool WriteWav(const std::string& path, std::span<const uint8_t> pcm, uint32_t sampleRate, int bits,
              std::string& error);

}  // namespace kelva::tools
