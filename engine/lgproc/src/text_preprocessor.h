// Holds the text of one analysis call and hands it out one analysis unit
// at a time, normalised to full width. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text_normaliser.h"

namespace kelva::lgproc {

class TextPreprocessor {
  public:
    static constexpr int kMaxUnitChars = 254;
    static constexpr size_t kMaxCountedBytes = 508;
    static constexpr size_t kMaxUnitBytes = 1016;

    struct Unit {
        size_t length = 0;           // bytes of the caller's text
        bool nextTextStart = false;  // the following unit begins a line
        bool complete = false;       // the unit ends before the end of the text
    };

    // Copies the text (up to its NUL). False when memory is exhausted.
    bool Load(std::string_view text);
    void Prepare(bool textStart, bool textCommands, unsigned separateFlags);
    // The text not yet handed out.
    bool Empty() const { return start_ >= text_.size(); }
    std::string_view Text() const { return std::string_view(text_).substr(start_); }

    Unit NextUnit() const;
    // Normalises the first length bytes. False when memory is exhausted.
    bool TakeUnit(size_t length);
    const NormalisedUnit& Current() const { return unit_; }
    void Advance(size_t length);
    void Drop();

  private:
    std::string text_;
    std::vector<uint8_t> classes_;  // of the whole text
    size_t start_ = 0;              // where the text not yet handed out begins
    NormalisedUnit unit_;
};

}  // namespace kelva::lgproc
