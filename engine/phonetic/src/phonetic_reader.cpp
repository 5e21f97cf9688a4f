/*
 * Reads Shift-JIS text one character at a time as two-byte EUC-JP codes, widening ASCII and
 * half-width katakana on the way, and cuts it into chunks at sentence marks. ReadPhoneticChar is
 * the base of the other readers: it reports how many bytes it took, and 0 means the byte could not
 * be read, so the caller must step over it itself. ReadChunk is called again from the end of what
 * the last chunk consumed until it returns false. Nothing is kept between calls, so the caller
 * holds the position.
 */
#include "phonetic/phonetic_reader.h"

namespace kelva::phonetic {

using namespace phonetic_code;

namespace {

// Full-width forms of ASCII 0x20 to 0x7E.
constexpr uint16_t kWideAscii[95] = {
    0xA1A1, 0xA1AA, 0xA1C9, 0xA1F4, 0xA1F0, 0xA1F3, 0xA1F5, 0xA1C7, 0xA1CA, 0xA1CB, 0xA1F6, 0xA1DC,
    0xA1A4, 0xA1DD, 0xA1A5, 0xA1BF, 0xA3B0, 0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3B5, 0xA3B6, 0xA3B7,
    0xA3B8, 0xA3B9, 0xA1A7, 0xA1A8, 0xA1E3, 0xA1E1, 0xA1E4, 0xA1A9, 0xA1F7, 0xA3C1, 0xA3C2, 0xA3C3,
    0xA3C4, 0xA3C5, 0xA3C6, 0xA3C7, 0xA3C8, 0xA3C9, 0xA3CA, 0xA3CB, 0xA3CC, 0xA3CD, 0xA3CE, 0xA3CF,
    0xA3D0, 0xA3D1, 0xA3D2, 0xA3D3, 0xA3D4, 0xA3D5, 0xA3D6, 0xA3D7, 0xA3D8, 0xA3D9, 0xA3DA, 0xA1CE,
    0xA1EF, 0xA1CF, 0xA1B0, 0xA1B2, 0xA1AE, 0xA3E1, 0xA3E2, 0xA3E3, 0xA3E4, 0xA3E5, 0xA3E6, 0xA3E7,
    0xA3E8, 0xA3E9, 0xA3EA, 0xA3EB, 0xA3EC, 0xA3ED, 0xA3EE, 0xA3EF, 0xA3F0, 0xA3F1, 0xA3F2, 0xA3F3,
    0xA3F4, 0xA3F5, 0xA3F6, 0xA3F7, 0xA3F8, 0xA3F9, 0xA3FA, 0xA1D0, 0xA1C3, 0xA1D1, 0xA1B1,
};

// Full-width forms of the half-width katakana and marks 0xA1 to 0xDD.
constexpr uint16_t kWideKana[61] = {
    0xA1A3, 0xA1D6, 0xA1D7, 0xA1A2, 0xA1A6, 0xA5F2, 0xA5A1, 0xA5A3, 0xA5A5, 0xA5A7, 0xA5A9,
    0xA5E3, 0xA5E5, 0xA5E7, 0xA5C3, 0xA1BC, 0xA5A2, 0xA5A4, 0xA5A6, 0xA5A8, 0xA5AA, 0xA5AB,
    0xA5AD, 0xA5AF, 0xA5B1, 0xA5B3, 0xA5B5, 0xA5B7, 0xA5B9, 0xA5BB, 0xA5BD, 0xA5BF, 0xA5C1,
    0xA5C4, 0xA5C6, 0xA5C8, 0xA5CA, 0xA5CB, 0xA5CC, 0xA5CD, 0xA5CE, 0xA5CF, 0xA5D2, 0xA5D5,
    0xA5D8, 0xA5DB, 0xA5DE, 0xA5DF, 0xA5E0, 0xA5E1, 0xA5E2, 0xA5E4, 0xA5E6, 0xA5E8, 0xA5E9,
    0xA5EA, 0xA5EB, 0xA5EC, 0xA5ED, 0xA5EF, 0xA5F3,
};

constexpr uint8_t kVoicedMark = 0xDE;
constexpr uint8_t kSemiVoicedMark = 0xDF;
constexpr uint16_t kVu = 0xA5F4;  // "ヴ"

// The full-width form of a half-width kana with a (semi-)voiced mark, or 0.
uint16_t MarkedKana(uint8_t kana, uint8_t mark) {
    // kana must lie in 0xA1 to 0xDD, the span of the table; ReadPhoneticChar checks this before it
    // calls.
    uint16_t plain = kWideKana[kana - 0xA1];
    if (mark == kVoicedMark) {
        if (kana == 0xB3) return kVu;                        // ｳ
        // EUC-JP puts the voiced kana right after the plain one: ｶ is 0xA5AB and ｶﾞ is 0xA5AC.
        if (kana >= 0xB6 && kana <= 0xC4) return plain + 1;  // ｶ to ﾄ
        if (kana >= 0xCA && kana <= 0xCE) return plain + 1;  // ﾊ to ﾎ
    } else if (mark == kSemiVoicedMark && kana >= 0xCA && kana <= 0xCE) {
        // The ﾊ row has a third form after the voiced one: ﾊ is 0xA5CF, ﾊﾞ 0xA5D0 and ﾊﾟ 0xA5D1.
        return plain + 2;
    }
    return 0;
}

// Shift-JIS to JIS X 0208 by arithmetic, then to EUC-JP.
uint16_t EucFromShiftJis(uint8_t lead, uint8_t trail) {
    // Leads from 0xE0 carry on where 0x9F stops, because half-width kana lie between them; taking
    // off 0x40 closes the gap.
    int row = lead >= 0xE0 ? lead - 0x40 : lead;
    row = (row - 0x81) * 2 + 0x21;
    int cell = trail;
    // One lead byte covers two rows of 94 cells, and a trail of 0x9F or more lies in the second.
    if (cell >= 0x9F) {
        ++row;
        cell -= 0x7E;
    } else {
        // Shift-JIS has no trail 0x7F, so the trails above it sit one too high. For the bytes 0x95
        // 0x5C the row is 0x49 and the cell 0x5C - 0x1F = 0x3D, which gives 0xC9BD.
        if (cell >= 0x80) --cell;
        cell -= 0x1F;
    }
    // A trail below 0x1F makes cell negative; the mask keeps its sign bits out of the row byte.
    return static_cast<uint16_t>((((row | 0x80) & 0xFF) << 8) | ((cell | 0x80) & 0xFF));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// An unreadable byte is skipped, except in the last byte of the text,
// where it ends the reading.
bool EndsReading(std::string_view text, size_t pos) {
    return text.size() - pos < 2;
}

}  // namespace

PhoneticChar ReadPhoneticChar(std::string_view text) {
    if (text.empty()) return {};
    uint8_t b = static_cast<uint8_t>(text[0]);
    if (b >= 0x20 && b <= 0x7E) return {kWideAscii[b - 0x20], 1};
    if (b >= 0xA1 && b <= 0xDD) {
        // The mark is joined only to a kana that takes one: ｱﾞ yields ｱ in one byte and leaves the
        // mark, which is unreadable alone.
        if (text.size() >= 2) {
            uint16_t marked = MarkedKana(b, static_cast<uint8_t>(text[1]));
            if (marked) return {marked, 2};
        }
        return {kWideKana[b - 0xA1], 1};
    }
    if ((b >= 0x7F && b <= 0x9F) || b >= 0xE0) {
        if (text.size() < 2) return {};
        return {EucFromShiftJis(b, static_cast<uint8_t>(text[1])), 2};
    }
    // Control bytes, 0xA0 and the marks 0xDE and 0xDF on their own end up here.
    return {};
}

std::vector<uint16_t> ReadCodes(std::string_view text) {
    std::vector<uint16_t> codes;
    while (!text.empty()) {
        PhoneticChar c = ReadPhoneticChar(text);
        // An unreadable byte becomes code 0, even as the last byte, where ReadChunk stops instead.
        // Stepping by 1 then keeps the loop moving.
        codes.push_back(c.code);
        text.remove_prefix(c.consumed ? c.consumed : 1);
    }
    return codes;
}

// The letter of the division mark that starts at i, or 0 if none does. A dollar in the last place
// has no letter after it and gives 0.
uint16_t MarkAt(std::span<const uint16_t> codes, size_t i) {
    if (i + 1 >= codes.size() || codes[i] != kDollar) return 0;
    uint16_t letter = codes[i + 1];
    return letter == kLetterW || letter == kLetterS ? letter : 0;
}

// ReadChunk and ParagraphLength both stop at these codes, so a change here moves the cuts of both.
bool IsSentenceMark(uint16_t code) {
    switch (code) {
        case kComma:
        case kFullStop:
        case kWideComma:
        case kWidePeriod:
        case kMiddleDot:
        case kColon:
        case kQuestion:
            return true;
        default:
            return false;
    }
}

bool ReadChunk(std::string_view text, Chunk& chunk) {
    chunk.codes.clear();
    chunk.consumed = 0;
    chunk.closedByMark = false;
    size_t pos = 0;
    bool sentenceEnd = false;
    // The limit is below kChunkCodeRoom, which leaves space for what is appended after the loop:
    // division marks or a closing comma.
    while (pos < text.size() && chunk.codes.size() < kChunkCodeLimit) {
        PhoneticChar c = ReadPhoneticChar(text.substr(pos));
        if (c.consumed == 0) {
            // The last byte stays unconsumed. If no code came before it, the chunk is empty and
            // the result false, which ends the caller's loop.
            if (EndsReading(text, pos)) break;
            chunk.codes.push_back(0);
            ++pos;
            continue;
        }
        chunk.codes.push_back(c.code);
        pos += c.consumed;
        if (IsSentenceMark(c.code)) {
            sentenceEnd = true;
            break;
        }
    }
    if (sentenceEnd) {
        // Division marks stay with the sentence they close, as far as the
        // code array has room; any further ones open the next chunk.
        static const std::string_view kDivision = "＄Ｗ";
        static const std::string_view kSentence = "＄Ｓ";
        while (chunk.codes.size() + 2 <= kChunkCodeRoom) {
            std::string_view rest = text.substr(pos);
            if (StartsWith(rest, kDivision)) {
                chunk.codes.insert(chunk.codes.end(), {kDollar, kLetterW});
            } else if (StartsWith(rest, kSentence)) {
                chunk.codes.insert(chunk.codes.end(), {kDollar, kLetterS});
            } else {
                break;
            }
            // Two characters of two bytes each. Raw bytes are compared, so only the full-width
            // spelling of a mark is taken here.
            pos += 4;
        }
    } else if (!chunk.codes.empty()) {
        // A chunk cut by the limit or by the end of the text still has to end in a sentence mark.
        // This comma is not in the text, so consumed does not count it.
        chunk.codes.push_back(kWideComma);
    }
    chunk.consumed = pos;
    chunk.closedByMark = sentenceEnd;
    return !chunk.codes.empty();
}

// The bytes up to and including the first sentence mark, or 0 if there is none. The code limit of
// a chunk does not apply, and division marks after the sentence mark are not counted.
size_t ParagraphLength(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        PhoneticChar c = ReadPhoneticChar(text.substr(pos));
        if (c.consumed == 0) {
            if (EndsReading(text, pos)) break;
            ++pos;
            continue;
        }
        pos += c.consumed;
        if (IsSentenceMark(c.code)) return pos;
    }
    return 0;
}

}  // namespace kelva::phonetic
