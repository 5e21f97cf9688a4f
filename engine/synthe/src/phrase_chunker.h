// Phrase insertion: the caller's slot texts checked against a template,
// and the template cut into chunks of prepared items with the slots'
// morae in place, with the template's prosody settings for each accent
// phrase and breath group of a chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "phonetic/mora_items.h"
#include "phrase_dictionary.h"
#include "pitch_contour.h"

namespace kelva::synthe {

// The synthesis reads the phonetic string in the phonetic reader's terms.
using namespace kelva::phonetic;

class SynthesisSettings;

namespace phrase_result {
inline constexpr int kBadSlot = -3;         // a slot text cannot be read or parsed
inline constexpr int kBadTemplate = -81;    // a segment kind or rule outside its values
inline constexpr int kFinished = -83;       // the template is done
inline constexpr int kPieceTooLong = -85;   // a slot text of more than 128 characters
inline constexpr int kTooFewPieces = -86;   // fewer slot texts than slots
inline constexpr int kSentenceMark = -87;   // a sentence mark in the slot texts
inline constexpr int kPieceUnparsed = -88;  // a slot text without morae
}  // namespace phrase_result

// Checks the slot texts ("｜" between slots) against the template's slots:
// 0 or a code of phrase_result.
int CheckSlotTexts(const PhraseEntry& entry, std::string_view text);

// A chunk of a template: its items and, per item, the segment it came from.
struct PhraseChunk {
    Items items;
    std::vector<uint16_t> segmentOf;
};

class PhraseChunker {
  public:
    // Takes a copy of the template, so that loading another table does
    // not pull it away, and the slot texts; the voice commands at the
    // start of the first one go to settings. Throws std::bad_alloc.
    PhraseChunker(const PhraseEntry& entry, std::string_view slotTexts,
                  SynthesisSettings& settings);

    // The next chunk: 0, or kFinished when the template is done, kBadSlot,
    // kBadTemplate. Throws std::bad_alloc.
    int Next(PhraseChunk& chunk);

    // The template's settings for the accent phrases and breath groups of
    // a chunk this chunker made.
    TemplateProsody Prosody(const PhraseChunk& chunk) const;

  private:
    std::optional<std::vector<uint16_t>> NextPiece();
    int ExpandSegment();

    const PhraseEntry entry_;
    std::vector<uint16_t> text_;
    size_t cursor_ = 0;
    std::optional<std::vector<uint16_t>> firstPiece_;  // read with the commands
    size_t segment_ = 0;
    bool atSegmentStart_ = true;
    Items pending_;  // the rest of the current segment's items, accent ends included
    size_t position_ = 0;
};

}  // namespace kelva::synthe
