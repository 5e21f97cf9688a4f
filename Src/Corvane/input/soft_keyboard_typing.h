// What the software keyboard types: the romaji key sequences of its kana,
// marks and number-pad keys on a Japanese (JIS) keyboard, the input
// method's conversion-mode bits, and the full-width/half-width maps of
// the letters and symbols it inserts directly. Text is CP932.
// Thread-safe (constant tables and pure functions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/input_method.h"
#include "ui/keyboard.h"

namespace kelva::input {

// Conversion-mode bits of the input method.
inline constexpr uint32_t kImeNative = ui::IME_CMODE_NATIVE;
inline constexpr uint32_t kImeKatakana = ui::IME_CMODE_KATAKANA;
inline constexpr uint32_t kImeFullShape = ui::IME_CMODE_FULLSHAPE;
inline constexpr uint32_t kImeRoman = ui::IME_CMODE_ROMAN;
// The kana lock key (it toggles).
inline constexpr uint8_t kVkKana = ui::VK_KANA;

// One key of the kana table: typed as keys[] (virtual-key codes, up to
// three, ended by 0), with Shift held when shift is set, with the input
// method's native mode off when alphanumeric is set, and with the kana
// lock on when kanaLock is set.
struct KanaKeyEntry {
    uint8_t keys[4];
    const char* hiragana;  // or the only caption
    const char* katakana;  // null when there is one caption
    int32_t shift;
    int32_t alphanumeric;
    int32_t kanaLock;
};

// The entry with the caption, first entry first; null when no entry has it.
const KanaKeyEntry* FindKanaKey(std::string_view caption);

// The conversion mode for typing the entry: old's native and katakana
// bits replaced by those of the kana kind (1 hiragana, 2 katakana) unless
// the entry is alphanumeric or the input kind (2 kana, 1 direct) is not
// kana, then full shape and roman input added.
uint32_t KanaConversionMode(uint32_t old, const KanaKeyEntry& entry, int inputKind, int kanaKind);

// The text with letters, digits, symbols, the space and katakana in full
// width, or in half width. An empty text, or one that is not valid CP932
// or whose result has no CP932 form, gives an empty text.
std::string ToFullWidth(std::string_view cp932);
std::string ToHalfWidth(std::string_view cp932);

}  // namespace kelva::input
