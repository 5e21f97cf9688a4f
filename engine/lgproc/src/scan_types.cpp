/*
 * Gives a character its scanning type from its class, its neighbours and the state reached before
 * it. The tests run in order and the first match wins, so marks inside numbers are recognised
 * before the same marks are taken as punctuation.
 */
#include "scan_types.h"

#include "char_classes.h"
#include "unit_rules.h"

namespace kelva::lgproc {

namespace {

// False at either edge of chars, so a mark there never counts as inside a number.
bool Between(std::u16string_view chars, size_t i, bool placeWordBefore) {
    if (i == 0 || i + 1 >= chars.size()) return false;
    SjisChar before = chars[i - 1];
    return (IsNumberChar(before) || (placeWordBefore && IsPlaceWord(before))) &&
           IsNumberChar(chars[i + 1]);
}

}  // namespace

int ScanTypeOf(std::u16string_view chars, size_t i, int prevState, unsigned separateFlags) {
    const SjisChar c = chars[i];
    if (IsHiragana(c)) return kTypeHiragana;
    if (IsKatakana(c) || c == ch::kLongVowel) return kTypeKatakana;
    if (IsLetter(c)) return kTypeLetter;
    if ((c == ch::kPeriod || c == ch::kMiddleDot) && Between(chars, i, true)) return kTypeNumberDot;
    // State 19 is reached by a number that began with zero: in "03-1" the hyphen joins, in "3-1"
    // it does not.
    if ((c == ch::kHyphen || c == ch::kOpenParen || c == ch::kCloseParen) && prevState == 19 &&
        Between(chars, i, true))
        return kTypeNumberJoin;
    // The zero of "105" is an ordinary digit, while the one opening "05" is kTypeZero.
    const bool inNumber = prevState >= 16 && prevState <= 20;
    if (!inNumber && IsZero(c)) return kTypeZero;
    if (IsNumberChar(c)) return kTypeNumber;
    if (IsKanji(c)) return kTypeKanji;
    if (c == ch::kKuten || c == ch::kQuestion || c == ch::kExclamation) return kTypeSentenceMark;
    if (c == ch::kPeriod) return kTypePeriod;
    // "、" counts as a sentence mark unless the flags make only other marks
    // end units.
    if (c == ch::kTouten)
        return separateFlags == 0 || (separateFlags & kSeparateTouten) ? kTypeSentenceMark
                                                                       : kTypeTouten;
    if (c == ch::kComma) {
        // Flags that leave out the comma make it kTypeNumberComma even away from digits.
        if (Between(chars, i, false) || (separateFlags != 0 && !(separateFlags & kSeparateComma)))
            return kTypeNumberComma;
        return kTypeSentenceMark;
    }
    if (IsSymbol(c)) return kTypeSymbol;
    if (c == ch::kSpace) return kTypeSpace;
    return kTypeOther;
}

}  // namespace kelva::lgproc
