/*
 * Packs dictionary lines into variable-length records and walks those records to index, locate,
 * export and search words. CompileUserDictionary checks each line, appends its normalised record
 * and sorts the result at the end. The other walks step from record to record through
 * ReadStoredWord, adding each length to the offset until a read fails. BuildBucketIndex and
 * FindWordPosition rely on surface order, so an edit must keep that order and the index must be
 * rebuilt after it. Records hold stems, and the endings are derived from the word code whenever
 * text leaves this form.
 */
#include "user_dictionary.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/byte_order.h"
#include "platform/cp932.h"

namespace kelva::lgproc {

namespace {

// A soft limit: a bucket closes only after passing it, and then only where the first character
// changes.
constexpr size_t kBucketBytes = 0xFFFE;
constexpr size_t kMaxFileSurface = 254;
constexpr SjisChar kWideDigitZero = 0x824F;

// The characters of a field of double-byte characters other than the
// full-width space; false when a byte breaks that rule or there are more
// than limit characters.
bool DoubleByteField(std::string_view field, size_t limit, std::string& out) {
    // The limit counts characters, so 254 allows 508 bytes. An empty field passes here, which is
    // why CompileLine tests the surface for emptiness itself.
    if (field.size() % 2 || field.size() / 2 > limit) return false;
    for (size_t i = 0; i < field.size(); i += 2) {
        const uint8_t lead = uint8_t(field[i]), trail = uint8_t(field[i + 1]);
        if (!kelva::platform::IsLeadByte(lead) || trail < 0x40 || trail == 0x7F || trail > 0xFC)
            return false;
        if (CharAt(field, i) == ch::kSpace) return false;
    }
    out.assign(field);
    return true;
}

// Reads a decimal number whose digits may be ASCII, full-width or a mix: 0x8250 less 0x824F gives
// 1. Leading zeros are accepted, an empty field is not.
bool TypeField(std::string_view field, int& type) {
    if (field.empty()) return false;
    type = 0;
    for (size_t i = 0; i < field.size();) {
        int digit;
        if (field[i] >= '0' && field[i] <= '9') {
            digit = field[i] - '0';
            ++i;
        } else if (i + 1 < field.size() && CharAt(field, i) >= kWideDigitZero &&
                   CharAt(field, i) <= kWideDigitZero + 9) {
            digit = CharAt(field, i) - kWideDigitZero;
            i += 2;
        } else {
            return false;
        }
        type = type * 10 + digit;
        // Testing after each digit keeps the value small, so a long run of digits cannot overflow
        // the int.
        if (type > kMaxWordType) return false;
    }
    return true;
}

// The compiled record of one line, or false for a line to skip.
bool CompileLine(std::string_view line, NormalWord& word) {
    std::string_view fields[3];
    size_t n = 0;
    while (true) {
        // Splitting at the comma byte cannot cut a valid double-byte character, because trail
        // bytes start at 0x40 and the comma is 0x2C.
        const size_t comma = line.find(',');
        // A third comma brings the loop here with all fields taken, so even a trailing comma after
        // the type rejects the line.
        if (n == 3) return false;
        fields[n++] = line.substr(0, comma);
        if (comma == line.npos) break;
        line.remove_prefix(comma + 1);
    }
    if (n != 3 || fields[0].empty()) return false;
    std::string surface, reading;
    int type = 0;
    if (!DoubleByteField(fields[0], kMaxFileSurface, surface) ||
        !DoubleByteField(fields[1], kMaxReadingChars, reading) || !TypeField(fields[2], type))
        return false;
    return NormaliseWord(surface, reading, type, WordMode::kRegister, word) == 0;
}

// Orders by numeric character code, and a text that is a prefix of another comes first. Sorting
// and FindWordPosition must share this order.
int Compare(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The field rule of a search: empty, a prefix of the stored text, or the
// stored text followed by its ending (the first of a two-character
// ending is enough).
bool FieldMatches(std::u16string_view search, std::u16string_view stored,
                  std::u16string_view ending) {
    if (search.empty() || StartsWith(stored, search)) return true;
    // With stored AB and ending CD, the searches A, AB, ABC and ABCD match, while ABD does not.
    if (ending.empty() || !StartsWith(search, stored)) return false;
    const std::u16string_view rest = search.substr(stored.size());
    return rest == ending || (ending.size() == 2 && rest == ending.substr(0, 1));
}

void CopyText(char* to, size_t capacity, std::u16string_view chars) {
    size_t n = 0;
    for (SjisChar c : chars) {
        // Each step needs room for two bytes and the final NUL, so long text is cut between
        // characters: a capacity of 5 holds two characters. The capacity must be at least 1.
        if (n + 3 > capacity) break;
        to[n++] = char(c >> 8);
        to[n++] = char(c & 0xFF);
    }
    to[n] = 0;
}

// Puts the records of a file in surface order (words of one surface in
// file order), as the lookup, the index and the edits expect: a file put
// together by hand may hold them in any order.
void SortBySurface(std::vector<uint8_t>& records) {
    struct Place {
        std::u16string surface;
        size_t offset, length;
    };
    std::vector<Place> places;
    StoredWord w;
    bool sorted = true;
    for (size_t offset = 0; ReadStoredWord(records, offset, w); offset += w.length) {
        sorted = sorted && (places.empty() || Compare(places.back().surface, w.surface) <= 0);
        places.push_back({w.surface, offset, w.length});
    }
    if (sorted) return;
    // Stability keeps words of equal surface in file order.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return Compare(a.surface, b.surface) < 0;
    });
    std::vector<uint8_t> out;
    out.reserve(records.size());
    for (const Place& p : places)
        out.insert(out.end(), records.begin() + std::ptrdiff_t(p.offset),
                   records.begin() + std::ptrdiff_t(p.offset + p.length));
    records.swap(out);
}

}  // namespace

int CompileUserDictionary(std::string_view text, std::vector<uint8_t>& records) {
    records.clear();
    // The header is 22 bytes long, so the minimum of 24 makes both bytes read after it available.
    if (text.size() < 24 || text.substr(0, kUserDictionaryHeader.size()) != kUserDictionaryHeader)
        return kDictionaryFormat;
    std::string_view lineEnd;
    if (text[22] == '\r' && text[23] == '\n')
        lineEnd = "\r\n";
    else if (text[22] == '\n')
        lineEnd = "\n";
    else if (text[22] == '\r')
        lineEnd = "\r";
    else
        return kDictionaryFormat;
    std::string_view data = text.substr(22 + lineEnd.size());
    // The data ends at the first NUL or 0x1A byte, and whatever follows is ignored.
    data = data.substr(0, data.find_first_of(std::string_view("\0\x1A", 2)));
    bool anyData = false, anyWord = false;
    while (!data.empty()) {
        const size_t end = data.find(lineEnd);
        const std::string_view line = data.substr(0, end);
        data = end == data.npos ? std::string_view() : data.substr(end + lineEnd.size());
        // Blank lines, also of a stray line end of another kind, hold no data.
        if (line.find_first_not_of("\r\n") == line.npos) continue;
        anyData = true;
        NormalWord word;
        if (!CompileLine(line, word)) continue;
        AppendCompiledWord(records, word);
        // The check follows the append, so the records may briefly pass the capacity. They are
        // cleared so that the caller gets no partial dictionary.
        if (records.size() > kCompiledCapacity) {
            records.clear();
            return kDictionaryFull;
        }
        anyWord = true;
    }
    // A file with nothing but the header and blank lines is valid and gives 0.
    if (anyData && !anyWord) return kDictionaryFormat;
    SortBySurface(records);
    return int(records.size());
}

// Record layout: length and code as little-endian 16-bit values, one byte each for the surface and
// reading character counts, then two bytes per character. Two surface and three reading characters
// make 6 + 2 * 5 = 16 bytes. On failure out is left untouched.
bool ReadStoredWord(std::span<const uint8_t> records, size_t offset, StoredWord& out) {
    if (offset + 6 > records.size()) return false;
    const uint8_t* r = records.data() + offset;
    const size_t length = kelva::platform::LoadLe16(r);
    const size_t surfaceChars = r[4], readingChars = r[5];
    // An accepted length is at least 6, so every walk advances, and a zeroed tail ends it.
    if (length == 0 || length != 6 + 2 * (surfaceChars + readingChars) ||
        length > records.size() - offset)
        return false;
    out.code = kelva::platform::LoadLe16(r + 2);
    out.length = length;
    out.surface.clear();
    out.reading.clear();
    for (size_t i = 0; i < surfaceChars + readingChars; ++i) {
        const SjisChar c = MakeChar(r[6 + 2 * i], r[7 + 2 * i]);
        (i < surfaceChars ? out.surface : out.reading).push_back(c);
    }
    return true;
}

// Bucket k covers the bytes from starts[k] up to starts[k + 1]. Without records the count and
// starts[0] are both 0.
BucketIndex BuildBucketIndex(std::span<const uint8_t> records) {
    BucketIndex index;
    size_t offset = 0, bucketBytes = 0;
    int pending = -1;  // first character after which the next bucket may open
    StoredWord w;
    while (ReadStoredWord(records, offset, w)) {
        const uint16_t first = w.surface.empty() ? 0 : w.surface[0];
        if (index.count == 0) {
            index.count = 1;
            index.firstChars[0] = first;
            index.starts[0] = 0;
        } else if (pending >= 0 && first > pending &&
                   index.count < UserDictionaryView::kMaxBuckets) {
            index.firstChars[size_t(index.count)] = first;
            index.starts[size_t(index.count)] = uint32_t(offset);
            ++index.count;
            bucketBytes = 0;
            pending = -1;
        }
        bucketBytes += w.length;
        // The record that crosses the limit stays in its bucket, as do later ones with its first
        // character. If it begins with 0x88A0, the next bucket opens at the first record above
        // 0x88A0, so one first character never spans two buckets.
        if (bucketBytes > kBucketBytes && pending < 0) pending = first;
        offset += w.length;
    }
    index.starts[size_t(index.count)] = uint32_t(offset);
    return index;
}

WordPosition FindWordPosition(std::span<const uint8_t> records, const NormalWord& word) {
    size_t offset = 0;
    std::optional<size_t> sameSurface;
    StoredWord w;
    while (ReadStoredWord(records, offset, w)) {
        const int order = Compare(w.surface, word.surface);
        // Surface order lets the walk stop here. A new word goes before the existing words of its
        // surface, or before the first greater surface if there are none.
        if (order > 0) return {false, sameSurface.value_or(offset)};
        if (order == 0) {
            if (w.code == word.code && w.reading == word.reading) return {true, offset};
            if (!sameSurface) sameSurface = offset;
        }
        offset += w.length;
    }
    return {false, sameSurface.value_or(offset)};
}

// Without records the result is the header line alone, 24 bytes, which CompileUserDictionary
// accepts as an empty dictionary.
bool WriteUserDictionaryText(std::span<const uint8_t> records, std::string& text) {
    text.assign(kUserDictionaryHeader);
    text += "\r\n";
    size_t offset = 0;
    StoredWord w;
    while (ReadStoredWord(records, offset, w)) {
        auto append = [&text](std::u16string_view chars) {
            for (SjisChar c : chars) AppendChar(text, c);
        };
        append(w.surface);
        append(EndingOfCode(w.code, true));
        text += ',';
        append(w.reading);
        append(EndingOfCode(w.code, false));
        text += ',';
        text += std::to_string(WordTypeOfCode(w.code));
        text += "\r\n";
        // Checked after each line, so on false the text holds partial output past the limit and
        // must not be used.
        if (text.size() > kTextCapacity) return false;
        offset += w.length;
    }
    return true;
}

LNG_WORDRECORD MakeWordRecord(const StoredWord& w) {
    LNG_WORDRECORD r;
    std::memset(&r, 0, sizeof r);
    CopyText(r.surface, sizeof r.surface, w.surface + EndingOfCode(w.code, true));
    CopyText(r.reading, sizeof r.reading, w.reading + EndingOfCode(w.code, false));
    r.type = short(WordTypeOfCode(w.code));
    return r;
}

// Walks all records without the bucket index. The surface may continue with the hiragana or the
// katakana ending, the reading only with the katakana one. Empty search fields match everything,
// which leaves the choice to the word code.
std::vector<LNG_WORDRECORD> SearchUserDictionary(std::span<const uint8_t> records,
                                                 const NormalWord& search) {
    std::vector<LNG_WORDRECORD> found;
    size_t offset = 0;
    StoredWord w;
    while (ReadStoredWord(records, offset, w)) {
        const std::u16string katakana = EndingOfCode(w.code, false);
        const std::u16string hiragana = EndingOfCode(w.code, true);
        const bool surface = FieldMatches(search.surface, w.surface, hiragana) ||
                             FieldMatches(search.surface, w.surface, katakana);
        if (surface && FieldMatches(search.reading, w.reading, katakana) &&
            SearchCodeCovers(search.code, w.code))
            found.push_back(MakeWordRecord(w));
        offset += w.length;
    }
    return found;
}

}  // namespace kelva::lgproc
