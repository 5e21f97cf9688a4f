/*
 * Checks how profile settings are read and how files are found on a search path. Settings come in
 * layers: the built-in parameters are installed first, then a profile or set_field_value overrides
 * single fields, and convert_cost_settings finally turns the texts into the numbers in core.costs.
 * Field names are compared as CP932 bytes, so the tests convert their UTF-8 literals first. The
 * search tests use real temporary folders and look at both the return code and the path found.
 */
#include "pavo/profile.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "pavo/core.h"
#include "pavo_fixture.h"
#include "platform/file_io.h"

namespace kelva::pavo {
namespace {

using testing::Sjis;
using testing::Stream;

// A missing field reads as "<null>" and a field set to nothing as "", so the tests can tell the
// two apart.
std::string Value(const Core& core, const char8_t* field) {
    const char* v = get_field_value(core, Sjis(field).c_str());
    return v ? v : "<null>";
}

TEST(ProfileTest, BuiltinsInOrderAndCostSettings) {
    Core core;
    ASSERT_EQ(install_builtin_parameters(core), 0);
    EXPECT_EQ(core.profile.source, "(default)");
    // Stops the test before cells[3] is read if the list is too short.
    ASSERT_GE(core.profile.cells.size(), 4u);
    EXPECT_EQ(core.profile.cells[0].field, Sjis(u8"プロファイル検索パス"));
    EXPECT_EQ(core.profile.cells[3].field, Sjis(u8"形態素コスト重み"));
    EXPECT_EQ(core.profile.cells.back().field, Sjis(u8"文末接続情報"));
    EXPECT_EQ(Value(core, u8"辞書検索パス"), "");
    EXPECT_EQ(Value(core, u8"辞書ファイル名"), "zivadav.idx");
    EXPECT_EQ(Value(core, u8"ｓｃ連接コスト"), "-11");
    EXPECT_EQ(Value(core, u8"未登録語接続情報"), "1 1 85");
    EXPECT_EQ(Value(core, u8"no such"), "<null>");

    ASSERT_EQ(set_field_value(core, Sjis(u8"長い登録語長さ").c_str(), "32"), 0);
    ASSERT_EQ(set_field_value(core, Sjis(u8"未登録語コスト").c_str(), "many"), 0);
    // Changing a field only changes its text; the costs follow when this conversion runs, so it
    // must come after the overrides.
    convert_cost_settings(core);
    // The setting counts characters and the stored length counts bytes: 32 becomes 32 * 2 = 64.
    EXPECT_EQ(core.costs.long_registered_length, 64);  // bytes of double-byte characters
    EXPECT_EQ(core.costs.long_unknown_length, 6);
    EXPECT_EQ(core.costs.unknown_cost, 0);  // not a number
    EXPECT_EQ(core.costs.sc_connect_cost, -11);
    EXPECT_EQ(core.costs.default_connect_cost, 10000);
    EXPECT_EQ(core.costs.retry_method, 4);
}

TEST(ProfileTest, ReaderQuirks) {
    struct Case {
        const char8_t* text;
        const char8_t* field;
        const char* value;
    };
    // One profile line each, read over the built-ins.
    const Case cases[] = {
        {u8"辞書ファイル名: a.idx", u8"辞書ファイル名", "a.idx"},
        // Blanks before the colon belong to the field: a new field, the
        // built-in stays in force.
        {u8"辞書ファイル名 : a.idx", u8"辞書ファイル名", "zivadav.idx"},
        {u8"辞書ファイル名 : a.idx", u8"辞書ファイル名 ", "a.idx"},
        {u8"# 辞書ファイル名: x", u8"辞書ファイル名", "zivadav.idx"},
        {u8"   \t  ", u8"辞書ファイル名", "zivadav.idx"},
        {u8"  \t辞書ファイル名:\t a b \t", u8"辞書ファイル名", "a b"},
        {u8"辞書ファイル名:", u8"辞書ファイル名", ""},
        {u8"辞書ファイル名: a:b", u8"辞書ファイル名", "a:b"},
        {u8"辞書ファイル名 a.idx", u8"辞書ファイル名", "zivadav.idx"},
        {u8"表記揺れテーブル格納ディレクトリ: /d", u8"表記揺れテーブル格納ディレクトリ", "/d"},
        {u8"辞書ファイル名: a\r\n辞書ファイル名: b\r\n", u8"辞書ファイル名", "b"},
    };
    // Each case gets a fresh core, since a field added or overridden by one line would otherwise
    // still be there for the next.
    for (const Case& c : cases) {
        Core core;
        ASSERT_EQ(install_builtin_parameters(core), 0);
        std::FILE* f = Stream(Sjis(c.text));
        // A profile that sets nothing (empty, blank, comments, no colon)
        // is refused: it names none of the analyser's files.
        const bool setsSomething = std::string(reinterpret_cast<const char*>(c.text)).find(':') !=
                                       std::string::npos &&
                                   c.text[0] != u8'#';
        // Three cases expect 1: the commented line, which does contain a colon, the blank line and
        // the line without a colon.
        EXPECT_EQ(profile_read(core, f, "p.txt"), setsSomething ? 0 : 1)
            << reinterpret_cast<const char*>(c.text);
        // profile_read leaves the stream open, even when it refuses the profile, so closing it is
        // up to the caller.
        std::fclose(f);
        EXPECT_EQ(Value(core, c.field), c.value) << reinterpret_cast<const char*>(c.text);
        // The source name is replaced even when the profile is refused and the built-in values
        // stay.
        EXPECT_EQ(core.profile.source, "p.txt");
    }
}

TEST(ProfileTest, LineWithoutColonIsReportedAndTheRestRead) {
    Core core;
    testing::MessageLog log;
    log.Attach(core);
    ASSERT_EQ(install_builtin_parameters(core), 0);
    std::FILE* f = Stream(Sjis(u8"# c\nno colon here\nx: 1\n"));
    EXPECT_EQ(profile_read(core, f, "p"), 0);
    std::fclose(f);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], Sjis(u8"profile_read: p: 2: `:' が見つかりません"));
    EXPECT_EQ(Value(core, u8"x"), "1");
}

TEST(SearchFileTest, NamesAndPaths) {
    kelva::testing::TempFolder dir("pavo");
    const std::string a = dir.Path() + "/a", b = dir.Path() + "/b";
    ASSERT_EQ(mkdir(a.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(b.c_str(), 0700), 0);
    // The same name exists in three folders, so the path found shows which one won; only.sym
    // exists in b alone and forces the search past a.
    dir.Write("a/x.sym", "A");
    dir.Write("b/x.sym", "B");
    dir.Write("b/only.sym", "B");
    dir.Write("x.sym", "top");
    // In CP932 the second byte of 表 is 0x5C, the code of the backslash. The t.pos case fails if
    // the search takes that byte for a folder separator.
    const std::string table = Sjis(u8"表");
    ASSERT_TRUE(kelva::platform::MakeFolder(dir.Path() + "/" + table));
    std::error_code ec;
    ASSERT_TRUE(kelva::platform::WriteToFile(dir.Path() + "/" + table + "/t.pos", "T", true, ec));

    struct Case {
        std::string base, path, found;
    };
    // The expected paths also fix the clean-up rules: empty parts between semicolons are skipped,
    // a trailing backslash is dropped, and backslashes come back as slashes.
    const Case cases[] = {
        // A name that opens as given wins over the path.
        {dir.Path() + "/x.sym", a, dir.Path() + "/x.sym"},
        {"x.sym", a + ";" + b, a + "/x.sym"},
        {"only.sym", ";;" + a + ";;" + b, b + "/only.sym"},
        {"only.sym", a + "\\;" + b + "\\", b + "/only.sym"},
        {"t.pos", dir.Path() + "\\" + table, dir.Path() + "/" + table + "/t.pos"},
        {"b\\only.sym", dir.Path(), dir.Path() + "/b/only.sym"},
        {"missing.sym", a + ";" + b, ""},
        // A folder is not a file.
        {"a", dir.Path(), ""},
    };
    for (const Case& c : cases) {
        // Starts with junk so that a failed search must be seen to clear it.
        std::string found = "junk";
        EXPECT_EQ(search_file(c.base.c_str(), c.path.c_str(), found), c.found.empty() ? 1 : 0)
            << c.base << " on " << c.path;
        EXPECT_EQ(found, c.found);
    }
}

TEST(SearchFileTest, TheWorkingFolderNeverStandsInForThePath) {
    kelva::testing::TempFolder tables("pavo"), elsewhere("pavo-cwd");
    tables.Write("morvel.sym", "ours");
    // The same name lies in the working folder and on the path, and the path must win; the second
    // file exists only in the working folder and must not be found while a path is given.
    elsewhere.Write("morvel.sym", "planted");
    elsewhere.Write("only-here.sym", "planted");
    // With a null buffer getcwd allocates the result on common Unix systems, which is why it is
    // freed at the end.
    char* before = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(elsewhere.Path().c_str()), 0);
    std::string found;
    EXPECT_EQ(search_file("morvel.sym", tables.Path().c_str(), found), 0);
    EXPECT_EQ(found, tables.Path() + "/morvel.sym");
    EXPECT_EQ(search_file("only-here.sym", tables.Path().c_str(), found), 1);
    // Without a path the name is taken as given.
    EXPECT_EQ(search_file("only-here.sym", "", found), 0);
    EXPECT_EQ(found, "only-here.sym");
    // The working folder belongs to the whole process, so later tests would inherit the change if
    // it were not put back.
    EXPECT_EQ(chdir(before), 0);
    std::free(before);
}

TEST(SearchFileTest, ProfileOnItsSearchPath) {
    kelva::testing::TempFolder dir("pavo");
    dir.Write("my.prof", Sjis(u8"辞書ファイル名: s.idx\n"));
    Core core;
    testing::MessageLog log;
    log.Attach(core);
    ASSERT_EQ(install_builtin_parameters(core), 0);
    // The file exists, but its folder is not yet on the profile search path, so the read must fail
    // and leave a message.
    EXPECT_EQ(read_pavo_profile(core, "my.prof"), 1);
    EXPECT_EQ(log.messages.back(),
              Sjis(u8"read_pavo_profile: my.prof: ファイルがオープンできません"));
    // The search path is itself a profile field, so it has to be set on the core before the
    // profile is read.
    set_field_value(core, Sjis(u8"プロファイル検索パス").c_str(), dir.Path().c_str());
    EXPECT_EQ(read_pavo_profile(core, "my.prof"), 0);
    EXPECT_EQ(Value(core, u8"辞書ファイル名"), "s.idx");
    // The source keeps the name as it was asked for, not the full path where the file was found.
    EXPECT_EQ(core.profile.source, "my.prof");
}

}  // namespace
}  // namespace kelva::pavo
