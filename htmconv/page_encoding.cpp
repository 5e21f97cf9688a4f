/*
 * Splits Japanese text of uncertain encoding into characters and converts double-byte characters
 * to and from Shift-JIS. CharLength measures one character at a time and refines the guess and
 * shift state its caller passes in, so both must be carried from call to call through the same
 * text. Once the guess is firm, DecidedLength mostly answers alone; otherwise the range tables are
 * walked byte by byte. WriteChar goes the other way, from Shift-JIS to the output encoding, with
 * OutputState remembering which JIS width is switched on.
 */
#include "page_encoding.h"

#include <iterator>

namespace kelva::htmconv {

namespace {

// An entry of the detection tables: the range of a byte, its vote for the
// encoding, the length of the character, the shift state it sets (0
// leaves it) and the table the next byte continues in.
struct CodeRange {
    uint8_t low, high, vote, length, state;
    const CodeRange* next;
    size_t nextCount;
};

constexpr CodeRange kEscapeParen[] = {
    {0x42, 0x42, 2, 3, kShiftSingle, nullptr, 0},
    {0x4A, 0x4A, 2, 3, kShiftSingle, nullptr, 0},
    {0x49, 0x49, 2, 3, kShiftKana, nullptr, 0},
};
constexpr CodeRange kEscapeDollar[] = {
    {0x40, 0x40, 2, 3, kShiftDouble, nullptr, 0},
    {0x42, 0x42, 2, 3, kShiftDouble, nullptr, 0},
};
constexpr CodeRange kEscape[] = {
    {0x28, 0x28, 0, 1, 0, kEscapeParen, std::size(kEscapeParen)},
    {0x24, 0x24, 0, 1, 0, kEscapeDollar, std::size(kEscapeDollar)},
};
constexpr CodeRange kTableA[] = {
    {0x01, 0xA0, 1, 2, 0, nullptr, 0},
    {0xA1, 0xFE, 4, 2, 0, nullptr, 0},
};
constexpr CodeRange kTableB[] = {
    {0x01, 0x80, 3, 1, 0, nullptr, 0}, {0x81, 0x9F, 1, 2, 0, nullptr, 0},
    {0xA0, 0xA0, 3, 1, 0, nullptr, 0}, {0xA1, 0xDF, 4, 2, 0, nullptr, 0},
    {0xE0, 0xEA, 4, 2, 0, nullptr, 0}, {0xEB, 0xEC, 3, 2, 0, nullptr, 0},
    {0xED, 0xEE, 4, 2, 0, nullptr, 0}, {0xEF, 0xEF, 3, 2, 0, nullptr, 0},
    {0xF0, 0xFF, 3, 2, 0, nullptr, 0},
};
constexpr CodeRange kTableC[] = {
    {0x01, 0xA0, 1, 2, 0, nullptr, 0},
    {0xA1, 0xFC, 4, 2, 0, nullptr, 0},
    {0xFD, 0xFF, 3, 2, 0, nullptr, 0},
};
// Find returns the first match, so the escape entry has to stand before the control range 0x01 to
// 0x1F, which also contains 0x1B.
constexpr CodeRange kFirstByte[] = {
    {0x1B, 0x1B, 0, 1, 0, kEscape, std::size(kEscape)},
    {0x01, 0x1F, 0, 1, 0, nullptr, 0},
    {0x20, 0x7E, 0, 1, 0, nullptr, 0},
    {0x8E, 0x8E, 4, 2, 0, kTableA, std::size(kTableA)},
    {0x81, 0x8D, 1, 2, 0, nullptr, 0},
    {0x8F, 0x9F, 1, 2, 0, nullptr, 0},
    {0xA1, 0xDF, 4, 2, 0, kTableB, std::size(kTableB)},
    {0xE0, 0xEF, 4, 3, 0, kTableC, std::size(kTableC)},
    {0xF0, 0xFE, 3, 2, 0, nullptr, 0},
};

const CodeRange* Find(const CodeRange* table, size_t count, uint8_t byte) {
    for (size_t i = 0; i < count; ++i)
        if (byte >= table[i].low && byte <= table[i].high) return &table[i];
    return nullptr;
}

// -1 tells the caller that the character runs past the bytes at hand.
int Needs(size_t length, size_t left) {
    return left >= length ? int(length) : -1;
}

// The length when the guess alone decides, else 0 (undecided).
int DecidedLength(const uint8_t* p, size_t left, uint8_t guess, uint8_t shift) {
    const uint8_t b = p[0];
    switch (guess) {
        case kEncodingJis:
            // Control bytes go to the tables even in double-byte state. That is how an escape
            // sequence is noticed and the shift state can change.
            if (b <= 0x20 || b > 0x7E) return 0;
            if (shift == kShiftSingle || shift == kShiftKana) return 1;
            if (shift == kShiftDouble) return Needs(2, left);
            return 0;
        case kEncodingShiftJis:
            return b <= 0x7F || (b >= 0xA1 && b <= 0xDF) ? 1 : Needs(2, left);
        case kEncodingEuc:
            // A lead of 0xA0 or more with a second byte below 0xA0 is no EUC pair, so the lead
            // counts as a single byte. Possible pairs are left to the tables.
            if ((b < 0xA0 && b != 0x8E) || (left > 1 && p[1] < 0xA0)) return 1;
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// Returns the length in bytes, -1 when more input is needed, or 0 when the guess has just become
// Shift-JIS. After a 0, calling again at the same position gives a definite answer, because
// DecidedLength settles every byte under that guess.
int CharLength(const uint8_t* p, size_t left, uint8_t& guess, uint8_t& shift) {
    if (left == 0) return -1;
    if (p[0] == 0xFF) return Needs(2, left);
    if (int n = DecidedLength(p, left, guess, shift)) return n;

    const CodeRange* entry = Find(kFirstByte, std::size(kFirstByte), p[0]);
    // Bytes in no range, such as 0x7F or 0xA0, count as one character and leave the guess alone.
    if (!entry) return 1;
    size_t depth = 0;
    // Follows the tables as far as the bytes match. For 1B 24 42 it passes through kEscape and
    // kEscapeDollar and ends on an entry of length 3 that sets kShiftDouble.
    while (entry->next) {
        if (entry->vote == kEncodingSjisOrEuc && guess == kEncodingShiftJis) return Needs(2, left);
        if (depth + 1 >= left) return -1;
        const CodeRange* deeper = Find(entry->next, entry->nextCount, p[depth + 1]);
        // The last entry that matched stands, so an escape byte followed by something unknown is a
        // character of length 1.
        if (!deeper) break;
        entry = deeper;
        ++depth;
    }
    // Only an unknown or two-way guess is changed here; a guess that names one encoding stays.
    if (guess == kEncodingUnknown) {
        guess = entry->vote;
    } else if (guess == kEncodingSjisOrEuc) {
        if (entry->vote == kEncodingEuc) {
            guess = kEncodingEuc;
        } else if (entry->vote == kEncodingShiftJis) {
            guess = kEncodingShiftJis;
            return 0;
        }
    }
    if (entry->state) shift = entry->state;
    return Needs(entry->length, left);
}

namespace {

// Two JIS rows share one Shift-JIS lead byte; odd rows take the lower trail bytes and even rows
// the upper. 24 22 gives lead 12 + 70 = 82 and trail 22 + 7E = A0, all in hex. The jump after row
// 5E skips the leads A0 to DF, and the one at 60 skips the trail 7F.
uint16_t JisToSjis(uint8_t j1, uint8_t j2) {
    const uint8_t s1 = uint8_t(((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0));
    uint8_t s2;
    if (j1 & 1)
        s2 = uint8_t(j2 + (j2 >= 0x60 ? 0x20 : 0x1F));
    else
        s2 = uint8_t(j2 + 0x7E);
    return uint16_t(s1 << 8 | s2);
}

// Undoes JisToSjis. For 82 A0 the row starts as 11 * 2 + 1 = 23 in hex; the trail drops to 9F,
// which is at least 9E, so it becomes 22 and the row moves on to 24.
uint16_t SjisToJis(uint8_t s1, uint8_t s2) {
    int j1 = (s1 <= 0x9F ? s1 - 0x71 : s1 - 0xB1) * 2 + 1;
    int j2 = s2;
    if (j2 > 0x7F) --j2;
    if (j2 >= 0x9E) {
        j2 -= 0x7D;
        ++j1;
    } else {
        j2 -= 0x1F;
    }
    return uint16_t((j1 & 0xFF) << 8 | (j2 & 0xFF));
}

}  // namespace

uint16_t ToShiftJis(uint8_t first, uint8_t second, uint8_t encoding) {
    if (encoding == kEncodingJis) return JisToSjis(first, second);
    // EUC is JIS with the high bit set on both bytes: A4 A2 becomes 24 22 and then 82 A0. Pairs
    // with a byte below A0 pass through unchanged.
    if (encoding == kEncodingEuc && first >= 0xA0 && second >= 0xA0)
        return JisToSjis(uint8_t(first - 0x80), uint8_t(second - 0x80));
    return uint16_t(first << 8 | second);
}

uint16_t FromShiftJis(uint8_t first, uint8_t second, uint8_t encoding) {
    if (encoding == kEncodingJis) return SjisToJis(first, second);
    if (encoding == kEncodingEuc) return uint16_t(SjisToJis(first, second) | 0x8080);
    return uint16_t(first << 8 | second);
}

// Writes an escape sequence only for JIS output and only when the width changes, so one state must
// serve the whole of an output text.
void ShiftSwitch(OutputState& state, std::string& out, int width) {
    if (state.encoding != kEncodingJis || state.width == width) return;
    out += width == 2 ? "\x1B$B" : "\x1B(B";
    state.width = uint8_t(width);
}

// Expects Shift-JIS input with at least one byte left and returns how many bytes it used. A lead
// byte cut off at the end is written as a single byte.
int WriteChar(const uint8_t* p, size_t left, std::string& out, OutputState& state) {
    uint8_t guess = kEncodingShiftJis, shift = kShiftSingle;
    if (p[0] != 0xFF && CharLength(p, left, guess, shift) == 2) {
        ShiftSwitch(state, out, 2);
        const uint16_t c = FromShiftJis(p[0], p[1], state.encoding);
        out += char(c >> 8);
        out += char(c & 0xFF);
        return 2;
    }
    ShiftSwitch(state, out, 1);
    out += char(p[0]);
    return 1;
}

}  // namespace kelva::htmconv
