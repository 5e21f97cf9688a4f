/*
 * Decides where units begin by setting the unit-start bit in the class bytes; the text itself is
 * not changed. ApplyUnitRules walks the characters once and marks the position after a separating
 * mark, around a heading or at a blank line. IsolateCommands runs on its result: it matches
 * commands in the raw text, clears the marks inside them and gives keyword commands marks of their
 * own. Both expect classes to hold one entry per byte of text.
 */
#include "unit_rules.h"

#include "byte_classes.h"
#include "char_classes.h"
#include "platform/cp932.h"

namespace kelva::lgproc {

namespace {

// Steps through the text by whole characters, taking their width from the trail class of the
// second byte. Positions passed in must be the first byte of a character.
struct Walker {
    std::string_view text;
    std::vector<uint8_t>& classes;

    size_t Size() const { return text.size(); }
    size_t Next(size_t i) const {
        return i + 1 < Size() && classes[i + 1] == kClassTrail ? i + 2 : i + 1;
    }
    // Needs i above 0, since 0 would wrap round; callers test that first.
    size_t Prev(size_t i) const { return i >= 2 && classes[i - 1] == kClassTrail ? i - 2 : i - 1; }
    uint8_t Class(size_t i) const { return i < Size() ? ClassOf(classes[i]) : 0; }
    void Mark(size_t i) {
        // A position at the end is ignored, so callers may mark what follows the last character
        // without a test.
        if (i < Size()) classes[i] |= kUnitStartBit;
    }
};

// After a mark: the next character begins a unit unless it is the same mark.
void MarkAfterRun(Walker& w, size_t i, uint8_t cls) {
    size_t j = w.Next(i);
    // In "！！？" the first mark meets its equal and does nothing, and the second makes "？" begin a
    // unit.
    if (j < w.Size() && w.Class(j) != cls) w.Mark(j);
}

// True for a comma with a digit before it and exactly three after it: "1,000" and both commas of
// "1,234,567" pass, "1,00" and "1,0000" do not.
bool IsThousandsComma(const Walker& w, size_t i) {
    if (i == 0 || w.Class(w.Prev(i)) != kClassDigit) return false;
    size_t j = w.Next(i);
    for (int k = 0; k < 3; ++k, j = w.Next(j))
        if (j >= w.Size() || w.Class(j) != kClassDigit) return false;
    return j >= w.Size() || w.Class(j) != kClassDigit;
}

bool IsDigitOrAsciiLetter(uint8_t cls) {
    return cls == kClassDigit || cls == kClassAsciiLetter;
}

bool IsHeadingClass(uint8_t cls) {
    return cls == kClassDigit || cls == kClassPeriod || cls == kClassBracket ||
           cls == kClassSpecial;
}

// Called at a line break. If the next line is empty or holds only spaces, the unit starts at that
// blank line, not at the text after it. Blank lines ahead of the first text split nothing.
void MarkBlankLine(Walker& w, size_t i, bool& seenText) {
    size_t j = w.Next(i);
    size_t k = j;
    while (k < w.Size() && w.Class(k) == kClassSpace) k = w.Next(k);
    if (seenText && k < w.Size() && w.Class(k) == kClassLineBreak) w.Mark(j);
}

// Splits off a run of digits, periods, brackets and special characters that a space follows. In
// "1. Title" the marks go on "1" and on the space after the period, so "1." is a unit by itself;
// "1.5kg" has no space after the run and stays whole.
void MarkHeading(Walker& w, size_t i) {
    size_t run = i;
    while (run < w.Size() && w.Class(run) == kClassSpace) run = w.Next(run);
    size_t end = run;
    while (end < w.Size() && IsHeadingClass(w.Class(end))) end = w.Next(end);
    if (end > run && end < w.Size() && w.Class(end) == kClassSpace) {
        w.Mark(run);
        w.Mark(end);
    }
}

}  // namespace

void ApplyUnitRules(std::string_view text, std::vector<uint8_t>& classes, unsigned separateFlags) {
    Walker w{text, classes};
    const bool defaults = separateFlags == 0;
    // Zero selects these four marks and also turns on headings. A caller that passes the same four
    // bits gets no headings.
    const unsigned flags =
        defaults ? kSeparateKuten | kSeparatePeriod | kSeparateExclamation | kSeparateQuestion
                 : separateFlags;
    bool seenText = false;
    bool afterSpace = false;
    for (size_t i = 0; i < w.Size(); i = w.Next(i)) {
        const uint8_t cls = w.Class(i);
        // A heading follows a line start or a run of spaces.
        if (defaults && ((classes[i] & kLineStartBit) || (afterSpace && cls != kClassSpace)))
            MarkHeading(w, i);
        // Set after the heading test, which must see whether the previous character was a space.
        afterSpace = cls == kClassSpace;
        switch (cls) {
            case kClassKuten:
                if (flags & kSeparateKuten) MarkAfterRun(w, i, cls);
                break;
            case kClassTouten:
                if (flags & kSeparateTouten) MarkAfterRun(w, i, cls);
                break;
            case kClassComma:
                if ((flags & kSeparateComma) && !IsThousandsComma(w, i)) MarkAfterRun(w, i, cls);
                break;
            case kClassPeriod:
                // A period between digits or ASCII letters, as in "3.14" or "a.b", ends nothing.
                // At the end of the text Class gives 0, so the exception does not apply there.
                if ((flags & kSeparatePeriod) &&
                    !(i > 0 && IsDigitOrAsciiLetter(w.Class(w.Prev(i))) &&
                      IsDigitOrAsciiLetter(w.Class(w.Next(i)))))
                    MarkAfterRun(w, i, cls);
                break;
            case kClassExclamation:
                if (flags & kSeparateExclamation) MarkAfterRun(w, i, cls);
                break;
            case kClassQuestion:
                if (flags & kSeparateQuestion) MarkAfterRun(w, i, cls);
                break;
            case kClassBoxDrawing:
                if (flags & kSeparateBoxDrawing) MarkAfterRun(w, i, cls);
                break;
            case kClassLineBreak:
                if (flags & kSeparateLineBreak) w.Mark(w.Next(i));
                MarkBlankLine(w, i, seenText);
                break;
            default:
                break;
        }
        if (cls != kClassSpace && cls != kClassLineBreak) seenText = true;
    }
}

namespace {

// Matches the parts of a command form in the raw text, where brackets,
// colons and digits may be ASCII or full width.
struct Cursor {
    // A failed step leaves pos alone, but earlier steps of a chain have already moved it. Each
    // command form therefore starts from a fresh Cursor.
    std::string_view text;
    size_t pos;

    bool AtChar(SjisChar c) const { return pos + 1 < text.size() && CharAt(text, pos) == c; }
    bool Take(char ascii, SjisChar wide) {
        if (pos < text.size() && text[pos] == ascii) return ++pos, true;
        if (AtChar(wide)) return pos += 2, true;
        return false;
    }
    bool Open() { return Take('<', ch::kLess); }
    bool Close() { return Take('>', ch::kGreater); }
    bool Colon() { return Take(':', ch::kColon); }
    bool Literal(std::string_view s) {
        // Compares raw bytes, so the keyword literals must be compiled in the same encoding as the
        // text.
        if (text.substr(pos, s.size()) != s) return false;
        pos += s.size();
        return true;
    }
    bool Digit() {
        if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') return ++pos, true;
        if (pos + 1 < text.size() && IsDigit(CharAt(text, pos))) return pos += 2, true;
        return false;
    }
    // One character of the "棒読み"/"桁読み" payload.
    bool PayloadChar() {
        if (pos < text.size()) {
            char c = text[pos];
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                c == '-')
                return ++pos, true;
        }
        if (pos + 1 < text.size()) {
            SjisChar c = CharAt(text, pos);
            if (IsDigit(c) || IsLetter(c) || c == ch::kHyphen) return pos += 2, true;
        }
        return false;
    }
    // Up to max characters that are none of the stop characters; the count.
    int Until(int max, bool stopAtColon) {
        int n = 0;
        // Counts to max + 1 at most, so that a caller can tell too long from just fitting: with
        // max 32, a longer reading returns 33 and is refused.
        while (n <= max && pos < text.size()) {
            // Colon and Close move the cursor when they match, so a copy is tested and the stop
            // character is left for the caller.
            Cursor probe = *this;
            if ((stopAtColon && probe.Colon()) || probe.Close()) break;
            uint8_t b = uint8_t(text[pos]);
            if (b == '\r' || b == '\n' || b == 0) break;
            // A lead byte that ends the text counts as one byte, which keeps pos within the text.
            pos += kelva::platform::IsLeadByte(b) && pos + 1 < text.size() ? 2 : 1;
            ++n;
        }
        return n;
    }
};

const std::string_view kKeywordCommands[] = {"抑揚", "音質", "音量",  "速さ",
                                             "女声", "男声", "速度表"};

// Length of the keyword command at pos, or 0.
size_t KeywordCommandAt(std::string_view text, size_t pos) {
    for (auto keyword : kKeywordCommands) {
        Cursor c{text, pos};
        // Exactly one digit is taken: "<速さ5>" matches, "<速さ12>" fails at the closing bracket.
        if (c.Open() && c.Literal(keyword) && c.Digit() && c.Close()) return c.pos - pos;
    }
    return 0;
}

// Length of one of the commands that are kept whole, or 0.
size_t WholeCommandAt(std::string_view text, size_t pos) {
    for (std::string_view keyword : {"棒読み", "桁読み"}) {
        Cursor c{text, pos};
        if (!(c.Open() && c.Literal(keyword) && c.Colon())) continue;
        int n = 0;
        while (n < kDigitCommandMaxChars && c.PayloadChar()) ++n;
        // The loop stops after 24 characters, so a 25th stands where the bracket must be and the
        // form is refused.
        if (n >= 1 && c.Close()) return c.pos - pos;
    }
    {
        Cursor c{text, pos};
        if (c.Open() && c.Literal("ポーズなし") && c.Close()) return c.pos - pos;
    }
    Cursor c{text, pos};
    if (c.Open() && c.Literal("発音") && c.Colon()) {
        int surface = c.Until(127, true);
        if (surface >= 1 && surface <= 127 && c.Colon()) {
            int reading = c.Until(32, false);
            if (reading >= 1 && reading <= 32 && c.Close()) return c.pos - pos;
        }
    }
    return 0;
}

}  // namespace

void IsolateCommands(std::string_view text, std::vector<uint8_t>& classes) {
    Walker w{text, classes};
    for (size_t i = 0; i < w.Size();) {
        size_t keyword = KeywordCommandAt(text, i);
        size_t length = keyword ? keyword : WholeCommandAt(text, i);
        if (!length) {
            i = w.Next(i);
            continue;
        }
        // Clears marks set by punctuation inside the command, which would otherwise cut it in two.
        // The bit on its first byte stays, so a unit may still begin there.
        for (size_t k = i + 1; k < i + length; ++k) classes[k] &= uint8_t(~kUnitStartBit);
        if (keyword) {
            // Marks on both sides make the command a unit, even next to another command. The other
            // commands get none and can stand within a sentence.
            w.Mark(i);
            w.Mark(i + length);
        }
        i += length;
    }
}

}  // namespace kelva::lgproc
