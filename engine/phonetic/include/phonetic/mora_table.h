// The mora table of the phonetic-string reader: every spelling of a mora
// (up to four characters, kana or full-width roman letters with the marks
// "＆", "％" and "゜") with the mora item it gives. Built once, read-only,
// shared by every thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "phonetic/mora_items.h"

namespace kelva::phonetic {

struct MoraEntry {
    std::array<uint16_t, 4> codes{};
    size_t length = 0;
    Item item;
    std::string_view text;  // the spelling as written, CP932
};

class MoraTable {
  public:
    static const MoraTable& Get();

    // The longest entry that matches at the start of codes, or null.
    const MoraEntry* Match(std::span<const uint16_t> codes) const;

    size_t EntryCount() const { return entries_.size(); }
    // Every entry, grouped by first code and in code order within a group.
    std::span<const MoraEntry> Entries() const { return entries_; }
    size_t GroupCount() const { return groups_.size(); }

  private:
    MoraTable();
    struct Group {
        uint16_t first;
        size_t start;
    };
    std::vector<MoraEntry> entries_;
    std::vector<Group> groups_;
};

}  // namespace kelva::phonetic
