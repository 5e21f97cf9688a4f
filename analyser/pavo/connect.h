// Connection tables: which morph may follow which and at what cost, read
// from a matrix file and cell files when a kernel opens; and the two cost
// functions the best-path search reads them through.
//
// Not thread-safe: a kernel's tables are read once and then only looked up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelva::pavo {

struct Core;

// One column of a cost matrix: the costs from every right code to one
// left code.
struct CostColumn {
    const int32_t* cells = nullptr;  // null when the left code lies outside
    size_t stride = 0;
    int rc_size = 0;
    bool Holds(int rc) const { return cells && rc >= 0 && rc < rc_size; }
    int32_t At(int rc) const { return cells[size_t(rc) * stride]; }
};

// Rows by right code, columns by left code: cell [rc][lc] is the cost
// from a morph with right code rc to a morph with left code lc.
struct CostMatrix {
    int lc_size = 0;
    int rc_size = 0;
    std::vector<int32_t> cells;
    bool Holds(int rc, int lc) const { return rc >= 0 && rc < rc_size && lc >= 0 && lc < lc_size; }
    int32_t& At(int rc, int lc) { return cells[size_t(rc) * size_t(lc_size) + size_t(lc)]; }
    int32_t At(int rc, int lc) const { return cells[size_t(rc) * size_t(lc_size) + size_t(lc)]; }
    CostColumn Column(int lc) const {
        if (lc < 0 || lc >= lc_size) return CostColumn{};
        return CostColumn{cells.data() + lc, size_t(lc_size), rc_size};
    }
};

// The table part of the connection cost: the cost from the front morph's
// right code to the back morph's left code (the column), unless the front
// sc joins the back lc directly. Codes outside the matrix give defaultCost.
inline int32_t ConnectCell(const CostColumn& column, int32_t scCost, int32_t defaultCost,
                           int frontRc, int frontSc, int backLc) {
    if (frontSc == 7) {
        if (backLc == 7) return -35;
    } else if (frontSc == backLc) {
        return scCost;
    }
    if (!column.Holds(frontRc)) return defaultCost;
    return column.At(frontRc);
}

// The one-character part: 0 when the front sc names the back lc or either
// code lies outside the matrix.
inline int32_t IctCell(const CostColumn& column, int frontRc, int frontSc, int backLc) {
    if (frontSc == backLc || !column.Holds(frontRc)) return 0;
    return column.At(frontRc);
}

struct ConnectTables {
    CostMatrix cnct;  // connection matrix
    CostMatrix ict;   // one-character connection costs
};

// The connection table, its supplement and the cost table: 0 or 1.
int read_connect_tables(Core& core);
// The one-character table and its supplement: 0 or 1.
int read_ict_tables(Core& core);
void connect_tables_free(Core& core);
void ict_free(Core& core);

// The table part of the connection cost. Codes outside the matrix on
// either side give the default connection cost.
int32_t connect_cost(const Core& core, int frontRc, int frontSc, int backLc);
// The one-character cost; 0 when the front sc names the back lc or either
// code lies outside the one-character matrix.
int32_t ict_cost(const Core& core, int frontRc, int frontSc, int backLc);

}  // namespace kelva::pavo
