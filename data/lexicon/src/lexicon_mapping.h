// Maps one entry of the packaged speech lexicon (a surface and its eleven
// feature fields: part of speech in four levels, conjugation type and
// form, base form, reading, pronunciation, accent "type/morae" and
// accent-connection rule) onto words of the language dictionary: one word,
// or a stem and its ending. An entry that cannot be represented is refused
// with its reason; a detail that is simplified is noted. Not thread-safe
// (the character cache grows).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dictionary_writer.h"

namespace kelva::data {

// Unicode text to the double-byte characters of code page 932, one
// character at a time, with a cache.
class Cp932Chars {
  public:
    // The characters of the UTF-8 text; nothing when one has no
    // double-byte form (or the text is not UTF-8).
    std::optional<std::u16string> Convert(std::u32string_view text);
    std::string ToBytes(std::u16string_view chars) const;

  private:
    std::unordered_map<char32_t, char16_t> cache_;  // 0: no double-byte form
};

std::optional<std::u32string> DecodeUtf8(std::string_view text);

// The whitespace-separated words of each line of a table that has any,
// with its line number; "#" starts a comment.
std::vector<std::pair<int, std::vector<std::string>>> WordLines(const std::string& text);

// The accent-connection rules the dictionary tables hold, read from the
// grammar's accent_connections.txt: "pair n rule" and "extra n rule rule".
class AccentConnections {
  public:
    // Throws std::runtime_error naming the line for a malformed one.
    explicit AccentConnections(const std::string& text);
    int Pair(const std::string& rule) const;  // 0: none
    int Extra(const std::string& afterVerbs, const std::string& afterAdjectives) const;

  private:
    std::map<std::string, int> pairs_;
    std::map<std::pair<std::string, std::string>, int> extras_;
};

// Counter classes of the numeral readings by counter surface (UTF-8),
// read from lines "c<class> <surface> ..." ('#' starts a comment).
std::map<std::u32string, int> ReadCounterClasses(const std::string& text);

struct MappedWord {
    kelva::lgproc::DictionaryWord word;
    int priority = 0;  // which of several forms decides the accent (higher wins)
    int lexiconCost = 0;
};

struct MappedEntry {
    std::vector<MappedWord> words;   // empty: refused
    std::string refused;             // the reason when refused
    std::vector<std::string> notes;  // simplifications
};

class LexiconMapper {
  public:
    LexiconMapper(AccentConnections accents, std::map<std::u32string, int> counterClasses);

    // bestCost is the lowest cost of all entries with this surface,
    // bestFunctionCost that of its particles and auxiliaries (none: above
    // every cost).
    MappedEntry Map(std::string_view surface, std::string_view features, int cost, int bestCost,
                    int bestFunctionCost = 0x7FFF);

    // The one-character fallback reading of a character, when its own
    // entries give one.
    Cp932Chars& Chars() { return chars_; }
    const kelva::lgproc::SyllableEncoder& Syllables() const { return syllables_; }

  private:
    std::optional<std::vector<uint8_t>> Reading(std::u32string_view katakana);
    void AccentRule(std::string_view rule, kelva::lgproc::DictionaryWord& word,
                    MappedEntry& out) const;
    static bool BeginsAccentPhrase(int code, std::string_view pos1, std::string_view pos2);
    void StartAccentPhrase(kelva::lgproc::DictionaryWord& word) const;

    AccentConnections accents_;
    std::map<std::u32string, int> counterClasses_;
    Cp932Chars chars_;
    kelva::lgproc::SyllableEncoder syllables_;
};

// Attribute sets the generator gives (grammar/attribute_sets.txt).
namespace sets {
constexpr int kModernConjugation = 3;
constexpr int kClassicalConjugation = 4;
constexpr int kStemOfBoth = 5;
constexpr int kRuSpecialStem = 6;
constexpr int kNativeCounter = 8;
constexpr int kFirstCounterClass = 11;  // class c is set 11 + c (1-9)
constexpr int kIrrealisAuxiliary = 21;
constexpr int kNotAfterIrrealis = 22;
}  // namespace sets

// Hiragana to katakana; other characters unchanged.
std::u32string ToKatakana(std::u32string_view text);
// Latin letters, half- and full-width, as full-width capitals.
std::u32string FoldLetters(std::u32string_view text);
// Whether a UTF-8 pronunciation is katakana and long-vowel marks only.
bool IsKatakanaReading(std::string_view utf8);

}  // namespace kelva::data
