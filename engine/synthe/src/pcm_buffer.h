// The PCM of the chunk being handed out: 16-bit little-endian linear or
// 8-bit mu-law bytes, and how much of it the caller has taken. The memory
// is kept from chunk to chunk and grows in steps of 64 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelva::synthe {

class PcmBuffer {
  public:
    // bits: 16 for linear samples, 8 for mu-law.
    explicit PcmBuffer(int bits);

    int BytesPerSample() const { return bits_ / 8; }

    // Appending fails (false, nothing appended) when memory runs out.
    bool Append(std::span<const int16_t> samples);
    bool AppendSilence(uint64_t samples);

    size_t Pending() const { return bytes_.size() - taken_; }
    // Copies up to size pending bytes to out; returns how many.
    size_t Take(uint8_t* out, size_t size);
    // Forgets all PCM, pending or not.
    void Clear();

  private:
    bool Reserve(uint64_t moreBytes);

    int bits_;
    std::vector<uint8_t> bytes_;
    size_t taken_ = 0;
};

}  // namespace kelva::synthe
