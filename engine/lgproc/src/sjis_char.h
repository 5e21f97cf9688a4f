// A double-byte Shift-JIS character held as one 16-bit value
// (lead byte high), and the characters the analysis names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelva::lgproc {

using SjisChar = uint16_t;

constexpr SjisChar MakeChar(uint8_t lead, uint8_t trail) {
    return SjisChar(lead << 8 | trail);
}
inline SjisChar CharAt(std::string_view text, size_t pos) {
    return MakeChar(uint8_t(text[pos]), uint8_t(text[pos + 1]));
}
inline void AppendChar(std::string& out, SjisChar c) {
    out.push_back(char(c >> 8));
    out.push_back(char(c & 0xFF));
}
// The characters of a literal made only of double-byte characters.
std::u16string ToChars(std::string_view text);

namespace ch {
constexpr SjisChar kLongVowel = 0x815B;     // ー
constexpr SjisChar kMiddleDot = 0x8145;     // ・
constexpr SjisChar kPeriod = 0x8144;        // ．
constexpr SjisChar kHyphen = 0x817C;        // －
constexpr SjisChar kLess = 0x8183;          // ＜
constexpr SjisChar kGreater = 0x8184;       // ＞
constexpr SjisChar kColon = 0x8146;         // ：
constexpr SjisChar kSpace = 0x8140;         // 　
constexpr SjisChar kOpenParen = 0x8169;     // （
constexpr SjisChar kCloseParen = 0x816A;    // ）
constexpr SjisChar kComma = 0x8143;         // ，
constexpr SjisChar kQuestion = 0x8148;      // ？
constexpr SjisChar kTouten = 0x8141;        // 、
constexpr SjisChar kKuten = 0x8142;         // 。
constexpr SjisChar kExclamation = 0x8149;   // ！
constexpr SjisChar kUnderscore = 0x8151;    // ＿
constexpr SjisChar kWave = 0x8160;          // ～
constexpr SjisChar kApostrophe = 0x8166;    // ’
constexpr SjisChar kQuote = 0x8168;         // ”
constexpr SjisChar kAsterisk = 0x8196;      // ＊
constexpr SjisChar kSmallTsu = 0x8362;      // ッ
constexpr SjisChar kSmallTsuHira = 0x82C1;  // っ
constexpr SjisChar kN = 0x8393;             // ン
constexpr SjisChar kNHira = 0x82F1;         // ん
constexpr SjisChar kKanjiZero = 0x815A;     // 〇
constexpr SjisChar kDigitZero = 0x824F;     // ０
}  // namespace ch

}  // namespace kelva::lgproc
