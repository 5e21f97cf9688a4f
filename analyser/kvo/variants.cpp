/*
 * Turns a short Shift-JIS text into a list of costed spelling variants by means of rule tables
 * read from files. rule_tables_load fills a VariantTables, which generate_variants then only
 * reads. There Mark wraps runs of one script in a mark and "$", Expand applies the rule rows
 * inside those runs and branches the text, and Reexpand takes the marks out again and turns codes
 * back into spellings; the results are then sorted by cost. A table that failed to load stays
 * absent, and the mode bits that depend on it are dropped, so the other scripts go on working.
 */
#include "variants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/stdio_stream.h"

namespace kelva::kvo {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// The lines of a text without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    // A line end at the close of the text adds no empty line, while empty lines further up are
    // kept: "a\r\n\nb" gives "a", "" and "b".
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Binary mode leaves the bytes as they are, so Lines has to drop the "\r" itself. The content is
// appended to out, which the caller hands over empty.
int ReadFile(const std::string& name, std::string& out) {
    std::FILE* f = kelva::platform::OpenStream(name, "rb");
    if (!f) return VARIANT_OPEN;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One rule item token; false on a format error.
bool ParseItem(const std::string& token, int& cost, RuleItem& item) {
    size_t at = 0;
    while (at < token.size() && IsDigit(token[at])) ++at;
    if (at > 0) {
        // Digits at the start must be a cost: "1a" is a format error, while "10:1a" has the
        // pattern "1a".
        if (at >= token.size() || token[at] != ':') return false;
        cost = std::atoi(token.substr(0, at).c_str());
        ++at;
    }
    item.cost = cost;
    if (at < token.size() && token[at] == '(') {
        size_t close = token.find(')', at);
        if (close == std::string::npos) return false;
        item.before = token.substr(at + 1, close - at - 1);
        at = close + 1;
    }
    // The pattern runs to the next "(" or to the end of the token; what follows the closing ")" is
    // not looked at.
    size_t open = token.find('(', at);
    item.pattern = token.substr(at, open == std::string::npos ? std::string::npos : open - at);
    if (open != std::string::npos) {
        size_t close = token.find(')', open);
        if (close == std::string::npos) return false;
        item.after = token.substr(open + 1, close - open - 1);
    }
    // MatchRule passes over an emptied pattern, but Expand can still put it in as an alternative,
    // which deletes the matched piece. The limits below count bytes, so a two-byte character uses
    // up two.
    if (!item.pattern.empty() && item.pattern[0] == '@') item.pattern.clear();
    return item.before.size() <= kPatternMax && item.pattern.size() <= kPatternMax &&
           item.after.size() <= kAfterMax;
}

// "*" matches any one byte but a run end.
bool MatchAt(const std::string& text, size_t at, const std::string& pattern) {
    // Tested first, so that the loop reads no byte past the end of the text.
    if (at + pattern.size() > text.size()) return false;
    for (size_t k = 0; k < pattern.size(); ++k) {
        char t = text[at + k];
        // A literal "$" in a pattern does match a run end, so a context can tie a rule to the end
        // of a run, while "*" cannot reach over it.
        if (pattern[k] == '*' ? t == '$' : t != pattern[k]) return false;
    }
    return true;
}

// The rule item that matches at the place, as (row, item), or null.
const RuleRow* MatchRule(const RuleTable& table, const std::string& marked, size_t at,
                         size_t* itemOut) {
    // The first fit wins, by row and then by item, so file order sets the priority and a longer
    // pattern gets no preference. itemOut is written only on a match.
    for (const RuleRow& row : table) {
        for (size_t k = 0; k < row.count && k < row.items.size(); ++k) {
            const RuleItem& item = row.items[k];
            if (item.pattern.empty() || !MatchAt(marked, at, item.pattern)) continue;
            // The size test keeps the subtraction from wrapping below zero. The context is
            // compared with the marked text, so a before of "^" can tie a rule to the start of a
            // run.
            if (item.before.size() > at || !MatchAt(marked, at - item.before.size(), item.before))
                continue;
            if (!item.after.empty() && !MatchAt(marked, at + item.pattern.size(), item.after))
                continue;
            *itemOut = k;
            return &row;
        }
    }
    return nullptr;
}

// The Shift-JIS lead byte ranges; the gap from 0xA0 to 0xDF holds the single-byte katakana.
bool Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
// Takes the whole row of lead byte 0x83, so the Greek letters there count too, and the long vowel
// mark 0x815B.
bool Katakana(const std::string& s, size_t i) {
    return i + 1 < s.size() && ((unsigned char)s[i] == 0x83 ||
                                ((unsigned char)s[i] == 0x81 && (unsigned char)s[i + 1] == 0x5B));
}
bool Kanji(const std::string& s, size_t i) {
    unsigned char c = (unsigned char)s[i];
    return i + 1 < s.size() && ((c >= 0x88 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
}
// Lead byte 0x82 also carries the full-width digits and Latin letters, so these join a hiragana
// run.
bool Hiragana(const std::string& s, size_t i) {
    return i + 1 < s.size() && (unsigned char)s[i] == 0x82;
}
// A lead byte that ends the text counts as one byte, so a caller that steps by this length stays
// within the string.
size_t CharLength(const std::string& s, size_t i) {
    return Lead((unsigned char)s[i]) && i + 1 < s.size() ? 2 : 1;
}

// With a table A row that maps アイ to "ab", and katakana and kanji both on, アイ漢 becomes
// "K^ab$C^漢$". The three classes differ in their lead bytes, so no character fits two kinds of
// run.
std::string Mark(const std::string& text, int mode, const VariantTables& t) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if ((mode & VARIANT_KATAKANA) && Katakana(text, i)) {
            out += "K^";
            while (i < text.size() && Katakana(text, i)) {
                // Rows come longest pattern first, so the first one that fits is the longest
                // match. A character without a row goes in as its own two bytes.
                auto row = std::find_if(t.a->begin(), t.a->end(), [&](const TwoColumnRow& r) {
                    return !r.pattern.empty() && text.compare(i, r.pattern.size(), r.pattern) == 0;
                });
                if (row != t.a->end()) {
                    out += row->code;
                    i += row->pattern.size();
                } else {
                    out.append(text, i, 2);
                    i += 2;
                }
            }
            out += "$";
            continue;
        }
        // Takes one whole run if its mode is on and a character of the class stands at i. It moves
        // i by reference, so after a true return the outer loop resumes behind the run.
        auto run = [&](bool on, bool (*in)(const std::string&, size_t), const char* mark) {
            if (!on || !in(text, i)) return false;
            out += mark;
            while (i < text.size() && in(text, i)) {
                out.append(text, i, 2);
                i += 2;
            }
            out += "$";
            return true;
        };
        if (run(mode & VARIANT_KANJI, Kanji, "C^") || run(mode & VARIANT_HIRAGANA, Hiragana, "H^"))
            continue;
        size_t n = CharLength(text, i);
        out.append(text, i, n);
        i += n;
    }
    return out;
}

// Variant 0 takes the matched pattern at each match and keeps cost 0. Alternatives branch from it
// alone, so each of the others departs from it at one match and carries just that item's cost.
// With the row "a 20:b", "K^ab$" gives "K^ab$" at 0, "K^aa$" at 10 and "K^bb$" at 20.
std::vector<Variant> Expand(const std::string& marked, const VariantTables& t) {
    std::vector<Variant> variants{Variant{}};
    auto appendAll = [&](const std::string& piece) {
        for (Variant& v : variants) v.text += piece;
    };
    size_t i = 0;
    while (i < marked.size()) {
        const RuleTable* table = nullptr;
        if (i + 1 < marked.size() && marked[i + 1] == '^') {
            char m = marked[i];
            table = m == 'K' ? &*t.c : m == 'C' ? &*t.d : m == 'H' ? &*t.e : nullptr;
        }
        if (!table) {
            // Stepping by whole characters keeps a trail byte equal to "K", "C" or "H" from being
            // taken for a mark.
            size_t n = CharLength(marked, i);
            appendAll(marked.substr(i, n));
            i += n;
            continue;
        }
        const bool katakana = marked[i] == 'K';
        appendAll(marked.substr(i, 2));
        i += 2;
        while (i < marked.size() && marked[i] != '$' && variants.size() < kVariantsMax) {
            size_t k = 0;
            if (const RuleRow* row = MatchRule(*table, marked, i, &k)) {
                const RuleItem& matched = row->items[k];
                std::vector<Variant> copies;
                for (size_t j = 0; j < row->items.size(); ++j) {
                    // The copies join variants only after this loop, so both sizes are added to
                    // hold the total at kVariantsMax.
                    if (j == k || variants.size() + copies.size() >= kVariantsMax) continue;
                    copies.push_back({variants[0].cost + row->items[j].cost,
                                      variants[0].text + row->items[j].pattern});
                }
                // Comes after the copies are made, because they need variants[0].text as it stood
                // in front of the match.
                appendAll(matched.pattern);
                // Variant 0 must stay in front as the base for the next match. Among equal costs
                // this also puts the alternatives of later matches first.
                variants.insert(variants.begin() + 1, copies.begin(), copies.end());
                i += matched.pattern.size();
            } else {
                // Codes from table A can be single bytes, so a katakana run is stepped byte by
                // byte.
                size_t n = katakana ? 1 : CharLength(marked, i);
                appendAll(marked.substr(i, n));
                i += n;
            }
        }
        if (i < marked.size() && marked[i] == '$') {
            appendAll("$");
            ++i;
        } else {
            break;  // the variant limit: the expansion ends here
        }
    }
    return variants;
}

// Rebuilds the variants' texts: marks dropped, "#x" as x, single-byte
// codes spelled through table B (one text per matching row).
std::vector<Variant> Reexpand(const std::vector<Variant>& variants, bool katakana,
                              const TwoColumnTable* b) {
    std::vector<Variant> out;
    // Counted over all variants together: once kExpansionNodesMax extra branches are made, further
    // codes take just their first row.
    size_t nodes = 0;
    for (const Variant& v : variants) {
        std::vector<std::string> texts{std::string()};
        const std::string& s = v.text;
        size_t i = 0;
        while (i < s.size()) {
            unsigned char c = (unsigned char)s[i];
            // Two-byte characters are copied whole before the other tests, so a trail byte is not
            // read as a code or a mark.
            if (Lead(c) && i + 1 < s.size()) {
                for (std::string& x : texts) x.append(s, i, 2);
                i += 2;
            } else if (c == '#' && i + 1 < s.size()) {
                for (std::string& x : texts) x.push_back(s[i + 1]);
                i += 2;
            } else if (c == '$') {
                ++i;
            } else if (i + 1 < s.size() && s[i + 1] == '^' && (c == 'K' || c == 'C' || c == 'H')) {
                i += 2;
            } else {
                std::vector<const TwoColumnRow*> rows;
                if (katakana && b)
                    for (const TwoColumnRow& r : *b)
                        if (r.code.size() == 1 && r.code[0] == s[i]) rows.push_back(&r);
                if (rows.empty()) {
                    for (std::string& x : texts) x.push_back(s[i]);
                } else {
                    std::vector<std::string> next;
                    for (const std::string& x : texts) {
                        for (size_t r = 0; r < rows.size(); ++r) {
                            // The first row is exempt from both limits, so every text goes on with
                            // at least one spelling. Two texts and two rows give four texts and
                            // add 2 to nodes.
                            if (r > 0 && (nodes >= kExpansionNodesMax ||
                                          next.size() + out.size() >= kVariantsMax))
                                break;
                            if (r > 0) ++nodes;
                            next.push_back(x + rows[r]->pattern);
                        }
                    }
                    texts.swap(next);
                }
                ++i;
            }
        }
        for (std::string& x : texts) {
            if (out.size() >= kVariantsMax) return out;
            out.push_back({v.cost, std::move(x)});
        }
    }
    return out;
}

}  // namespace

int ReadTwoColumnTable(const std::string& text, TwoColumnTable& out) {
    out.clear();
    for (const std::string& line : Lines(text)) {
        if (line.empty()) continue;
        size_t i = 0;
        while (i < line.size() && Blank(line[i])) ++i;
        if (i < line.size() && line[i] == '#') continue;
        size_t end = i;
        while (end < line.size() && !Blank(line[end])) ++end;
        // A pattern needs a blank behind it, so a line that stops right after its pattern is a
        // format error.
        if (end >= line.size()) return VARIANT_FORMAT;
        TwoColumnRow row{line.substr(i, end - i), {}};
        i = end;
        while (i < line.size() && Blank(line[i])) ++i;
        end = i;
        // A "#" ends the code unless the code begins with it ("#x" is a byte).
        while (end < line.size() && !Blank(line[end]) && (end == i || line[end] != '#')) ++end;
        // "b#note" gives the code "b", while "#x" stays whole; the rest of the line is ignored.
        row.code = line.substr(i, end - i);
        if (row.pattern.size() > kPatternMax || row.code.size() > kPatternMax)
            return VARIANT_FORMAT;
        out.push_back(std::move(row));
    }
    std::stable_sort(out.begin(), out.end(), [](const TwoColumnRow& x, const TwoColumnRow& y) {
        return x.pattern.size() > y.pattern.size();
    });
    return 0;
}

int ReadRuleTable(const std::string& text, RuleTable& out) {
    out.clear();
    for (const std::string& line : Lines(text)) {
        RuleRow row;
        bool counted = false;
        int cost = 10;
        size_t i = 0;
        while (true) {
            while (i < line.size() && Blank(line[i])) ++i;
            if (i >= line.size() || line[i] == '#') break;
            size_t end = i;
            while (end < line.size() && !Blank(line[end])) ++end;
            std::string token = line.substr(i, end - i);
            i = end;
            if (token == ";") {
                // Items behind ";" can be put in but not matched: "a b ; c" sets count to 2, so a
                // may become c, but a c in the text starts nothing. With several ";" the last one
                // decides.
                row.count = row.items.size();
                counted = true;
                continue;
            }
            RuleItem item;
            // The cost carries over within the row: "a 20:b c 5:d" gives 10, 20, 20 and 5. An item
            // beyond kRowItemsMax fails the whole file.
            if (!ParseItem(token, cost, item) || row.items.size() >= kRowItemsMax)
                return VARIANT_FORMAT;
            row.items.push_back(std::move(item));
        }
        if (row.items.empty()) continue;
        // Without ";" every item is matchable (a ";" at the end is the same).
        if (!counted) row.count = row.items.size();
        out.push_back(std::move(row));
    }
    return 0;
}

namespace {

// Reads one table file; an empty name leaves the table absent.
template <typename Table>
void LoadTable(const std::string& name, std::optional<Table>& table, int& status,
               int (*parse)(const std::string&, Table&)) {
    if (name.empty()) return;
    std::string text;
    // Parsed into a local, so a file that fails midway leaves the table absent and not half
    // filled.
    Table rows;
    status = ReadFile(name, text);
    if (!status) status = parse(text, rows);
    if (!status) table = std::move(rows);
}

}  // namespace

int rule_tables_load(const std::array<std::string, 5>& names, VariantTables& t) {
    try {
        t = VariantTables{};
        // Each table is tried even if an earlier one failed, so the good ones stay usable in t
        // although the return is nonzero.
        LoadTable(names[0], t.a, t.status[0], ReadTwoColumnTable);
        // When B shares A, its own status stays 0 and B() answers with table A, or with null if A
        // did not load.
        t.bSharesA = names[1] == "-" || names[1] == names[0];
        if (!t.bSharesA) LoadTable(names[1], t.b, t.status[1], ReadTwoColumnTable);
        LoadTable(names[2], t.c, t.status[2], ReadRuleTable);
        LoadTable(names[3], t.d, t.status[3], ReadRuleTable);
        LoadTable(names[4], t.e, t.status[4], ReadRuleTable);
    } catch (const std::bad_alloc&) {
        return VARIANT_MEMORY;
    }
    for (int s : t.status)
        if (s) return s;
    return 0;
}

int rule_tables_free(VariantTables& t) {
    // Must be read before the reset below, which clears the statuses.
    bool failed = std::any_of(t.status.begin(), t.status.end(), [](int s) { return s != 0; });
    t = VariantTables{};
    return failed ? 1 : 0;
}

int generate_variants(const std::string& text, int mode, size_t max, const VariantTables& t,
                      std::vector<std::string>& entries) {
    entries.clear();
    if (text.empty()) return VARIANT_EMPTY;
    try {
        // Katakana needs two tables: A for the codes that Mark writes and C for the rules that
        // Expand applies to them.
        if (!(t.a && t.c)) mode &= ~VARIANT_KATAKANA;
        if (!t.d) mode &= ~VARIANT_KANJI;
        if (!t.e) mode &= ~VARIANT_HIRAGANA;
        if (mode == 0) {
            // This entry is the bare text, without cost or trailing space, and max does not limit
            // it.
            entries.push_back(text);
            return 0;
        }
        std::vector<Variant> variants =
            Reexpand(Expand(Mark(text, mode, t), t), mode & VARIANT_KATAKANA, t.B());
        std::stable_sort(variants.begin(), variants.end(),
                         [](const Variant& x, const Variant& y) { return x.cost < y.cost; });
        // The cheapest variant is the text itself, except where a katakana
        // spelling of the same code came first: what is left out is the
        // text as given, wherever it stands, and at most max - 1 others.
        const size_t examined = std::min(max, variants.size());
        // With max 5 and 8 variants, the 5 cheapest are examined and at most 4 become entries.
        // Adding 1 to the size, and not taking 1 from max, keeps a max of 0 from wrapping.
        for (size_t k = 0; k < examined && entries.size() + 1 < max; ++k) {
            if (variants[k].text == text) continue;
            entries.push_back(std::to_string(variants[k].cost) + ":" + variants[k].text + " ");
        }
    } catch (const std::bad_alloc&) {
        entries.clear();
        return VARIANT_MEMORY;
    }
    return 0;
}

}  // namespace kelva::kvo
