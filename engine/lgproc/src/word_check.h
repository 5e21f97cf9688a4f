// The rules every user-dictionary and lexicon word goes through: its
// surface and reading are normalised, its word type becomes a
// part-of-speech code, the type's ending is cut off, and a registered
// reading must be pronounceable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sjis_char.h"

namespace kelva::lgproc {

// Codes of the word family (0 or negative).
constexpr int kWordSurface = -7;   // surface empty or too long
constexpr int kWordReading = -8;   // reading too long
constexpr int kWordNoEnding = -9;  // surface lacks its type's ending
constexpr int kWordNoReadingEnding = -10;
constexpr int kWordType = -11;   // type out of range
constexpr int kWordMarks = -12;  // empty, marks only, misplaced mark or separator
constexpr int kWordTwoAccents = -13;
constexpr int kWordSpelling = -14;
constexpr int kWordGroupObstruent = -15;
constexpr int kWordGroupLong = -16;
constexpr int kWordLongAfterObstruent = -17;

constexpr int kMaxWordType = 16;
constexpr size_t kMaxSurfaceChars = 127;
constexpr size_t kMaxReadingChars = 32;

enum class WordMode { kRegister, kSearch };

// A word as it is stored: without the ending of its type.
struct NormalWord {
    std::u16string surface;
    std::u16string reading;  // katakana and marks
    int code = 0;            // part-of-speech code; in searches also 0 or a class code
};

// Checks and normalises a word; 0 or one of the codes above.
int NormaliseWord(std::string_view surface, std::string_view reading, int type, WordMode mode,
                  NormalWord& out);

// The word type of a stored code (1..16), or 0 for none.
int WordTypeOfCode(int code);
// The ending a stored code takes off its words: hiragana for the surface
// when hiragana is true, else katakana. Empty for types without one.
std::u16string EndingOfCode(int code, bool hiragana);
// True when a search code (0, a code or a class code) covers a stored code.
bool SearchCodeCovers(int searchCode, int code);

// The pronounceability check of a reading; 0 or -12..-17.
int CheckPronounceable(std::u16string_view reading);
// The reading as the phonetic writer can speak it: roman spellings become
// their katakana and every accent mark becomes "’". Readings of only
// katakana come back unchanged.
std::string SpokenReading(std::string_view reading);

// The compiled record of a word: u16 length, u16 code, u8 surface and u8
// reading characters, then both as CP932 bytes.
void AppendCompiledWord(std::vector<uint8_t>& out, const NormalWord& word);

std::u16string ToKatakana(std::u16string_view text);

}  // namespace kelva::lgproc
