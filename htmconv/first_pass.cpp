/*
 * Turns a page into the block stream of c_.firstPass, one run at a time, a run being about a
 * sentence. Run loops over three steps: CollectRun reads the page into Shift-JIS cells and puts
 * tags aside, WriteWords sends the convertible cells to the engine and weaves its records in as
 * marks, and WriteBlock renumbers the tags, lists them after the text and appends the block. The
 * steps share cells_ and tags_, which the next CollectRun clears, so the order is fixed. Position,
 * shift state and run_ carry over from run to run. Failures return -1 with the reason in
 * c_.lastError.
 */
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ascii_text.h"
#include "attribute_finder.h"
#include "content_check.h"
#include "html_entities.h"
#include "html_pass.h"
#include "platform/cp932.h"
#include "qelconv.h"
#include "url_resolution.h"
#include "word_attributes.h"

namespace kelva::htmconv {

namespace {

// The engine's marked-text records: words that need readings (cut to
// their kanji); with 0x80 also the words after a particle and the words
// that carry a dictionary attribute.
constexpr int kEngineWords = 2;
constexpr int kEngineWordsAndBoundaries = 130;
// A record for every word, untrimmed, for the phrase walk.
constexpr int kEngineEveryWord = 3;

// The flags drive ClassifyTag and CollectRun. The bits 0x1000, 0x2000 and 0x4000 of TITLE, H1 and
// H2 are those WriteWords later reads from runHeadings_ to choose the text class.
struct ElementRow {
    const char* name;
    uint32_t flags;
};

// Each name is followed by ">" or a space when it is compared; "TR>"
// alone opens a row without markup.
constexpr ElementRow kElements[] = {
    {"A", 0x1},          {"ABBR", 0x1},       {"ACRONYM", 0x1},   {"B", 0x1},
    {"BDO", 0x1},        {"BIG", 0x1},        {"CITE", 0x1},      {"EM", 0x1},
    {"FONT", 0x1},       {"I", 0x1},          {"Q", 0x1},         {"S", 0x1},
    {"SMALL", 0x1},      {"SPAN", 0x1},       {"STRIKE", 0x1},    {"STRONG", 0x1},
    {"SUB", 0x1},        {"SUP", 0x1},        {"TABLE", 0x1},     {"TT", 0x1},
    {"U", 0x1},          {"ADDRESS", 0x3},    {"BLOCKQUOTE", 0x3}, {"CAPTION", 0x3},
    {"CENTER", 0x3},     {"DFN", 0x3},        {"DIR", 0x3},       {"DIV", 0x3},
    {"DL", 0x3},         {"FIELDSET", 0x3},   {"FORM", 0x3},      {"FRAMESET", 0x3},
    {"H3", 0x3},         {"H4", 0x3},         {"H5", 0x3},        {"H6", 0x3},
    {"IFRAME", 0x3},     {"LABEL", 0x3},      {"LEGEND", 0x3},    {"MAP", 0x3},
    {"MENU", 0x3},       {"NOFRAMES", 0x3},   {"NOSCRIPT", 0x3},  {"OBJECT", 0x3},
    {"OL", 0x3},         {"OPTGROUP", 0x3},   {"SELECT", 0x3},    {"UL", 0x3},
    {"BODY", 0x3},       {"COLGROUP", 0x3},   {"DD", 0x3},        {"DT", 0x3},
    {"HTML", 0x3},       {"LI", 0x3},         {"P", 0x3},         {"TBODY", 0x3},
    {"TD", 0x3},         {"TFOOT", 0x3},      {"TH", 0x3},        {"THEAD", 0x3},
    {"APPLET", 0x2},     {"SAMP", 0x2},       {"STYLE", 0x2},     {"VAR", 0x2},
    {"CODE", 0x0},       {"KBD", 0x0},        {"RUBY", 0x0},      {"AREA", 0x6},
    {"BASE", 0x6},       {"BASEFONT", 0x6},   {"BR", 0x6},        {"COL", 0x6},
    {"HR", 0x6},         {"IMG", 0x6},        {"ISINDEX", 0x6},   {"LINK", 0x6},
    {"META", 0x6},       {"PARAM", 0x6},      {"FRAME", 0x206},   {"DEL", 0x100},
    {"INS", 0x101},      {"INPUT", 0x106},    {"PRE", 0x23},      {"OPTION", 0x2B},
    {"BUTTON", 0x43},    {"TEXTAREA", 0x63},  {"TITLE", 0x1043},  {"HEAD", 0x44B},
    {"H1", 0x2003},      {"H2", 0x4003},      {"SCRIPT", 0x802},
};

bool IsAlnumSingle(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character's single-byte equivalent when it is a full-width digit or
// letter; 0 otherwise.
uint8_t NarrowAlnum(const uint8_t* b, size_t length) {
    if (length == 1) return IsAlnumSingle(b[0]) ? b[0] : 0;
    if (b[0] != 0x82) return 0;
    // Full-width digits and letters sit behind lead byte 0x82 in three separate ranges. The pair
    // 0x82 0x62 becomes 'A' + 0x62 - 0x60, which is 'C'.
    if (b[1] >= 0x4F && b[1] <= 0x58) return uint8_t('0' + b[1] - 0x4F);
    if (b[1] >= 0x60 && b[1] <= 0x79) return uint8_t('A' + b[1] - 0x60);
    if (b[1] >= 0x81 && b[1] <= 0x9A) return uint8_t('a' + b[1] - 0x81);
    return 0;
}

bool IsDigitChar(uint8_t c) {
    return c >= '0' && c <= '9';
}

// Full stops are left out: CollectRun judges them by their neighbours. A newline counts in a line
// context alone, which ClassifyTag keeps in run_.line.
bool IsSentenceEnd(const uint8_t* b, size_t length, bool lineContext) {
    if (length == 1) return b[0] == '!' || b[0] == '?' || b[0] == ';' || (lineContext && b[0] == '\n');
    if (b[0] != 0x81) return false;
    return b[1] == 0x42 || b[1] == 0x49 || b[1] == 0x48 || b[1] == 0x47;  // 。！？；
}

bool IsSpaceCell(const Cell& cell) {
    return (cell.length == 1 && cell.bytes[0] == ' ') ||
           (cell.length == 2 && cell.bytes[0] == 0x81 && cell.bytes[1] == 0x40);
}

// A double-byte character that holds a space next to it in the engine
// text: anything but the symbols of row 0x81, except the long mark.
bool KeepsSpace(const Cell& cell) {
    if (cell.length != 2) return false;
    return cell.bytes[0] != 0x81 || cell.bytes[1] == 0x5B;
}

// Fixed-reading marks of a page in escape mode.
constexpr uint8_t kFixedOpen = 0x01;
constexpr uint8_t kFixedClose = 0x03;
constexpr uint8_t kAnnotationFirst = 0xE1, kAnnotationLast = 0xEA;

// Tag cells start with kMark as well, hence the test of the flag. NextChar makes cells of this
// kind in escape mode alone.
bool IsMarkCell(const Cell& cell) {
    return !(cell.flags & kCellTag) && cell.length == 2 && cell.bytes[0] == kMark;
}

// Which cells the fixed-reading marks take out of the run: the marks and
// the annotations' readings. False when the marks are malformed.
bool MarkedCells(const std::vector<Cell>& cells, std::vector<uint8_t>& removed) {
    // Two states suffice: open between the opening and the closing mark, annotation from an
    // annotation mark to the close. For the cells open, kanji, 0xE1, kana, close the result is 1,
    // 0, 1, 1, 1: the kanji stays and the reading goes. Each opening mark needs its close within
    // the same run, or the marks count as malformed.
    removed.assign(cells.size(), 0);
    bool open = false, annotation = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        if (cell.flags & kCellTag) continue;  // the page's tags stay where they are
        const bool mark = IsMarkCell(cell);
        const uint8_t code = mark ? cell.bytes[1] : 0;
        if (annotation) {
            removed[i] = 1;
            if (!mark) continue;
            if (code == kFixedClose) annotation = open = false;
            else if (code < kAnnotationFirst || code > kAnnotationLast) return false;
            continue;
        }
        if (!mark) continue;
        removed[i] = 1;
        if (code == kFixedOpen && !open) open = true;
        else if (code == kFixedClose && open) open = false;
        else if (code >= kAnnotationFirst && code <= kAnnotationLast && open) annotation = true;
        else return false;
    }
    return !open && !annotation;
}

void AppendCell(std::string& out, const Cell& cell) {
    out.append(reinterpret_cast<const char*>(cell.bytes), cell.length);
}

// Spaces that the engine does not need to see.
bool RemovableSpace(const std::vector<Cell>& cells, size_t i) {
    // Of a row of spaces the first alone can stay, and none stays at the very start of the run.
    if (!IsSpaceCell(cells[i])) return false;
    if (i == 0) return true;
    if (IsSpaceCell(cells[i - 1])) return true;
    if (i == 1) return true;
    if (KeepsSpace(cells[i - 2])) return false;
    size_t j = i + 1;
    while (j < cells.size() && IsSpaceCell(cells[j])) ++j;
    if (j >= cells.size()) return true;
    if (cells[j].flags & kCellTag) return false;
    if (j + 1 >= cells.size()) return true;
    return !KeepsSpace(cells[j + 1]);
}

// The engine's text buffer: at most kMaxEngineBytes and a terminator.
// The page reader drops raw 0xFF bytes, so the text never holds a mark.
bool Engine(std::string_view text, int flags, HConvPhrase*& first, int& error, int grade = 0) {
    char buffer[kMaxEngineBytes + 2];
    // Callers keep within kMaxEngineBytes by cutting their text or ending the run first, so this
    // limit takes nothing from them. They use the records' offsets, which keep their meaning after
    // this local buffer is gone.
    const size_t n = std::min(text.size(), kMaxEngineBytes);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    first = nullptr;
    if (HConvConvertEx(buffer, grade, flags, &first) == 1) return true;
    error = int(HConvGetError());
    if (!error) error = HTMCONV_E_OTHER;
    return false;
}

// reading must not be null. The length byte lets WriteBlock and PlainText step over the reading as
// a whole, without looking at its bytes.
void AppendReadingPart(std::string& out, const char* reading) {
    const std::string_view r(reading);
    const size_t n = platform::TruncatedLength(r, kMaxStoredText);
    out += char(kMark);
    out += char(kMarkReading);
    out += char(n);
    out.append(r.data(), n);
    out += char(kMark);
    out += char(kMarkReadingEnd);
}

// The attribute part of a word whose engine record carries a dictionary
// attribute of a kind other than 0; the replacement reading in roman
// letters when asked for and spellable.
void AppendAttributePart(std::string& out, const HConvPhrase& p, bool roman) {
    // The part has a fixed layout up to the mode byte. After it comes a replacement word with its
    // grade and length, or, when there is no word, a bare replacement reading mark. A word's
    // reading follows when it is not empty.
    WordAttributes a;
    if (!p.attribute || !ParseWordAttributeRecord(static_cast<const uint8_t*>(p.attribute), a) ||
        a.kind == 0)
        return;
    out += char(kMark);
    out += char(kMarkAttributes);
    out += char(a.kind);
    out += char(a.firstCategory);
    out += char(a.secondCategory);
    out += char(a.mode);
    const std::string word = a.word.substr(0, platform::TruncatedLength(a.word, kMaxStoredText));
    if (word.empty()) {
        out += char(kMark);
        out += char(kMarkReplacementReading);
        return;
    }
    const int grade = HConvGetStringGrade(word.c_str());
    // Adding 1 to a grade of 0 to 0xFD gives 1 to 0xFE, so the byte is neither 0 nor the 0xFF that
    // starts a mark. A grade of -1 is written as 1.
    out += char(std::clamp(grade, 0, 0xFD) + 1);
    out += char(word.size());
    out += word;
    std::string reading = a.reading;
    if (roman && !reading.empty()) {
        char letters[128];
        if (HConvGetRomeString(reading.c_str(), p.category, letters, int(sizeof letters)) == 0)
            reading = letters;
    }
    reading.resize(platform::TruncatedLength(reading, kMaxStoredText));
    if (reading.empty()) return;
    out += char(kMark);
    out += char(kMarkReplacementReading);
    out += char(reading.size());
    out += reading;
}

}  // namespace

// name starts after the opening bracket and slash of the tag. The character behind the name is
// tested so that BR does not match the row of B; flags is left alone when nothing matches.
bool LookUpElement(std::string_view name, uint32_t& flags) {
    for (const ElementRow& row : kElements) {
        const size_t n = std::strlen(row.name);
        if (name.size() <= n || !platform::EqualsNoCase(name.substr(0, n), row.name)) continue;
        const char after = name[n];
        if (after != '>' && after != ' ') continue;
        flags = row.flags;
        return true;
    }
    if (name.size() > 2 && platform::EqualsNoCase(name.substr(0, 2), "TR") &&
        (name[2] == '>' || name[2] == ' ')) {
        flags = name[2] == '>' ? 0x43 : 0x3;
        return true;
    }
    return false;
}

// Changes run for the text that follows the tag and returns the element's flags, 0 for an unknown
// element. State lasts until another tag changes it; optionWithoutValue lasts just to the next
// tag, as every call clears it first.
uint32_t ClassifyTag(std::string_view tag, RunState& run) {
    run.optionWithoutValue = false;
    uint32_t flags = 0;
    if (tag.size() > 2 && tag[1] == '/') {
        if (!LookUpElement(tag.substr(2), flags)) {
            run.noMarkup = run.line = false;
            return 0;
        }
        if (flags & kElemHeadings) run.headings = 0;
        // The end tag undoes one of these, picked in this order. No nesting depth is kept: one end
        // tag clears the state however many start tags set it.
        if (!(flags & kElemText)) {
            run.noConvert = false;
        } else if (flags & kElemNoMarkup) {
            run.noMarkup = false;
        } else if (flags & kElemLine) {
            run.line = false;
        } else {
            run.noMarkup = run.line = false;
        }
        if (flags & kElemScript) run.script = false;
        return flags;
    }
    if (StartsNoCase(tag, "<OPTION")) {
        LookUpElement(tag.substr(1), flags);
        // Without a VALUE the browser submits the option's own text, so CollectRun leaves that
        // text unconverted.
        AttributeValue value;
        if (FindAttribute(tag, "VALUE", kEncodingShiftJis, kShiftSingle, value) != kAttributeFound)
            run.optionWithoutValue = true;
        return flags;
    }
    if (tag.size() < 2 || !LookUpElement(tag.substr(1), flags)) {
        run.noMarkup = run.line = false;
        return 0;
    }
    // Empty elements such as BR or IMG have no end tag to undo anything, so they leave the run
    // state alone.
    if (flags & kElemEmpty) return flags;
    if (!(flags & kElemText)) run.noConvert = true;
    if (flags & kElemHeadings) run.headings = flags & kElemHeadings;
    if (flags & kElemNoMarkup) {
        run.noMarkup = true;
    } else if (flags & kElemLine) {
        run.line = true;
    } else {
        run.noMarkup = run.line = false;
    }
    if (flags & kElemScript) run.script = true;
    return flags;
}

// Appends to b, or leaves its data, used and capacity as they were and sets the last error. data
// must not point into b, since growing may move the block.
bool AppendBuffer(HtmConvContext& c, WorkBuffer& b, const void* data, size_t size) {
    if (size > b.capacity - b.used) {
        if (size > SIZE_MAX / 4 - b.used) {
            c.lastError = HTMCONV_E_MEMORY;
            return false;
        }
        // At least doubles, then rounds up to the step. With 8000 bytes used of 8192, 500 more
        // give max(8500, 16384) = 16384; 20000 more give 28000, rounded up to 32768. The test
        // above keeps the sum far from overflow.
        size_t capacity = std::max(b.used + size, b.capacity * 2);
        capacity = (capacity + kBufferStep - 1) / kBufferStep * kBufferStep;
        auto* grown = static_cast<uint8_t*>(c.heap->Realloc(b.data, capacity));
        if (!grown) {
            c.lastError = HTMCONV_E_MEMORY;
            return false;
        }
        b.data = grown;
        b.capacity = capacity;
    }
    if (size) std::memcpy(b.data + b.used, data, size);
    b.used += size;
    return true;
}

bool ConvertAttributeText(std::string_view text, std::string& out, int& error) {
    // The engine reads a bounded text: a long value goes in pieces.
    while (!text.empty()) {
        // At least one byte is taken, so the loop ends even when TruncatedLength returns 0.
        const size_t cut = std::max<size_t>(1, platform::TruncatedLength(text, kMaxEngineBytes));
        const std::string_view piece = text.substr(0, cut);
        text.remove_prefix(cut);
        bool kanji = false;
        // Row 0x81 alone does not call for the engine. The test looks at single bytes, so a trail
        // byte can set kanji as well; the piece then simply goes to the engine.
        for (size_t i = 0; i < piece.size(); ++i)
            if (platform::IsLeadByte(uint8_t(piece[i])) && uint8_t(piece[i]) != 0x81) kanji = true;
        if (!kanji) {
            out.append(piece);
            continue;
        }
        HConvPhrase* first = nullptr;
        if (!Engine(piece, kEngineWords, first, error)) return false;
        size_t at = 0;
        for (HConvPhrase* p = first; p; p = p->next) {
            // Records that overlap the last word or reach past the piece are passed over, and
            // their text is copied as plain text later.
            if (p->offset < at || p->offset + p->length > piece.size()) continue;
            if (!p->readingCount || p->length > kMaxStoredText) continue;
            out.append(piece.substr(at, p->offset - at));
            out += char(kMark);
            out += char(kMarkWord);
            out += char(kAttributeWordFlags);
            out += char(p->grade + 1);
            // The surface has a length byte, which the words of WriteWords lack, since tags can
            // stand between their characters. Words longer than kMaxStoredText are left out above
            // for its sake.
            out += char(p->length);
            out.append(piece.substr(p->offset, p->length));
            AppendReadingPart(out, p->readings[0]);
            at = p->offset + p->length;
        }
        out.append(piece.substr(at));
    }
    return true;
}

FirstPass::FirstPass(HtmConvContext& context, DocEntry& doc, const uint8_t* data, size_t size)
    : c_(context), doc_(doc), data_(data), size_(size) {
    // The page is kept as a pointer, not copied: data must stay valid until Run has returned.
    cells_.reserve(kMaxCells);
}

bool FirstPass::FollowsNoCase(size_t pos, std::string_view text) const {
    if (size_ - pos < text.size()) return false;
    return platform::EqualsNoCase(
        std::string_view(reinterpret_cast<const char*>(data_ + pos), text.size()), text);
}

// Reads one character at pos as Shift-JIS: bytes and length describe the result, inputLength what
// was consumed. A JIS escape sequence has length 0 and changes shift alone. The position is not
// moved, and shift is the caller's, so a look ahead can pass a copy. False means the end of the
// page.
bool FirstPass::NextChar(size_t pos, uint8_t& shift, Char& ch) const {
    if (pos >= size_) return false;
    const uint8_t b = data_[pos];
    const size_t left = size_ - pos;
    ch = Char{{b, 0}, 1, 1};
    switch (doc_.encoding) {
        case kEncodingJis:
            if (b == 0x1B && left >= 3) {
                const uint8_t a = data_[pos + 1], d = data_[pos + 2];
                if (a == '$' && (d == 'B' || d == '@')) shift = kShiftDouble;
                else if (a == '(' && (d == 'B' || d == 'J')) shift = kShiftSingle;
                else if (a == '(' && d == 'I') shift = kShiftKana;
                else break;
                ch.length = 0;
                ch.inputLength = 3;
            } else if (shift == kShiftDouble && b > 0x20 && b < 0x7F && left >= 2 &&
                       data_[pos + 1] > 0x20 && data_[pos + 1] < 0x7F) {
                // Under the two-byte shift 0x30 0x21 becomes the Shift-JIS pair 0x88 0x9F.
                const uint16_t s = ToShiftJis(b, data_[pos + 1], kEncodingJis);
                ch = Char{{uint8_t(s >> 8), uint8_t(s)}, 2, 2};
            } else if (shift == kShiftKana && b >= 0x21 && b <= 0x5F) {
                ch.bytes[0] = uint8_t(b + 0x80);  // half-width katakana
            } else if (b >= 0x80) {
                ch.bytes[0] = '?';  // no character of a JIS page
            }
            break;
        case kEncodingEuc:
            if (b == 0x8E && left >= 2 && data_[pos + 1] >= 0xA1 && data_[pos + 1] <= 0xDF) {
                ch = Char{{data_[pos + 1], 0}, 1, 2};
            } else if (b >= 0xA1 && b <= 0xFE && left >= 2 && data_[pos + 1] >= 0xA1) {
                const uint16_t s = ToShiftJis(b, data_[pos + 1], kEncodingEuc);
                ch = Char{{uint8_t(s >> 8), uint8_t(s)}, 2, 2};
            } else if (b >= 0x80) {
                ch.bytes[0] = '?';
            }
            break;
        default:
            if (platform::IsLeadByte(b) && left >= 2 && data_[pos + 1] != kMark) {
                ch = Char{{b, data_[pos + 1]}, 2, 2};
            } else if (platform::IsLeadByte(b)) {
                ch.bytes[0] = '?';  // a mark follows: no character
            } else if (b == kMark && c_.escapeMode) {
                // A page with fixed readings: 0xFF and its code are one mark.
                ch = Char{{b, left >= 2 ? data_[pos + 1] : uint8_t(0)}, 2, std::min<size_t>(left, 2)};
            }
            break;
    }
    return true;
}

namespace {
constexpr size_t kQuotedValueLimit = 65536;
}  // namespace

size_t FirstPass::TagEnd() const {
    // A ">" inside a quoted attribute value does not end the tag, so the
    // rest of the value never becomes text; without a closing quote within
    // kQuotedValueLimit bytes the first ">" does (so that a page of
    // unclosed quotes is not read again and again to its end).
    uint8_t shift = shift_;
    // shift is a copy of the reader's state, so ReadTag can go over the same bytes again. For a
    // quoted value a>b the inner ">" is noted in first, and the one after the closing quote ends
    // the tag.
    char quote = 0;
    bool afterEquals = false;
    size_t first = 0;
    for (size_t pos = pos_; pos < size_;) {
        Char ch;
        NextChar(pos, shift, ch);
        pos += ch.inputLength;
        // Two-byte characters are skipped as a whole: in a JIS page half of a kanji can be the
        // byte 0x3E, the same as ">".
        if (ch.length != 1) continue;
        const char b = char(ch.bytes[0]);
        if (b == '>' && !first) first = pos;
        if (quote && pos - pos_ > kQuotedValueLimit) {
            if (first) return first;
            quote = 0;
        }
        if (quote) {
            if (b == quote) quote = 0;
        } else if (b == '>') {
            return pos;
        } else if (afterEquals && (b == '"' || b == '\'')) {
            quote = b;
        }
        // A quote opens a value directly after "=" or with spaces between; an apostrophe elsewhere
        // in the tag has no effect.
        if (!quote) afterEquals = b == '=' || (afterEquals && b == ' ');
    }
    return first ? first : size_;
}

bool FirstPass::ReadTag(std::string& tag) {
    tag.clear();
    // TagEnd looks ahead without moving; the loop then reads up to that point and moves pos_ and
    // shift_. The tag is kept in Shift-JIS, which is why ClassifyTag and ConvertTagAttribute
    // search it as such whatever the page's encoding.
    const size_t end = TagEnd();
    while (pos_ < end) {
        Char ch;
        NextChar(pos_, shift_, ch);
        pos_ += ch.inputLength;
        if (ch.length == 0 || ch.bytes[0] == kMark) continue;  // no mark belongs in a tag
        tag.append(reinterpret_cast<const char*>(ch.bytes), ch.length);
    }
    return true;
}

// Gathers cells up to a sentence end, a breaking tag or a limit. Returns 3 when the page is used
// up and 0 otherwise; with 3 the cells can still hold text, which Run writes before it stops. A
// tag or character that does not fit stays unread for the next run, as pos_ is moved after the
// limits are tested.
int FirstPass::CollectRun() {
    cells_.clear();
    tags_.clear();
    convertible_ = convertibleBytes_ = 0;
    runHeadings_ = 0;
    while (true) {
        if (pos_ >= size_) return 3;
        if (cells_.size() >= kMaxCells) return 0;
        Char ch;
        NextChar(pos_, shift_, ch);
        if (ch.length == 0) {
            pos_ += ch.inputLength;
            continue;
        }
        if (ch.length == 1 && ch.bytes[0] == '<') {
            if (tags_.size() >= kMaxRunTags) return 0;
            // Inside a script a "<" is plain text, except that of the script's end tag.
            if (!run_.script || FollowsNoCase(pos_, "</SCRIPT")) {
                std::string tag;
                ReadTag(tag);
                const uint32_t flags = ClassifyTag(tag, run_);
                cells_.push_back(Cell{{kMark, kMarkTag, uint8_t(tags_.size())}, 3, kCellTag});
                tags_.push_back(std::move(tag));
                commentEnd_ = 0;
                if (flags & kElemRunBreak) return 0;
                continue;
            }
        }
        // A convertible character that would not fit the engine's text
        // starts the next run.
        const bool quiet = run_.noConvert || run_.optionWithoutValue;
        // Outside quiet text a control character, such as a line break, right after a tag becomes
        // a convertible space; anywhere else it stays in the cells but is kept from the engine.
        const bool afterTag = !cells_.empty() && (cells_.back().flags & kCellTag);
        const bool control = ch.length == 1 && ch.bytes[0] < 0x20;
        if (!quiet && (!control || afterTag) && convertibleBytes_ + ch.length > kMaxEngineBytes)
            return 0;
        pos_ += ch.inputLength;
        Cell cell{{ch.bytes[0], ch.bytes[1], 0}, ch.length, 0};
        // The count of 3 covers the two hyphens and the ">" of a comment end. Each takes one off
        // below, so none of them reaches the engine.
        if (ch.length == 1 && ch.bytes[0] == '-' && commentEnd_ == 0 && FollowsNoCase(pos_ - 1, "-->"))
            commentEnd_ = 3;
        if (quiet) {
            cell.flags = 0;
        } else if (control) {
            if (afterTag) {
                cell.bytes[0] = ' ';
                cell.flags = kCellConvertible;
            }
        } else {
            cell.flags = kCellConvertible;
        }
        if (commentEnd_ > 0) {
            cell.flags = 0;
            --commentEnd_;
        }
        if (cell.flags && run_.noMarkup) cell.flags |= kCellNoMarkup;
        if (cell.flags & kCellConvertible) {
            // The first convertible character fixes the headings for the whole run, and with them
            // its text class.
            if (!convertible_) runHeadings_ = run_.headings;
            ++convertible_;
            convertibleBytes_ += cell.length;
        }
        cells_.push_back(cell);
        if (IsMarkCell(cell) && cell.bytes[1] == kFixedClose) return 0;

        const uint8_t* b = cell.bytes;
        const bool fullStop = (cell.length == 1 && b[0] == '.') ||
                              (cell.length == 2 && b[0] == 0x81 && b[1] == 0x44);
        if (fullStop) {
            // A full stop between two letters or two digits is no sentence
            // end.
            Char next;
            uint8_t shift = shift_;
            if (pos_ >= size_ || !NextChar(pos_, shift, next)) return 3;
            bool joins = false;
            // The stop itself is the last cell, so the one before it is at size - 2. "3.1" and
            // "a.b" join and the run goes on; "a.1" mixes letter and digit and ends it.
            if (cells_.size() >= 2 && next.length == cell.length) {
                const Cell& before = cells_[cells_.size() - 2];
                const uint8_t x = before.length == cell.length && !(before.flags & kCellTag)
                                      ? NarrowAlnum(before.bytes, before.length)
                                      : 0;
                const uint8_t y = NarrowAlnum(next.bytes, next.length);
                joins = x && y && (IsDigitChar(x) == IsDigitChar(y));
            }
            if (!joins) return 0;
        } else if (IsSentenceEnd(b, cell.length, run_.line)) {
            return 0;
        }
        if (convertible_ >= kMaxConvertible) return 0;
    }
}

// A word of the check's dictionary: its level by the record's rule, then
// counted unless that is 4.
void CountCheckWord(ContentCheck& check, DocCheck& doc, std::string_view text, const HConvPhrase& p,
                    const WordAttributes& a, int textClass) {
    // Level 4 means not counted. Rule 2 keeps the record's level when both conditions are set,
    // rule 3 drops the word, rule 4 drops it next to katakana, and any other rule takes the level
    // as it is.
    int level = a.level;
    if (a.levelRule == 2) {
        level = a.firstCondition && a.secondCondition ? a.level : 4;
    } else if (a.levelRule == 3) {
        level = 4;
    } else if (a.levelRule == 4) {
        // Next to katakana the word is part of a longer one.
        auto katakana = [&](size_t at) {
            return at + 1 < text.size() && uint8_t(text[at]) == 0x83 && uint8_t(text[at + 1]) >= 0x40 &&
                   uint8_t(text[at + 1]) <= 0x96;
        };
        bool before = false;
        // Walks from the start to find the character that ends at p.offset: a step back from there
        // could not tell a lead byte from a trail byte.
        for (size_t i = 0; i < p.offset;) {
            const size_t n = platform::CharLength(text, i);
            if (i + n == p.offset) before = katakana(i);
            i += n ? n : 1;
        }
        if (before || katakana(p.offset + p.length)) level = 4;
    }
    if (level == 4) return;
    CountedWord w;
    w.surface = text.substr(p.offset, p.length);
    w.reading = p.readingCount > 0 && p.readings[0] ? std::string_view(p.readings[0]) : std::string_view();
    w.category = a.firstCategory;
    w.secondCategory = a.secondCategory;
    w.code[0] = p.category;
    std::memcpy(w.code + 1, p.codes, 3);
    w.replacement = a.word;
    w.replacementReading = a.reading;
    w.level = level;
    w.textClass = textClass;
    check.CountWord(doc, w);
}

// Builds the run string in out: the cells in order, with word, reading, attribute and boundary
// marks added from the engine's records. Returns 0, or -1 with the last error set.
int FirstPass::WriteWords(std::string& out) {
    out.clear();
    // In escape mode the marks and the annotations' readings go to the
    // engine but leave the run; the engine's offsets count the rest.
    std::vector<uint8_t> removed;
    if (c_.escapeMode && !MarkedCells(cells_, removed)) {
        c_.lastError = HTMCONV_E_MARKS;
        return -1;
    }
    std::vector<size_t> keptAt(cells_.size());
    std::vector<Cell> kept;
    for (size_t i = 0; i < cells_.size(); ++i) {
        keptAt[i] = removed.empty() ? i : kept.size();
        if (!removed.empty() && !removed[i]) kept.push_back(cells_[i]);
    }
    std::string text;
    // Leads from a record's offset back to its cell. For a tag, a kanji and the letter a, the text
    // has 3 bytes and cellAt holds 1, 1, 2.
    std::vector<size_t> cellAt;  // per byte of the engine's plain text
    bool kanji = false;
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell& cell = cells_[i];
        if (!(cell.flags & kCellConvertible) || (cell.flags & kCellTag) || RemovableSpace(cells_, i))
            continue;
        text.append(reinterpret_cast<const char*>(cell.bytes), cell.length);
        if (!removed.empty() && removed[i]) continue;
        if (cell.length == 2 && cell.bytes[0] != 0x81) kanji = true;
        for (uint8_t k = 0; k < cell.length; ++k) cellAt.push_back(keptAt[i]);
    }
    if (!removed.empty()) cells_ = std::move(kept);
    // When textOut is set, it collects the text without spaces and known entities. The semicolon
    // must come within 7 bytes for a number and 9 for a name; otherwise the "&" is copied like
    // other text.
    if (textOut) {
        for (size_t i = 0; i < text.size();) {
            if (text[i] == '&') {
                const size_t semi = text.find(';', i);
                const size_t limit = i + 1 < text.size() && text[i + 1] == '#' ? 7 : 9;
                if (semi != std::string::npos && semi - i <= limit &&
                    IsKnownEntity(std::string_view(text).substr(i + 1, semi - i - 1))) {
                    i = semi + 1;
                    continue;
                }
            }
            if (text[i] != ' ') *textOut += text[i];
            ++i;
        }
    }
    // With no two-byte character outside row 0x81 the cells go out as they are, tags included. The
    // engine is not called, and the check sees no sentence either.
    if (!kanji) {
        for (const Cell& cell : cells_) AppendCell(out, cell);
        return 0;
    }
    if (c_.romeOn) {
        if (WriteRoman(text, cellAt, out) != 0) return -1;
        if (textOut) *textOut += '\n';
        return 0;
    }
    HConvPhrase* first = nullptr;
    int error = 0;
    if (!Engine(text, kEngineWordsAndBoundaries, first, error, c_.escapeMode ? c_.grade : 0)) {
        c_.lastError = error;
        return -1;
    }
    // The content check counts the words of its dictionary, sentence by
    // sentence.
    ContentCheck* check = c_.check && c_.check->Active() && !c_.escapeMode ? c_.check : nullptr;
    DocCheck* checked = check ? check->FindDocument(doc_.url, c_.inputKind == HTMCONV_INPUT_MEMORY) : nullptr;
    if (!checked) check = nullptr;
    // TITLE gives class 1, H1 2, H2 3 and other text 0; classes 4 and 5 belong to the META texts.
    const int textClass = runHeadings_ & 0x1000 ? 1 : runHeadings_ & 0x2000 ? 2 : runHeadings_ & 0x4000 ? 3 : 0;
    // A sentence is started here, its words are counted in the loop, and RecordSentence closes it
    // after the last one.
    if (check) check->StartSentence(text, textClass);
    size_t cur = 0;
    // Copies what lies between words as well, such as tags and spaces the engine did not see. cur
    // only moves forward, so no cell is written twice.
    auto copyTo = [&](size_t end) {
        for (; cur < end && cur < cells_.size(); ++cur) AppendCell(out, cells_[cur]);
    };
    for (HConvPhrase* p = first; p; p = p->next) {
        // cellAt is read up to offset + length - 1, so an empty record or one past its end must be
        // dropped first. A record that starts before cur overlaps a word already written.
        if (p->length == 0 || p->offset + p->length > cellAt.size()) continue;
        const size_t start = cellAt[p->offset];
        if (start < cur) continue;
        // A record cut to its kanji still starts its word at the unit: the
        // word boundary goes there.
        if (p->after9x) {
            // For a word of one kana and then a kanji, unitOffset 0 and offset 2 put the boundary
            // in front of the kana, while the word mark goes before the kanji.
            if (p->unitOffset <= p->offset) copyTo(cellAt[p->unitOffset]);
            out += char(kMark);
            out += char(kMarkBoundary);
        }
        copyTo(start);
        WordAttributes a;
        const bool attributed = check && p->attribute &&
                                ParseWordAttributeRecord(static_cast<const uint8_t*>(p->attribute), a) &&
                                (a.kind == kKindCheckWord || a.kind == kKindUserWord);
        const bool reading = p->readingCount > 0 && p->readings[0] && *p->readings[0];
        if (!reading && !attributed) continue;
        out += char(kMark);
        out += char(kMarkWord);
        out += char(kWordFlags | (cells_[start].flags & kCellNoMarkup ? kWordNoMarkup : 0));
        // A fixed reading of a page has no grade of its own: it is shown.
        out += char((c_.escapeMode && p->grade == 0 ? 8 : p->grade) + 1);
        // Goes through the cell of the word's last byte, so tags inside the word stay inside its
        // record.
        copyTo(cellAt[p->offset + p->length - 1] + 1);
        if (reading) AppendReadingPart(out, p->readings[0]);
        AppendAttributePart(out, *p, false);
        if (attributed && a.kind == kKindCheckWord) CountCheckWord(*check, *checked, text, *p, a, textClass);
    }
    copyTo(cells_.size());
    if (check) check->RecordSentence(*checked);
    if (textOut) *textOut += '\n';
    return 0;
}

namespace {

// Categories whose words never get roman letters.
bool NoRomanCategory(uint8_t category) {
    return category == 12 || category == 0x3E || category == 0x3F;
}

// The roman letters of a kana text; empty when a character has no
// spelling or the text is too long to keep.
std::string RomanOfKana(const char* kana, uint8_t category) {
    char buffer[kMaxStoredText + 1];
    if (!kana || !*kana) return {};
    if (HConvGetRomeString(kana, category, buffer, int(sizeof buffer)) != 0) return {};
    return buffer;
}

}  // namespace

// Takes the place of the second half of WriteWords, with the same text, cellAt and out. It writes
// check attributes but counts nothing for the content check.
int FirstPass::WriteRoman(const std::string& text, const std::vector<size_t>& cellAt,
                          std::string& out) {
    // Words only (outside the spaced form) keeps the engine's reading
    // records; otherwise every word of the text is a phrase with letters.
    const bool records = c_.form != HTMCONV_FORM_SPACED && c_.rome.wordsOnly == 1;
    HConvPhrase* first = nullptr;
    int error = 0;
    if (!Engine(text, records ? kEngineWordsAndBoundaries : kEngineEveryWord, first, error)) {
        c_.lastError = error;
        return -1;
    }
    size_t cur = 0;
    auto copyTo = [&](size_t end) {
        for (; cur < end && cur < cells_.size(); ++cur) AppendCell(out, cells_[cur]);
    };
    HConvPhrase* next = nullptr;
    for (HConvPhrase* p = first; p; p = next) {
        // Records come one by one, phrases as groups of them: HConvPhraseNext steps to the record
        // that starts the next phrase.
        next = records ? p->next : HConvPhraseNext(p);
        // Grows below to cover a whole phrase: records at offset 4 with 2 bytes and at 6 with 4
        // give 6 + 4 - 4 = 6.
        size_t length = p->length;
        std::string roman;
        int grade = p->grade;
        if (records) {
            if (p->readingCount && !NoRomanCategory(p->category))
                roman = RomanOfKana(p->readings[0], p->category);
        } else {
            // The phrase spans its records' bytes of the engine text.
            for (HConvPhrase* q = p; q && q != next; q = q->next)
                if (q->offset >= p->offset) length = std::max<size_t>(length, q->offset + q->length - p->offset);
            char letters[kMaxStoredText + 1];
            if (!NoRomanCategory(p->category) &&
                HConvPhraseRome(p, letters, int(sizeof letters)) == 0)
                roman = letters;
            grade = HConvPhraseGradeMax(p);
            if (grade < 0) grade = 0;
        }
        if (length == 0 || p->offset + length > cellAt.size()) continue;
        const size_t start = cellAt[p->offset];
        if (start < cur) continue;
        copyTo(start);
        // Unlike in WriteWords, the boundary does not depend on a field of the record: a phrase
        // that gets this far has one, letters or not.
        out += char(kMark);
        out += char(kMarkBoundary);
        // The content check's words keep their records without letters too.
        WordAttributes a;
        const bool attributed = c_.check && c_.check->Active() && p->attribute &&
                                ParseWordAttributeRecord(static_cast<const uint8_t*>(p->attribute), a) &&
                                (a.kind == kKindCheckWord || a.kind == kKindUserWord);
        if (roman.empty() && !attributed) continue;
        out += char(kMark);
        out += char(kMarkWord);
        out += char(kWordFlags | (cells_[start].flags & kCellNoMarkup ? kWordNoMarkup : 0));
        out += char(std::min(grade, 0xFD) + 1);
        copyTo(cellAt[p->offset + length - 1] + 1);
        if (!roman.empty()) AppendReadingPart(out, roman.c_str());
        AppendAttributePart(out, *p, true);
    }
    copyTo(cells_.size());
    return 0;
}

namespace {

// Quotes and angle brackets are written as percent codes, as they could end the attribute or the
// tag. A folder address gets a final slash, without which a browser would resolve relative links
// against the folder above.
std::string BaseTag(const DocEntry& doc) {
    std::string url;
    for (char ch : doc.url) {
        if (ch == '"') url += "%22";
        else if (ch == '>') url += "%3E";
        else if (ch == '<') url += "%3C";
        else url += ch;
    }
    if (IsFolderAddress(platform::ToUpperAscii(url)) && !EndsWith(url, "/")) url += '/';
    return "<BASE href=\"" + url + "\">";
}

// The plain characters of a piece of run string: words as their surfaces.
std::string PlainText(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        if (b != kMark) {
            out += s[i++];
            continue;
        }
        const uint8_t m = i + 1 < s.size() ? uint8_t(s[i + 1]) : 0;
        // The skips follow the layout WriteWords wrote: 4 bytes for a word's mark, code, flags and
        // grade, 3 plus the length for a reading, 3 for a tag.
        if (m == kMarkWord) {
            i += 4;
        } else if (m == kMarkReading && i + 2 < s.size()) {
            i += 3 + uint8_t(s[i + 2]);
        } else if (m == kMarkTag) {
            i += 3;
        } else {
            i += 2;
        }
    }
    return out;
}

// Replaces a tag's first ALT, STANDBY or PROMPT value by attribute words.
bool ConvertTagAttribute(std::string& tag, int& error) {
    // The order of the names decides: the first one found is converted, and the others stay as
    // they are.
    for (const char* name : {"ALT", "STANDBY", "PROMPT"}) {
        AttributeValue value;
        if (FindAttribute(tag, name, kEncodingShiftJis, kShiftSingle, value) != kAttributeFound)
            continue;
        std::string words;
        if (!ConvertAttributeText(value.text, words, error)) return false;
        tag.replace(value.start, value.end - value.start, words);
        return true;
    }
    return true;
}

}  // namespace

// A block is the run text with tag numbers, then the list of the tags. Numbers in the run string
// count from 0 and index tags_; those in the block count from 1 and follow list, since a base may
// be added and deleted text may take tags out. Returns 0, or -1 with the last error set.
int FirstPass::WriteBlock(const std::string& runString) {
    std::string block{char(kMark), char(kMarkBlockStart), char(kMark), char(kMarkRunStart)};
    std::vector<std::string> list;
    auto addTag = [&](std::string text) {
        list.push_back(std::move(text));
        block += char(kMark);
        block += char(kMarkTag);
        block += char(list.size());
    };
    auto insertBase = [&] {
        doc_.baseWritten = true;
        block += '\n';
        addTag(BaseTag(doc_));
    };
    // A page with neither HTML nor HEAD gets its base at the start of the first block. Others get
    // it after the HEAD tag, or after the HTML tag when there is no HEAD.
    if (!doc_.baseWritten && !doc_.headSeen && !doc_.htmlSeen) insertBase();

    bool inWord = false;
    int error = 0;
    const std::string_view s(runString);
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        if (b != kMark || i + 1 >= s.size()) {
            block += s[i++];
            continue;
        }
        const uint8_t m = uint8_t(s[i + 1]);
        if (m == kMarkWord) {
            inWord = true;
        } else if (m == kMarkReadingEnd) {
            inWord = false;
        } else if (m == kMarkReading && i + 2 < s.size()) {
            const size_t n = 3 + uint8_t(s[i + 2]);
            block.append(s.substr(i, n));
            i += n;
            continue;
        }
        if (m != kMarkTag || i + 2 >= s.size()) {
            block.append(s.substr(i, 2));
            i += 2;
            continue;
        }
        const size_t index = uint8_t(s[i + 2]);
        i += 3;
        if (index >= tags_.size()) continue;
        std::string tag = tags_[index];
        const bool del = StartsNoCase(tag, "<DEL") && tag.size() > 4 &&
                         (tag[4] == '>' || tag[4] == ' ');
        if (del && inWord) {
            // Deleted text inside a word goes with its tags.
            while (i + 2 < s.size()) {
                if (uint8_t(s[i]) == kMark && uint8_t(s[i + 1]) == kMarkTag) {
                    const size_t k = uint8_t(s[i + 2]);
                    i += 3;
                    if (k < tags_.size() && StartsNoCase(tags_[k], "</DEL")) break;
                    continue;
                }
                ++i;
            }
            continue;
        }
        if (del) {
            // The deleted text, up to the end tag, as attribute words.
            size_t j = i;
            bool word = false;
            while (j + 1 < s.size() && !(uint8_t(s[j]) == kMark && uint8_t(s[j + 1]) == kMarkTag)) {
                if (uint8_t(s[j]) == kMark && uint8_t(s[j + 1]) == kMarkWord) word = true;
                if (uint8_t(s[j]) == kMark && uint8_t(s[j + 1]) == kMarkReadingEnd) word = false;
                ++j;
            }
            addTag(std::move(tag));
            // Holds when the next tag is the end tag and no word is still open there. Otherwise i
            // stays, and the text goes through the main loop as ordinary run text.
            if (j + 2 < s.size() && !word && uint8_t(s[j + 2]) < tags_.size() &&
                StartsNoCase(tags_[uint8_t(s[j + 2])], "</DEL")) {
                std::string words;
                if (!ConvertAttributeText(PlainText(s.substr(i, j - i)), words, error)) {
                    c_.lastError = error;
                    return -1;
                }
                block += words;
                // The end tag is left for the next round, which adds it to the list.
                i = j;
            }
            continue;
        }
        if (!ConvertTagAttribute(tag, error)) {
            c_.lastError = error;
            return -1;
        }
        const bool anchor = !doc_.baseWritten &&
                            (doc_.headSeen ? StartsNoCase(tag, "<HEAD") : StartsNoCase(tag, "<HTML"));
        addTag(std::move(tag));
        if (anchor) insertBase();
    }
    block += char(kMark);
    block += char(kMarkTagList);
    for (const std::string& tag : list) {
        block += char(kMark);
        block += char(kMarkTagStart);
        block += tag;
        block += char(kMark);
        block += char(kMarkTagEnd);
    }
    block += char(kMark);
    block += char(kMarkBlockEnd);
    // The block is added in one piece, so a failure leaves no half block in c_.firstPass.
    return AppendBuffer(c_, c_.firstPass, block.data(), block.size()) ? 0 : -1;
}

namespace {

// A META text of the page in Shift-JIS.
std::string MetaShiftJis(std::string_view text, uint8_t encoding) {
    std::string out;
    bool twoBytes = false;  // JIS
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t b = uint8_t(text[i]);
        if (encoding == kEncodingJis && b == 0x1B && i + 2 < text.size()) {
            // An escape sequence without "$" goes back to single bytes; the three bytes of the
            // sequence itself are dropped.
            twoBytes = text[i + 1] == '$';
            i += 2;
            continue;
        }
        const bool pair = i + 1 < text.size() &&
                          (encoding == kEncodingJis ? twoBytes
                           : encoding == kEncodingEuc ? b >= 0xA1 && b != 0xFF
                                                      : platform::IsLeadByte(b));
        if (encoding == kEncodingEuc && b == 0x8E && i + 1 < text.size()) {
            out += text[++i];  // half-width katakana
        } else if (pair) {
            const uint16_t sjis = ToShiftJis(b, uint8_t(text[i + 1]), encoding);
            out += char(sjis >> 8);
            out += char(sjis & 0xFF);
            ++i;
        } else {
            out += char(b);
        }
    }
    return out;
}

}  // namespace

// The description (text class 4) and keywords (5) of the page for the
// content check: pieces of at most 254 bytes, each ending after its last
// comma when it has one.
int FirstPass::CheckMetaTexts() {
    // Without an active check, or without a document for this address, there is nothing to count
    // and the result is 0.
    ContentCheck* check = c_.check && c_.check->Active() ? c_.check : nullptr;
    DocCheck* doc = check ? check->FindDocument(doc_.url, c_.inputKind == HTMCONV_INPUT_MEMORY) : nullptr;
    if (!doc) return 0;
    const std::pair<const std::string*, int> texts[] = {{&doc_.description, 4}, {&doc_.keywords, 5}};
    for (const auto& [meta, textClass] : texts) {
        const std::string text = MetaShiftJis(*meta, doc_.encoding);
        for (size_t at = 0; at < text.size();) {
            size_t end = at + platform::TruncatedLength(std::string_view(text).substr(at), kMaxEngineBytes);
            const size_t comma = text.rfind(',', end - 1);
            // Of 300 bytes whose last comma within the first 254 is at index 199, the first piece
            // takes 200 and the second the other 100. The last piece is not cut at a comma.
            if (end < text.size() && comma != std::string::npos && comma >= at) end = comma + 1;
            if (end == at) end = at + 1;
            const std::string piece = text.substr(at, end - at);
            at = end;
            check->StartSentence(piece, textClass);
            HConvPhrase* first = nullptr;
            int error = 0;
            if (!Engine(piece, kEngineWordsAndBoundaries, first, error)) {
                c_.lastError = error;
                return -1;
            }
            for (HConvPhrase* p = first; p; p = p->next) {
                WordAttributes a;
                if (p->attribute && ParseWordAttributeRecord(static_cast<const uint8_t*>(p->attribute), a) &&
                    a.kind == kKindCheckWord && p->offset + p->length <= piece.size())
                    CountCheckWord(*check, *doc, piece, *p, a, textClass);
            }
            check->RecordSentence(*doc);
        }
    }
    return 0;
}

// Resets the tag and shift state, counts the META texts, then works through the page run by run.
// On a failure the blocks already written stay in c_.firstPass.
int FirstPass::Run() {
    run_ = RunState{};
    shift_ = kShiftSingle;
    if (CheckMetaTexts() < 0) return -1;
    std::string runString;
    while (true) {
        const int got = CollectRun();
        // A run can be empty, for instance when just escape sequences were left; it gets no block.
        // The end of the page is tested after writing, because the last run can come together with
        // 3.
        if (!cells_.empty()) {
            if (WriteWords(runString) < 0) return -1;
            if (WriteBlock(runString) < 0) return -1;
        }
        if (got == 3) return 0;
    }
}

}  // namespace kelva::htmconv
