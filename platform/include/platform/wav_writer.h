// Writes mono PCM as a WAV file: 16-bit linear or 8-bit mu-law samples as
// the synthesis hands them out. The file is written whole under a temporary
// name and renamed, so a crash leaves the old file or the new one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kelva::platform {

// bits: 16 (little-endian linear samples) or 8 (mu-law codes). False with
// error set when the file cannot be written or the data would not fit.
bool WriteWav(const std::string& path, std::span<const uint8_t> pcm, uint32_t sampleRate, int bits,
              std::string& error);

// The most PCM one WAV file can hold: its sizes are 32-bit.
inline constexpr uint64_t kMaxWavData = 0xFFFFFFFFull - 36;

// A WAV file written piece by piece: the samples go to a new file beside
// the target as they come, and Finish puts the file in place with its
// header; dropped unfinished, nothing is left behind.
class WavStream {
  public:
    // Creates the new file (so that a path that cannot be written fails
    // before any work); false with error set. maxData caps the PCM.
    bool Open(const std::string& path, uint32_t sampleRate, int bits, std::string& error,
              uint64_t maxData = kMaxWavData);
    // False with error set on a write failure, or when the PCM would pass
    // maxData (nothing of this piece is written then).
    bool Append(std::span<const uint8_t> pcm, std::string& error);
    bool Finish(std::string& error);
    uint64_t DataBytes() const { return data_; }

    WavStream();
    ~WavStream();

  private:
    struct File;
    std::unique_ptr<File> file_;
    uint32_t rate_ = 0;
    int bits_ = 16;
    uint64_t data_ = 0;
    uint64_t maxData_ = kMaxWavData;
};

}  // namespace kelva::platform
