// The recorded units of a voice file: each unit's phonemes with their
// segment records and amplitudes. Everything is checked when the file is
// read, so the accessors need no error paths of their own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "voice_file_format.h"

namespace kelva::synthe {

// One part of a segment.
struct SegmentPart {
    voice_format::PartKind kind = voice_format::PartKind::Closure;
    uint32_t waveOffset = 0;  // bytes of 16-bit samples from the start of the waveform data
    uint32_t length = 0;      // samples
    uint8_t periodCount = 0;  // periods parts: their lengths follow
    std::span<const uint8_t> periodLengths;  // periodCount little-endian u16 values

    uint16_t PeriodLength(size_t i) const;
};

// A segment: its parts, 1 to 3.
struct Segment {
    std::array<SegmentPart, voice_format::kMaxPartsPerSegment> parts{};
    int partCount = 0;

    // The part count in bits 0-1 and the kind of each part in the two bits
    // above it, the last part lowest: what chooses a unit builder.
    uint8_t Descriptor() const;
    // The sum of the parts' lengths in samples; -1 when a part is a closure.
    int64_t TotalLength() const;
    // Pitch periods over the segment's periods parts.
    int PeriodCount() const;
    // The length of the middle period (index count / 2); 0 without periods.
    int MiddlePeriodLength() const;
};

class VoiceUnits {
  public:
    // Reads the units from their three sections; waveBytes16 is the size of
    // the waveform data counted in bytes of 16-bit samples, which every
    // part must lie within. Throws VoiceFileError.
    VoiceUnits(std::span<const uint8_t> unitLists, std::span<const uint8_t> amplitudeLists,
               std::span<const uint8_t> segmentRecords, uint64_t waveBytes16);

    size_t UnitCount() const { return units_.size(); }
    size_t SegmentCount(size_t unit) const { return units_.at(unit).segmentCount; }
    uint8_t PhonemeCode(size_t unit, size_t segment) const;
    uint16_t Amplitude(size_t unit, size_t segment) const;
    Segment ReadSegment(size_t unit, size_t segment) const;

  private:
    struct Unit {
        const uint8_t* words;       // segmentCount little-endian u32 segment words
        const uint8_t* amplitudes;  // segmentCount little-endian u16 values
        uint8_t segmentCount;
    };
    uint32_t Word(size_t unit, size_t segment) const;

    std::span<const uint8_t> segmentRecords_;
    uint64_t waveBytes16_;
    std::vector<Unit> units_;
};

// Reads the segment whose first part starts at offset in the records; every
// part's samples must lie within waveBytes16. Throws VoiceFileError.
Segment ParseSegment(std::span<const uint8_t> segmentRecords, uint32_t offset,
                     uint64_t waveBytes16);

}  // namespace kelva::synthe
