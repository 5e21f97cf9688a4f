// The word attribute record that this library keeps in a dictionary
// entry's application data (tag 'n'), the reader of a whole application
// data string, and the entry's own reading (tag 'o').
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::htmconv {

inline constexpr uint8_t kTagWordAttributes = 0x6E;  // 'n'
inline constexpr uint8_t kTagEntryReading = 0x6F;    // 'o'
inline constexpr size_t kMaxReplacementWord = 40;
inline constexpr size_t kMaxReplacementReading = 64;

// Word kinds.
inline constexpr uint8_t kKindCheckWord = 1;
inline constexpr uint8_t kKindUserWord = 2;
// Replacement modes.
inline constexpr uint8_t kModeReplace = 1;
inline constexpr uint8_t kModeContrast = 2;
inline constexpr uint8_t kModeReplaceOff = 3;
inline constexpr uint8_t kModeContrastOff = 4;
inline constexpr uint8_t kModeUnknown = 255;

struct WordAttributes {
    uint8_t kind = kKindUserWord;
    uint8_t levelRule = 1;
    uint8_t level = 4;
    uint8_t firstCategory = 255;
    uint8_t secondCategory = 255;
    uint8_t firstCondition = 0;
    uint8_t secondCondition = 0;
    uint8_t mode = kModeReplace;
    std::string word;     // at most 40 bytes
    std::string reading;  // at most 64 bytes, see IsReplacementReading
};

// A reading the record can hold: only characters whose first byte is
// 0x82 (hiragana, full-width digits and letters), "・" and "ー", at most
// 64 bytes. Other characters would come back as different ones.
bool IsReplacementReading(std::string_view reading);
// A reading the engine's entry data can hold: as above, but without "・",
// which the engine's reader does not restore.
bool IsEntryReading(std::string_view reading);

// The record in the three-byte head form (0x6E, 0, L, then L bytes) in
// out[256]; returns L. False (out untouched) for a word above 40 bytes or
// a reading IsReplacementReading refuses: such texts are refused where
// they enter.
bool BuildWordAttributeRecord(const WordAttributes& attributes, uint8_t* out, uint8_t& length);
// The stored element (0x6E, L, then L bytes) of a record in the head
// form; returns its length, L + 2.
size_t StoredElement(const uint8_t* head, uint8_t* out);

// One element of application data in a 256-byte slot: tag, sub byte,
// payload length, payload; every byte after the payload is 0.
struct AppDataElement {
    uint8_t bytes[256];
    uint8_t Tag() const { return bytes[0]; }
    uint8_t PayloadLength() const { return bytes[2]; }
    const uint8_t* Payload() const { return bytes + 3; }
};

struct AppDataElementList {
    uint16_t areaLength = 0;
    uint8_t entryByte = 0;
    int32_t count = 0;
    std::vector<AppDataElement> elements;
};

// Reads the attributes of a slot (or a record in the head form); false,
// attributes untouched, when its tag is not 0x6E.
bool ParseWordAttributeRecord(const uint8_t* slot, WordAttributes& attributes);

// Splits application data (its 16-bit head first, size bytes in all) into
// elements. False for an invalid tag or a segmented area above 255 bytes;
// the elements read before stay in the list.
bool ParseAppData(const uint8_t* data, size_t size, AppDataElementList& list);

// The entry's reading from its first 'o' element; false when there is none.
bool DecodeEntryReading(const AppDataElementList& list, std::string& reading);

}  // namespace kelva::htmconv
