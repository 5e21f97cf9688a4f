// Turns the grammar source (part-of-speech codes, connections, attribute
// sets, lexicon mapping) into the C++ tables of the language library.
// Usage: make_grammar_tables <grammar folder> <output .cpp>
// Any error in the source stops the build with the file and line.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kMaxCode = 797;
constexpr int kLeftClasses = 220;
constexpr int kRightClasses = 386;
// Index of left class L and right class R: ((L-1) % 20) + R*20 + ((L-1)/20)*7720.
constexpr int kMatrixSize =
    (kLeftClasses - 1) % 20 + kRightClasses * 20 + (kLeftClasses - 1) / 20 * 7720 + 1;

struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Line {
    std::string file;
    int number;
    std::vector<std::string> fields;
    [[noreturn]] void Fail(const std::string& what) const {
        throw SourceError(file + ":" + std::to_string(number) + ": " + what);
    }
};

std::vector<Line> ReadLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw SourceError("cannot read " + path);
    std::vector<Line> lines;
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Quoted characters may be '#' or ' ': split by hand.
        Line line{path, n, {}};
        for (size_t i = 0; i < text.size();) {
            if (text[i] == ' ' || text[i] == '\t') {
                ++i;
            } else if (text[i] == '#') {
                break;
            } else if (text[i] == '\'' && i + 2 < text.size() && text[i + 2] == '\'') {
                line.fields.push_back(text.substr(i, 3));
                i += 3;
            } else {
                size_t end = text.find_first_of(" \t", i);
                if (end == std::string::npos) end = text.size();
                line.fields.push_back(text.substr(i, end - i));
                i = end;
            }
        }
        if (!line.fields.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

int Number(const Line& line, const std::string& s, int low, int high) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(s, &used, 0);
    } catch (const std::exception&) {
        line.Fail("not a number: " + s);
    }
    if (used != s.size() || v < low || v > high) line.Fail("out of range: " + s);
    return v;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

// A class field of a range line: "{i}" is replaced by the index, a
// bracketed list gives one name per index.
std::string ClassName(const Line& line, const std::string& field, int index, int count) {
    if (!field.empty() && field.front() == '[') {
        if (field.back() != ']') line.Fail("unclosed list: " + field);
        auto names = Split(field.substr(1, field.size() - 2), ',');
        if (int(names.size()) != count) line.Fail("list length differs from the range: " + field);
        return names[size_t(index)];
    }
    std::string name = field;
    if (size_t at = name.find("{i}"); at != std::string::npos)
        name.replace(at, 3, std::to_string(index));
    return name;
}

std::vector<int> Triple(const Line& line, const std::string& field, int index, size_t size) {
    auto parts = Split(field, ',');
    if (parts.size() != size) line.Fail("expected " + std::to_string(size) + " numbers: " + field);
    std::vector<int> values;
    for (const auto& p : parts) values.push_back(p == "@" ? index + 1 : Number(line, p, 0, 255));
    return values;
}

struct Row {
    bool present = false;
    int leftClass = 0, rightClass = 0;
    std::string leftName, rightName, name;
    int pair[8] = {};
    int accent[4] = {};
};

// Class names numbered in order of first use.
struct ClassNumbers {
    std::map<std::string, int> numbers;
    std::vector<std::string> names{""};
    int Of(const std::string& name) {
        auto [it, added] = numbers.emplace(name, int(names.size()));
        if (added) names.push_back(name);
        return it->second;
    }
};

bool Matches(const std::string& pattern, const std::string& name) {
    if (!pattern.empty() && pattern.back() == '*')
        return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == name;
}

int ConnectionTypeValue(const Line& line, const std::string& field) {
    if (field.size() == 3 && field.front() == '\'' && field.back() == '\'')
        return uint8_t(field[1]);
    return Number(line, field, 0, 255);
}

void WriteBytes(std::ostream& out, const std::string& s) {
    out << '"';
    for (unsigned char c : s) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out << buf;
    }
    out << '"';
}

// Numerals by value, as the numeral file names them.
// (UTF-8 whatever the compiler's execution character set.)
const char* U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}
const char* const kNumeralNames[21] = {
    U8(u8"〇"), U8(u8"一"), U8(u8"二"), U8(u8"三"), U8(u8"四"), U8(u8"五"), U8(u8"六"),
    U8(u8"七"), U8(u8"八"), U8(u8"九"), U8(u8"幾"), U8(u8"何"), U8(u8"数"), U8(u8"十"),
    U8(u8"百"), U8(u8"千"), U8(u8"万"), U8(u8"億"), U8(u8"兆"), U8(u8"京"), U8(u8"垓")};
constexpr int kNoNumeral = 21;
constexpr int kCounterClasses = 15;
constexpr int kNativeNumbers = 11;
constexpr int kNoAccent = 127;

// The values a set field names: numerals (and "-" for none), or with
// counters allowed also the counter classes c0-c14 as 32 + class.
std::vector<int> NumeralSet(const Line& line, const std::string& field, bool counters) {
    std::vector<int> values;
    if (field == "*") {
        for (int v = 0; v <= kNoNumeral; ++v) values.push_back(v);
        return values;
    }
    for (const auto& name : Split(field, ',')) {
        int value = -1;
        if (name == "-") value = kNoNumeral;
        for (int v = 0; v < kNoNumeral; ++v)
            if (name == kNumeralNames[v]) value = v;
        if (counters && name.size() > 1 && name[0] == 'c')
            value = 32 + Number(line, name.substr(1), 0, kCounterClasses - 1);
        if (value < 0) line.Fail("not a numeral: " + name);
        values.push_back(value);
    }
    return values;
}

std::vector<int> RangeSet(const Line& line, const std::string& field, int high) {
    std::vector<int> values;
    if (field == "*") {
        for (int v = 0; v <= high; ++v) values.push_back(v);
        return values;
    }
    for (const auto& part : Split(field, ',')) values.push_back(Number(line, part, 0, high));
    return values;
}

// The row (k, s, t, h) of a katakana reading's first kana, or 0.
char KanaRow(const std::string& reading) {
    static const char* const rows[4][2] = {{"k", U8(u8"カキクケコ")},
                                           {"s", U8(u8"サシスセソ")},
                                           {"t", U8(u8"タチツテト")},
                                           {"h", U8(u8"ハヒフヘホ")}};
    const std::string first = reading.substr(0, 3);
    for (const auto& row : rows) {
        const std::string kana = row[1];
        for (size_t i = 0; i + 3 <= kana.size(); i += 3)
            if (kana.compare(i, 3, first) == 0) return row[0][0];
    }
    return 0;
}

// An h-row kana made semi-voiced (ハ -> パ), as UTF-8.
std::string SemiVoiced(const std::string& reading) {
    const std::string plain = U8(u8"ハヒフヘホ"), semi = U8(u8"パピプペポ");
    for (size_t i = 0; i + 3 <= plain.size(); i += 3)
        if (plain.compare(i, 3, reading, 0, 3) == 0) return semi.substr(i, 3) + reading.substr(3);
    return reading;
}

struct NativeEntry {
    std::string numeral, counter;
    int accent = 0;
};
struct NativeCounter {
    std::string surface;
    NativeEntry entries[kNativeNumbers];
};

struct NumeralTables {
    int left[kNoNumeral + 1][kNoNumeral] = {};
    int right[kNoNumeral][kNoNumeral + 1] = {};
    int counterRight[kNoNumeral][kCounterClasses + 1] = {};
    int variant[4][6] = {};
    int voice[kCounterClasses + 1][kNoNumeral + 1] = {};
    int accent[6][13][4];
    int placeAccent[6][4];
    std::vector<NativeCounter> natives;
};

void ReadNumerals(const std::string& path, NumeralTables& t) {
    for (auto& u : t.accent)
        for (auto& d : u)
            for (int& a : d) a = kNoAccent;
    for (auto& u : t.placeAccent)
        for (int& a : u) a = kNoAccent;
    std::map<std::string, std::vector<std::string>> patterns;
    for (const Line& line : ReadLines(path)) {
        const auto& f = line.fields;
        const std::string& kind = f[0];
        auto need = [&](size_t n) {
            if (f.size() != n) line.Fail("expected " + std::to_string(n) + " fields");
        };
        if (kind == "left") {
            need(4);
            const int c = Number(line, f[3], 0, 3);
            for (int p : NumeralSet(line, f[1], false))
                for (int v : NumeralSet(line, f[2], false))
                    if (v < kNoNumeral) t.left[p][v] = c;
        } else if (kind == "right") {
            need(4);
            const int c = Number(line, f[3], 0, 5);
            for (int v : NumeralSet(line, f[1], false))
                for (int n : NumeralSet(line, f[2], true)) {
                    if (v >= kNoNumeral) continue;
                    if (n >= 32)
                        t.counterRight[v][n - 32] = c;
                    else if (f[2] != "*" || n < kNoNumeral)
                        t.right[v][n] = c;
                    if (f[2] == "*" && n < kCounterClasses) t.counterRight[v][n] = c;
                }
        } else if (kind == "variant") {
            need(4);
            t.variant[Number(line, f[1], 0, 3)][Number(line, f[2], 0, 5)] =
                Number(line, f[3], 0, 9);
        } else if (kind == "voice") {
            need(4);
            if (f[1].size() < 2 || f[1][0] != 'c') line.Fail("expected a counter class");
            const int cls = Number(line, f[1].substr(1), 0, kCounterClasses - 1);
            const int code = Number(line, f[3], 0, 2);
            for (int p : NumeralSet(line, f[2], false)) t.voice[cls][p] = code;
        } else if (kind == "accent") {
            need(5);
            const int a = Number(line, f[4], -15, 15);
            for (int u : RangeSet(line, f[1], 5))
                for (int d : NumeralSet(line, f[2], false))
                    for (int p : RangeSet(line, f[3], 3))
                        if (d <= 12) t.accent[u][d][p] = a;
        } else if (kind == "place-accent") {
            need(4);
            const int a = Number(line, f[3], -15, 15);
            for (int u : RangeSet(line, f[1], 5))
                for (int p : RangeSet(line, f[2], 3)) t.placeAccent[u][p] = a;
        } else if (kind == "pattern") {
            need(2 + kNativeNumbers);
            patterns[f[1]] = std::vector<std::string>(f.begin() + 2, f.end());
        } else if (kind == "native") {
            if (f.size() != 4 && f.size() != 5) line.Fail("expected 4 or 5 fields");
            auto it = patterns.find(f[3]);
            if (it == patterns.end()) line.Fail("unknown pattern: " + f[3]);
            NativeCounter counter;
            counter.surface = f[1];
            const int accent = f.size() == 5 ? Number(line, f[4], 0, 15) : 0;
            for (int n = 0; n < kNativeNumbers; ++n) {
                std::string reading = it->second[size_t(n)], counterReading = f[2];
                // "X:rows/Y": X before a counter in those rows, else Y.
                if (auto colon = reading.find(':'); colon != std::string::npos) {
                    const auto slash = reading.find('/', colon);
                    if (slash == std::string::npos) line.Fail("pattern entry: " + reading);
                    const std::string rows = reading.substr(colon + 1, slash - colon - 1);
                    const char row = KanaRow(counterReading);
                    if (row && rows.find(row) != std::string::npos) {
                        reading = reading.substr(0, colon);
                        if (row == 'h') counterReading = SemiVoiced(counterReading);
                    } else {
                        reading = reading.substr(slash + 1);
                    }
                }
                counter.entries[n] = {reading, counterReading, accent};
            }
            for (const auto& c : t.natives)
                if (c.surface == counter.surface) line.Fail("counter listed twice: " + f[1]);
            t.natives.push_back(counter);
        } else if (kind == "native-row") {
            need(6);
            NativeCounter* counter = nullptr;
            for (auto& c : t.natives)
                if (c.surface == f[1]) counter = &c;
            if (!counter) line.Fail("native-row before its counter: " + f[1]);
            const int n = Number(line, f[2], 0, kNativeNumbers - 1);
            counter->entries[n] = {f[3], f[4] == "-" ? "" : f[4], Number(line, f[5], 0, 15)};
        } else {
            line.Fail("unknown line: " + kind);
        }
    }
}

void WriteNumerals(std::ostream& out, const NumeralTables& t) {
    auto grid = [&](const char* decl, auto rows, int n, int m, auto at) {
        out << decl << " = {\n";
        for (int i = 0; i < n; ++i) {
            out << "    {";
            for (int j = 0; j < m; ++j) out << (j ? ", " : "") << at(i, j);
            out << "},\n";
        }
        out << "};\n\n";
        (void)rows;
    };
    grid("const uint8_t kNumeralLeftClass[kNumeralNone + 1][kNumeralNone]", 0, kNoNumeral + 1,
         kNoNumeral, [&](int i, int j) { return t.left[i][j]; });
    grid("const uint8_t kNumeralRightClass[kNumeralNone][kNumeralNone + 1]", 0, kNoNumeral,
         kNoNumeral + 1, [&](int i, int j) { return t.right[i][j]; });
    grid("const uint8_t kNumeralCounterClass[kNumeralNone][kCounterClasses + 1]", 0, kNoNumeral,
         kCounterClasses + 1, [&](int i, int j) { return t.counterRight[i][j]; });
    grid("const uint8_t kNumeralVariant[4][6]", 0, 4, 6,
         [&](int i, int j) { return t.variant[i][j]; });
    grid("const uint8_t kCounterVoicing[kCounterClasses + 1][kNumeralNone + 1]", 0,
         kCounterClasses + 1, kNoNumeral + 1, [&](int i, int j) { return t.voice[i][j]; });
    out << "const int8_t kNumeralAccent[6][13][4] = {\n";
    for (const auto& u : t.accent) {
        out << "    {";
        for (const auto& d : u)
            out << "{" << d[0] << ", " << d[1] << ", " << d[2] << ", " << d[3] << "}, ";
        out << "},\n";
    }
    out << "};\n\n";
    grid("const int8_t kPlaceAccent[6][4]", 0, 6, 4,
         [&](int i, int j) { return t.placeAccent[i][j]; });
    // Readings are written as text: the compiler turns them into the run-time code page.
    out << "const NativeCounter kNativeCounters[kNativeCounterCount] = {\n";
    for (const auto& c : t.natives) {
        out << "    {\"" << c.surface << "\", {";
        for (const auto& e : c.entries)
            out << "{\"" << e.numeral << "\", \"" << e.counter << "\", " << e.accent << "}, ";
        out << "}},\n";
    }
    out << "};\n\n";
}

int Run(const std::string& folder, const std::string& outputPath) {
    // Part-of-speech codes.
    std::vector<Row> rows(kMaxCode + 1);
    ClassNumbers left, right;
    for (const Line& line : ReadLines(folder + "/pos_codes.txt")) {
        if (line.fields.size() != 8) line.Fail("expected 8 fields");
        auto range = Split(line.fields[0], '-');
        const int first = Number(line, range[0], 1, kMaxCode);
        const int last = range.size() > 1 ? Number(line, range[1], first, kMaxCode) : first;
        for (int code = first; code <= last; ++code) {
            const int i = code - first, count = last - first + 1;
            Row& row = rows[size_t(code)];
            if (row.present) line.Fail("code listed twice: " + std::to_string(code));
            row.present = true;
            row.leftName = ClassName(line, line.fields[1], i, count);
            row.rightName = ClassName(line, line.fields[2], i, count);
            row.leftClass = left.Of(row.leftName);
            row.rightClass = right.Of(row.rightName);
            auto lt = Triple(line, line.fields[3], i, 3), rt = Triple(line, line.fields[4], i, 3);
            auto ex = Triple(line, line.fields[5], i, 2), ac = Triple(line, line.fields[6], i, 3);
            for (int k = 0; k < 3; ++k)
                row.pair[k] = lt[size_t(k)], row.pair[3 + k] = rt[size_t(k)];
            row.pair[6] = ex[0], row.pair[7] = ex[1];
            for (int k = 0; k < 3; ++k) row.accent[k] = ac[size_t(k)];
            row.name = line.fields[7];
        }
    }
    if (int(left.names.size()) - 1 > kLeftClasses || int(right.names.size()) - 1 > kRightClasses)
        throw SourceError("too many connection classes");

    // Connection matrix: every rule applied in order to every class pair.
    std::vector<uint8_t> matrix(kMatrixSize, 0);
    const auto rules = ReadLines(folder + "/connections.txt");
    for (const Line& rule : rules) {
        if (rule.fields.size() != 3) rule.Fail("expected 3 fields");
        bool any = false;
        for (size_t r = 1; r < right.names.size(); ++r)
            for (size_t l = 1; l < left.names.size(); ++l)
                any |= Matches(rule.fields[0], right.names[r]) &&
                       Matches(rule.fields[1], left.names[l]);
        if (!any) rule.Fail("the rule matches no class pair");
        ConnectionTypeValue(rule, rule.fields[2]);
    }
    for (size_t r = 1; r < right.names.size(); ++r)
        for (size_t l = 1; l < left.names.size(); ++l) {
            int type = 0;
            for (const Line& rule : rules)
                if (Matches(rule.fields[0], right.names[r]) &&
                    Matches(rule.fields[1], left.names[l]))
                    type = ConnectionTypeValue(rule, rule.fields[2]);
            matrix[(l - 1) % 20 + r * 20 + (l - 1) / 20 * 7720] = uint8_t(type);
        }

    // Attribute sets.
    std::vector<std::vector<int>> sets(74, std::vector<int>(5, 0));
    for (const Line& line : ReadLines(folder + "/attribute_sets.txt")) {
        if (line.fields.size() != 7) line.Fail("expected 7 fields");
        const int n = Number(line, line.fields[0], 1, 73);
        for (int k = 0; k < 5; ++k)
            sets[size_t(n)][size_t(k)] = Number(line, "0x" + line.fields[size_t(1 + k)], 0, 255);
    }

    // Accent-connection rules: combination type (high nibble) and offset
    // (low nibble, 15 for -1) of each context.
    auto accentRule = [](const Line& line, const std::string& rule) -> int {
        if (rule == "-" || rule == "C1" || rule == "P1" || rule == "P2" || rule == "start")
            return 0;
        if (rule == "C2") return 0x51;
        if (rule == "C3") return 0x50;
        if (rule == "C4" || rule == "F5") return 0x70;
        if (rule == "C5") return 0x60;
        if (rule == "F1") return 0x10;
        if (rule.size() > 3 && rule[0] == 'F' && rule[2] == '@' && rule[1] >= '2' &&
            rule[1] <= '4') {
            const int type = rule[1] == '2' ? 3 : rule[1] == '3' ? 4 : 5;
            const int offset = Number(line, rule.substr(3), -1, 14);
            return type << 4 | (offset < 0 ? 15 : offset);
        }
        line.Fail("unknown accent-connection rule: " + rule);
    };
    std::vector<std::vector<int>> accentPairs(29, std::vector<int>(2, 0));
    std::vector<std::vector<int>> accentExtras(48, std::vector<int>(4, 0));
    for (const Line& line : ReadLines(folder + "/accent_connections.txt")) {
        if (line.fields[0] == "pair" && line.fields.size() == 3) {
            auto& pair = accentPairs[size_t(Number(line, line.fields[1], 1, 28))];
            // Prefix rules: P1 passes the next word's accent on (phrase
            // marker 1 = 2); after a P2 prefix the next word combines as in
            // a compound, in the same accent phrase.
            // "start" sets phrase marker 0: the word begins an accent
            // phrase of its own.
            pair[0] = line.fields[2] == "P1"      ? 2
                      : line.fields[2] == "start" ? 0x10
                                                  : 0;
            pair[1] = accentRule(line, line.fields[2]);
        } else if (line.fields[0] == "extra" && line.fields.size() == 4) {
            auto& extra = accentExtras[size_t(Number(line, line.fields[1], 1, 47))];
            for (int k = 0; k < 2; ++k) {
                const int v = accentRule(line, line.fields[size_t(2 + k)]);
                extra[size_t(2 * k)] = v >> 4;
                extra[size_t(2 * k + 1)] = v & 15;
            }
        } else {
            line.Fail("expected \"pair n rule\" or \"extra n rule rule\"");
        }
    }

    // Dependency scores by head class, modifier ending class and the
    // candidate's ending class: kind x 10 + strength.
    auto numberList = [](const Line& line, const std::string& field, int high) {
        std::vector<int> values;
        for (const auto& part : Split(field, ',')) {
            const size_t dash = part.find('-');
            const int first = Number(line, part.substr(0, dash), 1, high);
            const int last = dash == std::string::npos
                                 ? first
                                 : Number(line, part.substr(dash + 1), first, high);
            for (int v = first; v <= last; ++v) values.push_back(v);
        }
        return values;
    };
    std::vector<uint8_t> scores(10 * 56, 0);
    for (const Line& line : ReadLines(folder + "/dependency_scores.txt")) {
        if (line.fields.size() != 4) line.Fail("expected 4 fields");
        const int kind = Number(line, line.fields[2], 0, 9),
                  strength = Number(line, line.fields[3], 0, 9);
        for (int head : numberList(line, line.fields[0], 10))
            for (int ending : numberList(line, line.fields[1], 56))
                scores[size_t((head - 1) * 56 + ending - 1)] = uint8_t(kind * 10 + strength);
    }

    // Lexicon mapping.
    struct Block {
        std::string name, form;
        int offset;
    };
    std::vector<Block> blocks;
    struct MapRule {
        std::vector<std::string> fields;
        int code, kind, base;
        std::string block;
    };
    std::vector<MapRule> maps;
    for (const Line& line : ReadLines(folder + "/lexicon_map.txt")) {
        if (line.fields[0] == "block") {
            for (size_t k = 2; k < line.fields.size(); ++k) {
                auto eq = line.fields[k].find('=');
                if (eq == std::string::npos) line.Fail("expected form=offset");
                const std::string value = line.fields[k].substr(eq + 1);
                blocks.push_back({line.fields[1], line.fields[k].substr(0, eq),
                                  value == "-" ? -1 : Number(line, value, 0, 15)});
            }
        } else if (line.fields[0] == "map") {
            if (line.fields.size() != 7) line.Fail("expected 7 fields");
            MapRule m{{line.fields[1], line.fields[2], line.fields[3], line.fields[6]},
                      Number(line, line.fields[4], 0, kMaxCode),
                      0,
                      0,
                      ""};
            const std::string& rule = line.fields[5];
            if (rule != "-") {
                auto colon = rule.find(':'), at = rule.find('@');
                if (colon == std::string::npos || at == std::string::npos || at < colon)
                    line.Fail("rule: " + rule);
                const std::string how = rule.substr(0, colon);
                m.kind = how == "split" ? 1 : how == "whole" ? 2 : 0;
                if (!m.kind) line.Fail("rule: " + rule);
                m.block = rule.substr(colon + 1, at - colon - 1);
                m.base = Number(line, rule.substr(at + 1), 1, kMaxCode);
                bool known = false;
                for (const Block& b : blocks) known |= b.name == m.block;
                if (!known) line.Fail("unknown block: " + m.block);
            }
            if (m.kind != 2 && !rows[size_t(m.code)].present)
                line.Fail("code without a row: " + std::to_string(m.code));
            maps.push_back(m);
        } else {
            line.Fail("expected map or block");
        }
    }
    for (const MapRule& m : maps)
        for (const Block& b : blocks)
            if (b.name == m.block && b.offset >= 0 && !rows[size_t(m.base + b.offset)].present)
                throw SourceError("block " + b.name + " at " + std::to_string(m.base) +
                                  " names a code without a row");

    // Syllable spellings and the codes entries name in one byte.
    std::vector<std::string> syllables{""};
    for (const Line& line : ReadLines(folder + "/syllables.txt")) {
        if (line.fields.size() != 1) line.Fail("expected one spelling");
        if (line.fields[0].find_first_of("\"\\") != std::string::npos) line.Fail("bad spelling");
        syllables.push_back(line.fields[0]);
    }
    if (syllables.size() != 172) throw SourceError("expected 171 syllables");
    std::vector<int> shortCodes{0}, codeList{0};
    for (const Line& line : ReadLines(folder + "/dictionary_codes.txt")) {
        auto& target = line.fields[0] == "short" ? shortCodes : codeList;
        if (line.fields[0] != "short" && line.fields[0] != "list")
            line.Fail("expected short or list");
        for (size_t k = 1; k < line.fields.size(); ++k) {
            const int code = Number(line, line.fields[k], 1, kMaxCode);
            if (!rows[size_t(code)].present) line.Fail("code without a row: " + line.fields[k]);
            target.push_back(code);
        }
    }
    if (shortCodes.size() != 6 || codeList.size() != 115)
        throw SourceError("expected 5 short codes and a list of 114");

    NumeralTables numerals;
    ReadNumerals(folder + "/numerals.txt", numerals);
    if (numerals.natives.size() != 79) throw SourceError("expected 79 native counters");

    std::ostringstream out;
    out << "// Generated from the grammar source by make_grammar_tables; do not edit.\n"
        << "#include \"grammar.h\"\n\nnamespace kelva::lgproc::grammar {\n\n";
    out << "const PosRow kPosRows[kMaxPosCode + 1] = {\n";
    for (int code = 0; code <= kMaxCode; ++code) {
        const Row& row = rows[size_t(code)];
        out << "    {" << row.leftClass << ", " << row.rightClass << ", {";
        for (int k = 0; k < 8; ++k) out << (k ? ", " : "") << row.pair[k];
        out << "}, {";
        for (int k = 0; k < 4; ++k) out << (k ? ", " : "") << row.accent[k];
        out << "}},";
        if (row.present) out << "  // " << code << " " << row.name;
        out << "\n";
    }
    out << "};\n\nconst uint8_t kConnectionMatrix[kMatrixSize] = {";
    for (size_t i = 0; i < matrix.size(); ++i)
        out << (i % 32 ? "" : "\n    ") << int(matrix[i]) << ",";
    out << "\n};\n\nconst uint8_t kAttributeSets[kAttributeSetCount + 1][5] = {\n";
    for (const auto& set : sets)
        out << "    {" << set[0] << ", " << set[1] << ", " << set[2] << ", " << set[3] << ", "
            << set[4] << "},\n";
    out << "};\n\nconst uint8_t kAccentPairs[kAccentPairCount + 1][2] = {\n";
    for (const auto& pair : accentPairs) out << "    {" << pair[0] << ", " << pair[1] << "},\n";
    out << "};\n\nconst uint8_t kAccentExtras[kAccentExtraCount + 1][4] = {\n";
    for (const auto& extra : accentExtras)
        out << "    {" << extra[0] << ", " << extra[1] << ", " << extra[2] << ", " << extra[3]
            << "},\n";
    out << "};\n\nconst uint8_t kDependencyScores[kDependencyScoreSize] = {";
    for (int head = 0; head < 10; ++head)
        for (int high = 0; high < 3; ++high)
            for (int ending = 0; ending < 56; ++ending) {
                out << "\n   ";
                for (int low = 0; low < 20; ++low)
                    out << " " << int(scores[size_t(head * 56 + ending)]) << ",";
            }
    out << "\n};\n\nconst LexiconBlockEntry kLexiconBlocks[] = {\n";
    for (const Block& b : blocks) {
        out << "    {";
        WriteBytes(out, b.name);
        out << ", ";
        WriteBytes(out, b.form);
        out << ", " << b.offset << "},\n";
    }
    out << "};\nconst size_t kLexiconBlockCount = " << blocks.size() << ";\n\n";
    out << "const LexiconRule kLexiconRules[] = {\n";
    for (const MapRule& m : maps) {
        out << "    {";
        for (const auto& f : m.fields) WriteBytes(out, f), out << ", ";
        out << m.code << ", LexiconRule::Kind(" << m.kind << "), ";
        WriteBytes(out, m.block);
        out << ", " << m.base << "},\n";
    }
    out << "};\nconst size_t kLexiconRuleCount = " << maps.size() << ";\n\n";
    // Spellings are written as text: the compiler turns them into the run-time code page.
    out << "const char* const kSyllables[kSyllableCount + 1] = {\n";
    for (const auto& spelling : syllables) out << "    \"" << spelling << "\",\n";
    out << "};\n\nconst uint16_t kShortPosCodes[6] = {";
    for (size_t k = 0; k < shortCodes.size(); ++k) out << (k ? ", " : "") << shortCodes[k];
    out << "};\n\nconst uint16_t kPosCodeList[kPosCodeListSize + 1] = {";
    for (size_t k = 0; k < codeList.size(); ++k)
        out << (k % 16 ? " " : "\n    ") << codeList[k] << ",";
    out << "\n};\n\n";
    WriteNumerals(out, numerals);
    out << "}  // namespace kelva::lgproc::grammar\n";

    // Write only when changed, so that nothing rebuilds without need.
    std::string text = out.str(), old;
    if (std::ifstream in{outputPath}) old.assign(std::istreambuf_iterator<char>(in), {});
    if (old != text) {
        std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file) throw SourceError("cannot write " + outputPath);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_grammar_tables <grammar folder> <output .cpp>\n";
        return 2;
    }
    try {
        return Run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "make_grammar_tables: " << e.what() << "\n";
        return 1;
    }
}
