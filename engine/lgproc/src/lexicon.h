// The in-memory lexicon of a context: words the caller adds at run time,
// kept sorted by surface. Guarded by its own lock, so it may be changed
// while an analysis reads it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sjis_char.h"

namespace kelva::lgproc {

class Lexicon {
  public:
    struct Word {
        std::u16string surface;
        std::string reading;  // katakana, CP932
        uint16_t posCode = 0;
    };

    // Adds or replaces the word of this surface and code.
    void Add(std::string_view surface, std::string_view reading, int posCode);
    // Copies of the words whose surface is a prefix of text, shortest first.
    std::vector<Word> PrefixMatches(std::u16string_view text) const;

  private:
    mutable std::mutex mutex_;
    std::vector<Word> words_;
};

}  // namespace kelva::lgproc
