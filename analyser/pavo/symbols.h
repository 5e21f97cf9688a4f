// Symbol tables (named tables mapping symbols to numbers, with inverse
// arrays from number to symbol) and the part-of-speech table that the
// core's costs consult, read from the kernel's text files.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pavo/support.h"

namespace kelva::pavo {

struct Core;

// The inverse of one named table: symbols by value.
struct InverseTable {
    std::vector<const char*> symbols;
};

// One named table: forward (symbol -> value, owning its symbols) and
// inverse.
struct NamedTable {
    std::string name;     // key of the forward table in the main table
    std::string inverse;  // name + "_"
    HashTable* forward = nullptr;
    InverseTable* symbols = nullptr;
};

struct SymbolTables {
    // Both name and name + "_" lead to the table's NamedTable.
    HashTable* main = nullptr;
    std::vector<std::unique_ptr<NamedTable>> tables;
};

inline constexpr int kPosCodes = 1024;

struct PosRow {
    int major = 0;
    std::optional<std::string> major_name;
    std::optional<std::string> minor_name;
    std::optional<std::string> formatted_name;
    int sentence_start_barred = 0;
    int independent = 0;
    int kept1 = 0;
    int kept2 = 1;
};

struct PosTable {
    std::array<PosRow, kPosCodes> rows;
};

// 0, or 1 when the file cannot be found, opened or read.
int symbol_table_initialize(Core& core);
int symbol_table_read_file(Core& core, std::FILE* stream);
int symbol_table_lookup(const Core& core, const char* table, const char* symbol, int* value);
HashTable* symbol_table_get(const Core& core, const char* table);
// The symbol with that value in a table's inverse, or null.
const char* symbol_table_name(const Core& core, const char* table, int value);
int symbol_table_add(Core& core, const char* table, const char* symbol, int value);
// Grows the inverse array to 2 x value entries when value is beyond it.
int symbol_table_add_inverse(Core& core, const char* table, const char* symbol, int value);
void symbol_table_free(Core& core);

int pos_table_initialize(Core& core);
int read_pos_table(Core& core);
int pos_table_read(Core& core, std::FILE* stream, const char* name);
void pos_table_free(Core& core);
// Row of a code, or null outside 0..1023.
const PosRow* pos_row(const Core& core, int code);
// The same from the table itself, inline for the per-morph costs.
inline const PosRow* PosRowOf(const PosTable& table, int code) {
    return code >= 0 && code < kPosCodes ? &table.rows[size_t(code)] : nullptr;
}

}  // namespace kelva::pavo
