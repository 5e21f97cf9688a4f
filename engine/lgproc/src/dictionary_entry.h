// Reads the compressed entries of one dictionary bucket in order. Every
// read stays inside the bucket; a malformed entry is marked invalid and
// passed over.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dictionary_tables.h"
#include "sjis_char.h"
#include "unit_arena.h"
#include "word_record.h"

namespace kelva::lgproc {

struct ParsedEntry {
    bool valid = false;
    int repeated = 0;        // surface characters after the first taken from the previous entry
    std::u16string surface;  // including the bucket's character
    std::vector<uint8_t> reading;  // syllable codes
    bool hasCost = false;
    uint16_t cost = 0;
    uint16_t posCode = 1;
    uint8_t kind = kWordPlain;
    int compound = 0;  // compound record number, 0 none
    uint8_t accent = 0;
    int attributeSet = 0;  // 0 none
    int accentPair = 0;
    int extra = 0;
};

class BucketReader {
  public:
    BucketReader(std::span<const uint8_t> bucket, SjisChar first, const DictionaryTables& tables,
                 uint8_t dictionaryWordKind)
        : bytes_(bucket), first_(first), tables_(tables), wordKind_(dictionaryWordKind) {}

    // Reads the next entry; false at the end of the bucket.
    bool Next();
    const ParsedEntry& Entry() const { return entry_; }
    // The attribute set of the current entry (zeros when none).
    std::array<uint8_t, 5> Attributes() const;
    // The current entry as a word record in the arena; null when the arena is full.
    WordRecord* MakeRecord(UnitArena& arena) const;

  private:
    bool Parse(std::span<const uint8_t> e);

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    SjisChar first_;
    const DictionaryTables& tables_;
    uint8_t wordKind_;
    ParsedEntry entry_;
    std::u16string prevSurface_;
    std::vector<uint8_t> prevReading_;
};

}  // namespace kelva::lgproc
