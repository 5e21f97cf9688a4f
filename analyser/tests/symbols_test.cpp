/*
 * Tests the reader of symbol files, which map names to numbers in named tables, and the reader of
 * part-of-speech files, whose rows are stored under those numbers. The symbol tables have to be
 * loaded first, because a row's first two columns are looked up in the "pos" table and the
 * internal class table. A malformed line is reported and skipped with a result of 0, whereas a
 * broken table header, or a symbol outside a table, stops the reading with 1. Messages are
 * collected by a MessageLog attached to the Core before reading.
 */
#include "pavo/symbols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pavo/core.h"
#include "pavo_fixture.h"

namespace kelva::pavo {
namespace {

using testing::Sjis;
using testing::Stream;

int ReadSymbols(Core& core, const std::string& text) {
    std::FILE* f = Stream(text);
    int result = symbol_table_read_file(core, f);
    std::fclose(f);
    return result;
}

int Symbol(const Core& core, const char* table, const char* symbol) {
    // The start value -99 would expose a lookup that reports success without storing a value; -1
    // stands for a symbol that is not found.
    int v = -99;
    return symbol_table_lookup(core, table, symbol, &v) == 0 ? v : -1;
}

TEST(SymbolTableTest, LineForms) {
    struct Case {
        const char* line;
        int value;  // of ADJ; -1: not defined
        const char* message;
    };
    const Case cases[] = {
        {"ADJ=3", 3, nullptr},
        {"ADJ : 3", 3, nullptr},
        {"  ADJ\t 3  ", 3, nullptr},
        {"ADJ:=:3", 3, nullptr},
        {"ADJ", -1, "2: ADJ: 値がおかしい"},
        {"ADJ x", -1, "2: ADJ x: 値がおかしい"},
        {"= 3", -1, "2: = 3: キーがおかしい"},
        // Values index the inverse table.
        {"ADJ -1", -1, "2: ADJ -1: 値がおかしい"},
        {"ADJ 70000", -1, "2: ADJ 70000: 値がおかしい"},
        {"# ADJ 3", -1, nullptr},
    };
    for (const Case& c : cases) {
        Core core;
        testing::MessageLog log;
        log.Attach(core);
        // The result is 0 even for a bad line, and the NOUN line after it shows that reading went
        // on.
        EXPECT_EQ(ReadSymbols(core, std::string("[pos]\n") + c.line + "\nNOUN 1\n"), 0) << c.line;
        EXPECT_EQ(Symbol(core, "pos", "ADJ"), c.value) << c.line;
        EXPECT_EQ(Symbol(core, "pos", "NOUN"), 1) << c.line;  // the rest is still read
        if (c.message) {
            ASSERT_EQ(log.messages.size(), 1u) << c.line;
            EXPECT_EQ(log.messages[0], c.message);
        } else {
            EXPECT_TRUE(log.messages.empty()) << c.line;
        }
    }
}

TEST(SymbolTableTest, TablesAndInverses) {
    Core core;
    // The text also covers a CR LF line end and a last line without a terminator.
    ASSERT_EQ(ReadSymbols(core, Sjis(u8"# tables\n[内部品詞]\nCOMMON_NOUN 1\r\n[pos]\n"
                                     u8"N_GENERAL 57\nUNDEF 222\nN_GENERAL 58\n[lc]\nNOUN 1\n"
                                     u8"[sc]\nBIG 256")),
              0);
    EXPECT_EQ(Symbol(core, Sjis(u8"内部品詞").c_str(), "COMMON_NOUN"), 1);
    EXPECT_EQ(Symbol(core, "pos", "N_GENERAL"), 58);  // a later line replaces the value
    EXPECT_EQ(Symbol(core, "lc", "NOUN"), 1);
    EXPECT_EQ(Symbol(core, "rc", "NOUN"), -1);
    EXPECT_EQ(Symbol(core, "pos", "NOUN"), -1);
    EXPECT_STREQ(symbol_table_name(core, "pos", 222), "UNDEF");
    EXPECT_STREQ(symbol_table_name(core, "pos", 58), "N_GENERAL");
    // A number that no symbol has gives null, like one beyond the end of the inverse table.
    EXPECT_EQ(symbol_table_name(core, "pos", 1023), nullptr);
    // 256 in a fresh table: the inverse grows from 256 to 512 entries first.
    EXPECT_STREQ(symbol_table_name(core, "sc", 256), "BIG");
    // 511 is the last slot after the growth and is empty; 512 lies just outside.
    EXPECT_EQ(symbol_table_name(core, "sc", 511), nullptr);
    EXPECT_EQ(symbol_table_name(core, "sc", 512), nullptr);

    // A repeated table name starts with empty tables.
    ASSERT_EQ(ReadSymbols(core, "[lc]\nVERB 2\n"), 0);
    EXPECT_EQ(Symbol(core, "lc", "NOUN"), -1);
    EXPECT_EQ(Symbol(core, "lc", "VERB"), 2);
    EXPECT_EQ(symbol_table_name(core, "lc", 1), nullptr);
    // Only the table named in the second text is emptied; "pos" keeps the symbols of the first
    // reading.
    EXPECT_EQ(Symbol(core, "pos", "UNDEF"), 222);
}

TEST(SymbolTableTest, HardErrorsStopTheReading) {
    struct Case {
        const char* text;
        const char* message;
    };
    // In the first case no table is open yet, which is why the table name in the message is empty.
    const Case cases[] = {
        {"NOUN 1\n[pos]\nVERB 2\n",
         "symbol_table_read_file: : NOUN: 1: 表に値を登録できませんでした"},
        {"[pos]\n[]\nVERB 2\n", "2: []: 書式エラー"},
        // "x_" would share the key of x's inverse.
        {"[pos]\n[pos_]\n", "symbol_table_read_file: pos_: ハッシュ表が作れませんでした"},
    };
    for (const Case& c : cases) {
        Core core;
        testing::MessageLog log;
        log.Attach(core);
        EXPECT_EQ(ReadSymbols(core, c.text), 1) << c.text;
        ASSERT_FALSE(log.messages.empty());
        // Only the last message is compared, since a hard error may be reported in more than one
        // step.
        EXPECT_EQ(log.messages.back(), c.message);
        // VERB follows the faulty line in the first two texts, so finding it would mean that
        // reading had continued.
        EXPECT_EQ(Symbol(core, "pos", "VERB"), -1);
    }
}

class PosTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Attached before the symbols are read, so a message from the set-up would also break the
        // comparison of the whole log in RowsAndLineErrors.
        log_.Attach(core_);
        // TOP and OVER sit on either side of the limit: 1023 is accepted as a row number and 1024
        // is refused.
        ASSERT_EQ(ReadSymbols(core_, Sjis(u8"[内部品詞]\nCOMMON 1\nPARTICLE 20\n[pos]\n"
                                          u8"N 57\nP 14\nTOP 1023\nOVER 1024\nFIVE 3\n")),
                  0);
    }
    int Read(const char8_t* text) {
        std::FILE* f = Stream(Sjis(text));
        // The name passed here is only the prefix of the messages, "t.pos: 4: ..."; the rows come
        // from the stream.
        int result = pos_table_read(core_, f, "t.pos");
        std::fclose(f);
        return result;
    }
    Core core_;
    testing::MessageLog log_;
};

TEST_F(PosTableTest, RowsAndLineErrors) {
    // The columns are symbol, class, major name, minor name, sentence_start_barred, independent,
    // kept1 and kept2, separated by blanks, tabs or commas. Bad lines are reported, but the result
    // stays 0.
    ASSERT_EQ(Read(u8"N COMMON 名詞 一般 0 1 0 1\n"
                   u8"P,PARTICLE,助詞,格助詞,1,0,2,3\n"
                   u8"TOP\tCOMMON\tx\ty 1 1 1 1\n"
                   u8"OVER COMMON x y 1 1 1 1\n"
                   u8"FIVE COMMON 名詞 数 1\n"
                   u8"N COMMON\n"
                   u8"NONE COMMON x y 0 0 0 0\n"
                   u8"N NOCLASS x y 0 0 0 0\n"),
              0);
    const PosRow* n = pos_row(core_, 57);
    EXPECT_EQ(n->major, 1);
    EXPECT_EQ(*n->major_name, Sjis(u8"名詞"));
    EXPECT_EQ(*n->minor_name, Sjis(u8"一般"));
    // The major name is padded to 8 bytes and the minor name to 14, each followed by a blank: 4 +
    // 4 + 1 and 4 + 10 + 1 make 24 bytes.
    EXPECT_EQ(*n->formatted_name, Sjis(u8"名詞     一般           "));
    EXPECT_EQ(n->sentence_start_barred, 0);
    EXPECT_EQ(n->independent, 1);
    const PosRow* p = pos_row(core_, 14);
    EXPECT_EQ(p->major, 20);
    EXPECT_EQ(p->sentence_start_barred, 1);
    EXPECT_EQ(p->kept1, 2);
    EXPECT_EQ(p->kept2, 3);
    EXPECT_EQ(pos_row(core_, 1023)->major, 1);  // 1023 is the last code
    EXPECT_EQ(pos_row(core_, 1024), nullptr);
    // Five of eight tokens: names and the first number, then reported.
    const PosRow* five = pos_row(core_, 3);
    EXPECT_EQ(*five->minor_name, Sjis(u8"数"));
    EXPECT_EQ(five->sentence_start_barred, 1);
    EXPECT_EQ(five->independent, 0);
    // The line ends before this column and the field still reads 1, so a missing number must not
    // be taken for 0.
    EXPECT_EQ(five->kept2, 1);
    // A code no line defines keeps its cleared row.
    EXPECT_FALSE(pos_row(core_, 58)->major_name.has_value());
    const std::vector<std::string> want = {
        Sjis(u8"t.pos: 4: OVER: 品詞のシンボルが表す値が大き過ぎます"),
        Sjis(u8"t.pos: 5: 書式エラー"),
        Sjis(u8"t.pos: 6: 書式エラー"),
        Sjis(u8"t.pos: 7: NONE: 定義が見つかりません"),
        Sjis(u8"t.pos: 8: NOCLASS: 定義が見つかりません"),
    };
    EXPECT_EQ(log_.messages, want);
}

TEST_F(PosTableTest, LongNamesAreCutInTheFormattedName) {
    ASSERT_EQ(Read(u8"N COMMON ABCDEFGHIJ abcdefghijklmnopq 0 1 0 1\n"), 0);
    // The ten letters are cut to 8 and the seventeen to 14, which keeps the total at 24 bytes.
    EXPECT_EQ(*pos_row(core_, 57)->formatted_name, "ABCDEFGH abcdefghijklmn ");
}

TEST(PosTableFileTest, RequiredTablesAndFiles) {
    kelva::testing::TempFolder dir("pavo");
    dir.Write("morvel.sym", "[pos]\nN 57\n");
    dir.Write("morvel.pos", "N COMMON a b 0 1 0 1\n");
    Core core;
    testing::MessageLog log;
    log.Attach(core);
    // Supplies the default file names and the search path "."; the test then replaces single
    // fields.
    ASSERT_EQ(install_builtin_parameters(core), 0);
    EXPECT_EQ(symbol_table_initialize(core), 1);  // not on the library path "."
    EXPECT_EQ(log.messages.back(),
              Sjis(u8"symbol_table_initailize: morvel.sym: 記号表がオープンできません"));
    set_field_value(core, kLibrarySearchPath, dir.Path().c_str());
    // The symbol file has a "pos" table but no internal class table, so it loads, and the failure
    // comes only when the rows are read.
    ASSERT_EQ(symbol_table_initialize(core), 0);
    EXPECT_EQ(pos_table_initialize(core), 1);
    EXPECT_EQ(log.messages.back(),
              Sjis(u8"pos_table_read_aux: [内部品詞]: 内部品詞の定義が見つかりません"));
    set_field_value(core, kPosFile, "none.pos");
    // The class table is still missing, yet the last message is about the file that cannot be
    // opened.
    EXPECT_EQ(pos_table_initialize(core), 1);
    EXPECT_EQ(log.messages.back(),
              Sjis(u8"read_pos_table: none.pos: 品詞定義ファイルがオープンできません"));
}

}  // namespace
}  // namespace kelva::pavo
