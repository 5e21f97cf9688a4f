/*
 * Turns word entries into the bytes of a dictionary file: a header, an index of bucket offsets,
 * the packed entries and an optional phrase section. Entries are sorted by bucket and surface,
 * then each is packed against the last one written in its bucket, so shared beginnings of surface
 * and reading shrink to a count. The order of entries is therefore part of the encoding, and none
 * can be moved or dropped later without packing its followers again. Readings must already be
 * syllable codes, which the encoder here makes from katakana.
 */
#include "dictionary_writer.h"

#include <algorithm>
#include <stdexcept>

#include "dictionary_file.h"
#include "dictionary_tables.h"
#include "platform/byte_order.h"

namespace kelva::lgproc {

SyllableEncoder::SyllableEncoder() {
    const auto& tables = BuiltInTables();
    // Codes start at 1 because Encode uses 0 for "no match". If two codes share a spelling,
    // emplace keeps the lower one.
    for (int i = 1; i <= DictionaryTables::kSyllables; ++i)
        codes_.emplace(tables.syllables[size_t(i)], uint8_t(i));
}

// Takes the longest spelling at each position, trying 6, 4 and then 2 bytes, that is three
// characters down to one, and never goes back on a choice. An empty reading gives an empty list,
// not a failure; a single byte left at the end gives nothing.
std::optional<std::vector<uint8_t>> SyllableEncoder::Encode(std::string_view katakana) const {
    std::vector<uint8_t> codes;
    std::string key;
    for (size_t pos = 0; pos < katakana.size();) {
        uint8_t found = 0;
        size_t length = 0;
        for (size_t len = std::min<size_t>(6, katakana.size() - pos); len >= 2 && !found;
             len -= 2) {
            key.assign(katakana.substr(pos, len));
            if (auto it = codes_.find(key); it != codes_.end()) found = it->second, length = len;
        }
        if (!found) return std::nullopt;
        codes.push_back(found);
        pos += length;
    }
    return codes;
}

const char* RejectReasonText(RejectReason reason) {
    switch (reason) {
        case RejectReason::kNoBucket:
            return "first character has no bucket";
        case RejectReason::kSurfaceLength:
            return "surface longer than 31 characters";
        case RejectReason::kReadingTooLong:
            return "reading longer than 31 syllables";
        case RejectReason::kEntryTooLong:
            return "entry longer than 63 bytes";
        case RejectReason::kBadCode:
            return "code or attribute the format cannot name";
    }
    return "?";
}

namespace {

// The surface after its first character: a count of characters repeated
// from the previous entry, then each character in two bytes or, under the
// previous character's lead byte, in one.
void EncodeSurface(const std::u16string& surface, const std::u16string& prev,
                   std::vector<uint8_t>& out) {
    // The comparison starts at the second character because the first is not written. With
    // surfaces of at most 31 characters the count stays at 30 or less, below the one-byte
    // characters, which start at 0x21.
    size_t repeat = 0;
    while (repeat + 1 < surface.size() && repeat + 1 < prev.size() &&
           surface[repeat + 1] == prev[repeat + 1] && repeat < 31)
        ++repeat;
    if (repeat) out.push_back(uint8_t(repeat));
    for (size_t i = repeat + 1; i < surface.size(); ++i) {
        const char16_t c = surface[i], before = surface[i - 1];
        const int trail = c & 0xFF, prevTrail = before & 0xFF;
        if ((c >> 8) == (before >> 8)) {
            // Maps the trail byte into 0x21 to 0x7E, using the half of the trail range that the
            // previous character lies in. After a trail of 0x9F or more, 0x9F becomes 0x21; after
            // a lower one, 0x40 becomes 0x21 and 0x80 becomes 0x60, closing the gap at 0x7F. A
            // trail in the other half falls outside the range and takes two bytes.
            int f =
                prevTrail >= 0x9F ? trail - 0x7E : (trail >= 0x80 ? trail - 0x20 : trail - 0x1F);
            if (f >= 0x21 && f <= 0x7E) {
                int back = prevTrail >= 0x9F ? f + 0x7E : f + 0x1F;
                if (prevTrail < 0x9F && back >= 0x7F) ++back;
                // Undoing the mapping must give the same trail byte. 0x7F fails here: it maps to
                // 0x60, which reads back as 0x80, so it is written in full.
                if (back == trail) {
                    out.push_back(uint8_t(f));
                    continue;
                }
            }
        }
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c & 0xFF));
    }
}

// The entry's bytes after the previous entry of its bucket, or the reason
// it cannot be held.
std::optional<RejectReason> EncodeEntry(const DictionaryWord& w, const std::u16string& prevSurface,
                                        const std::vector<uint8_t>& prevReading,
                                        std::vector<uint8_t>& out) {
    const auto& tables = BuiltInTables();
    if (w.surface.empty() || w.surface.size() > 31) return RejectReason::kSurfaceLength;
    std::vector<uint8_t> body;
    EncodeSurface(w.surface, prevSurface, body);

    size_t repeat = 0;
    while (repeat < w.reading.size() && repeat < prevReading.size() &&
           w.reading[repeat] == prevReading[repeat] && repeat < 31)
        ++repeat;
    size_t readingBytes = w.reading.size();
    // A single repeated code would save nothing, as the count takes a byte itself. Three repeated
    // codes are written as 0xFD, and a reading of five codes then takes 3 bytes instead of 5.
    if (repeat >= 2) {
        body.push_back(uint8_t(256 - repeat));
        body.insert(body.end(), w.reading.begin() + std::ptrdiff_t(repeat), w.reading.end());
        readingBytes = w.reading.size() - repeat + 1;
    } else {
        body.insert(body.end(), w.reading.begin(), w.reading.end());
    }
    // The limit is on the bytes stored, because that count gets five bits in the header. A reading
    // of 33 codes still fits when three of them are repeated.
    if (readingBytes > 31) return RejectReason::kReadingTooLong;

    // The form tells how many cost bytes follow: none for no cost (0) or a cost of 1 (1), one (2)
    // or two (3). Cost 1 must be tested before the one-byte range that includes it.
    int costForm = 0;
    if (w.cost == 1) {
        costForm = 1;
    } else if (w.cost >= 0 && w.cost < 256) {
        costForm = 2;
        body.push_back(uint8_t(w.cost));
    } else if (w.cost >= 256 && w.cost <= 0xFFFF) {
        costForm = 3;
        kelva::platform::AppendBe16(body, uint16_t(w.cost));
    } else if (w.cost != -1) {
        return RejectReason::kBadCode;
    }

    // Picks the shortest way to name the code: a place in the short list needs no extra byte, one
    // in the long list takes a byte, any other code two. Compounds share form 6 with the long list
    // and set the high bit. Both searches skip slot 0; in the short list its form already means a
    // plain word.
    int posForm = 0;
    if (w.plain) {
        posForm = 0;
    } else if (w.compound) {
        if (w.compound < 1 || w.compound > DictionaryTables::kCompounds)
            return RejectReason::kBadCode;
        posForm = 6;
        body.push_back(uint8_t(0x80 | w.compound));
    } else {
        auto shortIt =
            std::find(tables.shortPosCodes.begin() + 1, tables.shortPosCodes.end(), w.posCode);
        auto listIt = std::find(tables.posCodes.begin() + 1, tables.posCodes.end(), w.posCode);
        if (shortIt != tables.shortPosCodes.end()) {
            posForm = int(shortIt - tables.shortPosCodes.begin());
        } else if (listIt != tables.posCodes.end()) {
            posForm = 6;
            body.push_back(uint8_t(listIt - tables.posCodes.begin()));
        } else if (w.posCode >= 1 && w.posCode <= 0xFFFF) {
            posForm = 7;
            kelva::platform::AppendBe16(body, uint16_t(w.posCode));
        } else {
            return RejectReason::kBadCode;
        }
    }

    if (w.accent < 0 || w.accent > 255) return RejectReason::kBadCode;
    // Three bits hold accents 0 to 6; 7 announces a byte with the real value, so accent 7 itself
    // needs that byte.
    int accentForm = w.accent;
    if (w.accent > 6) {
        accentForm = 7;
        body.push_back(uint8_t(w.accent));
    }
    if (w.attributeSet < 0 || w.attributeSet > DictionaryTables::kAttributeSets ||
        w.accentPair < 0 || w.accentPair > DictionaryTables::kAccentPairs || w.extra < 0 ||
        w.extra > DictionaryTables::kExtras)
        return RejectReason::kBadCode;
    // Zero means absent and writes nothing. The offsets 0x80 and 0xC0 tell the accent pair and the
    // extra from the attribute set.
    if (w.attributeSet) body.push_back(uint8_t(w.attributeSet));
    if (w.accentPair) body.push_back(uint8_t(0x80 + w.accentPair));
    if (w.extra) body.push_back(uint8_t(0xC0 + w.extra));
    if (w.rawAttribute) body.push_back(uint8_t(w.rawAttribute));

    // The length includes the three header bytes and must fit in six bits, leaving 60 for the
    // body. The cost form takes the top two bits: length 10 with form 2 gives 0x8A. Nothing
    // reaches out before this point, so a refused entry leaves no trace in the file.
    const size_t length = body.size() + 3;
    if (length > 63) return RejectReason::kEntryTooLong;
    out.push_back(uint8_t(length | costForm << 6));
    out.push_back(uint8_t(w.surface.size() | posForm << 5));
    out.push_back(uint8_t(readingBytes | accentForm << 5));
    out.insert(out.end(), body.begin(), body.end());
    return std::nullopt;
}

}  // namespace

std::vector<uint8_t> BuildDictionaryFile(std::vector<DictionaryWord> words,
                                         const DictionaryLayout& layout,
                                         const RejectFunction& reject) {
    auto refuse = [&reject](const DictionaryWord& w, RejectReason why) {
        if (!reject)
            throw std::invalid_argument(std::string("dictionary entry: ") + RejectReasonText(why));
        reject(w, why);
    };
    const int columns = layout.columns188 ? 188 : 189;
    const size_t buckets = size_t(60 * columns);
    struct Keyed {
        int bucket;
        const DictionaryWord* word;
    };
    // Holds pointers into words, which must not be changed or resized until the last entry is
    // written.
    std::vector<Keyed> order;
    order.reserve(words.size());
    for (const DictionaryWord& w : words) {
        const int bucket = w.surface.empty() ? -1 : BucketNumber(w.surface[0], columns);
        if (bucket < 0 || size_t(bucket) >= buckets)
            refuse(w, RejectReason::kNoBucket);
        else
            order.push_back({bucket, &w});
    }
    // Sorting by surface puts words with a common beginning next to each other, which is what
    // makes the repeat counts pay.
    std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
        if (a.bucket != b.bucket) return a.bucket < b.bucket;
        return a.word->surface < b.word->surface;
    });

    std::vector<uint8_t> out(DictionaryFile::kHeaderSize, 0);
    out[0] = 0x80;
    out[1] = uint8_t(layout.kind);
    out[2] = layout.columns188 ? 1 : 0;
    out[3] = 0x81;
    out[4] = 2;
    const size_t indexOffset = out.size();
    // One slot more than there are buckets: 188 columns give 11280 buckets and 11281 slots.
    const size_t indexSize = (buckets + 1) * 4;
    out.resize(indexOffset + indexSize);
    kelva::platform::StoreBe32(out.data() + 40, uint32_t(indexOffset));
    kelva::platform::StoreBe32(out.data() + 44, uint32_t(indexSize));
    size_t next = 0;
    // A bucket runs from its own slot to the next, and an empty one has two equal offsets. The
    // extra round finds no entries and just records the end of the last bucket, so it must come
    // before the phrase section is added.
    for (size_t b = 0; b <= buckets; ++b) {
        kelva::platform::StoreBe32(out.data() + indexOffset + b * 4, uint32_t(out.size()));
        // Starting afresh in each bucket lets it be unpacked without the one before.
        std::u16string prevSurface;
        std::vector<uint8_t> prevReading;
        for (; next < order.size() && size_t(order[next].bucket) == b; ++next) {
            const DictionaryWord& w = *order[next].word;
            if (auto why = EncodeEntry(w, prevSurface, prevReading, out)) {
                refuse(w, *why);
                continue;
            }
            // Reached only for entries that were written; a refused one must not become the base
            // for the next, since a reader would never see it.
            prevSurface = w.surface;
            prevReading = w.reading;
        }
    }
    if (!layout.phraseSection.empty()) {
        kelva::platform::StoreBe32(out.data() + 56, uint32_t(out.size()));
        kelva::platform::StoreBe32(out.data() + 60, uint32_t(layout.phraseSection.size()));
        out.insert(out.end(), layout.phraseSection.begin(), layout.phraseSection.end());
    }
    // Offsets have 32 bits and would have wrapped in a larger file, so it is thrown away here.
    if (out.size() > 0xFFFFFFFFu) throw std::length_error("dictionary larger than 4 GB");
    return out;
}

}  // namespace kelva::lgproc
