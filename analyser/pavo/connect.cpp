/*
 * Fills a core's two cost matrices from text files and looks costs up in them. Each table starts
 * with a matrix file, which fixes the size and sets every cell; cell files then overwrite single
 * cells, so the matrix has to be read first. Values are converted as they are stored, with the
 * default costs in core.costs, and symbolic codes go through the symbol tables, so both must be
 * loaded beforehand. A failing read sends one message to the core's sink and returns 1, and the
 * cells stored up to then stay in the matrix.
 */
#include "pavo/connect.h"

#include <cctype>
#include <cstdio>
#include <new>
#include <string>

#include "pavo/core.h"
#include "platform/stdio_stream.h"

namespace kelva::pavo {

namespace {

constexpr const char* kCtbFile = "接続表ファイル名";
constexpr const char* kSctFile = "接続表修正情報ファイル名";
constexpr const char* kCctFile = "連接コスト表ファイル名";
constexpr const char* kIctFile = "一文字形態素連接コスト表ファイル名";
constexpr const char* kIcsFile = "一文字形態素連接コスト表修正情報ファイル名";

// The messages of one matrix file.
struct MatrixTexts {
    const char* open;
    const char* noX;
    const char* noY;
    const char* memory;
    const char* vector;
    const char* badSize;
    // Takes the path and then the row number, which counts from 0 and leaves out the header, blank
    // lines and comments.
    const char* shortRow;
    const char* fewRows;
};

constexpr MatrixTexts kCtbTexts = {
    "read_connect_table: %s: 接続表のファイルがオープンできません",
    "read_connect_table: %s: 接続表の x (前接コード) のサイズが得られませんでした",
    "read_connect_table: %s: 接続表の y (後接コード) のサイズが得られませんでした",
    "read_connect_table: %s: 接続表のためのメモリが確保できませんでした",
    "connect_table_access_vector_initialize: 接続表のアクセスベクタの\n"
    "connect_table_access_vector_initialize: メモリが確保できません",
    "read_connect_table: %s: 接続表のサイズ指定が異常です",
    "read_conenct_table: %s: %d: 接続表の x 軸方向の要素が足りません",
    "read_connect_table: %s: 接続表の行数が足りません",
};

constexpr MatrixTexts kIctTexts = {
    "read_ict: %s: 一文字形態素連接コスト表のファイルがオープンできません",
    "read_ict: %s: 一文字形態素連接コスト表の x (前接コード) のサイズが得られませんでした",
    "read_ict: %s: 一文字形態素連接コスト表の y (後接コード) のサイズが得られませんでした",
    "read_ict: %s: 一文字形態素連接コスト表のためのメモリが確保できませんでした",
    "ict_access_vector_initialize: 一文字形態素連接コスト表のアクセスベクタの\n"
    "ict_access_vector_initialize: メモリが確保できません",
    "read_ict: %s: 一文字形態素連接コスト表のサイズ指定が異常です",
    "read_ict: %s: %d: 一文字形態素連接コスト表の x 軸方向の要素が足りません",
    "read_ict: %s: 一文字形態素連接コスト表の行数が足りません",
};

// The messages of one cell file.
struct CellTexts {
    // Printed through "%s" as plain text, unlike the unknown-code messages, which are formats that
    // take the offending token.
    const char* noRc;
    const char* unknownLc;
    const char* noValue;
    const char* unknownRc;
    // Takes lc, rc and value, in the order of the file's columns.
    const char* outside;
};

constexpr CellTexts kSctTexts = {
    "read_supplementary_connect_table: 後接コードが読み込めません",
    "read_supplementary_connect_table: 前接コード (%s) が登録されていません",
    "read_supplementary_connect_table: 値が読み込めません",
    "read_supplementary_connect_table: 後接コード (%s) が登録されていません",
    "read_supplementary_connect_table: %d %d %d: 接続表のサイズをはみ出しています",
};

constexpr CellTexts kCctTexts = {
    "read_cct: 後接コードが読み込めません",
    "read_cct: 前接コード (%s) が登録されていません",
    "read_cct: 値が読み込めません",
    "read_cct: 後接コード (%s) が登録されていません",
    "read_cct: %d %d %d: 接続表のサイズをはみ出しています",
};

constexpr CellTexts kIcsTexts = {
    "read_supplementary_connect_table: 後接コードが読み込めません",
    "read_supplementary_ict: 前接コード (%s) が登録されていません",
    "read_supplementary_ict: 値が読み込めません",
    "read_supplementary_ict: 後接コード (%s) が登録されていません",
    "read_supplementary_ict: %d %d %d: 接続表のサイズをはみ出しています",
};

// How a cell value is stored.
enum class CellRule { Possible, Cost, IctCost };

// Turns a number from a file into the cost kept in the cell. Under Possible, 1 becomes 0 (no extra
// cost) and 0 becomes default_connect_cost; under IctCost, 0 becomes default_ict_cost and 25 stays
// 25.
int32_t StoredValue(const Core& core, CellRule rule, int value) {
    switch (rule) {
        case CellRule::Possible:
            return value > 0 ? 0 : core.costs.default_connect_cost;
        case CellRule::IctCost:
            return value == 0 ? core.costs.default_ict_cost : value;
        // The number is the cost itself, so 0 and negative values are kept as written.
        case CellRule::Cost:
            break;
    }
    return value;
}

// The next line that is neither empty nor a comment, leading blanks
// skipped; null at the end of the file or when a line cannot be read.
char* NextSignificantLine(Core& core, std::FILE* f) {
    for (;;) {
        if (std::feof(f) || std::ferror(f)) return nullptr;
        // A failed read looks like the end of the file to the caller: ReadMatrix then reports
        // missing rows, while ReadCells takes it as the end of the table.
        if (core.line.line_read(f)) return nullptr;
        // The result points into the core's one line buffer, so a caller must be done with a line
        // before it asks for the next.
        char* line = skip_blanks(core.line.line_buffer());
        if (*line && *line != '#') return line;
    }
}

// Where a file named by a parameter is: found (with its path), missing.
bool FindTableFile(const Core& core, const char* field, std::string& path) {
    // A parameter that is not set counts as a missing file; the callers decide whether that is an
    // error.
    const char* name = get_field_value(core, field);
    return name && search_file(name, get_field_value(core, kLibrarySearchPath), path) == 0;
}

// The first significant line holds x and y, and y lines of x numbers follow. With the header "3 2"
// there are 6 cells, and the last number of the second line goes to row 1, column 2, which is
// index 1 * 3 + 2 = 5.
int ReadMatrix(Core& core, const std::string& path, CostMatrix& m, CellRule rule,
               const MatrixTexts& texts) {
    const char* name = path.c_str();
    std::FILE* f = kelva::platform::OpenStream(path, "rb");
    if (!f) {
        core.Message(texts.open, name);
        return 1;
    }
    auto fail = [&](int status) {
        std::fclose(f);
        return status;
    };
    constexpr const char* kBlanks = " \t";
    char* line = NextSignificantLine(core, f);
    int x = 0, y = 0;
    char* save = nullptr;
    // The first call passes the line; later ones pass null and continue from save.
    if (!line || !string_int_token(line, kBlanks, &x, &save)) {
        core.Message(texts.noX, name);
        return fail(1);
    }
    if (!string_int_token(nullptr, kBlanks, &y, &save)) {
        core.Message(texts.noY, name);
        return fail(1);
    }
    // This must precede the multiplication below, where a negative size would turn into a huge
    // unsigned one.
    if (x < 1 || y < 1) {
        core.Message(texts.badSize, name);
        return fail(1);
    }
    try {
        m.cells.assign(size_t(x) * size_t(y), 0);
    } catch (const std::bad_alloc&) {
        core.Message(texts.memory, name);
        return fail(1);
    }
    // The sizes are set after the allocation, so a failed one does not announce cells that were
    // never obtained.
    m.lc_size = x;
    m.rc_size = y;
    for (int row = 0; row < y; ++row) {
        line = NextSignificantLine(core, f);
        if (!line) {
            core.Message(texts.fewRows, name);
            return fail(1);
        }
        save = nullptr;
        for (int col = 0; col < x; ++col) {
            int value = 0;
            // Numbers after the x-th on a line are not read and cause no error.
            if (!string_int_token(col == 0 ? line : nullptr, kBlanks, &value, &save)) {
                core.Message(texts.shortRow, name, row);
                return fail(1);
            }
            m.At(row, col) = StoredValue(core, rule, value);
        }
    }
    return fail(0);
}

// A code token: a number when it begins with a digit, else a symbol of the
// table; false for an unknown symbol.
bool CodeValue(const Core& core, const char* table, const char* token, int* value) {
    // The cast is needed because isdigit is undefined for negative char values, which bytes of
    // Japanese symbols can be. A token such as "-1" does not begin with a digit and is looked up
    // as a symbol.
    if (std::isdigit(static_cast<unsigned char>(*token))) {
        *value = DecimalValue(token);
        return true;
    }
    return symbol_table_lookup(core, table, token, value) == 0;
}

// Each line is "lc rc value", split at blanks, tabs or commas. A later line for the same cell
// replaces an earlier one, and the first bad line ends the reading.
int ReadCells(Core& core, const std::string& path, CostMatrix& m, CellRule rule,
              const CellTexts& texts) {
    std::FILE* f = kelva::platform::OpenStream(path, "rb");
    if (!f) {
        core.Message("%s: ファイルがオープンできません", path.c_str());
        return 1;
    }
    // A file of no bytes at all is a damaged one (a table without changes
    // still says so in a comment), not a table without changes.
    if (std::fseek(f, 0, SEEK_END) != 0 || std::ftell(f) <= 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        core.Message("%s: 表が空です", path.c_str());
        std::fclose(f);
        return 1;
    }
    constexpr const char* kDelimiters = " \t,";
    int status = 0;
    while (char* line = NextSignificantLine(core, f)) {
        char lcToken[256], rcToken[256], valueToken[256];
        const char* p = strtoken(line, kDelimiters, lcToken, sizeof lcToken);
        p = strtoken(p, kDelimiters, rcToken, sizeof rcToken);
        strtoken(p, kDelimiters, valueToken, sizeof valueToken);
        int lc = 0, rc = 0;
        // An empty token means that the line ended early. Testing it before the lookup gives a
        // missing code its own message.
        if (!*rcToken) {
            core.Message("%s", texts.noRc);
            status = 1;
            break;
        }
        if (!CodeValue(core, "lc", lcToken, &lc)) {
            core.Message(texts.unknownLc, lcToken);
            status = 1;
            break;
        }
        if (!*valueToken) {
            core.Message("%s", texts.noValue);
            status = 1;
            break;
        }
        if (!CodeValue(core, "rc", rcToken, &rc)) {
            core.Message(texts.unknownRc, rcToken);
            status = 1;
            break;
        }
        const int value = DecimalValue(valueToken);
        // At does not check its indexes, so this test protects the write. The file names lc first,
        // but the matrix takes rc first.
        if (!m.Holds(rc, lc)) {
            core.Message(texts.outside, lc, rc, value);
            status = 1;
            break;
        }
        m.At(rc, lc) = StoredValue(core, rule, value);
    }
    std::fclose(f);
    return status;
}

// A cell file that may be missing from the path; one that is there must read.
int ReadOptionalCells(Core& core, const char* field, CostMatrix& m, CellRule rule,
                      const CellTexts& texts) {
    std::string path;
    // A missing file is a success and leaves the matrix as it is.
    if (!FindTableFile(core, field, path)) return 0;
    return ReadCells(core, path, m, rule, texts);
}

}  // namespace

// The order sets the precedence: a cell given 1 by the matrix holds 0, and a cost file line with
// 40 then makes it 40. The matrix and its supplement are required; only the cost file may be
// absent.
int read_connect_tables(Core& core) {
    CostMatrix& m = core.connect.cnct;
    std::string path;
    if (!FindTableFile(core, kCtbFile, path)) {
        const char* name = get_field_value(core, kCtbFile);
        core.Message(kCtbTexts.open, name ? name : "");
        return 1;
    }
    if (ReadMatrix(core, path, m, CellRule::Possible, kCtbTexts)) return 1;
    if (!FindTableFile(core, kSctFile, path)) {
        const char* name = get_field_value(core, kSctFile);
        core.Message("read_connect_tables: %s: ファイルがオープンできません", name ? name : "");
        return 1;
    }
    if (ReadCells(core, path, m, CellRule::Possible, kSctTexts)) return 1;
    return ReadOptionalCells(core, kCctFile, m, CellRule::Cost, kCctTexts);
}

int read_ict_tables(Core& core) {
    CostMatrix& m = core.connect.ict;
    std::string path;
    if (!FindTableFile(core, kIctFile, path)) {
        const char* name = get_field_value(core, kIctFile);
        core.Message(kIctTexts.open, name ? name : "");
        return 1;
    }
    if (ReadMatrix(core, path, m, CellRule::IctCost, kIctTexts)) return 1;
    // The supplement is stored under Cost, so a 0 in it stays 0, whereas a 0 in the matrix file
    // becomes default_ict_cost.
    return ReadOptionalCells(core, kIcsFile, m, CellRule::Cost, kIcsTexts);
}

void connect_tables_free(Core& core) {
    // The empty matrix has sizes of 0, so each code now lies outside it and a lookup finds no cell
    // to read.
    core.connect.cnct = CostMatrix{};
}

void ict_free(Core& core) {
    core.connect.ict = CostMatrix{};
}

// The sc rules come before the table: front sc 7 with back lc 7 gives -35 even when the codes lie
// outside the matrix, while front sc 7 with back lc 3 goes to the cell.
int32_t connect_cost(const Core& core, int frontRc, int frontSc, int backLc) {
    return ConnectCell(core.connect.cnct.Column(backLc), core.costs.sc_connect_cost,
                       core.costs.default_connect_cost, frontRc, frontSc, backLc);
}

int32_t ict_cost(const Core& core, int frontRc, int frontSc, int backLc) {
    return IctCell(core.connect.ict.Column(backLc), frontRc, frontSc, backLc);
}

}  // namespace kelva::pavo
