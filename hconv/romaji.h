// Roman letters of kana text: two spelling tables, long vowels, doubled
// consonants, the syllabic n and the particles は, へ and を, steered by
// the thread's option bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelva::hconv {

// How one record's text is spelled.
struct RomeRecordRules {
    bool haIsWa = false;  // は spelled "wa"
    bool heIsE = false;   // へ spelled "e"
    int capitals = 0;     // 0 none, 1 the first letter, 2 all letters
};

// The particle rules and capitals of a record (surface, category, codes,
// whether it begins the text) under the options.
RomeRecordRules RulesOfRecord(std::string_view surface, uint8_t category, bool beginsText,
                              const uint8_t* options);

// Spells the records of one phrase in turn; the state (a pending doubling,
// the syllabic n, the last letter) runs across records.
class RomeSpeller {
  public:
    explicit RomeSpeller(const uint8_t* options) : options_(options) {}
    // Appends the spelling of a CP932 text (made full-width first); false
    // when a character has no spelling.
    bool Spell(std::string_view text, const RomeRecordRules& rules);
    // Writes a separator between records.
    void Separator(const char* text);
    // Ends the phrase: a pending doubling is written as "'".
    const std::string& Finish();

  private:
    void Put(std::string_view letters);
    void Syllable(std::string_view s);
    void LongVowel();

    const uint8_t* options_;
    std::string out_;
    int capitals_ = 0;
    bool firstOfRecord_ = true;
    bool pendingDouble_ = false;
    bool afterN_ = false;
    bool afterH_ = false;
    char lastLetter_ = 0;
};

}  // namespace kelva::hconv
