// Spelling-variation rules: the rule tables a session loads, and the
// variants of a short text (katakana through the phonological table and
// the katakana rules, kanji and hiragana through their rule tables), each
// with a cost. Texts, patterns and results are held in strings sized for
// what they carry, so no run is too long to mark or expand.
//
// Not thread-safe per table set; loaded tables are read-only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kelva::kvo {

enum VariantStatus {
    VARIANT_OK = 0,
    VARIANT_OPEN = 2,   // a file could not be opened
    VARIANT_EMPTY = 3,  // empty input
    VARIANT_MEMORY = 5,
    VARIANT_FORMAT = 6,  // a format error in a file
};

enum VariantMode { VARIANT_KATAKANA = 1, VARIANT_KANJI = 2, VARIANT_HIRAGANA = 4 };

struct TwoColumnRow {
    std::string pattern, code;
};
// Rows by pattern length, longest first; equal lengths in file order.
using TwoColumnTable = std::vector<TwoColumnRow>;

struct RuleItem {
    int cost = 10;
    std::string before, pattern, after;  // an "@" pattern is stored empty
};
struct RuleRow {
    size_t count = 0;  // the leading items that may be matched
    std::vector<RuleItem> items;
};
using RuleTable = std::vector<RuleRow>;

inline constexpr size_t kPatternMax = 9;
inline constexpr size_t kAfterMax = 11;
inline constexpr size_t kRowItemsMax = 10;
inline constexpr size_t kVariantsMax = 512;
inline constexpr size_t kExpansionNodesMax = 128;

struct VariantTables {
    std::optional<TwoColumnTable> a, b;  // b absent when it shares a
    bool bSharesA = false;
    std::optional<RuleTable> c, d, e;
    std::array<int, 6> status{};
    const TwoColumnTable* B() const { return bSharesA ? (a ? &*a : nullptr) : (b ? &*b : nullptr); }
};

// Reads the files (A, B, C, D, E); an empty name leaves its table absent,
// a B named "-" or as A shares A. The first nonzero status, else 0.
int rule_tables_load(const std::array<std::string, 5>& names, VariantTables& tables);
// 1 when any load status was nonzero, else 0; the tables are emptied.
int rule_tables_free(VariantTables& tables);
// The parsers behind the loader: 0 or VARIANT_FORMAT.
int ReadTwoColumnTable(const std::string& text, TwoColumnTable& out);
int ReadRuleTable(const std::string& text, RuleTable& out);

struct Variant {
    int cost = 0;
    std::string text;
};
// The variants of text under mode, at most max examined: the entries
// "%d:%s " of the examined variants spelled otherwise than the text, at
// most max - 1. Mode 0 gives the text itself as the only entry. 0 or
// VARIANT_EMPTY.
int generate_variants(const std::string& text, int mode, size_t max, const VariantTables& tables,
                      std::vector<std::string>& entries);

}  // namespace kelva::kvo
