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
    out << "};\n\nconst LexiconBlockEntry kLexiconBlocks[] = {\n";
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
    out << "\n};\n\n}  // namespace kelva::lgproc::grammar\n";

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
