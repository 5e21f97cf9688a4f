// The mora table of the phonetic-string reader: every spelling of a mora
// (up to four characters, kana or full-width roman letters with the marks
// "＆", "％" and "゜") with the mora item it gives. Built once, read-only,
// shared by every thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "mora_items.h"

namespace kelva::synthe {

struct MoraEntry {
    std::array<uint16_t, 4> codes{};
    size_t length = 0;
    Item item;
};

class MoraTable {
  public:
    static const MoraTable& Get();

    // The longest entry that matches at the start of codes, or null.
    const MoraEntry* Match(std::span<const uint16_t> codes) const;

    size_t EntryCount() const { return entries_.size(); }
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

}  // namespace kelva::synthe
