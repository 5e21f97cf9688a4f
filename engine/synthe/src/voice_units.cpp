/*
 * Parses units and segments straight out of three byte sections. The VoiceUnits constructor walks
 * the phoneme and amplitude lists in step, keeps pointers to each unit's words and amplitudes, and
 * parses each segment once just to check it. ReadSegment parses the same record again on demand.
 * The sections must outlive the VoiceUnits and the segments read from it, since both refer to
 * their bytes.
 */
#include "voice_units.h"

#include <stdexcept>

#include "byte_reader.h"

namespace kelva::synthe {

using namespace voice_format;

uint16_t SegmentPart::PeriodLength(size_t i) const {
    if (i >= periodCount) throw std::out_of_range("period index");
    return LoadU16(periodLengths.data() + 2 * i);
}

// A closure followed by a Stretch1 gives count 2, kind 0 shifted by 4 and kind 1 shifted by 2, so
// 6. Three parts use shifts 6, 4 and 2 and fill the byte.
uint8_t Segment::Descriptor() const {
    uint8_t d = static_cast<uint8_t>(partCount);
    for (int i = 0; i < partCount; ++i) {
        int shift = 2 + 2 * (partCount - 1 - i);
        d = static_cast<uint8_t>(d | (static_cast<uint8_t>(parts[i].kind) << shift));
    }
    return d;
}

int64_t Segment::TotalLength() const {
    int64_t total = 0;
    for (int i = 0; i < partCount; ++i) {
        if (parts[i].kind == PartKind::Closure) return -1;
        total += parts[i].length;
    }
    return total;
}

int Segment::PeriodCount() const {
    int n = 0;
    for (int i = 0; i < partCount; ++i)
        if (parts[i].kind == PartKind::Periods) n += parts[i].periodCount;
    return n;
}

// Treats the periods of all periods parts as one row. With parts of 3 and 4 periods the middle
// index is 3, which is past the first part, so 3 is taken off and period 0 of the second part is
// returned.
int Segment::MiddlePeriodLength() const {
    int middle = PeriodCount() / 2;
    for (int i = 0; i < partCount; ++i) {
        if (parts[i].kind != PartKind::Periods) continue;
        if (middle < parts[i].periodCount) return parts[i].PeriodLength(middle);
        middle -= parts[i].periodCount;
    }
    return 0;
}

Segment ParseSegment(std::span<const uint8_t> segmentRecords, uint32_t offset,
                     uint64_t waveBytes16) {
    ByteReader in(segmentRecords, "segment records", offset);
    Segment seg;
    for (;;) {
        // Tested before the count grows, so a third part that still announces another throws
        // instead of writing past the array.
        if (seg.partCount == kMaxPartsPerSegment)
            throw VoiceFileError("segment with more than three parts");
        uint32_t head = in.U32();
        SegmentPart& part = seg.parts[seg.partCount++];
        part.kind = static_cast<PartKind>((head >> kPartKindShift) & 3);
        if (part.kind == PartKind::Closure) {
            part.length = head & kPartClosureLengthMask;
        } else {
            part.waveOffset = head & kPartOffsetMask;
            if (part.kind == PartKind::Periods) {
                part.periodCount = in.U8();
                part.periodLengths = in.Bytes(2u * part.periodCount);
                // At most 255 periods of 65535 samples, 16711425 in all, so the 32-bit sum cannot
                // wrap.
                for (size_t i = 0; i < part.periodCount; ++i) part.length += part.PeriodLength(i);
            } else {
                part.length = in.U16();
            }
            // The offset counts bytes and the length samples, hence the factor 2; a part that ends
            // exactly at the limit passes.
            if (part.waveOffset + 2ull * part.length > waveBytes16)
                throw VoiceFileError("segment samples lie outside the waveform data");
        }
        if ((head & kPartMoreFlag) == 0) break;
    }
    return seg;
}

VoiceUnits::VoiceUnits(std::span<const uint8_t> unitLists, std::span<const uint8_t> amplitudeLists,
                       std::span<const uint8_t> segmentRecords, uint64_t waveBytes16)
    : segmentRecords_(segmentRecords), waveBytes16_(waveBytes16) {
    ByteReader lists(unitLists, "unit phoneme lists");
    ByteReader amps(amplitudeLists, "unit amplitude lists");
    // Records past the first 1024 units are not read.
    while (lists.Remaining() > 0 && units_.size() < kMaxUnits) {
        Unit unit;
        unit.segmentCount = lists.U8();
        unit.words = lists.Bytes(4u * unit.segmentCount).data();
        // Both lists open a unit with its segment count; equal counts keep the two readers on the
        // same unit.
        if (amps.U8() != unit.segmentCount)
            throw VoiceFileError("amplitude list does not match its unit");
        unit.amplitudes = amps.Bytes(2u * unit.segmentCount).data();
        // Added before its segments are checked, because Word() looks the unit up in units_.
        units_.push_back(unit);
        for (size_t s = 0; s < unit.segmentCount; ++s) {
            uint32_t word = Word(units_.size() - 1, s);
            // The six code bits can hold 0 to 63, but just 0 to 40 map to phoneme codes.
            if (!IsPhonemeCode(kFirstCode + (word >> kSegmentCodeShift)))
                throw VoiceFileError("unit with an unknown phoneme code");
            ParseSegment(segmentRecords_, word & kSegmentOffsetMask, waveBytes16);
        }
    }
}

uint32_t VoiceUnits::Word(size_t unit, size_t segment) const {
    const Unit& u = units_.at(unit);
    if (segment >= u.segmentCount) throw std::out_of_range("segment index");
    return LoadU32(u.words + 4 * segment);
}

uint8_t VoiceUnits::PhonemeCode(size_t unit, size_t segment) const {
    return static_cast<uint8_t>(kFirstCode + (Word(unit, segment) >> kSegmentCodeShift));
}

uint16_t VoiceUnits::Amplitude(size_t unit, size_t segment) const {
    const Unit& u = units_.at(unit);
    if (segment >= u.segmentCount) throw std::out_of_range("segment index");
    return LoadU16(u.amplitudes + 2 * segment);
}

Segment VoiceUnits::ReadSegment(size_t unit, size_t segment) const {
    return ParseSegment(segmentRecords_, Word(unit, segment) & kSegmentOffsetMask, waveBytes16_);
}

}  // namespace kelva::synthe
