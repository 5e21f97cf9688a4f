// The scanning type of each character of a unit: the run machine's input.
#pragma once

#include <string_view>

#include "sjis_char.h"

namespace kelva::lgproc {

enum ScanType : int {
    kTypeOther = 1,
    kTypeSentenceMark = 2,
    kTypePeriod = 3,
    kTypeTouten = 4,
    kTypeNumberComma = 5,
    kTypeHiragana = 6,
    kTypeKanji = 7,
    kTypeKatakana = 8,
    kTypeLetter = 9,
    kTypeSymbol = 10,
    kTypeSpace = 15,
    kTypeNumber = 16,
    kTypeZero = 17,
    kTypeNumberDot = 18,
    kTypeNumberJoin = 19,
};

// Type of chars[i]; prevState is the run machine's state before it.
int ScanTypeOf(std::u16string_view chars, size_t i, int prevState, unsigned separateFlags);

}  // namespace kelva::lgproc
