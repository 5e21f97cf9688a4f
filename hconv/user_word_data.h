// What a user word is stored with: the part-of-speech names users pick
// from, the engine's category of a code triple, and the reading data the
// engine writes into a user word's dictionary entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelva::hconv {

struct PartOfSpeech {
    const char* name;  // CP932
    uint8_t category;
    uint8_t codes[3];
};

// The entry of a name (compared byte for byte), or null.
const PartOfSpeech* FindPartOfSpeech(std::string_view name);
// The name whose codes equal these, or null.
const char* PartOfSpeechName(uint8_t lc, uint8_t rc, uint8_t sc);
// The category of a code triple; 1 for triples the table does not know.
uint8_t CategoryOfCodes(uint8_t lc, uint8_t rc, uint8_t sc);

// Whole data, length word included, may not pass this many bytes.
inline constexpr size_t kMaxUserWordData = 254;
// An entry body up to this size is written in the short form.
inline constexpr size_t kShortEntryLimit = 127;

// The reading data of a user word: the length word, then one entry of the
// category's kind holding the user-word mark, the reading's kana (when
// there is a reading) and the attribute bytes. The reading is CP932
// hiragana, "ー" and "・". False when the reading holds anything else or
// the data would be too long.
bool BuildReadingAppData(std::string_view reading, uint8_t category, const uint8_t* attributes,
                         size_t attributeSize, std::vector<uint8_t>& out);

// True when the file's name without folder and extension is one of the
// engine's own dictionaries.
bool IsReservedDictionaryName(std::string_view path);

}  // namespace kelva::hconv
