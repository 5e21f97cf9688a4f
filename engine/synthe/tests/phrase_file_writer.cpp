/*
 * Turns phrase records into the bytes of a phrase file, in either byte order, and builds the
 * two-slot template used as sample input. Each byte count is first written as zero and patched
 * once the bytes it covers are in place, so the order of writes matters. Values go out without
 * checks, which lets a caller produce files that a reader must refuse.
 */
#include "phrase_file_writer.h"

#include "platform/byte_order.h"

namespace kelva::synthe::testing {

using namespace phrase_format;

namespace {

class Writer {
  public:
    explicit Writer(bool big) : big_(big) {}
    void U32(uint32_t v) {
        uint8_t b[4];
        if (big_) {
            platform::StoreBe32(b, v);
        } else {
            platform::StoreLe32(b, v);
        }
        bytes.insert(bytes.end(), b, b + 4);
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U16(uint16_t v) {
        uint8_t b[2];
        if (big_) {
            platform::StoreBe16(b, v);
        } else {
            platform::StoreLe16(b, v);
        }
        bytes.insert(bytes.end(), b, b + 2);
    }
    // Writes a 32-bit byte count at at.
    void PatchCount(size_t at, size_t count) {
        // A second writer with the same byte order encodes the count, and the copy overwrites four
        // bytes that must already exist, so later offsets stay put.
        Writer w(big_);
        w.U32(static_cast<uint32_t>(count));
        std::copy(w.bytes.begin(), w.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::vector<uint8_t> bytes;

  private:
    bool big_;
};

}  // namespace

std::vector<uint8_t> WritePhraseFile(const std::vector<PhraseRecordLayout>& records, bool bigEndian) {
    Writer w(bigEndian);
    w.bytes = {'H', 'M', 'K', static_cast<uint8_t>(bigEndian ? 0x80 : 0)};
    w.U32(12);  // header length; the data follows at 12 + 8
    w.U16(1);
    w.U16(0);
    w.U32(static_cast<uint32_t>(records.size()));
    // The data offset: signature, header length, two 16-bit fields, phrase count and this field
    // take 4 + 4 + 2 + 2 + 4 + 4 = 20 bytes.
    w.U32(20);
    size_t dataSize = w.bytes.size();
    w.U32(0);
    for (const PhraseRecordLayout& r : records) {
        size_t length = w.bytes.size();
        w.U32(0);
        w.U32(r.number);
        w.U32(static_cast<uint32_t>(r.groups.size()));
        w.U32(static_cast<uint32_t>(r.segments.size()));
        w.U32(r.extra);  // its low byte, in either order, is the count
        w.bytes.insert(w.bytes.end(), r.extra, 0xEE);
        size_t block = w.bytes.size();
        w.U32(0);
        for (const PhraseGroup& g : r.groups) {
            // Six 32-bit values; the length leaves out its own four bytes, so a group takes 28.
            w.U32(24);
            for (int32_t v : {g.referenceMs, g.amplitude, g.onset, g.rise, g.hold, g.fallLead})
                w.I32(v);
        }
        w.PatchCount(block, w.bytes.size() - block - 4);
        block = w.bytes.size();
        w.U32(0);
        for (const PhraseSegmentLayout& layout : r.segments) {
            const PhraseSegment& s = layout.segment;
            // Items take two bytes each, rounded up to a multiple of four: one item gives 4, three
            // give 8.
            size_t padded = (s.items.size() * 2 + 3) / 4 * 4;
            // 36 is nine 32-bit fields: five prosody values, kind, item count, accent rule and
            // end.
            w.U32(static_cast<uint32_t>(36 + padded));
            for (int32_t v : {s.accentAmplitude, s.onset, s.rise, s.endOffset, s.fall}) w.I32(v);
            w.U32(layout.kind);
            w.U32(static_cast<uint32_t>(s.items.size()));
            for (Item i : s.items) w.bytes.insert(w.bytes.end(), {i.first, i.second});
            w.bytes.resize(w.bytes.size() + padded - s.items.size() * 2, 0);
            w.I32(s.accentRule);
            w.I32(s.end);
        }
        w.PatchCount(block, w.bytes.size() - block - 4);
        w.PatchCount(length, w.bytes.size() - length - 4);
    }
    // Patched last, since the count covers every record.
    w.PatchCount(dataSize, w.bytes.size() - dataSize - 4);
    return w.bytes;
}

PhraseRecordLayout TwoSlotTemplate() {
    PhraseGroup rule{kRuleValue, kRuleValue, kRuleValue, kRuleValue, kRuleValue, kRuleValue};
    auto segment = [](bool slot, Items items, int32_t accent, int32_t end) {
        PhraseSegmentLayout s;
        s.segment.accentAmplitude = 100;
        s.segment.onset = s.segment.rise = s.segment.endOffset = s.segment.fall = kRuleValue;
        s.segment.slot = slot;
        // The file carries kind and not slot, so the two are set together to agree.
        s.kind = slot ? 1 : 0;
        s.segment.items = std::move(items);
        s.segment.accentRule = accent;
        s.segment.end = end;
        return s;
    };
    PhraseRecordLayout r;
    r.number = 7;
    r.groups = {rule, rule};
    r.segments = {
        segment(true, {{consonant::kN, vowel::kO}}, kKeepSlotAccent, kRunOn),
        segment(true, {{consonant::kT, vowel::kO}}, kAccentAfterEnd, kShortPause),
        segment(false, {{consonant::kN, vowel::kE}}, 1, 800),
    };
    return r;
}

}  // namespace kelva::synthe::testing
