// Turns a word's katakana reading into mora numbers of the inventory.
#pragma once

#include <cstdint>
#include <vector>

#include "phonetic_word.h"

namespace kelva::lgproc {

// The mora numbers of all words of one unit, in one bounded buffer.
class MoraBuffer {
  public:
    static constexpr size_t kCapacity = 16896;
    struct Span {
        size_t first = 0;
        size_t count = 0;
    };
    void Clear() { numbers_.clear(); }
    // Appends a word's morae. previousMora carries over between words of
    // one accent phrase (-1 = none). False when the buffer would overflow.
    bool ReadWord(PhoneticWord& word, int& previousMora, Span& span);
    int At(size_t i) const { return numbers_[i]; }

  private:
    std::vector<int16_t> numbers_;
};

}  // namespace kelva::lgproc
