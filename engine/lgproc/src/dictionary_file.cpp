/*
 * Opens a dictionary from a mapped file or from bytes the caller holds, checks its header and
 * index, and finds the entries that match the start of a text. Map or Attach sets the bytes;
 * CheckHeader must then succeed, since Bucket, PhraseSection and Lookup come back empty until it
 * has. Lookup takes the bucket of the text's first character and has BucketReader walk it in
 * order.
 */
#include "dictionary_file.h"

#include <algorithm>
#include <system_error>

#include "dictionary_entry.h"
#include "lng_codes.h"
#include "platform/byte_order.h"
#include "platform/mapped_file.h"

namespace kelva::lgproc {

// Lead bytes 0x81-0x9F and 0xE0-0xFC.
constexpr int kBucketRows = 60;

// The two lead ranges are numbered without a gap: 0x9F gives row 30 and 0xE0 row 31, up to row 59
// for 0xFC.
int BucketNumber(SjisChar c, int columns) {
    const int lead = c >> 8, trail = c & 0xFF;
    int row;
    if (lead >= 0x81 && lead <= 0x9F)
        row = lead - 0x81;
    else if (lead >= 0xE0 && lead <= 0xFC)
        row = lead - 0xC1;
    else
        return -1;
    // With 188 columns the unused trail 0x7F is closed up, so 0x80 follows 0x7E as column 63; with
    // 189 it keeps its place and 0x80 is column 64.
    int column;
    if (trail >= 0x40 && trail <= 0x7E)
        column = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFC)
        column = columns == 188 ? trail - 0x41 : trail - 0x40;
    else
        return -1;
    // For 0x889F the row is 7; 188 columns give 7 * 188 + 94 = 1410, 189 give 7 * 189 + 95 = 1418.
    return row * columns + column;
}

DictionaryFile::DictionaryFile() = default;
DictionaryFile::~DictionaryFile() = default;

bool DictionaryFile::Map(std::string_view path) {
    // Done first, so a failed mapping leaves the object empty instead of holding the previous
    // file.
    Unmap();
    std::error_code ec;
    mapping_ = kelva::platform::MappedView::MapReadOnly(path, ec);
    if (!mapping_) return false;
    bytes_ = mapping_->Bytes();
    return true;
}

void DictionaryFile::Attach(std::span<const uint8_t> bytes) {
    Unmap();
    bytes_ = bytes;
}

// bytes_ and index_ are views into the mapping and have to be cleared with it. columns_ may stay,
// as it is read only while checked_ is true.
void DictionaryFile::Unmap() {
    mapping_.reset();
    bytes_ = {};
    index_ = {};
    checked_ = false;
    header_ = {};
}

bool DictionaryFile::CheckHeader() {
    checked_ = false;
    if (bytes_.size() < kHeaderSize) return false;
    std::copy_n(bytes_.begin(), kHeaderSize, header_.begin());
    const uint8_t version = header_[4];
    if (header_[0] != 0x80 || (header_[1] != kKindSystem && header_[1] != kKindExtra) ||
        header_[3] != 0x81 || (version != 2 && version != 4))
        return false;
    columns_ = (header_[2] & 1) ? 188 : 189;
    // Held in 64 bits so that the sum of two 32-bit values below cannot wrap round and pass the
    // size check.
    const uint64_t indexOffset = kelva::platform::LoadBe32(&header_[40]);
    const uint64_t indexSize = kelva::platform::LoadBe32(&header_[44]);
    if (indexSize < 8 || indexSize % 4 != 0 || indexOffset + indexSize > bytes_.size())
        return false;
    // The index has a bucket for every character of the column layout the
    // header names: one flipped flag bit must not send every character to
    // another character's words.
    if (indexSize / 4 - 1 != uint64_t{kBucketRows} * columns_) return false;
    index_ = bytes_.subspan(size_t(indexOffset), size_t(indexSize));
    // Bucket offsets must lie in the file and never go back.
    uint32_t previous = 0;
    // Bucket relies on this order: it subtracts neighbouring offsets without a check of its own.
    for (size_t i = 0; i < index_.size(); i += 4) {
        const uint32_t offset = kelva::platform::LoadBe32(&index_[i]);
        if (offset > bytes_.size() || offset < previous) return false;
        previous = offset;
    }
    checked_ = true;
    return true;
}

std::span<const uint8_t> DictionaryFile::Bucket(SjisChar c) const {
    if (!checked_) return {};
    const int bucket = BucketNumber(c, columns_);
    // The index holds one offset more than there are buckets; the last one only closes the last
    // bucket.
    const size_t buckets = index_.size() / 4 - 1;
    if (bucket < 0 || size_t(bucket) >= buckets) return {};
    const uint32_t begin = kelva::platform::LoadBe32(&index_[size_t(bucket) * 4]);
    const uint32_t end = kelva::platform::LoadBe32(&index_[size_t(bucket) * 4 + 4]);
    return bytes_.subspan(begin, end - begin);
}

bool DictionaryFile::HasPhraseSection() const {
    return checked_ && kelva::platform::LoadBe32(&header_[60]) != 0;
}

std::span<const uint8_t> DictionaryFile::PhraseSection() const {
    if (!checked_) return {};
    const uint64_t offset = kelva::platform::LoadBe32(&header_[56]);
    const uint64_t length = kelva::platform::LoadBe32(&header_[60]);
    if (length == 0 || offset + length > bytes_.size()) return {};
    return bytes_.subspan(size_t(offset), size_t(length));
}

// Relies on surfaces in ascending order. An entry that repeats less of its predecessor than is
// known to match is already past the text: after "ABC" matched "ABCD", matched is 2, and "AC"
// repeats 0, which ends the search.
int DictionaryFile::Lookup(std::u16string_view text, int signMode, UnitArena& arena,
                           std::vector<Match>& out, const DictionaryTables& tables) const {
    if (text.empty()) return kLngOk;
    BucketReader reader(Bucket(text[0]), text[0], tables, WordKind());
    size_t matched = 0;  // characters after the first known to match
    while (reader.Next()) {
        const ParsedEntry& e = reader.Entry();
        if (size_t(e.repeated) < matched) break;
        if (!e.valid) continue;
        size_t k = matched + 1;
        bool passOn = false, stop = false;
        for (; k < e.surface.size(); ++k) {
            // A surface that runs beyond the end of the text counts as greater, and so do those
            // after it.
            if (k >= text.size() || e.surface[k] > text[k]) {
                stop = true;
                break;
            }
            if (e.surface[k] < text[k]) {
                passOn = true;
                break;
            }
        }
        if (stop) break;
        matched = k - 1;
        if (passOn) continue;
        const auto attributes = reader.Attributes();
        // Tested before MakeRecord, so that refused entries take no arena space.
        if ((attributes[4] & kAttrNeverLooked) ||
            (signMode == 2 && (attributes[4] & kAttrNotInSignMode2)))
            continue;
        WordRecord* word = reader.MakeRecord(arena);
        // Matches found before the arena filled up stay in out.
        if (!word) return kLngMemory;
        out.push_back({word, int(e.surface.size())});
    }
    return kLngOk;
}

}  // namespace kelva::lgproc
