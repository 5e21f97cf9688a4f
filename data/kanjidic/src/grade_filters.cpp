/*
 * Turns the kanji dictionary's XML into lookup tables keyed by CP932 code. The parser cuts out one
 * character block at a time by plain text search, converts its JIS row and cell to a code and
 * keeps the two ratings as numbers. The filter builder then takes that list once per kind and
 * writes a fixed-size index whose slots point into a packed run of labelled texts. The two steps
 * share no state but the list passed between them.
 */
#include "grade_filters.h"

#include <stdexcept>

namespace kelva::data {

namespace {

constexpr uint16_t kFirstCode = 0x889F;
constexpr uint16_t kLastCode = 0xEAA4;

// The text between <tag> and </tag> (or <tag attributes>) inside block.
std::string_view Field(std::string_view block, std::string_view open, std::string_view close) {
    // The opening text may stop before its ">", as the jis208 one does, so the content starts
    // after the next ">" and other attributes are skipped.
    const size_t at = block.find(open);
    if (at == std::string_view::npos) return {};
    const size_t start = block.find('>', at);
    const size_t end = block.find(close, start);
    if (start == std::string_view::npos || end == std::string_view::npos) return {};
    return block.substr(start + 1, end - start - 1);
}

// Empty text or any non-digit gives 0, which the callers take as "no rating" or as a row or cell
// out of range.
int Number(std::string_view s) {
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// Two rows share a lead byte, the odd row taking the lower trail bytes. Row 16, cell 1: j1 is 0x30
// and j2 0x21, giving 0x18 + 0x70 = 0x88 and 0x21 + 0x7E = 0x9F, so 0x889F. The 0x20/0x1F choice
// skips trail byte 0x7F, and 0xB0 moves rows from 63 on to lead bytes from 0xE0.
uint16_t CodeOfRowCell(int row, int cell) {
    const int j1 = row + 0x20, j2 = cell + 0x20;
    int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    int s2 = j2 + (j1 & 1 ? (j2 > 0x5F ? 0x20 : 0x1F) : 0x7E);
    return uint16_t(s1 << 8 | s2);
}

std::vector<KanjiGrades> ParseKanjiDictionary(std::string_view xml) {
    if (xml.find("<kanjidic2>") == std::string_view::npos)
        throw std::runtime_error("not the kanji dictionary: no <kanjidic2> element");
    std::vector<KanjiGrades> out;
    size_t at = 0;
    while ((at = xml.find("<character>", at)) != std::string_view::npos) {
        const size_t end = xml.find("</character>", at);
        if (end == std::string_view::npos) throw std::runtime_error("a <character> is not closed");
        std::string_view block = xml.substr(at, end - at);
        at = end;
        std::string_view jis = Field(block, "<cp_value cp_type=\"jis208\"", "</cp_value>");
        // "1-16-01": plane, row, cell.
        const size_t d1 = jis.find('-'), d2 = jis.rfind('-');
        if (jis.empty() || d1 == d2) continue;
        const int row = Number(jis.substr(d1 + 1, d2 - d1 - 1));
        const int cell = Number(jis.substr(d2 + 1));
        if (row < 1 || row > 94 || cell < 1 || cell > 94) continue;
        KanjiGrades k;
        k.code = CodeOfRowCell(row, cell);
        k.grade = Number(Field(block, "<grade>", "</grade>"));
        k.jlpt = Number(Field(block, "<jlpt>", "</jlpt>"));
        out.push_back(k);
    }
    if (out.empty()) throw std::runtime_error("the kanji dictionary lists no JIS X 0208 kanji");
    return out;
}

FilterFiles MakeFilter(const std::vector<KanjiGrades>& kanji, int kind) {
    static const char* const kDigits[] = {"１", "２", "３", "４", "５", "６"};
    FilterFiles f;
    // One zeroed slot per code, 25094 × 5 = 125470 bytes. A slot left at zero means the code has
    // no entry.
    f.index.assign(size_t(kLastCode - kFirstCode + 1) * 5, '\0');
    for (const KanjiGrades& k : kanji) {
        if (k.code < kFirstCode || k.code > kLastCode) continue;
        const char* label = nullptr;
        if (kind == 1) {
            if (k.grade >= 1 && k.grade <= 6)
                label = kDigits[k.grade - 1];
            else if (k.grade == 8)
                label = "中";
        } else if (k.jlpt >= 1 && k.jlpt <= 4) {
            label = kDigits[k.jlpt - 1];
        }
        if (!label) continue;
        const std::string text = std::string{char(k.code >> 8), char(k.code & 0xFF)} + ":" + label;
        const size_t slot = size_t(k.code - kFirstCode) * 5;
        const size_t offset = f.data.size();
        f.index[slot] = 1;
        // The offset is stored lowest byte first, behind the slot's flag byte.
        for (int i = 0; i < 4; ++i) f.index[slot + 1 + i] = char((offset >> (8 * i)) & 0xFF);
        // One length byte is enough: the text is a two-byte code, a colon and one label character.
        f.data += char(text.size());
        f.data += text;
        ++f.entries;
    }
    return f;
}

}  // namespace kelva::data
