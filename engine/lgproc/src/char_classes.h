// Character-class predicates over double-byte Shift-JIS characters,
// shared by every stage of the analysis.
#pragma once

#include "sjis_char.h"

namespace kelva::lgproc {

constexpr bool IsLowerLetter(SjisChar c) {
    return c >= 0x8281 && c <= 0x829A;
}
constexpr bool IsLatinLetter(SjisChar c) {
    return (c >= 0x8260 && c <= 0x8279) || IsLowerLetter(c);
}
// The two ranges are capitals and small letters; the codes between them are not letters.
constexpr bool IsGreekLetter(SjisChar c) {
    return (c >= 0x839F && c <= 0x83B6) || (c >= 0x83BF && c <= 0x83D6);
}
// 0x847F is left out because 0x7F is not a valid second byte in Shift-JIS. IsKatakana leaves out
// 0x837F for the same reason.
constexpr bool IsCyrillicLetter(SjisChar c) {
    return (c >= 0x8440 && c <= 0x8460) || (c >= 0x8470 && c <= 0x8491 && c != 0x847F);
}
constexpr bool IsLetter(SjisChar c) {
    return IsLatinLetter(c) || IsGreekLetter(c) || IsCyrillicLetter(c);
}
constexpr bool IsDigit(SjisChar c) {
    return c >= 0x824F && c <= 0x8258;
}
// Zero to nine in order, listed singly because their codes are scattered. Ten and the larger units
// are in IsPlaceWord.
constexpr bool IsKanjiNumeral(SjisChar c) {
    switch (c) {
        case 0x815A:
        case 0x88EA:
        case 0x93F1:
        case 0x8E4F:
        case 0x8E6C:
        case 0x8CDC:
        case 0x985A:
        case 0x8EB5:
        case 0x94AA:
        case 0x8BE3:
            return true;
        default:
            return false;
    }
}
constexpr bool IsNumberChar(SjisChar c) {
    return IsDigit(c) || IsKanjiNumeral(c);
}
constexpr bool IsZero(SjisChar c) {
    return c == ch::kKanjiZero || c == ch::kDigitZero;
}
constexpr bool IsHiragana(SjisChar c) {
    return c >= 0x829F && c <= 0x82F1;
}
constexpr bool IsKatakana(SjisChar c) {
    return c >= 0x8340 && c <= 0x8396 && c != 0x837F;
}
// Accepts just the small tsu, in katakana or hiragana.
constexpr bool IsObstruent(SjisChar c) {
    return c == ch::kSmallTsu || c == ch::kSmallTsuHira;
}
constexpr bool IsMoraicNasal(SjisChar c) {
    return c == ch::kN || c == ch::kNHira;
}
constexpr bool IsCurrencySign(SjisChar c) {
    return c == 0x818F || c == 0x8190 || c == 0x8192 || c == 0x8191;
}
// Kanji for powers of ten, such as 十 (0x8F5C), 百 (0x9553) and 千 (0x90E7). They are not number
// characters for IsNumberChar.
constexpr bool IsPlaceWord(SjisChar c) {
    switch (c) {
        case 0x8F5C:
        case 0x9553:
        case 0x90E7:
        case 0x969C:
        case 0x89AD:
        case 0x929B:
        case 0x8B9E:
        case 0x9AB4:
            return true;
        default:
            return false;
    }
}
// Judged mostly by the lead byte, without checking the second. The extra range holds the repeat
// marks, the kanji zero 0x815A and the long vowel mark 0x815B. IsSymbol accepts that range as
// well, so the order in which a caller asks the two matters.
constexpr bool IsKanji(SjisChar c) {
    unsigned lead = c >> 8;
    return (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA) ||
           (c >= 0x8152 && c <= 0x815B);
}
// The comparison with 0x40 is strict under lead 0x81 to keep out the space 0x8140.
constexpr bool IsSymbol(SjisChar c) {
    unsigned lead = c >> 8, trail = c & 0xFF;
    return (lead == 0x81 && trail > 0x40) || (lead == 0x87 && trail >= 0x40 && trail <= 0x9C);
}

// Small kana that share a mora with the kana before them.
constexpr bool IsSmallKana(SjisChar c) {
    // The small tsu is missing on purpose of the count: it is a mora of its own.
    switch (c) {
        case 0x8340:
        case 0x8342:
        case 0x8344:
        case 0x8346:
        case 0x8348:  // ァィゥェォ
        case 0x8383:
        case 0x8385:
        case 0x8387:
        case 0x838E:  // ャュョヮ
        case 0x829F:
        case 0x82A1:
        case 0x82A3:
        case 0x82A5:
        case 0x82A7:  // ぁぃぅぇぉ
        case 0x82E1:
        case 0x82E3:
        case 0x82E5:
        case 0x82EC:  // ゃゅょゎ
            return true;
        default:
            return false;
    }
}

// Morae of a reading: its characters other than small kana.
inline int MoraLength(std::string_view reading) {
    // Expects double-byte characters and ignores an odd last byte. キャット has four characters, one
    // of them the small ャ, which makes 3 morae.
    int morae = 0;
    for (size_t i = 0; i + 1 < reading.size(); i += 2) morae += !IsSmallKana(CharAt(reading, i));
    return morae;
}

}  // namespace kelva::lgproc
