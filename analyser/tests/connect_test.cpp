/*
 * Checks how the kernel's connection tables are read and looked up, with a new folder and core for
 * each case. SmallTables describes matrices of 4 left by 3 right codes plus files that overwrite
 * single cells. Opening the kernel core loads them, and the tests then read cells directly or
 * through connect_cost and ict_cost. The last test changes one file at a time and compares the
 * returned code and the logged message. The expected numbers follow from the exact rows of
 * SmallTables, so an edit there shifts results in the tests below.
 */
#include "pavo/connect.h"

#include <gtest/gtest.h>

#include <functional>

#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::KernelFiles;
using testing::Sjis;

// Small tables over the sample symbols (lc NOUN 1, rc NOUN 1).
KernelFiles SmallTables() {
    KernelFiles f = testing::SampleKernelFiles();
    // The first number line gives lc_size 4 and rc_size 3; each row after it is one right code
    // with a column per left code. The comment, the blank line, the tab, the text after a fourth
    // value and the fourth row are there to be skipped.
    f.ctb = "# x y\n  4 3\n1 0 -3 1\n\t1 1 1 1\n\n1 1 1 1 99 extra\nignored row\n";
    // Cell files name the left code first, the reverse of At: 2 1 0 forbids At(1, 2). The second
    // line shows that commas separate too.
    f.sct = "2 1 0\n0,1,5\n";
    f.cct = "NOUN NOUN 250\n3 2 -7\n";
    // The 7 at left code 1 of row 0 is replaced by the 9 from ics, which proves that the
    // supplement is applied after the matrix.
    f.ict = "4 3\n0 7 0 0\n0 0 0 0\n0 0 0 3\n";
    f.ics = "# corrections\n1 0 9\n";
    return f;
}

TEST(ConnectTablesTest, MatrixThenCellFilesInOrder) {
    kelva::testing::TempFolder dir("pavo");
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, SmallTables()), 0);
    const CostMatrix& c = core.connect.cnct;
    ASSERT_EQ(c.lc_size, 4);
    ASSERT_EQ(c.rc_size, 3);
    EXPECT_EQ(c.At(0, 0), 0);      // 1: possible
    EXPECT_EQ(c.At(0, 1), 10000);  // 0: forbidden
    EXPECT_EQ(c.At(0, 2), 10000);  // -3
    EXPECT_EQ(c.At(1, 2), 10000);  // corrected by the supplement
    EXPECT_EQ(c.At(1, 0), 0);
    EXPECT_EQ(c.At(1, 1), 250);  // symbols of the cost table
    EXPECT_EQ(c.At(2, 3), -7);
    const CostMatrix& i = core.connect.ict;
    EXPECT_EQ(i.At(0, 0), 5);  // 0 stands for the default
    EXPECT_EQ(i.At(0, 1), 9);  // the supplement's value as it is
    EXPECT_EQ(i.At(2, 3), 3);
}

TEST(ConnectTablesTest, CostFunctionsAndCodesOutsideTheTables) {
    kelva::testing::TempFolder dir("pavo");
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, SmallTables()), 0);
    struct Case {
        int rc, sc, lc;
        // A matching sc decides before the matrix: At(0, 1) is forbidden, yet sc 1 before lc 1
        // costs -11, while sc 7 before lc 1 costs 10000. The sizes are exclusive, so lc 4 and rc 3
        // already lie outside; there connect_cost gives 10000 like a forbidden cell, but ict_cost
        // gives 0.
        int32_t connect, ict;
    } cases[] = {
        {0, 7, 7, -35, 0},      // sc 7 before lc 7, whatever the tables say
        {1, 7, 3, 0, 5},        // sc 7 before another lc: the tables
        {0, 7, 1, 10000, 9},    // ... even when it forbids
        {0, 1, 1, -11, 0},      // sc names the next lc
        {2, 0, 3, -7, 3},       //
        {0, 0, 4, 10000, 0},    // back lc beyond the table
        {3, 9, 0, 10000, 0},    // front rc beyond the table
        {-1, 9, 0, 10000, 0},   //
        {200, 0, 1, 10000, 0},  //
        {1, 0, -5, 10000, 0},   //
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.rc << " " << k.sc << " " << k.lc);
        EXPECT_EQ(connect_cost(core, k.rc, k.sc, k.lc), k.connect);
        EXPECT_EQ(ict_cost(core, k.rc, k.sc, k.lc), k.ict);
    }
}

TEST(ConnectTablesTest, WhichFilesMustBeThereAndFormatErrors) {
    struct Case {
        const char* name;
        std::function<void(KernelFiles&)> change;
        int code;
        const char* message;  // a message the sink must have seen, or ""
    };
    const Case cases[] = {
        {"no cost table", [](KernelFiles& f) { f.cct.clear(); }, 0, ""},
        {"no one-character supplement", [](KernelFiles& f) { f.ics.clear(); }, 0, ""},
        {"supplement left code = lc_size", [](KernelFiles& f) { f.sct = "4 0 1\n"; }, 7,
         "read_supplementary_connect_table: 4 0 1: 接続表のサイズをはみ出しています"},
        {"cost table right code beyond", [](KernelFiles& f) { f.cct = "0 3 1\n"; }, 7,
         "read_cct: 0 3 1: 接続表のサイズをはみ出しています"},
        {"unknown left symbol", [](KernelFiles& f) { f.cct = "VERB NOUN 1\n"; }, 7,
         "read_cct: 前接コード (VERB) が登録されていません"},
        {"unknown right symbol", [](KernelFiles& f) { f.ics = "NOUN VERB 1\n"; }, 7,
         "read_supplementary_ict: 後接コード (VERB) が登録されていません"},
        {"one token", [](KernelFiles& f) { f.sct = "1\n"; }, 7,
         "read_supplementary_connect_table: 後接コードが読み込めません"},
        {"two tokens", [](KernelFiles& f) { f.sct = "1 1\n"; }, 7,
         "read_supplementary_connect_table: 値が読み込めません"},
        {"short row", [](KernelFiles& f) { f.ctb = "4 2\n1 1 1 1\n1 1 1\n"; }, 7, ""},
        {"rows missing", [](KernelFiles& f) { f.ctb = "4 3\n1 1 1 1\n"; }, 7,
         "read_connect_table: %s: 接続表の行数が足りません"},
        {"no y size", [](KernelFiles& f) { f.ict = "4\n"; }, 7, ""},
        {"zero size", [](KernelFiles& f) { f.ctb = "0 3\n"; }, 7, ""},
        {"empty matrix file", [](KernelFiles& f) { f.ict = "# nothing\n"; }, 7, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kelva::testing::TempFolder dir("pavo");
        KernelFiles f = SmallTables();
        k.change(f);
        Core core;
        testing::MessageLog log;
        log.Attach(core);
        EXPECT_EQ(testing::OpenKernelCore(core, dir, f), k.code);
        if (*k.message) {
            std::string want = k.message;  // CP932 already
            const size_t at = want.find("%s");
            // The logged message holds the full path, which is known only once this case has its
            // folder.
            if (at != std::string::npos) want.replace(at, 2, dir.File("morvel.ctb"));
            EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), want),
                      log.messages.end());
        }
    }
    // The connection table supplement must exist; the others' absence was
    // tried above.
    kelva::testing::TempFolder dir("pavo");
    Core core;
    ASSERT_EQ(testing::OpenKernelCore(core, dir, SmallTables()), 0);
    // The files go only after an open that succeeded, so the 1 comes from the missing file and not
    // from bad content, which gives 7.
    std::remove(dir.File("morvel.sct").c_str());
    EXPECT_EQ(read_connect_tables(core), 1);
    std::remove(dir.File("morvel.ict").c_str());
    EXPECT_EQ(read_ict_tables(core), 1);
}

}  // namespace
}  // namespace kelva::pavo
