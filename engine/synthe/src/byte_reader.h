// Bounds-checked little-endian reading from a byte span. Every read past
// the end raises VoiceFileError, so a corrupt file can never be read out
// of bounds.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "platform/byte_order.h"
#include "voice_file_format.h"

namespace kelva::synthe {

inline uint16_t LoadU16(const uint8_t* p) {
    return kelva::platform::LoadLe16(p);
}
inline uint32_t LoadU32(const uint8_t* p) {
    return kelva::platform::LoadLe32(p);
}

class ByteReader {
  public:
    ByteReader(std::span<const uint8_t> bytes, const char* what, size_t position = 0)
        : bytes_(bytes), what_(what), position_(position) {
        if (position_ > bytes_.size()) Fail();
    }

    size_t Position() const { return position_; }
    size_t Remaining() const { return bytes_.size() - position_; }

    uint8_t U8() { return *Take(1); }
    uint16_t U16() { return LoadU16(Take(2)); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() { return LoadU32(Take(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // The next count bytes as a span of the underlying data.
    std::span<const uint8_t> Bytes(size_t count) { return {Take(count), count}; }

  private:
    const uint8_t* Take(size_t count) {
        if (count > Remaining()) Fail();
        const uint8_t* p = bytes_.data() + position_;
        position_ += count;
        return p;
    }
    [[noreturn]] void Fail() const {
        throw VoiceFileError(std::string(what_) + " runs past its end");
    }

    std::span<const uint8_t> bytes_;
    const char* what_;
    size_t position_;
};

}  // namespace kelva::synthe
