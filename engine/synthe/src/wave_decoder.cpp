/*
 * Delivers 16-bit samples from waveform data that holds either plain samples or one code byte per
 * sample. The constructor expands the 256 codes into a table, and Expand runs the table values
 * through the leak filter. Decode takes byte offsets in 16-bit terms and refuses a range outside
 * the data, while ReadSamples takes sample numbers and fills the outside with zeros. Coded Decode
 * calls share buffer_, so they must not overlap on one decoder.
 */
#include "wave_decoder.h"

#include <algorithm>
#include <cstring>

#include "mu_law.h"
#include "platform/byte_order.h"

namespace kelva::synthe {

using voice_format::WaveEncoding;

WaveDecoder::WaveDecoder(const VoiceHeader& header, std::span<const uint8_t> waveData)
    : header_(header), data_(waveData) {
    // The bit reversal is folded into the table, so Expand needs no case for it.
    for (int c = 0; c < 256; ++c) {
        uint8_t code = static_cast<uint8_t>(c);
        table_[c] = MuLawExpand(
            header.encoding == WaveEncoding::MuLawReordered ? ReverseCodeBits(code) : code);
    }
    if (header.encoding == WaveEncoding::Linear16) return;
    // One decode never needs more than the whole data as 16-bit samples, so
    // a larger size can only come from a corrupt header.
    if (header.decodeBufferSize == 0 || header.decodeBufferSize > 2ull * data_.size() + 2)
        throw VoiceFileError("bad decode buffer size");
    // Sets the longest coded Decode: a size of 2048 bytes allows 1024 samples, and a request for
    // 1025 returns false.
    buffer_.resize(header.decodeBufferSize / 2);
}

bool WaveDecoder::Decode(uint64_t offset, uint64_t length, std::span<int16_t> out) {
    uint64_t samples = length / 2;
    if (samples > out.size()) return false;
    if (samples == 0) return true;
    if (header_.encoding == WaveEncoding::Linear16) {
        if (offset > data_.size() || 2 * samples > data_.size() - offset) return false;
        std::memcpy(out.data(), data_.data() + offset, 2 * samples);
        return true;
    }
    // Byte i of coded data stands for the 16-bit offset 2i.
    uint64_t first = offset / 2;
    if (first > data_.size() || samples > data_.size() - first) return false;
    if (samples > buffer_.size()) return false;
    Expand(data_.data() + first, samples, buffer_.data());
    std::copy_n(buffer_.begin(), samples, out.begin());
    return true;
}

uint64_t WaveDecoder::SampleCount() const {
    return header_.encoding == WaveEncoding::Linear16 ? data_.size() / 2 : data_.size();
}

void WaveDecoder::ReadSamples(int64_t first, std::span<int16_t> out) const {
    const int64_t count = static_cast<int64_t>(out.size());
    const int64_t total = static_cast<int64_t>(SampleCount());
    // For first -3, ten samples out and enough data, from is 0 and to is 7; writing starts at
    // out[3], behind three zeros.
    const int64_t from = std::clamp<int64_t>(first, 0, total);
    const int64_t to = std::clamp<int64_t>(first + count, 0, total);
    std::fill(out.begin(), out.end(), int16_t{0});
    if (from >= to) return;
    int16_t* dest = out.data() + (from - first);
    if (header_.encoding == WaveEncoding::Linear16) {
        for (int64_t i = from; i < to; ++i)
            *dest++ = kelva::platform::LoadLeI16(data_.data() + 2 * i);
        return;
    }
    Expand(data_.data() + from, static_cast<uint64_t>(to - from), dest);
}

void WaveDecoder::Expand(const uint8_t* codes, uint64_t count, int16_t* out) const {
    int64_t previous = 0;  // the filter starts afresh with each read
    for (uint64_t i = 0; i < count; ++i) {
        // With leak 32768, a previous output of 1000 adds 500. The division rounds toward zero,
        // unlike a right shift, which would change negative results.
        int64_t y = table_[codes[i]] + (static_cast<int64_t>(header_.leak) * previous) / 65536;
        y = std::clamp<int64_t>(y, -32768, 32767);
        out[i] = static_cast<int16_t>(y);
        previous = y;
    }
}

}  // namespace kelva::synthe
