// The reading rules' tables: numerals and the counters after them, native
// counting words, days, place names, weekdays and prefectures. Every text
// is code page 932, as the normalised input is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelva::hconv {

// A numeral character: a digit with its value, a position unit (十 百 千,
// power 1-3) or a big unit (万 億 兆 京, power 1-4). Full-width digits
// count as digits too, so that "３万" is one number.
struct NumeralClass {
    enum Kind : uint8_t { kNone, kDigit, kPosition, kBig } kind = kNone;
    int value = 0;  // digit value or power
};
NumeralClass ClassifyNumeral(uint16_t code);

// A numeral's row: its value (99 何, 98 半), reading, joining form (before
// a counter that doubles the next sound) and native counting prefix.
struct NumeralRow {
    int value;
    const char* reading;
    const char* joining;
    const char* prefix;
    const char* character;
};
// The row of one character, kanji first, then full-width digits.
const NumeralRow* FindNumeralRow(std::string_view character);

// A kanji numeral (or full-width digits, or both) as full-width digits
// with the big units in kana: 三千 "３０００", 一万二千 "１まん２０００".
// False when a character is not a numeral.
bool NumeralDigits(const uint16_t* chars, size_t count, std::string& out);

// A numeral morph of several characters that reads as more than one number
// ("五六", "一二三") and is split into one-character pieces.
bool NumeralSplits(const uint16_t* chars, size_t count);

// Counters whose first sound changes after certain numerals.
struct SoundChange {
    const char* counter;
    const char* plain;
    const char* voiced;      // nullptr: none
    const char* halfVoiced;  // nullptr: none
};
const SoundChange* FindSoundChange(std::string_view counter);

// Class bits of a counter (the numeral before it takes its joining form
// when its own bits meet them), or -1 when the counter is not listed.
int CounterClass(std::string_view counter);
// Class bits of a native counting word, read with ひと/ふた for 1 and 2.
int NativeCounterClass(std::string_view counter);
// The whole reading of a single numeral (1-10, and 20 with 日) with つ, 日,
// 人 or 日間.
const char* WholeWordReading(int value, std::string_view counter);

// A place name of a numeral and one kanji (八戸 "はちのへ").
const char* NumeralPlaceName(std::string_view twoCharacters);
// A place name read whole (三重 "みえ").
const char* WholePlaceName(std::string_view word);
// The reading of a weekday kanji between parentheses.
const char* WeekdayReading(std::string_view character);
// How a prefecture reads 町 and 村: 1 ちょう/そん first, 2 ちょう/むら
// first, 0 まち/むら first; -1 when the name is no prefecture.
int PrefectureType(std::string_view name);

// Words that make 人目 a count of visitors (にんめ) and words that make it
// other people's eyes (ひとめ), each in the order they are looked for.
extern const char* const kVisitorWords[5];
extern const char* const kEyesWords[3];

}  // namespace kelva::hconv
