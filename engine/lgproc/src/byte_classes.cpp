/*
 * Gives each byte of a Shift-JIS text a class, so that later stages can work on bytes of known
 * meaning. ClassifyBytes walks from left to right, passes pairs to DoubleByteClass and the rest to
 * SingleByteClass, and carries the line-start state from one character to the next. The second
 * byte of a pair is marked as a trail, which keeps the result as long as the text.
 */
#include "byte_classes.h"

#include "char_classes.h"
#include "platform/cp932.h"

namespace kelva::lgproc {

namespace {

uint8_t DoubleByteClass(SjisChar c) {
    // Kanji numerals count as digits too, so 0x815A is a digit here although it lies between the
    // symbol ranges.
    if (IsNumberChar(c)) return kClassDigit;
    // Single characters are tested before the ranges, since some, such as the space 0x8140, also
    // lie inside the symbol range.
    switch (c) {
        case ch::kSpace:
            return kClassSpace;
        case ch::kTouten:
            return kClassTouten;
        case ch::kKuten:
            return kClassKuten;
        case ch::kComma:
            return kClassComma;
        case ch::kPeriod:
            return kClassPeriod;
        case ch::kExclamation:
            return kClassExclamation;
        case ch::kQuestion:
            return kClassQuestion;
        default:
            break;
    }
    if (c >= 0x849F && c <= 0x84BE) return kClassBoxDrawing;
    if (c >= 0x8740 && c <= 0x875D) return kClassSpecial;
    // Must precede the symbol test, whose range 0x815C to 0x81FC contains these codes.
    if (c >= 0x8169 && c <= 0x817A) return kClassBracket;
    if ((c >= 0x8140 && c <= 0x8151) || (c >= 0x815C && c <= 0x81FC) ||
        (c >= 0x875F && c <= 0x879C))
        return kClassSymbol;
    return kClassOther;
}

uint8_t SingleByteClass(uint8_t b) {
    if (b >= '0' && b <= '9') return kClassDigit;
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return kClassAsciiLetter;
    switch (b) {
        case ',':
            return kClassComma;
        case '.':
            return kClassPeriod;
        case 0xA1:
            return kClassKuten;
        case 0xA4:
            return kClassTouten;
        case '?':
            return kClassQuestion;
        case '!':
            return kClassExclamation;
        case ' ':
        case '\t':
            return kClassSpace;
        case '\n':
        case '\r':
            return kClassLineBreak;
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
            return kClassBracket;
        // The half-width corner brackets 0xA2 and 0xA3 are symbols here, while their double-byte
        // forms are brackets.
        case 0xA2:
        case 0xA3:
        case 0xA5:
            return kClassSymbol;
        default:
            break;
    }
    if (b > 0x20 && b < 0x7F) return kClassSymbol;
    if (b >= 0xA6 && b <= 0xDF) return kClassOther;
    return kClassControl;
}

}  // namespace

std::vector<uint8_t> ClassifyBytes(std::string_view text, bool textStart) {
    std::vector<uint8_t> classes(text.size());
    bool lineStart = textStart;
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        uint8_t lineBit = lineStart ? kLineStartBit : 0;
        lineStart = false;
        if (kelva::platform::IsLeadByte(b)) {
            // A lead byte at the very end has no partner to read, so it is classed alone.
            if (i + 1 == text.size()) {
                classes[i] = kClassOther | lineBit;
                break;
            }
            classes[i] = DoubleByteClass(SjisChar(b << 8 | uint8_t(text[i + 1]))) | lineBit;
            classes[i + 1] = kClassTrail;
            i += 2;
            continue;
        }
        classes[i] = SingleByteClass(b) | lineBit;
        // CR LF is one line break: "a\r\nb" without textStart gives 10, 9, 17 and 0x4A, the last
        // being a letter with the line-start bit.
        if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            classes[i + 1] = kClassTrail;
            ++i;
        }
        if (b == '\r' || b == '\n') lineStart = true;
        ++i;
    }
    return classes;
}

}  // namespace kelva::lgproc
