// Turns a stretch of a voice file's waveform data into 16-bit samples:
// copied for raw samples, expanded through mu-law and the decoder's leak
// filter for coded data. One decoder per synthesis instance (it owns the
// decode buffer); not thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "voice_header.h"

namespace kelva::synthe {

class WaveDecoder {
  public:
    // Allocates the decode buffer the header asks for (coded encodings).
    // Throws VoiceFileError when that size is 0 or larger than the data
    // could ever need, std::bad_alloc when it cannot be had.
    WaveDecoder(const VoiceHeader& header, std::span<const uint8_t> waveData);

    // Decodes the samples at offset (bytes of 16-bit samples from the start
    // of the data) for length bytes into out, which must hold length / 2
    // samples. False, with nothing written, when the stretch lies outside
    // the data, exceeds the decode buffer or does not fit out.
    bool Decode(uint64_t offset, uint64_t length, std::span<int16_t> out);

    // The number of samples the data holds.
    uint64_t SampleCount() const;

    // Reads out.size() samples from sample index first on, with samples
    // outside the data read as silence, so that joins may look a little
    // before or after a recording. Coded data go through the leak filter
    // starting afresh at first. Needs no decode buffer; thread-safe.
    void ReadSamples(int64_t first, std::span<int16_t> out) const;

  private:
    // Mu-law codes through the table and the leak filter.
    void Expand(const uint8_t* codes, uint64_t count, int16_t* out) const;

    const VoiceHeader& header_;
    std::span<const uint8_t> data_;
    std::vector<int16_t> buffer_;
    int16_t table_[256];
};

}  // namespace kelva::synthe
