// The software keyboard's keys: the sixteen groups with their captions,
// pictures and key codes, and where each key stands in the 800 x 470
// keyboard window.
#pragma once

#include <memory>
#include <vector>

#include "soft_keyboard_keys.h"

namespace kelva::input {

// The groups in creation order, which is also the order scanning visits
// them in.
enum KeyGroupIndex : int {
    kHiraganaTable,
    kSmallHiragana,
    kKatakanaTable,
    kSmallKatakana,
    kKanaPunctuation,
    kCapitalLetters,
    kSmallLetters,
    kSymbols,
    kNumberPad,
    kArrows,
    kKanaPageKeys,
    kRomanPageKeys,
    kConversionKeys,
    kEditingKeys,
    kBackKey,
    kWriteKey,
    kKeyGroupCount
};

// Builds the groups: captions, pictures (with their fallbacks for
// missing files), key codes, places, rectangles and scan order. Every
// group starts hidden.
std::vector<std::unique_ptr<CKeyGroup>> BuildKeyGroups();

}  // namespace kelva::input
