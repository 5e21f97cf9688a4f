// The builder's input readers and its tree of cells. Keys arrive sorted, so
// a new key can only branch off the path of the previous one.
#include <cstring>

#include "index_builder.h"
#include "platform/byte_order.h"

namespace kelva::trie::builder {

namespace {

// Reads records from a text or binary stream and grows a tree of cells from their sorted keys.
// ReadRecord yields a record, CheckRecord judges it against the tree without changing it, and
// InsertRecord may only be given keys that passed, because it relies on their order and character
// range. The insertion compares a key with t.path alone, the cells of the key before it, and adds
// new cells at the end of sibling lists. Cells name each other by index into t.cell, and these
// numbers stay valid when the vector grows.
constexpr size_t kMaxTextLine = 4094;
constexpr size_t kMaxBinaryRecord = 4096;

uint32_t Little(const unsigned char* p, int size) {
    return size == 1 ? p[0] : kelva::platform::LoadLe16(p);
}

int FormatError() {
    Say("data_format error\n");
    return -1;
}

int ReadText(std::FILE* in, uint64_t& position, Record& r) {
    std::string line;
    int ch;
    const uint64_t start = position;
    while ((ch = std::getc(in)) != EOF) {
        line.push_back(static_cast<char>(ch));
        if (line.size() > kMaxTextLine) return FormatError();
        if (ch == '\n') break;
    }
    position += line.size();
    if (std::ferror(in)) return FormatError();
    // Only the end of the input leaves the line empty. A blank line still holds its newline, so it
    // goes on to the missing-tab error.
    if (line.empty()) return 0;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
        Say("Warning no key data seperator **%s", line.c_str());
        return FormatError();
    }
    r.key.assign(line, 0, tab);
    r.data.clear();
    // The data itself stays in the input and only its place is kept. With start 100 and the line
    // "ab", tab, "x", newline, tab is 2, the offset is 103 and position has moved to 105.
    r.offset = start + tab + 1;
    return 1;
}

int ReadBinary(std::FILE* in, int f, uint64_t& position, Record& r) {
    unsigned char head[2];
    size_t got = std::fread(head, 1, size_t(f), in);
    if (got == 0 && !std::ferror(in)) return 0;
    if (got != size_t(f)) return FormatError();
    const uint32_t total = Little(head, f);
    // total counts the whole record including this field. The smallest holds two length fields and
    // the key length byte, 3 bytes for f = 1 and 5 for f = 2; the upper bound keeps the read
    // within body.
    if (total < uint32_t(1 + 2 * f) || total > kMaxBinaryRecord) return FormatError();
    unsigned char body[kMaxBinaryRecord];
    const size_t rest = total - f;
    if (std::fread(body, 1, rest, in) != rest) return FormatError();
    const size_t keyLength = body[0];
    // The key length has to be checked first, or the data length would be read from beyond the
    // bytes just filled. With f = 1, a 2-byte key and 4 data bytes, total is 9, rest is 8 and 1 +
    // 2 + 1 + 4 matches it.
    if (1 + keyLength + f > rest) return FormatError();
    const uint32_t dataLength = Little(body + 1 + keyLength, f);
    if (1 + keyLength + f + dataLength != rest) return FormatError();
    r.key.assign(reinterpret_cast<const char*>(body + 1), keyLength);
    r.data.assign(reinterpret_cast<const char*>(body + 1 + keyLength + f), dataLength);
    r.offset = position;
    position += total;
    return 1;
}

// The key as characters, ending with the terminator 0.
std::vector<uint16_t> Characters(const KTTree& t, const std::string& key) {
    std::vector<uint16_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    if (t.keyCharType == TWO_BYTE) {
        for (size_t i = 0; i + 1 < key.size(); i += 2)
            out.push_back(kelva::platform::LoadBe16(p + i));
    } else {
        for (size_t i = 0; i < key.size(); ++i) out.push_back(p[i]);
    }
    out.push_back(0);
    return out;
}

uint32_t NewCell(KTTree& t, uint16_t character, bool hasTail, std::string tail,
                 std::string records) {
    Cell c;
    c.character = character;
    c.hasTail = hasTail;
    c.tail = std::move(tail);
    c.records = std::move(records);
    t.cell.push_back(std::move(c));
    ++t.cells;
    ++t.cellsWithData;
    // hasTail with an empty tail is a valid leaf: the key ends right after this cell's character.
    if (hasTail) {
        ++t.cellsWithTail;
        t.tailBytes += t.cell.back().tail.size() + 1;
    }
    return static_cast<uint32_t>(t.cell.size() - 1);
}

// Appends a cell as the last child of parent (0: the root list).
void Attach(KTTree& t, uint32_t parent, uint32_t child) {
    if (parent == 0) {
        if (t.rootLast)
            t.cell[t.rootLast].sibling = child;
        else
            t.rootFirst = child;
        t.rootLast = child;
        return;
    }
    Cell& p = t.cell[parent];
    if (p.lastChild) {
        t.cell[p.lastChild].sibling = child;
    } else {
        p.child = child;
        ++t.cellsWithNext;
    }
    p.lastChild = child;
}

uint32_t InnerCell(KTTree& t, uint16_t character) {
    Cell c;
    c.character = character;
    t.cell.push_back(std::move(c));
    ++t.cells;
    return static_cast<uint32_t>(t.cell.size() - 1);
}

}  // namespace

int ReadRecord(std::FILE* in, const Settings& s, uint64_t& position, Record& r) {
    return s.dataType == TEXT_DATA ? ReadText(in, position, r)
                                   : ReadBinary(in, s.binaryField, position, r);
}

Verdict CheckRecord(const KTTree& t, const Settings& s, uint64_t number, const std::string& key,
                    size_t inlineSize) {
    if (key.empty()) return Verdict::Skip;
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    const size_t step = t.keyCharType == TWO_BYTE ? 2 : 1;
    for (size_t i = 0; i < key.size(); i += step) {
        // A two-byte key of odd length ends in half a character.
        uint32_t c =
            step == 2 ? (i + 1 < key.size() ? uint32_t(p[i]) << 8 | p[i + 1] : p[i]) : p[i];
        if (c < t.begin || c > t.end || (step == 2 && i + 1 >= key.size())) {
            Say("Unpermissible character at line %d %x %s\n", int(number), c, key.c_str());
            return Verdict::Fail;
        }
    }
    if (int(inlineSize) != s.dataLength) {
        Say("Abnormal data set at line %d key %s size %d\n", int(number), key.c_str(),
            int(inlineSize));
        return Verdict::Fail;
    }
    if (t.recordsAccepted > 0) {
        // Bytes compare as unsigned, and on a tie the shorter key must come first, so "ab"
        // precedes "abc". Equal keys pass, which lets one key gather several records.
        const size_t n = std::min(key.size(), t.previousKey.size());
        int order = std::memcmp(key.data(), t.previousKey.data(), n);
        if (order < 0 || (order == 0 && key.size() < t.previousKey.size())) {
            Say("Abnormal key order at %d %s %s\n", int(number), t.previousKey.c_str(),
                key.c_str());
            return Verdict::Fail;
        }
    }
    return Verdict::Accept;
}

void InsertRecord(KTTree& t, const std::string& key, const std::string& inlineRecord) {
    const std::vector<uint16_t> k = Characters(t, key);
    const size_t charSize = t.keyCharType == TWO_BYTE ? 2 : 1;
    for (uint16_t c : k) {
        if (c) ++t.frequency[c];
    }
    ++t.terminatorFrequency;
    t.totalKeyLength += key.size();
    ++t.recordsAccepted;
    t.dataBytes += inlineRecord.size();
    t.previousKey = key;

    // The last cell of the path is a leaf, so a match that reaches it returns from inside the
    // loop. Leaving by the break, or with an empty path, means the key needs a new branch.
    size_t d = 0;
    for (; d < t.path.size(); ++d) {
        Cell& c = t.cell[t.path[d]];
        if (c.character != k[d]) break;
        if (k[d] == 0) {  // the same key again
            c.records += inlineRecord;
            return;
        }
        if (!c.hasTail) continue;
        const std::string rest = key.substr((d + 1) * charSize);
        if (rest == c.tail) {
            c.records += inlineRecord;
            return;
        }
        // Turn the tail into cells down to the first difference.
        const std::string oldTail = std::move(c.tail);
        // Everything needed from c is taken before new cells are made: adding to t.cell may move
        // the vector and leave the reference dangling.
        std::string oldRecords = std::move(c.records);
        c.tail.clear();
        c.records.clear();
        c.hasTail = false;
        --t.cellsWithTail;
        --t.cellsWithData;
        t.tailBytes -= oldTail.size() + 1;
        // For "abc" followed by "abd", cell a holds the tail "bc" and rest is "bd", so n becomes
        // 1. Cell b is added under a, then leaves c and d under b, and the path ends as a, b, d.
        size_t n = 0;
        while (n + charSize <= oldTail.size() && n + charSize <= rest.size() &&
               oldTail.compare(n, charSize, rest, n, charSize) == 0)
            n += charSize;
        t.path.resize(d + 1);
        uint32_t parent = t.path[d];
        auto charAt = [&](const std::string& text, size_t pos) -> uint16_t {
            // Past the end counts as the terminator, so when "ab" is followed by "abc" the older
            // key gets a terminator cell to keep its records.
            if (pos >= text.size()) return 0;
            const auto* b = reinterpret_cast<const unsigned char*>(text.data()) + pos;
            return charSize == 2 ? kelva::platform::LoadBe16(b) : b[0];
        };
        for (size_t i = 0; i < n; i += charSize) {
            uint32_t inner = InnerCell(t, charAt(oldTail, i));
            Attach(t, parent, inner);
            t.path.push_back(inner);
            parent = inner;
        }
        const uint16_t oldChar = charAt(oldTail, n), newChar = charAt(rest, n);
        uint32_t oldCell =
            NewCell(t, oldChar, oldChar != 0,
                    oldChar ? oldTail.substr(n + charSize) : std::string(), std::move(oldRecords));
        uint32_t newCell =
            NewCell(t, newChar, newChar != 0, newChar ? rest.substr(n + charSize) : std::string(),
                    inlineRecord);
        Attach(t, parent, oldCell);
        Attach(t, parent, newCell);
        t.path.push_back(newCell);
        return;
    }
    // The key branches off at depth d.
    const uint16_t c = k[d];
    uint32_t cell =
        NewCell(t, c, c != 0, c ? key.substr((d + 1) * charSize) : std::string(), inlineRecord);
    // At depth 0 the cell joins the root list. Sorted input makes its character the largest in the
    // list, so appending keeps siblings in ascending order.
    Attach(t, d == 0 ? 0 : t.path[d - 1], cell);
    t.path.resize(d);
    t.path.push_back(cell);
}

}  // namespace kelva::trie::builder
