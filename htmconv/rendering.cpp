/*
 * Turns the marked word stream of a document into page text in the page's encoding. RenderStream
 * walks the blocks one after another, and Render first gathers a block's tags, then writes loose
 * characters itself and passes words through ParseWord to WriteWord. WriteWord writes the word
 * unchanged, or hands it to WriteHiragana or to WriteStyled, which is driven by kMarkupTable. One
 * OutputState serves all blocks, so the JIS width carries over from one to the next, and code that
 * appends raw single bytes to the output has to call ShiftSwitch first.
 */
#include <algorithm>
#include <cstring>
#include <iterator>

#include "ascii_text.h"
#include "attribute_finder.h"
#include "content_check.h"
#include "html_pass.h"
#include "platform/cp932.h"
#include "url_resolution.h"
#include "word_attributes.h"

namespace kelva::htmconv {

namespace {

// A text of the word: characters in Shift-JIS and, in a surface, the
// block's tags between them.
struct Unit {
    std::string bytes;
    int tag = 0;  // the tag's ordinal, 0 for a character
};
using UnitText = std::vector<Unit>;

// One word as ParseWord fills it. A grade is the stored byte less one, so a stored 0 gives -1. The
// defaults remain when the word has no attribute part: an a3 of 255 lies outside the range 1 to 5
// that Watched accepts.
struct WordRecord {
    int grade = 0;
    uint8_t flags = kWordFlags;
    UnitText surface;
    UnitText reading;
    bool romanReading = false;
    uint8_t a0 = 0, a3 = 255, a4 = 255, a7 = 0;
    UnitText replacement;
    int replacementGrade = 0;
    UnitText replacementReading;
    size_t tagsInside = 0;
};

enum class Piece { Text, Surface, Reading, Replacement, ReplacementReading };

struct MarkupRow {
    Piece piece;
    const char* text;
    uint8_t styles;  // bit n: style n writes the row
};

// Packs style numbers into bits, so S({0, 1, 2}) is 7. A style must be 0 to 7 to fit the byte.
constexpr uint8_t S(std::initializer_list<int> styles) {
    uint8_t bits = 0;
    for (int s : styles) bits = uint8_t(bits | 1u << s);
    return bits;
}

// WriteStyled addresses these rows by number, so a row inserted or moved here means changing the
// numbers there. Rows 0 to 15 build the word in the running text, rows 16 to 27 a SPAN with a
// title. In the tooltip form, style 2 selects rows 16, 17, 24, 25 and 27: the reading becomes the
// title and the surface stands inside the SPAN.
constexpr MarkupRow kMarkupTable[28] = {
    {Piece::Text, "<RUBY><RB>", S({0, 1, 2})},
    {Piece::Surface, nullptr, S({0, 1, 2, 3, 4, 7})},
    {Piece::Text, "</RB><RP>(</RP><RT><BIG>", S({0, 1, 2})},
    {Piece::Text, "<SMALL>(", S({0, 1, 2})},
    {Piece::Reading, nullptr, S({0, 1, 2})},
    {Piece::Text, "</BIG></RT><RP>)</RP></RUBY>", S({0, 1, 2})},
    {Piece::Text, ")</SMALL>", S({0, 1, 2})},
    {Piece::Text, "\x81\x79", S({0, 1, 3, 4})},
    {Piece::Text, "<RUBY><RB>", S({0, 3, 4, 5, 6})},
    {Piece::Replacement, nullptr, S({0, 1, 3, 4, 5, 6})},
    {Piece::Text, "</RB><RP>(</RP><RT><BIG>", S({0, 3, 5})},
    {Piece::Text, "<SMALL>(", S({0, 3, 5})},
    {Piece::ReplacementReading, nullptr, S({0, 3, 5})},
    {Piece::Text, "</BIG></RT><RP>)</RP></RUBY>", S({0, 3, 5})},
    {Piece::Text, ")</SMALL>", S({0, 3, 5})},
    {Piece::Text, "\x81\x7A", S({0, 1, 3, 4})},
    {Piece::Text, "<SPAN TITLE=\"", S({0, 1, 2, 3, 4, 5})},
    {Piece::Reading, nullptr, S({0, 1, 2})},
    {Piece::Text, "\x81\x79", S({0, 1, 3, 4})},
    {Piece::Replacement, nullptr, S({0, 1, 3, 4})},
    {Piece::Text, "(", S({0, 3})},
    {Piece::ReplacementReading, nullptr, S({0, 3, 5})},
    {Piece::Text, ")", S({0, 3})},
    {Piece::Text, "\x81\x7A", S({0, 1, 3, 4})},
    {Piece::Text, "\">", S({0, 1, 2, 3, 4, 5})},
    {Piece::Surface, nullptr, S({0, 1, 2, 3, 4, 7})},
    {Piece::Replacement, nullptr, S({5, 6})},
    {Piece::Text, "</SPAN>", S({0, 1, 2, 3, 4, 5})},
};

enum class Mode { None, Replace, Contrast };

bool Row(int row, int style) {
    return kMarkupTable[row].styles & (1u << style);
}

UnitText TextUnits(std::string_view text) {
    UnitText units;
    for (size_t i = 0; i < text.size();) {
        const size_t n = platform::CharLength(text, i);
        units.push_back(Unit{std::string(text.substr(i, n)), 0});
        i += n;
    }
    return units;
}

std::string ByteString(const UnitText& t) {
    std::string s;
    for (const Unit& u : t)
        if (!u.tag) s += u.bytes;
    return s;
}

// One pass over a block: its word stream, the tag list, and the output.
class BlockWriter {
  public:
    BlockWriter(HtmConvContext& c, const RenderOptions& o, const DocTable& table, size_t doc,
                std::string& out, OutputState& state)
        : c_(c), o_(o), table_(table), doc_(table.docs[doc]), out_(out), state_(state) {}

    // Renders the block at s[0..size) that begins with FF E7; returns
    // the bytes used, or 0 for a malformed block.
    size_t Render(const uint8_t* s, size_t size);

  private:
    size_t ParseWord(const uint8_t* s, size_t at, size_t end, WordRecord& w);
    bool Watched(const WordRecord& w) const;
    UnitText ReadText(const uint8_t* s, size_t& at, size_t end, size_t length);
    std::string Tag(int ordinal);
    void WriteTag(int ordinal);
    void WriteMarkup(std::string_view text);
    void WriteText(const UnitText& t, bool attribute = false);
    void WriteWord(const WordRecord& w);
    void WriteHiragana(const WordRecord& w, bool forcedPlain, Mode mode);
    void WriteStyled(const WordRecord& w, int form, Mode mode);
    void WritePiece(const WordRecord& w, int row, bool attribute);
    void Padding(const UnitText& word, const UnitText& reading);
    int ChooseStyle(const WordRecord& w, Mode mode, UnitText& mask) const;
    Mode ReplacementMode(const WordRecord& w) const;
    bool Plain(const WordRecord& w) const;

    HtmConvContext& c_;
    const RenderOptions& o_;
    const DocTable& table_;
    const DocEntry& doc_;
    std::string& out_;
    OutputState& state_;
    // Views into the block being rendered, where ordinal 1 is the first entry. The stream must
    // stay in place while the writer works, and since the list is not cleared, each block needs a
    // new writer.
    std::vector<std::string_view> tags_;
    int form_ = 4;
};

std::string_view View(const uint8_t* s, size_t n) {
    return std::string_view(reinterpret_cast<const char*>(s), n);
}

// The attribute words of a tag's text written plain: the reading above the
// level, else the word.
std::string PlainAttributeWords(std::string_view t, int level) {
    std::string out;
    for (size_t i = 0; i < t.size();) {
        // The word's layout here is the mark, flags, grade, length and the word's bytes, then
        // perhaps a reading with its own length and a two-byte mark behind it. A length that
        // claims more than the tag holds yields a shorter piece, and i is cut back to the end of
        // the text.
        if (uint8_t(t[i]) == kMark && i + 4 < t.size() && uint8_t(t[i + 1]) == kMarkWord) {
            // With a stored grade of 4 and level 2, grade is 3 and the reading is written; at
            // level 3 the word itself is.
            const int grade = uint8_t(t[i + 3]) - 1;
            const size_t n = uint8_t(t[i + 4]);
            size_t at = i + 5;
            const std::string_view word = t.substr(std::min(at, t.size()), n);
            at += n;
            std::string_view reading;
            if (at + 2 < t.size() && uint8_t(t[at]) == kMark && uint8_t(t[at + 1]) == kMarkReading) {
                const size_t r = uint8_t(t[at + 2]);
                reading = t.substr(std::min(at + 3, t.size()), r);
                at += 3 + r;
                if (at + 1 < t.size() && uint8_t(t[at]) == kMark) at += 2;
            }
            out += grade > level && !reading.empty() ? reading : word;
            i = std::min(at, t.size());
            continue;
        }
        // Other marks take two bytes and leave nothing in the tag.
        if (uint8_t(t[i]) == kMark) {
            i += 2;
            continue;
        }
        out += t[i++];
    }
    return out;
}

// Replaces the value at [start, end) of tag.
void ReplaceValue(std::string& tag, const AttributeValue& v, std::string_view text) {
    tag.replace(v.start, v.end - v.start, text);
}

bool IsAbsolute(std::string_view v) {
    return (v.size() >= 2 && v[1] == ':') || v.substr(0, 2) == "\\\\" || StartsNoCase(v, "http:") ||
           StartsNoCase(v, "file:");
}

// Points a frame at the converted result of its page. The resolved address is compared with the
// URLs of the table without regard to case, and the first match that has a result file wins. With
// no match the tag keeps its old SRC.
void RewriteFrame(std::string& tag, const DocTable& table, const DocEntry& doc, const char* work) {
    AttributeValue src;
    if (FindAttribute(tag, "SRC", kEncodingShiftJis, kShiftSingle, src) != kAttributeFound) return;
    const std::string address = FrameAddress(doc, src.text);
    if (address.empty()) return;
    for (size_t i = 0; i < table.count; ++i) {
        const DocEntry& e = table.docs[i];
        if (e.resultFile.empty() || !platform::EqualsNoCase(e.url, address)) continue;
        ReplaceValue(tag, src, std::string(work) + "/" + e.resultFile);
        return;
    }
}

// An option's value can be any form data, so only one containing .HTM, .CGI or .ASP in either case
// is taken for a page address; .html passes through the first of these. Relative values are then
// made absolute.
void RewriteOption(std::string& tag, const DocEntry& doc) {
    AttributeValue value;
    if (FindAttribute(tag, "VALUE", kEncodingShiftJis, kShiftSingle, value) != kAttributeFound) return;
    const std::string upper = platform::ToUpperAscii(value.text);
    if (upper.find(".HTM") == std::string::npos && upper.find(".CGI") == std::string::npos &&
        upper.find(".ASP") == std::string::npos)
        return;
    if (IsAbsolute(value.text)) return;
    ReplaceValue(tag, value, AbsoluteAddress(doc, value.text));
}

// For the content 5;URL='next.htm' the search gives at = 2, the quotes turn into blanks and are
// trimmed, and next.htm is resolved. The tag is then rebuilt from everything up to and including
// URL=, the absolute address, and what follows the value, so the inner quotes disappear. The
// offsets hold only because content.text begins at content.start in the tag.
void RewriteRefresh(std::string& tag, const DocEntry& doc) {
    AttributeValue equiv, content;
    if (FindAttribute(tag, "HTTP-EQUIV", kEncodingShiftJis, kShiftSingle, equiv) != kAttributeFound ||
        !StartsNoCase(equiv.text, "refresh") ||
        FindAttribute(tag, "CONTENT", kEncodingShiftJis, kShiftSingle, content) != kAttributeFound)
        return;
    const size_t at = platform::ToUpperAscii(content.text).find("URL=");
    if (at == std::string::npos) return;
    std::string address = content.text.substr(at + 4);
    for (char& ch : address)
        if (ch == '\'' || ch == '"') ch = ' ';
    const size_t b = address.find_first_not_of(' ');
    const size_t e = address.find_last_not_of(' ');
    address = b == std::string::npos ? std::string() : address.substr(b, e - b + 1);
    if (IsAbsolute(address)) return;
    const std::string absolute = AbsoluteAddress(doc, address);
    tag = tag.substr(0, content.start + at + 4) + absolute + tag.substr(content.end);
}

// Text written inside a double-quoted attribute cannot end it or open a
// tag.
void EscapeAttributeChar(std::string_view ch, std::string& out) {
    if (ch == "\"") out += "&quot;";
    else if (ch == "<") out += "&lt;";
    else if (ch == ">") out += "&gt;";
    else if (ch == "&") out += "&amp;";
    else out += ch;
}

}  // namespace

// Shortens a pair of equal vowels, or ou and ei, in a Roman reading. Toukyou becomes Tokyo with
// style 1, stays Toukyou with style 2, and becomes T&ocirc;ky&ocirc; with style 3. A tooltip keeps
// both vowels under style 3, because WriteText escapes the & inside a title and the entity would
// show as text.
std::string LongVowels(std::string_view r, uint8_t style, bool tooltip) {
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // separately.
    auto vowel = [](char ch) { return std::strchr("AEIOUaeiou", ch) && ch; };
    auto lower = [](char ch) { return char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); };
    std::string out;
    for (size_t i = 0; i < r.size(); ++i) {
        if (i + 1 < r.size() && vowel(r[i]) && vowel(r[i + 1])) {
            const char a = lower(r[i]), b = lower(r[i + 1]);
            if (a == b || (a == 'o' && b == 'u') || (a == 'e' && b == 'i')) {
                if (style == 1) {
                    out += r[i];
                } else if (style == 2 || (style == 3 && tooltip)) {
                    out += r[i];
                    out += r[i + 1];
                } else if (style == 3) {
                    out += '&';
                    out += r[i];
                    out += "circ;";
                }
                // Together with the loop's own step this skips both vowels, so a third one starts
                // a new comparison: ooo is one pair and a single o.
                ++i;
                continue;
            }
        }
        out += r[i];
    }
    return out;
}

// An ordinal outside the list gives an empty text, so nothing is written for it. Addresses are
// rewritten only for input that did not come from memory, and the blank in the compared names
// keeps <FRAMESET from passing as <FRAME.
std::string BlockWriter::Tag(int ordinal) {
    if (ordinal < 1 || size_t(ordinal) > tags_.size()) return {};
    std::string tag(tags_[size_t(ordinal - 1)]);
    if (!o_.memoryInput) {
        if (StartsNoCase(tag, "<FRAME ") || StartsNoCase(tag, "<IFRAME "))
            RewriteFrame(tag, table_, doc_, c_.workFolder);
        else if (StartsNoCase(tag, "<OPTION ") && doc_.depth >= 1)
            RewriteOption(tag, doc_);
        else if (StartsNoCase(tag, "<META "))
            RewriteRefresh(tag, doc_);
    }
    // Word marks are resolved last, so the rewriting above works on the tag as it is stored.
    return PlainAttributeWords(tag, o_.level);
}

void BlockWriter::WriteTag(int ordinal) {
    const std::string tag = Tag(ordinal);
    const auto* p = reinterpret_cast<const uint8_t*>(tag.data());
    for (size_t i = 0; i < tag.size();) i += size_t(WriteChar(p + i, tag.size() - i, out_, state_));
}

// Takes Shift-JIS text. WriteChar converts one character, switches the JIS width where needed and
// reports how many bytes it used, so the loop does not split a double-byte character.
void BlockWriter::WriteMarkup(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    for (size_t i = 0; i < text.size();) i += size_t(WriteChar(p + i, text.size() - i, out_, state_));
}

// With attribute set, the text goes between the quotes of a title: tags are left out, and
// single-byte characters are escaped one by one.
void BlockWriter::WriteText(const UnitText& t, bool attribute) {
    for (const Unit& u : t) {
        if (u.tag) {
            if (!attribute) WriteTag(u.tag);
            continue;
        }
        if (attribute && u.bytes.size() == 1) {
            std::string escaped;
            EscapeAttributeChar(u.bytes, escaped);
            // The escaped text bypasses WriteChar. In a JIS page still in double width, its ASCII
            // bytes would be read as halves of double-byte characters.
            ShiftSwitch(state_, out_, 1);
            out_ += escaped;
            continue;
        }
        WriteMarkup(u.bytes);
    }
}

// Reads length bytes as characters, stopping at end if the length claims more, and moves at behind
// them.
UnitText BlockWriter::ReadText(const uint8_t* s, size_t& at, size_t end, size_t length) {
    const size_t stop = std::min(end, at + length);
    UnitText t = TextUnits(View(s + at, stop - at));
    at = stop;
    return t;
}

// Reads flags, grade and surface, then the optional reading, the four attribute bytes, and the
// replacement with its own reading; returns the position behind them. The surface has no length
// that is used here: it runs until a reading, attribute or tag list mark. A word without a reading
// therefore needs its attributes behind it, or the text that follows would be taken into the
// surface.
size_t BlockWriter::ParseWord(const uint8_t* s, size_t at, size_t end, WordRecord& w) {
    // at: after FF EE.
    if (at + 2 > end) return end;
    w.flags = s[at];
    w.grade = int(s[at + 1]) - 1;
    at += 2;
    if (w.flags == kAttributeWordFlags) ++at;  // the length of the word
    while (at < end) {
        if (s[at] == kMark && at + 1 < end) {
            const uint8_t m = s[at + 1];
            if (m == kMarkReading || m == kMarkAttributes || m == kMarkTagList) break;
            if (m == kMarkTag && at + 2 < end) {
                w.surface.push_back(Unit{{}, s[at + 2]});
                ++w.tagsInside;
                at += 3;
                continue;
            }
            at += 2;
            continue;
        }
        // A lead byte directly before a mark counts as a single byte. Taken as a pair, it would
        // swallow the FF, and the mark's second byte would end up as text.
        const size_t n = platform::IsLeadByte(s[at]) && at + 1 < end && s[at + 1] != kMark ? 2 : 1;
        w.surface.push_back(Unit{std::string(View(s + at, n)), 0});
        at += n;
    }
    if (at + 2 < end && s[at] == kMark && s[at + 1] == kMarkReading) {
        const size_t n = s[at + 2];
        at += 3;
        const size_t stop = std::min(end, at + n);
        std::string reading(View(s + at, stop - at));
        at = stop;
        // Vowels are shortened before the reading is split, so an entity such as &ocirc; becomes
        // seven single-byte units.
        if (o_.romeOn) {
            w.reading = TextUnits(LongVowels(reading, o_.longVowel, form_ == HTMCONV_FORM_TOOLTIP));
            w.romanReading = true;
        } else {
            w.reading = TextUnits(reading);
        }
        if (at + 1 < end && s[at] == kMark && s[at + 1] == kMarkReadingEnd) at += 2;
    }
    if (at + 5 < end && s[at] == kMark && s[at + 1] == kMarkAttributes) {
        w.a0 = s[at + 2];
        w.a3 = s[at + 3];
        w.a4 = s[at + 4];
        w.a7 = s[at + 5];
        at += 6;
        // The replacement reading mark straight after the attributes stands for a word without a
        // replacement. It is skipped and replacement stays empty, which the choice of style tests
        // later. Otherwise a grade and a length come first.
        if (at + 1 < end && s[at] == kMark && s[at + 1] == kMarkReplacementReading) {
            at += 2;
        } else if (at + 1 < end) {
            w.replacementGrade = int(s[at]) - 1;
            const size_t n = s[at + 1];
            at += 2;
            w.replacement = ReadText(s, at, end, n);
            if (at + 2 < end && s[at] == kMark && s[at + 1] == kMarkReplacementReading) {
                const size_t r = s[at + 2];
                at += 3;
                w.replacementReading = ReadText(s, at, end, r);
            }
        }
    }
    return at;
}

// A word of a category the content check watches, while it runs.
bool BlockWriter::Watched(const WordRecord& w) const {
    return c_.check && c_.check->Active() && w.a3 >= 1 && w.a3 <= 5;
}

// Decides whether the surface is written with nothing added. A grade equal to the level is plain:
// at level 3, grade 3 passes and grade 4 does not. User words, and watched words that have a
// replacement, go on to the other writers whatever their grade. Roman output also takes words of
// grade 0 there while wordsOnly is 0.
bool BlockWriter::Plain(const WordRecord& w) const {
    if (w.a0 == kKindUserWord) return false;
    if (Watched(w) && !w.replacement.empty()) return false;
    if (w.grade > o_.level) return false;
    if (o_.romeOn && w.grade == 0 && o_.wordsOnly == 0) return false;
    return true;
}

// A user word's own setting in a7 comes before the content check's. With another value in a7, a
// user word is still tested as a watched one.
Mode BlockWriter::ReplacementMode(const WordRecord& w) const {
    if (w.a0 == kKindUserWord) {
        if (w.a7 == 1) return Mode::Replace;
        if (w.a7 == 2) return Mode::Contrast;
    }
    if (Watched(w)) {
        // Watched has already found c_.check to be set.
        const uint8_t handling = c_.check->Settings().wordHandling;
        if (handling == 1) return Mode::Contrast;
        if (handling == 2) return Mode::Replace;
    }
    return Mode::None;
}

// Returns the style whose bit is looked up in kMarkupTable. In contrast mode the surface comes
// first and the replacement behind it, each with its reading only if its grade is above the level.
// At level 2, a word of grade 4 with a reading and a replacement of grade 1 gets style 1: reading
// for the word, none for the replacement.
int BlockWriter::ChooseStyle(const WordRecord& w, Mode mode, UnitText& mask) const {
    const int level = o_.level;
    if (mode == Mode::Contrast) {
        if (!w.reading.empty() && level < w.grade) {
            if (w.replacement.empty()) return 2;
            if (!w.replacementReading.empty() && level < w.replacementGrade) return 0;
            return 1;
        }
        if (!w.replacement.empty() && !w.replacementReading.empty() && level < w.replacementGrade)
            return 3;
        return w.replacement.empty() ? 7 : 4;
    }
    if (mode == Mode::Replace) {
        if (!w.replacement.empty())
            return !w.replacementReading.empty() && level < w.replacementGrade ? 5 : 6;
        // With nothing to put in the word's place, mask gets one double-byte sign per unit, so two
        // characters give two signs. The caller has to use mask as the replacement, since style 6
        // writes the replacement row.
        for (const Unit& u : w.surface) {
            (void)u;
            mask.push_back(Unit{"\x81\x9C", 0});
        }
        return 6;
    }
    if (!w.reading.empty() && (level < w.grade || o_.romeOn)) return 2;
    return 7;
}

// Writes one double-byte space more than half the bytes by which the word exceeds its reading. A
// word of 4 bytes with a reading of 2 gives n = 1 and two spaces; a reading longer than the word
// still gives one.
void BlockWriter::Padding(const UnitText& word, const UnitText& reading) {
    const long n = (long(ByteString(word).size()) - long(ByteString(reading).size())) / 2;
    for (long i = 0; i <= std::max(0L, n); ++i) WriteMarkup("\x81\x40");
}

void BlockWriter::WritePiece(const WordRecord& w, int row, bool attribute) {
    const MarkupRow& r = kMarkupTable[row];
    switch (r.piece) {
        case Piece::Text: WriteMarkup(r.text); break;
        case Piece::Surface: WriteText(w.surface, attribute); break;
        case Piece::Reading: WriteText(w.reading, attribute); break;
        case Piece::Replacement: WriteText(w.replacement, attribute); break;
        case Piece::ReplacementReading: WriteText(w.replacementReading, attribute); break;
    }
}

void BlockWriter::WriteStyled(const WordRecord& original, int form, Mode mode) {
    // Markup around a word must not cut through the page's elements: the
    // tags inside the word go before it (those ahead of its first
    // character) or after it.
    WordRecord plain;
    // Tags are sorted by whether a character has been kept yet. In a surface of tag 1, a
    // character, tag 2 and a character, tag 1 is written before the markup and tag 2 after the
    // whole word.
    std::vector<int> before, after;
    if (original.tagsInside) {
        plain = original;
        plain.surface.clear();
        for (const Unit& u : original.surface) {
            if (!u.tag) plain.surface.push_back(u);
            else (plain.surface.empty() ? before : after).push_back(u.tag);
        }
        plain.tagsInside = 0;
        for (int t : before) WriteTag(t);
    }
    const WordRecord& w = original.tagsInside ? plain : original;
    UnitText mask;
    const int style = ChooseStyle(w, mode, mask);
    // Declared outside the block below because word may point at it until the rows are written.
    WordRecord masked;
    const WordRecord* word = &w;
    if (!mask.empty()) {
        masked = w;
        masked.replacement = mask;
        word = &masked;
    }
    auto row = [&](int r) {
        if (Row(r, style)) WritePiece(*word, r, false);
    };
    // Writes ruby markup only if the style also writes the reading it belongs to. Style 4 has row
    // 8 but not row 12, so its replacement appears without RUBY tags around it.
    auto both = [&](int r, int with) {
        if (Row(r, style) && Row(with, style)) WritePiece(*word, r, false);
    };
    if (form == HTMCONV_FORM_RUBY) {
        both(0, 4);
        row(1);
        both(2, 4);
        row(4);
        if (o_.romeOn && Row(1, style) && Row(4, style)) Padding(word->surface, word->reading);
        both(5, 4);
        row(7);
        both(8, 12);
        row(9);
        both(10, 12);
        row(12);
        if (o_.romeOn && Row(9, style) && Row(12, style))
            Padding(word->replacement, word->replacementReading);
        both(13, 12);
        row(15);
    } else if (form == HTMCONV_FORM_TOOLTIP) {
        // Rows 17 to 23 stand between the quotes of TITLE and are written as attribute text. Rows
        // 25 and 26 are the visible word and must not be escaped.
        for (int r = 16; r <= 27; ++r)
            if (Row(r, style)) WritePiece(*word, r, r > 16 && r < 24);
    } else {
        // No pairing is needed here: rows 3, 4 and 6 have the same styles, and so have rows 11, 12
        // and 14, so each parenthesis comes with its reading.
        for (int r : {1, 3, 4, 6, 7, 9, 11, 12, 14, 15}) row(r);
    }
    for (int t : after) WriteTag(t);
}

// Puts the reading in the word's place instead of beside it. In replace mode the replacement or
// the mask is shown and the original goes into a SPAN title; in contrast mode the replacement
// follows in brackets. forcedPlain turns off the replacing and with it the SPAN.
void BlockWriter::WriteHiragana(const WordRecord& w, bool forcedPlain, Mode mode) {
    const bool above = w.grade > o_.level;
    UnitText mask;
    // A replacement above the level is itself shown by its reading, if it has one.
    const UnitText& replacementText =
        o_.level < w.replacementGrade && !w.replacementReading.empty() ? w.replacementReading
                                                                       : w.replacement;
    const bool replace = mode == Mode::Replace && !forcedPlain;
    if (replace) {
        WriteMarkup("<SPAN TITLE=\"");
        WriteText(above ? w.reading : w.surface, true);
        WriteMarkup("\">");
    }
    const UnitText* text = &w.surface;
    if (replace) {
        if (w.replacement.empty()) {
            for (const Unit& u : w.surface) {
                (void)u;
                mask.push_back(Unit{"\x81\x9C", 0});
            }
            text = &mask;
        } else {
            text = &replacementText;
        }
    } else if (above || (o_.romeOn && o_.wordsOnly == 0 && w.grade == 0)) {
        if (!w.reading.empty()) text = &w.reading;
    }
    if (w.tagsInside && text != &w.surface) {
        // The word's tags keep their places, counted in units.
        size_t k = 0;
        // For a surface of character, tag 5, character and a reading of four units, the first unit
        // is written, then tag 5, then the other three.
        for (const Unit& u : *text) {
            while (k < w.surface.size() && w.surface[k].tag) WriteTag(w.surface[k++].tag);
            WriteText(UnitText{u});
            ++k;
        }
        // A text shorter than the surface leaves tags behind; they are written here so that the
        // page's elements stay complete.
        for (; k < w.surface.size(); ++k)
            if (w.surface[k].tag) WriteTag(w.surface[k].tag);
    } else {
        WriteText(*text);
    }
    if (mode == Mode::Contrast) {
        WriteMarkup("\x81\x79");
        WriteText(replacementText);
        WriteMarkup("\x81\x7A");
    } else if (replace) {
        WriteMarkup("</SPAN>");
    }
}

void BlockWriter::WriteWord(const WordRecord& w) {
    if (Plain(w)) {
        WriteText(w.surface);
        return;
    }
    // A word with other flags takes the hiragana form whatever the options say, so no RUBY or SPAN
    // tags are put around it.
    const bool forcedPlain = w.flags != kWordFlags;
    const int form = forcedPlain ? HTMCONV_FORM_HIRAGANA : o_.form;
    const Mode mode = ReplacementMode(w);
    if (form == HTMCONV_FORM_HIRAGANA || form == HTMCONV_FORM_SPACED)
        WriteHiragana(w, forcedPlain, mode);
    else
        WriteStyled(w, form, mode);
}

size_t BlockWriter::Render(const uint8_t* s, size_t size) {
    form_ = o_.form;
    if (size < 4 || s[0] != kMark || s[1] != kMarkBlockStart) return 0;
    // The block's end and its tag list.
    const uint8_t* endMark = nullptr;
    for (size_t i = 2; i + 1 < size; ++i) {
        if (s[i] == kMark && s[i + 1] == kMarkBlockEnd) {
            endMark = s + i;
            break;
        }
    }
    // With 0 as the result RenderStream stops, because without an end mark the start of the next
    // block is unknown.
    if (!endMark) return 0;
    const size_t blockEnd = size_t(endMark - s);
    size_t listAt = blockEnd;
    // The tag list starts at the last FF EA before the end: tag texts hold
    // no FF EA, the run string may hold one only as a tag list mark.
    for (size_t i = blockEnd; i-- > 2;) {
        if (s[i] == kMark && s[i + 1] == kMarkTagList) {
            listAt = i;
            break;
        }
    }
    // The run string names tags by number but the list lies behind it, so the list is read first.
    // Without a list, listAt equals blockEnd and the loop does not run.
    for (size_t i = listAt + 2; i + 1 < blockEnd;) {
        if (s[i] == kMark && s[i + 1] == kMarkTagStart) {
            size_t j = i + 2;
            while (j + 1 < blockEnd && !(s[j] == kMark && s[j + 1] == kMarkTagEnd)) ++j;
            tags_.push_back(View(s + i + 2, j - i - 2));
            i = j + 2;
        } else {
            ++i;
        }
    }
    // The run string begins behind the start mark and two more bytes, and ends where the tag list
    // begins. Known marks are handled by kind; others are skipped as two bytes.
    for (size_t at = 4; at < listAt;) {
        const uint8_t b = s[at];
        if (b == kMark && at + 1 < listAt) {
            const uint8_t m = s[at + 1];
            if (m == kMarkTag && at + 2 < listAt) {
                WriteTag(s[at + 2]);
                at += 3;
            } else if (m == kMarkBoundary) {
                // A word boundary becomes visible only in the spaced form: an ASCII blank in Roman
                // text, a double-byte space otherwise.
                if (o_.form == HTMCONV_FORM_SPACED) {
                    if (o_.romeOn) {
                        ShiftSwitch(state_, out_, 1);
                        out_ += ' ';
                    } else {
                        WriteMarkup("\x81\x40");
                    }
                }
                at += 2;
            } else if (m == kMarkWord) {
                WordRecord w;
                at = ParseWord(s, at + 2, listAt, w);
                WriteWord(w);
            } else {
                at += 2;
            }
            continue;
        }
        if (platform::IsLeadByte(b) && at + 1 < listAt && s[at + 1] != kMark) {
            // Roman text in the spaced form gets ASCII punctuation in place of these two
            // double-byte signs.
            if (o_.romeOn && o_.form == HTMCONV_FORM_SPACED && b == 0x81 &&
                (s[at + 1] == 0x42 || s[at + 1] == 0x41)) {
                ShiftSwitch(state_, out_, 1);
                out_ += s[at + 1] == 0x42 ? '.' : ',';
            } else {
                WriteMarkup(View(s + at, 2));
            }
            at += 2;
            continue;
        }
        // From here on single bytes go out without WriteChar, so the width has to be set first.
        // The order of the tests matters: in an EUC page A1 and A4 keep their katakana form behind
        // 8E, while in the other encodings they become a full stop and a comma before the katakana
        // range is tested.
        ShiftSwitch(state_, out_, 1);
        if (state_.encoding == kEncodingEuc && b >= 0xA1) {
            out_ += char(0x8E);
            out_ += char(b);
        } else if (b == 0xA1) {
            out_ += '.';
        } else if (b == 0xA4) {
            out_ += ',';
        } else if (state_.encoding == kEncodingJis && b >= 0xA1 && b <= 0xDF) {
            // Half-width katakana in a JIS page: its shift and back.
            out_ += "\x1B(I";
            // B1 is written as 31 in the seven-bit katakana set. The sequence behind it returns to
            // ASCII, so the width is still 1 and state_ needs no change.
            out_ += char(b - 0x80);
            out_ += "\x1B(B";
        } else {
            out_ += char(b);
        }
        ++at;
    }
    return blockEnd + 2;
}

int RenderStream(HtmConvContext& c, const RenderOptions& o, const DocTable& table, size_t doc,
                 size_t begin, size_t end, std::string& out) {
    // An encoding left undecided between Shift-JIS and EUC is written as EUC, an unknown one as
    // Shift-JIS. Output starts in single width.
    OutputState state{table.docs[doc].encoding == kEncodingUnknown ||
                              table.docs[doc].encoding == kEncodingSjisOrEuc
                          ? (table.docs[doc].encoding == kEncodingSjisOrEuc ? kEncodingEuc
                                                                             : kEncodingShiftJis)
                          : table.docs[doc].encoding,
                      1};
    for (size_t at = begin; at < end;) {
        BlockWriter writer(c, o, table, doc, out, state);
        const size_t used = writer.Render(c.firstPass.data + at, end - at);
        if (!used) break;
        at += used;
    }
    // A JIS page may end in double width; this returns it to single, so that text appended later
    // is read as ASCII.
    ShiftSwitch(state, out, 1);
    return 0;
}

}  // namespace kelva::htmconv
