// The caller's text pieces of a generation with marks, copied from its
// divided-text chain; each division mark reached takes the next piece.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "qd7msy6.h"

namespace kelva::synthe {

struct MarkPiece {
    std::string text;
    int flags = 0;  // 0 to 3
};

class MarkList {
  public:
    // Copies the chain in order, passing over pieces with empty text.
    // Throws std::invalid_argument for a piece whose flags are not 0 to 3.
    explicit MarkList(const LNG_DIVIDEDTEXT* chain);

    void Append(MarkPiece piece) { pieces_.push_back(std::move(piece)); }
    // Removes and returns the first piece; none when empty.
    std::optional<MarkPiece> Pop();
    size_t Size() const { return pieces_.size(); }

  private:
    std::deque<MarkPiece> pieces_;
};

// SYT_MARKINFO's memory: arrays and text from the C heap, as the caller
// frees them through SYT_PcmGenerateFree.
void FreeMarkInfo(SYT_MARKINFO& info);

}  // namespace kelva::synthe
