// Character classes of double-byte CP932 codes, as the analyser adapter
// and the reading rules see them.
#pragma once

#include <cstdint>

namespace kelva::hconv {

enum CharClass : uint8_t {
    kClassNone = 0,
    kClassKanji = 1,
    kClassHiragana = 2,
    kClassKatakana = 3,
    kClassComma = 4,
    kClassDigit = 5,
    kClassLetter = 6,
    kClassOpening = 7,
    kClassClosing = 8,
    kClassCircled = 9,
    kClassLongVowel = 10,
    kClassSpace = 12,
    kClassStop = 13,
    kClassPunctuation = 14,
};

// The class of a double-byte code (high byte first); 0 when no row holds it.
uint8_t ClassOf(unsigned code);

// A kanji of JIS levels 1 and 2 and the extension rows the grade tests
// look at.
constexpr bool IsGradedKanji(unsigned code) {
    return code >= 0x889F && code <= 0xEAA4;
}

}  // namespace kelva::hconv
