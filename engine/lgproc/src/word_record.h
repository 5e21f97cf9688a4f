// The in-memory form of a word: a fixed head followed by the surface, the
// reading and the optional items. Every lattice node points to one. Lives
// in the unit arena.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "sjis_char.h"
#include "unit_arena.h"

namespace kelva::lgproc {

enum WordKind : uint8_t {
    kWordPlain = 1,
    kWordSystem = 2,
    kWordExtra = 3,
    kWordUser = 4,
    kWordPhrase = 5,
    kWordLoanword = 7,  // a katakana run joined into one word
    kWordPronunciation = 8,
    kWordVoiceCommand = 9,
    kWordNoPause = 10,
};

enum ItemFlag : uint8_t {
    kItemCost = 1,
    kItemAccentPair = 2,
    kItemCompound = 4,
    kItemExtra = 8,
};

constexpr uint8_t kAccentNotGiven = 255;
constexpr uint16_t kPosCompound = 999;
constexpr size_t kCompoundRecordSize = 11;

struct WordRecord {
    uint16_t length;  // bytes of the whole record
    uint16_t posCode;
    uint8_t surfaceLength;  // characters
    uint8_t readingLength;  // characters
    uint8_t accentType;
    uint8_t attributes[5];
    uint8_t kind;
    uint8_t itemFlags;

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    std::string_view Surface() const {
        return {reinterpret_cast<const char*>(Bytes()), size_t(surfaceLength) * 2};
    }
    std::string_view Reading() const {
        return {reinterpret_cast<const char*>(Bytes()) + surfaceLength * 2,
                size_t(readingLength) * 2};
    }
    const uint8_t* Items() const { return Bytes() + (surfaceLength + readingLength) * 2; }
    // The items present, in flag order: cost u16, accent pair 2 bytes,
    // compound record 11 bytes, extra attribute 4 bytes.
    static size_t ItemsSize(uint8_t flags) {
        return ((flags & kItemCost) ? 2 : 0) + ((flags & kItemAccentPair) ? 2 : 0) +
               ((flags & kItemCompound) ? kCompoundRecordSize : 0) + ((flags & kItemExtra) ? 4 : 0);
    }
};

// A record with room for the given surface, reading and items, its head
// filled in; null when the arena is exhausted.
inline WordRecord* NewWordRecord(UnitArena& arena, std::string_view surface,
                                 std::string_view reading, uint8_t itemFlags) {
    size_t size =
        sizeof(WordRecord) + surface.size() + reading.size() + WordRecord::ItemsSize(itemFlags);
    if (size > 0xFFFF || surface.size() / 2 > 255 || reading.size() / 2 > 255) return nullptr;
    auto* record = static_cast<WordRecord*>(arena.Allocate(size));
    if (!record) return nullptr;
    record->length = uint16_t(size);
    record->surfaceLength = uint8_t(surface.size() / 2);
    record->readingLength = uint8_t(reading.size() / 2);
    record->accentType = kAccentNotGiven;
    record->itemFlags = itemFlags;
    auto* bytes = reinterpret_cast<uint8_t*>(record + 1);
    std::memcpy(bytes, surface.data(), surface.size());
    std::memcpy(bytes + surface.size(), reading.data(), reading.size());
    return record;
}

}  // namespace kelva::lgproc
