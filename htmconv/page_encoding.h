// The three Japanese encodings of pages: the length of the next character
// with the detection of the encoding, the conversions of a double-byte
// character, and writing characters in a page's encoding with the JIS
// shift sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelva::htmconv {

// Encodings of a document and of the reader's guess.
inline constexpr uint8_t kEncodingUnknown = 0;
inline constexpr uint8_t kEncodingShiftJis = 1;
inline constexpr uint8_t kEncodingJis = 2;
inline constexpr uint8_t kEncodingEuc = 3;
inline constexpr uint8_t kEncodingSjisOrEuc = 4;  // not decided yet

// JIS shift states.
inline constexpr uint8_t kShiftSingle = 1;  // ASCII or JIS-Roman
inline constexpr uint8_t kShiftDouble = 2;  // JIS X 0208
inline constexpr uint8_t kShiftKana = 3;    // half-width katakana

// The length of the character at p, left bytes being available: 0 when
// the bytes are not valid under the guess, -1 when more bytes are needed.
// May decide the guess and change the shift state. A byte 0xFF starts a
// two-byte mark of the library's own.
int CharLength(const uint8_t* p, size_t left, uint8_t& guess, uint8_t& shift);

// One double-byte character of the encoding as Shift-JIS (high byte first)
// and back.
uint16_t ToShiftJis(uint8_t first, uint8_t second, uint8_t encoding);
uint16_t FromShiftJis(uint8_t first, uint8_t second, uint8_t encoding);

// Where output in a page's encoding stands: the encoding and, for JIS, the
// current width (1 single-byte, 2 double-byte).
struct OutputState {
    uint8_t encoding = kEncodingShiftJis;
    uint8_t width = 1;
};

// For JIS output: appends the shift sequence when the width changes.
void ShiftSwitch(OutputState& state, std::string& out, int width);
// Appends the Shift-JIS character at p (left bytes available) in the
// output's encoding and returns its length in the input (1 or 2).
int WriteChar(const uint8_t* p, size_t left, std::string& out, OutputState& state);

}  // namespace kelva::htmconv
