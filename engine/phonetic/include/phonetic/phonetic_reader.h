// Reading a phonetic string: characters as 16-bit EUC-JP codes of their
// full-width forms, and the cut of the text into chunks at sentence marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelva::phonetic {

// Codes of the characters the reader and the chunk rules look for.
namespace phonetic_code {
inline constexpr uint16_t kComma = 0xA1A2;       // "、"
inline constexpr uint16_t kFullStop = 0xA1A3;    // "。"
inline constexpr uint16_t kWideComma = 0xA1A4;   // "，"
inline constexpr uint16_t kWidePeriod = 0xA1A5;  // "．"
inline constexpr uint16_t kMiddleDot = 0xA1A6;   // "・"
inline constexpr uint16_t kColon = 0xA1A7;       // "："
inline constexpr uint16_t kQuestion = 0xA1A9;    // "？"
inline constexpr uint16_t kDollar = 0xA1F0;      // "＄"
inline constexpr uint16_t kLetterS = 0xA3D3;     // "Ｓ"
inline constexpr uint16_t kLetterW = 0xA3D7;     // "Ｗ"
}  // namespace phonetic_code

struct PhoneticChar {
    uint16_t code = 0;    // 0: unreadable
    size_t consumed = 0;  // 0: unreadable
};

// Reads the character at the start of text: ASCII and half-width katakana
// are widened to their full-width forms (a half-width kana with a voiced
// or semi-voiced mark becomes one character), two-byte characters give
// their EUC-JP code. An unreadable byte, or a two-byte character cut off
// by the end of the text, gives code 0 and 0 bytes.
PhoneticChar ReadPhoneticChar(std::string_view text);

// Every character of text as a code: an unreadable byte gives 0 and is
// passed over.
std::vector<uint16_t> ReadCodes(std::string_view text);

// The mark "＄Ｗ" or "＄Ｓ" starting at codes[i]: its letter (kLetterW or
// kLetterS), or 0 when there is none.
uint16_t MarkAt(std::span<const uint16_t> codes, size_t i);

// True for "、", "。", "，", "．", "・", "：" and "？".
bool IsSentenceMark(uint16_t code);

// The most codes a chunk holds before it is cut, and the room of a chunk's
// code array: the cut, the division marks after a sentence mark and the
// closing "，".
inline constexpr size_t kChunkCodeLimit = 128;
inline constexpr size_t kChunkCodeRoom = 132;

struct Chunk {
    std::vector<uint16_t> codes;
    size_t consumed = 0;  // bytes of text
    // The chunk ends at a sentence mark of the text, not at the cut or the
    // text's end (where a "，" is appended).
    bool closedByMark = false;
};

// Reads the next chunk from the start of text into chunk (cleared first).
// False when the text holds no further code.
bool ReadChunk(std::string_view text, Chunk& chunk);

// The bytes from the start of text up to and including its first sentence
// mark within the text; 0 when there is none.
size_t ParagraphLength(std::string_view text);

}  // namespace kelva::phonetic
