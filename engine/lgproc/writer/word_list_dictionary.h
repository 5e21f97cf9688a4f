// Writes small language dictionary files from short word lists: the tests'
// dictionaries, so that no binary dictionary has to be kept, and the
// kana-only dictionary the speech job falls back to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelva::lgproc::wordlist {

struct Word {
    std::string surface;  // CP932, double-byte characters
    std::string reading;  // katakana, made of the syllable table's spellings
    int posCode = 1;      // 999 with compound > 0 for a compound
    bool plain = false;   // a one-character fallback entry (code 1, word kind 1)
    int accent = 0;
    int cost = -1;  // -1: no cost item
    int attributeSet = 0;
    int accentPair = 0;
    int extra = 0;
    int compound = 0;
    // Raw attribute byte to add as is (for broken entries); 0 none.
    int rawAttribute = 0;
};

struct PhraseMember {
    std::string surface;
    std::string reading;
    int accent = 99;
    int posCode = 1;
    std::string nibbles = "00000000";
};

struct Dictionary {
    int kind = 1;
    bool columns188 = true;
    std::vector<Word> words;
    std::vector<std::vector<PhraseMember>> phrases;
};

// Parses lines "surface,reading[,code[,accent]]" (CP932); a code of 0
// makes a fallback entry. Blank lines and lines starting with '#' are skipped.
std::vector<Word> ParseWordList(const std::string& text);

// The file's bytes; throws std::invalid_argument for a word that the
// format cannot hold.
std::vector<uint8_t> Build(const Dictionary& dictionary);
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The words most tests use: fallbacks for kana and punctuation and a few
// words with readings.
Dictionary Standard();

// Adds digits, numerals, counters with their sound-change classes,
// currency signs, dots and dashes, sentence marks, and the characters of
// a few katakana and letter runs.
void AddNumberWords(Dictionary& d);

}  // namespace kelva::lgproc::wordlist
