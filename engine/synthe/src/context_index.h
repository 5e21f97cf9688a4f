// The phoneme-context index of a voice file: finds the list of candidate
// unit positions for a phoneme with its two right neighbours. Checked when
// read: every entry, row, list and candidate points inside the index and
// at an existing unit segment.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "voice_file_format.h"

namespace kelva::synthe {

struct CandidateRange {
    uint32_t start = 0;
    uint32_t count = 0;
};

class ContextIndex {
  public:
    // Reads the index at the start of the span (it runs to the end of the
    // file at most). segmentCount(unit) gives the segment count of a unit,
    // or -1 when the unit does not exist. Throws VoiceFileError.
    ContextIndex(std::span<const uint8_t> section,
                 const std::function<int(uint32_t)>& segmentCount);

    uint16_t RowsA() const { return rowsA_; }
    uint16_t RowsB() const { return rowsB_; }
    uint16_t ListCount() const { return listCount_; }
    uint16_t WrapIndex() const { return wrapIndex_; }
    uint32_t CandidateCount() const { return candidateCount_; }

    uint16_t EntryA(uint32_t row, uint32_t column) const;  // row < RowsA(), column < 41
    uint16_t EntryB(uint32_t row, uint32_t column) const;  // row < RowsB(), column < 7
    uint16_t StoredListEnd(uint32_t list) const;

    // The candidate list for phoneme p followed by q and r, if any.
    std::optional<uint16_t> Lookup(uint8_t p, uint8_t q, uint8_t r) const;
    // Every list under phoneme p followed by q, whatever follows them.
    std::vector<uint16_t> ListsUnder(uint8_t p, uint8_t q) const;
    // Where list k lies in the candidate tables.
    CandidateRange List(uint16_t k) const;
    uint16_t CandidateUnit(uint32_t i) const;
    uint8_t CandidatePosition(uint32_t i) const;

  private:
    std::optional<uint16_t> SecondLevel(uint16_t entry, uint8_t r) const;
    CandidateRange RawList(uint32_t k) const;

    uint16_t rowsA_ = 0;
    uint16_t rowsB_ = 0;
    uint16_t listCount_ = 0;
    uint16_t wrapIndex_ = 0;
    uint32_t candidateCount_ = 0;
    std::span<const uint8_t> tableA_, tableB_, listEnds_, units_, positions_;
};

}  // namespace kelva::synthe
