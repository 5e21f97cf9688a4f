/*
 * Packs a word's replacement attributes into a tagged record and reads them back, and splits
 * application data into 256-byte slots. Readings are stored as the second byte of each character,
 * so the reading checks admit only characters whose first byte LeadOf can restore. When reading,
 * ParseAppData comes first: ParseWordAttributeRecord takes one slot of its list,
 * DecodeEntryReading the whole list. When writing, BuildWordAttributeRecord makes the slot form
 * and StoredElement shortens it to the form ReadElements expects.
 */
#include "word_attributes.h"

#include <cstring>

namespace kelva::htmconv {

namespace {

constexpr uint8_t kMiddleDot = 0x45;  // second byte of "・"
constexpr uint8_t kLongMark = 0x5B;   // second byte of "ー"

// The characters of row 0x82 that exist: full-width digits, capitals,
// small letters and hiragana. None of them has the second byte of "・"
// or "ー", so a reader can tell the rows apart by the stored byte.
bool IsRow82(uint8_t trail) {
    return (trail >= 0x4F && trail <= 0x58) || (trail >= 0x60 && trail <= 0x79) ||
           (trail >= 0x81 && trail <= 0x9A) || (trail >= 0x9F && trail <= 0xF1);
}

bool StorableReading(std::string_view r, bool middleDot) {
    if (r.size() > kMaxReplacementReading || r.size() % 2) return false;
    for (size_t i = 0; i < r.size(); i += 2) {
        const uint8_t lead = uint8_t(r[i]), trail = uint8_t(r[i + 1]);
        const bool ok = lead == 0x82   ? IsRow82(trail)
                        : lead == 0x81 ? trail == kLongMark || (middleDot && trail == kMiddleDot)
                                       : false;
        if (!ok) return false;
    }
    return true;
}

// Restores the first byte: 0xA0 gives 0x82 0xA0 (あ), 0x5B gives 0x81 0x5B (ー).
uint8_t LeadOf(uint8_t stored) {
    return stored == kMiddleDot || stored == kLongMark ? 0x81 : 0x82;
}

}  // namespace

bool IsReplacementReading(std::string_view reading) {
    return StorableReading(reading, true);
}

bool IsEntryReading(std::string_view reading) {
    return StorableReading(reading, false);
}

bool BuildWordAttributeRecord(const WordAttributes& a, uint8_t* out, uint8_t& length) {
    if (a.word.size() > kMaxReplacementWord || !IsReplacementReading(a.reading)) return false;
    std::memset(out, 0, 256);
    out[0] = kTagWordAttributes;
    // This order is not the struct's; ParseWordAttributeRecord reads the same positions 3 to 10,
    // so both must change together.
    const uint8_t attributes[8] = {a.kind,
                                   a.firstCategory,
                                   a.secondCategory,
                                   a.firstCondition,
                                   a.secondCondition,
                                   a.levelRule,
                                   a.level,
                                   a.mode};
    std::memcpy(out + 3, attributes, 8);
    const size_t w = a.word.size();
    out[11] = uint8_t(w);
    // Eight attributes and the word's length byte. A 4-byte word with a 3-character reading makes
    // 9 + 4 + 1 + 3 = 17; the limits allow at most 82, so one byte holds it.
    size_t l = 9;
    // With an empty word the reading is dropped and the call still succeeds.
    if (w) {
        std::memcpy(out + 12, a.word.data(), w);
        l += w;
        const size_t n = a.reading.size() / 2;
        if (n) {
            out[12 + w] = uint8_t(n);
            for (size_t i = 0; i < n; ++i) out[13 + w + i] = uint8_t(a.reading[2 * i + 1]);
            l += 1 + n;
        }
    }
    out[2] = uint8_t(l);
    length = uint8_t(l);
    return true;
}

size_t StoredElement(const uint8_t* head, uint8_t* out) {
    // The sub byte is left out because tags 0x50 to 0x6F have a two-byte head in stored data. The
    // buffers must not overlap.
    out[0] = head[0];
    out[1] = head[2];
    std::memcpy(out + 2, head + 3, head[2]);
    return size_t(head[2]) + 2;
}

bool ParseWordAttributeRecord(const uint8_t* slot, WordAttributes& a) {
    if (slot[0] != kTagWordAttributes) return false;
    // A slot is 256 bytes; a byte past it reads as 0.
    auto at = [slot](size_t i) -> uint8_t { return i < 256 ? slot[i] : 0; };
    a.kind = at(3);
    a.firstCategory = at(4);
    a.secondCategory = at(5);
    a.firstCondition = at(6);
    a.secondCondition = at(7);
    a.levelRule = at(8);
    a.level = at(9);
    a.mode = at(10);
    a.word.clear();
    a.reading.clear();
    const size_t w = at(11);
    if (!w) return true;
    for (size_t i = 0; i < w; ++i) a.word += char(at(12 + i));
    // A record without a reading has no count byte; the zero filling after the payload then gives
    // n = 0, so the slot must be zero-filled.
    const size_t n = at(12 + w);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t stored = at(13 + w + i);
        a.reading += char(LeadOf(stored));
        a.reading += char(stored);
    }
    return true;
}

namespace {

// Reads the elements of an area into the list; false at an invalid tag.
bool ReadElements(const uint8_t* area, size_t length, AppDataElementList& list) {
    size_t i = 0;
    while (i < length) {
        const uint8_t tag = area[i];
        size_t head = 1, payload = 0;
        uint8_t sub = 0;
        if (tag >= 0x01 && tag <= 0x2F) {
        } else if (tag >= 0x30 && tag <= 0x3F) {
            payload = 1;
        } else if (tag >= 0x40 && tag <= 0x4F) {
            payload = 2;
        } else if (tag >= 0x50 && tag <= 0x6F) {
            if (i + 1 >= length) return true;
            head = 2;
            payload = area[i + 1];
        } else if (tag >= 0x70 && tag <= 0x7E) {
            if (i + 2 >= length) return true;
            head = 3;
            sub = area[i + 1];
            payload = area[i + 2];
        } else {
            return false;
        }
        // A cut-off element ends the reading but counts as success, keeping the elements before
        // it. 253 is the room a slot has after its three head bytes.
        if (i + head + payload > length || payload > 253) return true;
        AppDataElement e{};
        e.bytes[0] = tag;
        e.bytes[1] = sub;
        e.bytes[2] = uint8_t(payload);
        std::memcpy(e.bytes + 3, area + i + head, payload);
        list.elements.push_back(e);
        ++list.count;
        i += head + payload;
    }
    return true;
}

}  // namespace

bool ParseAppData(const uint8_t* data, size_t size, AppDataElementList& list) {
    list = AppDataElementList{};
    // The 16-bit head alone is valid and gives an empty list.
    if (size < 3) return size == 2;
    const uint16_t h = uint16_t(data[0] | data[1] << 8);
    if ((h & 0x8000) && (h & 0x7FFF) > 255) return false;
    const uint8_t b = data[2];
    size_t pos = 3, first = 0;
    // With the top bit set, the entry byte is implied: 0x85 means entry byte 1 and 5 bytes from
    // offset 3. Otherwise b also counts the entry byte: 0x06 means 5 bytes from offset 4.
    if (b & 0x80) {
        list.entryByte = 1;
        first = b & 0x7F;
    } else {
        if (b == 0 || size < 4) return false;
        list.entryByte = data[3];
        first = size_t(b) - 1;
        pos = 4;
    }
    if (h & 0x8000) {
        const size_t area = h & 0x7FFF;
        const size_t end = 2 + area < size ? 2 + area : size;
        uint8_t joined[256];
        size_t used = 0, segment = first;
        // Each later segment starts with its own length byte, which is not copied. With area 9 and
        // a first segment of 3, bytes 3 to 5 are joined with 7 to 10, byte 6 being the length 4,
        // so used ends at 7.
        while (pos < end) {
            const size_t take = segment < end - pos ? segment : end - pos;
            if (used + take > sizeof joined) return false;
            std::memcpy(joined + used, data + pos, take);
            used += take;
            pos += take;
            if (pos >= end) break;
            segment = data[pos++];
        }
        list.areaLength = uint16_t(used);
        return ReadElements(joined, used, list);
    }
    // The declared length is kept even when fewer bytes are present; only the reading is cut to
    // what is available.
    list.areaLength = uint16_t(first);
    const size_t available = size - pos;
    return ReadElements(data + pos, first < available ? first : available, list);
}

bool DecodeEntryReading(const AppDataElementList& list, std::string& reading) {
    for (const AppDataElement& e : list.elements) {
        if (e.Tag() != kTagEntryReading) continue;
        reading.clear();
        for (size_t i = 0; i < e.PayloadLength(); ++i) {
            const uint8_t stored = e.Payload()[i];
            // No CP932 second byte is this low, so such bytes yield no character.
            if (stored < 0x20) continue;
            reading += char(LeadOf(stored));
            reading += char(stored);
        }
        return true;
    }
    return false;
}

}  // namespace kelva::htmconv
