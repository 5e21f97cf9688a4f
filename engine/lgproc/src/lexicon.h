// The in-memory lexicon of a context: words the caller adds at run time,
// kept sorted by surface, then reading, then code. Guarded by its own
// lock, so it may be changed while an analysis reads it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "qd7mlg6.h"
#include "sjis_char.h"
#include "word_check.h"

namespace kelva::lgproc {

class Lexicon {
  public:
    static constexpr size_t kGrowth = 4096;

    struct Word {
        std::u16string surface;  // without the ending of its type
        std::string reading;     // katakana, CP932, without the ending
        uint16_t posCode = 0;
    };

    Lexicon();
    // 0, -20 when the word (surface, reading and code) is there, -3.
    int Add(const NormalWord& word);
    // 0, or -19 when the word is not there.
    int Remove(const NormalWord& word);
    // The words a search word (normalised in search mode) matches, in
    // table order, with their endings.
    std::vector<LNG_WORDRECORD> Find(const NormalWord& search) const;
    // Copies of the words whose surface is a prefix of text, shortest first.
    std::vector<Word> PrefixMatches(std::u16string_view text) const;

    size_t Count() const;
    size_t Capacity() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Word> words_;
};

}  // namespace kelva::lgproc
