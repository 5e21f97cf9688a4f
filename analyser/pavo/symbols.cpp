/*
 * Loads the symbol file and the part-of-speech file into the core and answers lookups on them. The
 * symbol file has [name] sections of symbol and value lines; each section becomes one record with
 * a forward hash from symbol to value and an inverse array from value to symbol. The main hash
 * leads to that record under both the section name and the name with "_" added. The part-of-speech
 * reader resolves its first two columns through these tables, so the symbols must be loaded first.
 */
#include "pavo/symbols.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "pavo/core.h"
#include "pavo/profile.h"

namespace kelva::pavo {

namespace {

// Symbol values the tables may hold: the codes they stand for fit in 16
// bits, and the inverse array grows to twice the largest value.
constexpr int kMaxSymbolValue = 0xFFFF;

// Gives the same record for a table's name and for its inverse name; callers compare name or
// inverse to learn which one matched.
NamedTable* Named(const Core& core, const std::string& key) {
    HashEntry* e = hash_lookup(core.symbols.main, key.c_str());
    return e ? reinterpret_cast<NamedTable*>(e->value) : nullptr;
}

InverseTable* Inverse(const Core& core, const char* table) {
    NamedTable* t = Named(core, std::string(table) + "_");
    // The comparison rejects a section that is itself called "x_" when the inverse of "x" is asked
    // for: its own inverse name is "x__".
    return t && t->inverse == std::string(table) + "_" ? t->symbols : nullptr;
}

void FreeKey(HashEntry* e, void*) {
    // The keys are strdup copies made by symbol_table_add, hence free rather than delete.
    std::free(const_cast<char*>(e->key));
}

void FreeTables(NamedTable& t) {
    // Keys go before the entries that lead to them. The inverse array holds the same pointers, so
    // both halves are dropped together. Null members are accepted, which lets NewTable clean up a
    // half-built table.
    hash_walk(t.forward, FreeKey, nullptr);
    hash_destroy(t.forward);
    delete t.symbols;
    t.forward = nullptr;
    t.symbols = nullptr;
}

// Creates (or empties) the named table; false with its message given.
bool NewTable(Core& core, const std::string& name) {
    SymbolTables& s = core.symbols;
    NamedTable fresh;
    // The new tables are built before the old ones are touched, so running out of memory here
    // leaves an existing table as it was.
    fresh.forward = hash_create(4097);
    if (!fresh.forward) {
        core.Message("symbol_table_read_file: %s: ハッシュ表が作れませんでした", name.c_str());
        return false;
    }
    fresh.symbols = new (std::nothrow) InverseTable;
    try {
        if (fresh.symbols) fresh.symbols->symbols.assign(256, nullptr);
    } catch (const std::bad_alloc&) {
        delete fresh.symbols;
        fresh.symbols = nullptr;
    }
    if (!fresh.symbols) {
        FreeTables(fresh);
        core.Message("symbol_table_read_file: %s: 逆引きの表が作れませんでした", name.c_str());
        return false;
    }
    NamedTable* old = Named(core, name);
    NamedTable* oldInverse = Named(core, name + "_");
    if (old || oldInverse) {
        // For "x_" after "x", the first lookup finds the record of "x" and the second, for "x__",
        // finds nothing, so the two differ. For a true repeat both lookups give the same record.
        if (old != oldInverse || old->name != name) {
            // "x_" after "x" (or the reverse) would share a key.
            FreeTables(fresh);
            core.Message("symbol_table_read_file: %s: ハッシュ表が作れませんでした", name.c_str());
            return false;
        }
        // A repeated name starts again with empty tables.
        FreeTables(*old);
        // Only the contents are replaced; the record stays, because the main hash points to it and
        // to its name strings.
        old->forward = fresh.forward;
        old->symbols = fresh.symbols;
        return true;
    }
    try {
        auto t = std::make_unique<NamedTable>(std::move(fresh));
        t->name = name;
        t->inverse = name + "_";
        NamedTable* raw = t.get();
        s.tables.push_back(std::move(t));
        // Both keys point into the record's own strings, so the record must not move or be renamed
        // while the main hash exists.
        if (hash_enter(s.main, raw->name.c_str(), reinterpret_cast<intptr_t>(raw)) &&
            hash_enter(s.main, raw->inverse.c_str(), reinterpret_cast<intptr_t>(raw)))
            return true;
    } catch (const std::bad_alloc&) {
        FreeTables(fresh);
    }
    core.Message("symbol_table_read_file: %s: ハッシュ表が作れませんでした", name.c_str());
    return false;
}

// A run of these counts as one gap, so "a = 5", "a:5" and "a 5" all read alike.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '=' || c == ':';
}

}  // namespace

int symbol_table_initialize(Core& core) {
    const char* name = get_field_value(core, kSymbolFile);
    std::FILE* f = OpenOnSearchPath(core, name, kLibrarySearchPath);
    if (!f) {
        core.Message("symbol_table_initailize: %s: 記号表がオープンできません", name ? name : "");
        return 1;
    }
    // An existing main hash is kept, so a second load adds to the tables already there and
    // restarts sections of the same name.
    if (!core.symbols.main) core.symbols.main = hash_create(61);
    int result = core.symbols.main ? symbol_table_read_file(core, f) : 1;
    std::fclose(f);
    return result;
}

int symbol_table_read_file(Core& core, std::FILE* stream) {
    if (!core.symbols.main && !(core.symbols.main = hash_create(61))) return 1;
    std::string current;
    bool haveTable = false;
    for (int lineNo = 1;; ++lineNo) {
        if (core.line.line_read(stream)) return 1;
        char* line = skip_blanks(trim_trailing(core.line.line_buffer()));
        if (*line && *line != '#') {
            // A line starting with "[" but lacking "]" is read as a symbol line. Text after the
            // "]" is ignored.
            char* close = line[0] == '[' ? std::strchr(line, ']') : nullptr;
            if (close) {
                if (close == line + 1) {
                    core.Message("%d: %s: 書式エラー", lineNo, line);
                    return 1;
                }
                current.assign(line + 1, close);
                if (!NewTable(core, current)) return 1;
                haveTable = true;
            } else {
                char* p = line;
                while (*p && !IsSeparator(*p)) ++p;
                char* symbolEnd = p;
                while (*p && IsSeparator(*p)) ++p;
                char* valueText = p;
                char* end = nullptr;
                // Reading stops at the first non-digit, so "12abc" gives 12.
                long value = *valueText ? std::strtol(valueText, &end, 10) : 0;
                // A line such as "=5" has an empty symbol; it is reported and skipped while the
                // rest of the file is read. A bad value is treated the same way.
                if (symbolEnd == line) {
                    core.Message("%d: %s: キーがおかしい", lineNo, line);
                } else if (!*valueText || end == valueText || value < 0 ||
                           value > kMaxSymbolValue) {
                    // Values index the inverse table: a negative or huge
                    // one is refused like a missing one.
                    core.Message("%d: %s: 値がおかしい", lineNo, line);
                } else {
                    *symbolEnd = 0;
                    const char* table = haveTable ? current.c_str() : "";
                    // A symbol line before the first section has no table to go to and ends the
                    // load with an error.
                    if (!haveTable ||
                        symbol_table_add(core, table, line, static_cast<int>(value))) {
                        core.Message(
                            "symbol_table_read_file: %s: %s: %d: 表に値を登録できませんでした",
                            table, line, static_cast<int>(value));
                        return 1;
                    }
                    // Must follow the forward entry, whose stored key the inverse array points at.
                    if (symbol_table_add_inverse(core, table, line, static_cast<int>(value))) {
                        core.Message(
                            "symbol_table_read_file: %s: %s: %d: 逆引きの表に登録できませんでした",
                            table, line, static_cast<int>(value));
                        return 1;
                    }
                }
            }
        }
        // Tested only after the line was handled, so a last line without a newline is not lost.
        if (std::ferror(stream)) return 1;
        if (std::feof(stream)) {
            if (!haveTable) {
                core.Message("symbol_table_read_file: 記号表がありません");
                return 1;
            }
            return 0;
        }
    }
}

int symbol_table_lookup(const Core& core, const char* table, const char* symbol, int* value) {
    // A missing table and a missing symbol look the same to the caller: return value 1 and *value
    // 0.
    HashEntry* e = hash_lookup(symbol_table_get(core, table), symbol);
    *value = e ? static_cast<int>(e->value) : 0;
    return e ? 0 : 1;
}

HashTable* symbol_table_get(const Core& core, const char* table) {
    NamedTable* t = table ? Named(core, table) : nullptr;
    // Asking for "pos_" finds the record of "pos" through its inverse name; the name check then
    // returns null.
    return t && t->name == table ? t->forward : nullptr;
}

const char* symbol_table_name(const Core& core, const char* table, int value) {
    InverseTable* inverse = Inverse(core, table);
    if (!inverse || value < 0 || size_t(value) >= inverse->symbols.size()) return nullptr;
    // Null for a value no symbol was given. The text belongs to the forward table and lasts until
    // that section is read again or the tables are freed.
    return inverse->symbols[size_t(value)];
}

int symbol_table_add(Core& core, const char* table, const char* symbol, int value) {
    HashTable* forward = symbol_table_get(core, table);
    if (!forward) return 1;
    // A repeated symbol takes the new value and keeps its stored key, so inverse slots pointing at
    // that key stay valid.
    if (HashEntry* e = hash_lookup(forward, symbol)) {
        e->value = value;
        return 0;
    }
    char* key = strdup(symbol);
    if (!key) return 1;
    if (!hash_enter(forward, key, value)) {
        // The table did not take the key, so it is released here.
        std::free(key);
        return 1;
    }
    return 0;
}

int symbol_table_add_inverse(Core& core, const char* table, const char* symbol, int value) {
    InverseTable* inverse = Inverse(core, table);
    HashTable* forward = symbol_table_get(core, table);
    if (!inverse || value < 0) return 1;
    // The inverse points at the forward table's own copy of the symbol.
    HashEntry* e = forward ? hash_lookup(forward, symbol) : nullptr;
    const char* stored = e ? e->key : nullptr;
    if (!stored) return 1;
    try {
        // Grows to twice the value, which leaves room for larger ones to follow: value 300 in a
        // 256-slot array makes 600 slots. The new slots are null.
        if (size_t(value) >= inverse->symbols.size())
            inverse->symbols.resize(2 * size_t(value), nullptr);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // When two symbols share a value, the later one is what symbol_table_name returns.
    inverse->symbols[size_t(value)] = stored;
    return 0;
}

void symbol_table_free(Core& core) {
    SymbolTables& s = core.symbols;
    // Frees the contents, then the records, then the main hash. The records own the text of the
    // main keys, but hash_destroy does not read keys, so this order works.
    for (auto& t : s.tables) FreeTables(*t);
    s.tables.clear();
    hash_destroy(s.main);
    // Null makes later lookups find nothing and lets a new load create the hash again.
    s.main = nullptr;
}

int pos_table_initialize(Core& core) {
    // Clears every row first, so codes absent from the file do not keep values from an earlier
    // load. After a failed read the table is empty or partly filled.
    core.pos.rows.fill(PosRow{});
    return read_pos_table(core);
}

int read_pos_table(Core& core) {
    const char* name = get_field_value(core, kPosFile);
    std::FILE* f = OpenOnSearchPath(core, name, kLibrarySearchPath);
    if (!f) {
        core.Message("read_pos_table: %s: 品詞定義ファイルがオープンできません", name ? name : "");
        return 1;
    }
    int result = pos_table_read(core, f, name);
    std::fclose(f);
    return result;
}

int pos_table_read(Core& core, std::FILE* stream, const char* name) {
    static constexpr const char* kInternal = "内部品詞";
    static constexpr const char* kPos = "pos";
    if (!name) name = "";
    // Both tables are needed by every row, so the read stops here instead of reporting each line.
    if (!symbol_table_get(core, kInternal)) {
        core.Message("pos_table_read_aux: [%s]: 内部品詞の定義が見つかりません", kInternal);
        return 1;
    }
    if (!symbol_table_get(core, kPos)) {
        core.Message("pos_table_read_aux: [%s]: 品詞の定義が見つかりません", kPos);
        return 1;
    }
    static constexpr const char* kDelimiters = " ,\t";
    int rows = 0;
    for (int lineNo = 1;; ++lineNo) {
        if (core.line.line_read(stream)) return 1;
        char* line = skip_blanks(trim_trailing(core.line.line_buffer()));
        if (*line && *line != '#') {
            std::vector<std::string> tokens;
            // Runs of blanks and commas separate as one, so "a, b" gives two tokens and a column
            // cannot be left empty.
            for (const char* p = line; *p;) {
                while (*p && std::strchr(kDelimiters, *p)) ++p;
                if (!*p) break;
                const char* end = p;
                while (*end && !std::strchr(kDelimiters, *end)) ++end;
                tokens.emplace_back(p, end);
                p = end;
            }
            int code = 0, major = 0;
            // From here on a faulty line is reported and skipped, and reading continues with the
            // next one.
            if (tokens.size() < 4) {
                core.Message("%s: %d: 書式エラー", name, lineNo);
            } else if (symbol_table_lookup(core, kPos, tokens[0].c_str(), &code)) {
                core.Message("%s: %d: %s: 定義が見つかりません", name, lineNo, tokens[0].c_str());
            } else if (code < 0 || code >= kPosCodes) {
                core.Message("%s: %d: %s: 品詞のシンボルが表す値が大き過ぎます", name, lineNo,
                             tokens[0].c_str());
            } else if (symbol_table_lookup(core, kInternal, tokens[1].c_str(), &major)) {
                core.Message("%s: %d: %s: 定義が見つかりません", name, lineNo, tokens[1].c_str());
            } else {
                // The range check above keeps this index inside the array. A code given twice
                // overwrites its earlier row.
                PosRow& row = core.pos.rows[size_t(code)];
                ++rows;
                try {
                    row.major = major;
                    row.major_name = tokens[2];
                    row.minor_name = tokens[3];
                    char formatted[8 + 1 + 14 + 1 + 1];
                    // Pads or cuts to fixed byte widths so that PrintPath's columns line up: 8 + 1
                    // + 14 + 1 bytes and the NUL fill the 25-byte array exactly.
                    std::snprintf(formatted, sizeof formatted, "%-8.8s %-14.14s ",
                                  tokens[2].c_str(), tokens[3].c_str());
                    row.formatted_name = std::string(formatted);
                } catch (const std::bad_alloc&) {
                    return 1;
                }
                int* numbers[] = {&row.sentence_start_barred, &row.independent, &row.kept1,
                                  &row.kept2};
                for (size_t k = 0; k < 4; ++k) {
                    // Columns five to eight are numbers. When some are missing the line is
                    // reported, but the row stays and counts, with the remaining fields unchanged.
                    if (4 + k >= tokens.size()) {
                        core.Message("%s: %d: 書式エラー", name, lineNo);
                        break;
                    }
                    *numbers[k] = DecimalValue(tokens[4 + k].c_str());
                }
            }
        }
        if (std::ferror(stream)) return 1;
        if (std::feof(stream)) {
            // An empty or cut table would leave every word without its part
            // of speech.
            if (rows == 0) {
                core.Message("%s: 品詞の定義がありません", name);
                return 1;
            }
            return 0;
        }
    }
}

void pos_table_free(Core& core) {
    // Releases the names only; the numeric fields keep their values until pos_table_initialize
    // clears the rows.
    for (PosRow& row : core.pos.rows) {
        row.major_name.reset();
        row.minor_name.reset();
        row.formatted_name.reset();
    }
}

const PosRow* pos_row(const Core& core, int code) {
    return PosRowOf(core.pos, code);
}

}  // namespace kelva::pavo
