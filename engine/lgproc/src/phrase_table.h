// The fixed multi-word phrases of the system dictionary, loaded once from
// its text section. Read-only after loading.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sjis_char.h"
#include "word_record.h"

namespace kelva::lgproc {

// The reversible transform in which phrase characters are stored.
SjisChar DecodePhraseChar(uint16_t stored);
uint16_t EncodePhraseChar(SjisChar c);

struct PhraseGroup {
    std::u16string surface;                  // all members' surfaces
    const WordRecord* phrase = nullptr;      // code 999, kind 5
    std::vector<const WordRecord*> members;  // in order
};

class PhraseTable {
  public:
    static constexpr int kMaxGroups = 26;
    static constexpr size_t kRecordSize = 79;

    using Group = PhraseGroup;

    // False when the section is empty or memory fails; groups read before a
    // malformed one are kept.
    bool Load(std::span<const uint8_t> section);
    const std::vector<Group>& Groups() const { return groups_; }
    // The groups whose whole surface matches text from its start.
    std::vector<const Group*> Lookup(std::u16string_view text) const;

  private:
    const WordRecord* Store(std::string_view surface, std::string_view reading, uint8_t itemFlags);
    std::vector<std::unique_ptr<uint64_t[]>> storage_;
    std::vector<Group> groups_;
};

}  // namespace kelva::lgproc
