// Width normalisation: the caller's CP932 text as double-byte characters
// only, with a map from each character back to the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelva::hconv {

inline constexpr size_t kMaxNormalisedChars = 512;

struct PositionMapEntry {
    uint8_t source[2];  // the caller's byte or bytes
    uint16_t wide;      // the double-byte character written, high byte first
    uint8_t sourceCount;
};

struct NormalisedText {
    size_t chars = 0;
    uint8_t text[kMaxNormalisedChars * 2];
    PositionMapEntry map[kMaxNormalisedChars];
};

// The full-width form of a single byte (ASCII 0x20-0x7E, half-width
// katakana 0xA1-0xDF), or 0 when it has none.
uint16_t FullWidthOf(uint8_t byte);

// Normalises at most 512 bytes of source: a double-byte character stays,
// a half-width kana with its voiced or semi-voiced mark becomes one
// character, other single bytes their full-width form, a stray trail byte
// the ideographic space. A byte without a full-width form (a control
// character) ends the text.
void NormaliseWidth(const char* source, size_t size, NormalisedText& out);

}  // namespace kelva::hconv
