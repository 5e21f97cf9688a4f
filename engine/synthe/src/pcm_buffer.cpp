/*
 * Turns samples into output bytes and hands them out in pieces of the size asked for. Appending
 * goes through Reserve first, so the writing that follows needs no new memory. Take only moves a
 * read position; the bytes stay in place until Clear, which Reserve calls once all of them are
 * taken.
 */
#include "pcm_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "mu_law.h"
#include "platform/byte_order.h"

namespace kelva::synthe {

namespace {
constexpr size_t kGrowthStep = 64 * 1024;
}

PcmBuffer::PcmBuffer(int bits) : bits_(bits == 8 ? 8 : 16) {}

bool PcmBuffer::Reserve(uint64_t moreBytes) {
    // A new chunk starts on a drained buffer, so the memory is reused.
    if (taken_ == bytes_.size()) Clear();
    uint64_t need = bytes_.size() + moreBytes;
    if (need > bytes_.max_size()) return false;
    if (need <= bytes_.capacity()) return true;
    try {
        // Rounds up to whole steps: 65537 bytes reserve 131072.
        bytes_.reserve((need + kGrowthStep - 1) / kGrowthStep * kGrowthStep);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool PcmBuffer::Append(std::span<const int16_t> samples) {
    if (!Reserve(static_cast<uint64_t>(samples.size()) * BytesPerSample())) return false;
    for (int16_t s : samples) {
        if (bits_ == 8) {
            bytes_.push_back(MuLawCompress(s));
        } else {
            kelva::platform::AppendLe16(bytes_, static_cast<uint16_t>(s));
        }
    }
    return true;
}

bool PcmBuffer::AppendSilence(uint64_t samples) {
    if (!Reserve(samples * BytesPerSample())) return false;
    // Mu-law silence is 0xFF; a zero byte would expand to -32124.
    bytes_.resize(bytes_.size() + samples * BytesPerSample(), bits_ == 8 ? kMuLawSilence : 0);
    return true;
}

size_t PcmBuffer::Take(uint8_t* out, size_t size) {
    size_t n = std::min(size, Pending());
    // Nothing to copy, so out is not touched.
    if (n == 0) return 0;
    std::memcpy(out, bytes_.data() + taken_, n);
    taken_ += n;
    return n;
}

void PcmBuffer::Clear() {
    bytes_.clear();
    taken_ = 0;
}

}  // namespace kelva::synthe
