/*
 * Reads a binary phrase file into templates and refuses the whole file at the first check that
 * fails. LoadPhraseFile fetches the bytes and turns exceptions into codes; Parse checks the
 * header, and ReadRecord then goes down through ReadGroup and ReadSegment, each working on a
 * Reader narrowed to its own block, so that a wrong length cannot reach into the next one.
 * PhraseChunker builds on what is checked here, such as at least one group per template and a last
 * segment that ends the sentence.
 */
#include "phrase_dictionary.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>

#include "phonetic/mora_table.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace kelva::synthe {

using namespace phrase_format;

namespace {

// Reads numbers in the file's byte order, never past the end of its span.
class Reader {
  public:
    Reader(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}

    size_t Position() const { return pos_; }
    void Seek(size_t pos) {
        if (pos > bytes_.size()) Fail("offset");
        pos_ = pos;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return big_ ? platform::LoadBe32(p) : platform::LoadLe32(p);
    }
    uint16_t U16() {
        const uint8_t* p = Take(2);
        return big_ ? platform::LoadBe16(p) : platform::LoadLe16(p);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    std::span<const uint8_t> Bytes(size_t n) { return {Take(n), n}; }
    // A reader over the next n bytes, which this one passes.
    Reader Sub(size_t n, const char* what) {
        // pos_ never exceeds the size, so the subtraction cannot wrap; comparing pos_ + n with the
        // size could. Since the outer reader passes all n bytes, whatever the inner one leaves
        // unread is skipped.
        if (n > bytes_.size() - pos_) Fail(what);
        Reader sub(bytes_.subspan(pos_, n), big_);
        pos_ += n;
        return sub;
    }
    size_t Remaining() const { return bytes_.size() - pos_; }

    [[noreturn]] static void Fail(const std::string& what) {
        throw PhraseFileError("phrase file: " + what);
    }

  private:
    const uint8_t* Take(size_t n) {
        if (n > bytes_.size() - pos_) Fail("a field runs past its record");
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    std::span<const uint8_t> bytes_;
    bool big_;
    size_t pos_ = 0;
};

bool IsAccentRule(int32_t r) {
    // Negative rules are accepted as one range, so a new named rule must lie between these two or
    // be added here, and also needs its case in ExpandSegment.
    return r >= 0 || (r >= kKeepSlotAccent && r <= kAccentTwoAfterEnd);
}

bool IsSegmentEnd(int32_t e) {
    return e >= 0 || e == kRunOn || e == kShortPause;
}

// A mora item the reader of phonetic strings could have made.
bool IsKnownMora(Item item) {
    // Built and sorted once, on first use; binary_search needs the order. The key packs the item's
    // first byte high, the same way as in the lookup below.
    static const std::vector<uint16_t> known = [] {
        std::vector<uint16_t> k;
        for (const MoraEntry& e : MoraTable::Get().Entries())
            k.push_back(static_cast<uint16_t>(e.item.first << 8 | e.item.second));
        std::sort(k.begin(), k.end());
        return k;
    }();
    return std::binary_search(known.begin(), known.end(),
                              static_cast<uint16_t>(item.first << 8 | item.second));
}

PhraseGroup ReadGroup(Reader& block) {
    uint32_t length = block.U32();
    // The length does not count its own four bytes: six numbers make 24, and the item takes 28 in
    // its block.
    if (length < 24) Reader::Fail("phrase item shorter than 24 bytes");
    Reader item = block.Sub(length, "phrase item runs past its block");
    PhraseGroup g;
    g.referenceMs = item.I32();
    g.amplitude = item.I32();
    g.onset = item.I32();
    g.rise = item.I32();
    g.hold = item.I32();
    g.fallLead = item.I32();
    return g;
}

PhraseSegment ReadSegment(Reader& block) {
    uint32_t length = block.U32();
    // Nine numbers without the morae: five for the accent, kind, count, rule and end.
    if (length < 36) Reader::Fail("segment shorter than 36 bytes");
    Reader seg = block.Sub(length, "segment runs past its block");
    PhraseSegment s;
    s.accentAmplitude = std::clamp(seg.I32(), 0, 100);
    s.onset = seg.I32();
    s.rise = seg.I32();
    s.endOffset = seg.I32();
    s.fall = seg.I32();
    uint32_t kind = seg.U32();
    if (kind > 1) Reader::Fail("segment kind");
    s.slot = kind == 1;
    uint32_t count = seg.U32();
    // Two bytes per mora, rounded up to a multiple of four: 3 morae take 8 bytes. In 32 bits a
    // count of 0x80000000 would wrap to 0 and pass the next check.
    uint64_t padded = (static_cast<uint64_t>(count) * 2 + 3) / 4 * 4;
    if (padded + 36 > length) Reader::Fail("segment items run past the segment");
    std::span<const uint8_t> raw = seg.Bytes(static_cast<size_t>(padded));
    s.items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Item item{raw[2 * i], raw[2 * i + 1]};  // bytes, in any byte order
        if (!IsKnownMora(item)) Reader::Fail("segment item is not a mora");
        s.items.push_back(item);
    }
    s.accentRule = seg.I32();
    if (!IsAccentRule(s.accentRule)) Reader::Fail("accent rule");
    s.end = seg.I32();
    if (!IsSegmentEnd(s.end)) Reader::Fail("segment end");
    return s;
}

PhraseEntry ReadRecord(Reader& data) {
    uint32_t length = data.U32();
    if (length < 20) Reader::Fail("phrase record shorter than 20 bytes");
    Reader rec = data.Sub(length, "phrase record runs past the phrase data");
    PhraseEntry e;
    e.number = rec.U32();
    uint32_t n = rec.U32();
    uint32_t m = rec.U32();
    // Each group needs a segment of its own to end it, so there cannot be fewer segments than
    // groups.
    if (n < 1 || m < n) Reader::Fail("group or segment count");
    // The extra count is the low byte of the record's fifth number, so
    // that both byte orders find it.
    uint32_t extra = rec.U32() & 0xFF;
    rec.Sub(extra, "extra bytes run past the record");

    // The inner U32 runs before Sub does its work, so the block starts right behind its length
    // field.
    Reader groups = rec.Sub(rec.U32(), "phrase item block runs past the record");
    // Checked before reserve, so that a false count fails here and does not ask for memory the
    // file could never fill.
    if (n > groups.Remaining() / 28) Reader::Fail("more phrase items than their block holds");
    e.groups.reserve(n);
    for (uint32_t i = 0; i < n; ++i) e.groups.push_back(ReadGroup(groups));

    Reader segments = rec.Sub(rec.U32(), "segment block runs past the record");
    if (m > segments.Remaining() / 40) Reader::Fail("more segments than their block holds");
    e.segments.reserve(m);
    size_t breaks = 0;
    for (uint32_t i = 0; i < m; ++i) {
        e.segments.push_back(ReadSegment(segments));
        int32_t end = e.segments.back().end;
        if (end >= 0 || end == kShortPause) ++breaks;
    }
    // Lets Next close its last chunk at a sentence end. back() is valid because m is at least 1.
    if (e.segments.back().end < 0) Reader::Fail("the last segment does not end the sentence");
    // Prosody numbers the groups by counting the same breaks: the ends run-on, short pause, 800
    // make two, so n must be 2.
    if (breaks != n) Reader::Fail("breath groups do not match the phrase items");
    return e;
}

}  // namespace

size_t PhraseEntry::SlotCount() const {
    return static_cast<size_t>(std::count_if(segments.begin(), segments.end(),
                                             [](const PhraseSegment& s) { return s.slot; }));
}

PhraseDictionary PhraseDictionary::Parse(std::span<const uint8_t> file) {
    if (file.size() < kHeaderSize) Reader::Fail("shorter than its header");
    if (file[0] != 'H' || file[1] != 'M' || file[2] != 'K') Reader::Fail("signature");
    // The top bit of the fourth byte selects big-endian for all numbers that follow; its other
    // bits are not looked at.
    Reader header(file, (file[3] & 0x80) != 0);
    header.Seek(4);
    uint32_t headerLength = header.U32();
    uint16_t version = header.U16();
    uint16_t reserved = header.U16();
    uint32_t count = header.U32();
    uint32_t dataOffset = header.U32();
    // The header length leaves out the first eight bytes, so adding 8 must give the data offset.
    // The 64-bit sum keeps a huge length from wrapping to a match.
    if (headerLength <= 11 || version > 1 || reserved != 0 || count < 1 ||
        static_cast<uint64_t>(headerLength) + 8 != dataOffset || dataOffset < kHeaderSize)
        Reader::Fail("header");
    header.Seek(dataOffset);
    Reader data = header.Sub(header.U32(), "phrase data runs past the file");
    if (count > data.Remaining() / 20) Reader::Fail("more records than the phrase data holds");

    PhraseDictionary table;
    table.entries_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) table.entries_.push_back(ReadRecord(data));
    return table;
}

const PhraseEntry* PhraseDictionary::Find(uint32_t number) const {
    // The first of several records with the same number wins. The pointer leads into entries_, so
    // it must not be used after the table is replaced.
    for (const PhraseEntry& e : entries_)
        if (e.number == number) return &e;
    return nullptr;
}

int LoadPhraseFile(std::string_view path, PhraseDictionary& table) {
    try {
        std::error_code ec;
        std::optional<std::string> bytes = platform::ReadWholeFile(path, ec);
        if (!bytes) return -80;
        // The assignment happens only once Parse has returned, so a failed load leaves the
        // previous table as it was.
        table = PhraseDictionary::Parse(
            {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
        return 0;
    } catch (const PhraseFileError&) {
        return -81;
    } catch (const std::bad_alloc&) {
        return -5;
    }
}

}  // namespace kelva::synthe
