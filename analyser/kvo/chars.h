// Character kinds of the sentence layer, over the 16-bit code of a
// double-byte character (first byte high).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelva::kvo {

enum CharKind {
    KIND_OTHER = 0,
    KIND_SYMBOL = 1,
    KIND_DIGIT = 2,
    KIND_LETTER = 3,
    KIND_HIRAGANA = 4,
    KIND_KATAKANA = 5,
    KIND_KANJI = 6,
};

inline constexpr uint16_t kLongVowel = 0x815B;  // ー
inline constexpr uint16_t kWo = 0x82F0;         // を
inline constexpr uint16_t kAsterisk = 0x8196;   // ＊

inline int CharKindOf(uint16_t c) {
    if (c == kLongVowel) return KIND_KATAKANA;
    if (c >= 0x8140 && c <= 0x81FC) return KIND_SYMBOL;
    if (c >= 0x824F && c <= 0x8258) return KIND_DIGIT;
    if (c == 0x8280) return KIND_SYMBOL;
    if (c >= 0x8260 && c <= 0x829A) return KIND_LETTER;
    if (c >= 0x829F && c <= 0x82F1) return KIND_HIRAGANA;
    if (c >= 0x8340 && c <= 0x8396) return KIND_KATAKANA;
    if (c >= 0x839F && c < 0x889F) return KIND_SYMBOL;
    if (c >= 0x889F && c <= 0xEAA2) return KIND_KANJI;
    return KIND_OTHER;
}

inline uint16_t CodeAt(const char* text, size_t k) {
    return uint16_t((uint8_t(text[2 * k]) << 8) | uint8_t(text[2 * k + 1]));
}

// The common kind of a word's characters ("ー" after hiragana counts as
// hiragana); 0 for mixed kinds, -1 for an empty word.
inline int WordKind(const uint16_t* codes, size_t count) {
    int kind = -1;
    for (size_t k = 0; k < count; ++k) {
        int c = CharKindOf(codes[k]);
        if (codes[k] == kLongVowel && kind == KIND_HIRAGANA) c = KIND_HIRAGANA;
        if (kind == -1)
            kind = c;
        else if (kind != c)
            return KIND_OTHER;
    }
    return kind;
}

inline void AppendCode(std::string& out, uint16_t code) {
    out.push_back(char(code >> 8));
    out.push_back(char(code & 0xFF));
}

}  // namespace kelva::kvo
