// The phrase-insertion templates of a synthesis instance: fixed sentences
// of prepared mora items and prosody settings, with slots that callers fill
// with phonetic text, read from a phrase file ("HMK" header). Every field
// is checked against the file on loading; a table is immutable once made.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "phonetic/mora_items.h"

namespace kelva::synthe {

// The synthesis reads the phonetic string in the phonetic reader's terms.
using namespace kelva::phonetic;

class PhraseFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace phrase_format {
inline constexpr size_t kHeaderSize = 20;
inline constexpr int32_t kRuleValue = INT32_MIN;  // 0x80000000: use the rule's value
// Accent rules of a segment after a slot (0 or more: an accent position).
inline constexpr int32_t kKeepSlotAccent = static_cast<int32_t>(0x80000001);
inline constexpr int32_t kDropFinalAccent = static_cast<int32_t>(0x80000002);
inline constexpr int32_t kAccentAtEnd = static_cast<int32_t>(0x80000003);
inline constexpr int32_t kAccentAfterEnd = static_cast<int32_t>(0x80000004);
inline constexpr int32_t kNoAccent = static_cast<int32_t>(0x80000005);
inline constexpr int32_t kAccentTwoAfterEnd = static_cast<int32_t>(0x80000006);
// Segment ends (0 or more: the sentence ends, with a pause of end / 10).
inline constexpr int32_t kRunOn = static_cast<int32_t>(0x80000001);
inline constexpr int32_t kShortPause = static_cast<int32_t>(0x80000002);
}  // namespace phrase_format

// One breath group's phrase command settings; kRuleValue where the rule
// applies.
struct PhraseGroup {
    int32_t referenceMs = 0;
    int32_t amplitude = 0;  // percent
    int32_t onset = 0, rise = 0, hold = 0, fallLead = 0;
};

struct PhraseSegment {
    int32_t accentAmplitude = 100;  // percent of the rule's
    int32_t onset = 0, rise = 0, endOffset = 0, fall = 0;
    bool slot = false;  // kind 1: filled with the caller's text
    Items items;        // prepared morae
    int32_t accentRule = 0;
    int32_t end = 0;
};

struct PhraseEntry {
    uint32_t number = 0;
    std::vector<PhraseGroup> groups;
    std::vector<PhraseSegment> segments;
    size_t SlotCount() const;
};

class PhraseDictionary {
  public:
    PhraseDictionary() = default;  // empty: nothing loaded
    // Reads and checks a whole phrase file. Throws PhraseFileError for any
    // format fault and std::bad_alloc.
    static PhraseDictionary Parse(std::span<const uint8_t> file);

    bool Empty() const { return entries_.empty(); }
    const std::vector<PhraseEntry>& Entries() const { return entries_; }
    // The first entry with the phrase number, or null.
    const PhraseEntry* Find(uint32_t number) const;

  private:
    std::vector<PhraseEntry> entries_;
};

// Loads a phrase file into table: 0 (table replaced), -80 (the file cannot
// be opened or read), -81 (format fault) or -5 (memory); on failure the
// table is unchanged.
int LoadPhraseFile(std::string_view path, PhraseDictionary& table);

}  // namespace kelva::synthe
