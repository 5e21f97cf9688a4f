/*
 * Pins down how CProfileFile reads, changes and saves an INI file, down to single bytes. Most
 * tests put raw bytes on disk through Open and read them back through the typed calls. Writes
 * first change the text held in memory, where reads already see them, and reach the disk with
 * Flush or when the object is destroyed. Failure tests check that the old file survives and that
 * no temporary is left beside it.
 */
#include "foundation/profile_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "foundation/hiragana_display_flag.h"
#include "foundation/ini_text.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

class ProfileFileTest : public SettingsFixture {
  protected:
    std::string Path() const { return Root() + "test.ini"; }
    CProfileFile Open(const std::string& content) {
        WriteBytes(Path(), content);
        CProfileFile file;
        file.SetPath(Path());
        return file;
    }
    // Files in the folder other than the settings file (left-over temporaries).
    int OtherFiles() const {
        // Only regular files count, because the fixture keeps its data, program and run folders in
        // the same place.
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(Root()))
            if (e.is_regular_file() && e.path().filename() != "test.ini") ++n;
        return n;
    }
};

// Narrow literals are CP932 here: "ー" is 81 5B, "ゾ" 83 5D, "表" 95 5C,
// "ア" 83 41 and "ヂ" 83 61.
TEST_F(ProfileFileTest, ReadsNamesAndValuesAsThePrivateProfileFunctionsDo) {
    // The names are chosen for their second bytes. A bytewise search for ']' would end "ゾーン"
    // inside its first character, and bytewise lower-casing would turn 83 41 into 83 61 and make
    // "ア" and "ヂ" the same key.
    CProfileFile file = Open(
        "; a comment\r\n"
        "top=before any section\r\n"
        "[ソフトウェアキーボード]\r\n"
        "左=12\r\n"
        "[ゾーン]\r\n"
        "表示=する\r\n"
        "ア=katakana a\r\n"
        "ヂ=katakana di\r\n"
        "  Mixed Key  =  padded value  \r\n"
        "quoted=\"  kept  \"\r\n"
        "single='x'\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        ";dup=comment\r\n"
        "noequals\r\n"
        "empty=\r\n"
        "cr=before\rafter\r\n"
        "[Section2]\n"
        "lf=only\n"
        "[ゾーン]\r\n"
        "later=ignored\r\n");
    // The first match wins for keys and for sections, so "later" in the second "ゾーン" is not found.
    // One pair of quotes is removed, and a lone CR ends a value. A key with nothing after its '='
    // gives an empty string, while a line without '=' gives the default.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"ソフトウェアキーボード", "左", "12"},
        {"ゾーン", "表示", "する"},
        {"ゾーン", "ア", "katakana a"},
        {"ゾーン", "ヂ", "katakana di"},
        {"ゾーン", "MIXED KEY", "padded value"},
        {"ゾーン", "quoted", "  kept  "},
        {"ゾーン", "single", "x"},
        {"ゾーン", "dup", "first"},
        {"ゾーン", "empty", ""},
        {"ゾーン", "cr", "before"},
        {"ゾーン", "noequals", "(default)"},
        {"ゾーン", ";dup", "(default)"},
        {"ゾーン", "later", "(default)"},
        {"ゾーン", "lf", "(default)"},
        {"section2", "LF", "only"},
        {"ゾ", "表示", "(default)"},
        {"", "top", "(default)"},
        {"missing", "左", "(default)"},
        {"ソフトウェアキーボード", "missing", "(default)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.ReadString(c.section, c.key, "(default)"), c.expected)
            << c.section << " / " << c.key;

    CProfileFile missing;
    missing.SetPath(Root() + "no-such.ini");
    EXPECT_EQ(missing.ReadString("a", "b", "def"), "def");
    EXPECT_EQ(missing.ReadInt("a", "b", -7), -7);
}

TEST_F(ProfileFileTest, NumbersAreClampedInsteadOfOverflowing) {
    CProfileFile file = Open(
        "[n]\r\nempty=\r\nletters=abc\r\nlead= 42abc\r\nplus=+5\r\nneg=-5\r\n"
        "huge=99999999999\r\nnhuge=-99999999999\r\nmax=4294967295\r\n");
    // An empty value gives the default, but text without leading digits gives 0. Digits at the
    // front count and the rest is dropped, so " 42abc" is 42.
    EXPECT_EQ(file.ReadInt("n", "empty", 9), 9);
    EXPECT_EQ(file.ReadInt("n", "letters", 9), 0);
    EXPECT_EQ(file.ReadInt("n", "lead", 9), 42);
    EXPECT_EQ(file.ReadInt("n", "plus", 9), 5);
    EXPECT_EQ(file.ReadInt("n", "neg", 9), -5);
    EXPECT_EQ(file.ReadInt("n", "huge", 9), INT_MAX);
    EXPECT_EQ(file.ReadInt("n", "nhuge", 9), INT_MIN);
    // The unsigned read has its own limits: -5 becomes 0 instead of wrapping, and 4294967295 is
    // kept, being its upper end.
    EXPECT_EQ(file.ReadULong("n", "neg", 9), 0u);
    EXPECT_EQ(file.ReadULong("n", "max", 9), 4294967295u);
    EXPECT_EQ(file.ReadULong("n", "huge", 9), 4294967295u);
    EXPECT_EQ(file.ReadULong("n", "empty", 9), 9u);
}

TEST_F(ProfileFileTest, ColoursNeedTwoCommasAndKeepTheLowByte) {
    CProfileFile file = Open(
        "[c]\r\nred=255,0,0\r\nblue= 0, 0 ,153\r\ntwo=10,20\r\nfour=1,2,3,4\r\nbig=300,0,0\r\n"
        "neg=-1,0,0\r\n");
    const COLORREF def = RGB(7, 8, 9);
    // Each part keeps its low 8 bits, so 300 becomes 300 - 256 = 44 and -1 becomes 255. Fewer than
    // three parts give the default, and a fourth is ignored.
    EXPECT_EQ(file.ReadColor("c", "red", def), RGB(255, 0, 0));
    EXPECT_EQ(file.ReadColor("c", "blue", def), RGB(0, 0, 153));
    EXPECT_EQ(file.ReadColor("c", "two", def), def);
    EXPECT_EQ(file.ReadColor("c", "four", def), RGB(1, 2, 3));
    EXPECT_EQ(file.ReadColor("c", "big", def), RGB(44, 0, 0));
    EXPECT_EQ(file.ReadColor("c", "neg", def), RGB(255, 0, 0));
    EXPECT_EQ(file.ReadColor("c", "missing", def), def);
}

TEST_F(ProfileFileTest, LongValuesAreCutAtACharacterBoundary) {
    // A value holds at most 511 bytes. In the second string that limit falls between the two bytes
    // of "表", so the whole character goes and 510 bytes remain.
    std::string ascii(600, 'x');
    std::string kana(510, 'y');
    kana += "表示";  // a character at bytes 510-511
    CProfileFile file = Open("[s]\r\nascii=" + ascii + "\r\nkana=" + kana + "\r\n");
    EXPECT_EQ(file.ReadString("s", "ascii", ""), std::string(511, 'x'));
    EXPECT_EQ(file.ReadString("s", "kana", ""), std::string(510, 'y'));

    // A file cut inside a double-byte character: the lone lead byte goes.
    std::string cutText = "[s]\r\nend=表示\x95\r\nnul=表\x95";
    // Added on its own because a zero inside the literal would end the string there. The value
    // stops at this byte, and the "after" behind it is not read.
    cutText.push_back('\0');
    cutText.append("after\r\nlast=ゾ\x83");
    CProfileFile cut = Open(cutText);
    EXPECT_EQ(cut.ReadString("s", "end", ""), "表示");
    EXPECT_EQ(cut.ReadString("s", "nul", ""), "表");
    EXPECT_EQ(cut.ReadString("s", "last", ""), "ゾ");
    // The default is trimmed in the same way as a value from the file.
    EXPECT_EQ(cut.ReadString("s", "missing", "a\x82"), "a");
}

TEST_F(ProfileFileTest, WritesKeepTheRestOfTheFileAndReadBackExactly) {
    // Starts with bare LF line ends, which all come back as CR LF after the flush.
    CProfileFile file = Open("; head\n[ソフトウェアキーボード]\nA=1\n\n[other]\nkeep=yes\n");
    EXPECT_TRUE(file.WriteString("ソフトウェアキーボード", "B", "two"));
    // Matches the key "A" whatever its case, and replaces that line in place with the new
    // spelling. The new key "B" goes below it, ahead of the blank line.
    EXPECT_TRUE(file.WriteString("ソフトウェアキーボード", "a", "one"));
    EXPECT_TRUE(file.WriteString("new", "padded", "  x  "));
    // Reading removes one pair of quotes, so a value that has quotes or outer blanks is stored
    // inside an extra pair.
    EXPECT_TRUE(file.WriteString("new", "quoted", "\"q\""));
    EXPECT_TRUE(file.WriteInt("new", "int", -3));
    EXPECT_TRUE(file.WriteULong("new", "ulong", 4000000000u));
    EXPECT_TRUE(file.WriteColor("new", "color", RGB(1, 2, 3)));
    // Reads see what is not flushed yet.
    EXPECT_EQ(file.ReadString("ソフトウェアキーボード", "A", ""), "one");
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(ReadBytes(Path()),
              "; head\r\n[ソフトウェアキーボード]\r\na=one\r\nB=two\r\n\r\n[other]\r\nkeep=yes\r\n"
              "[new]\r\npadded=\"  x  \"\r\nquoted=\"\"q\"\"\r\nint=-3\r\nulong=4000000000\r\n"
              "color=1,2,3\r\n");
    // A new object has to read from the disk, so this checks the saved bytes and not the text in
    // memory.
    CProfileFile again;
    again.SetPath(Path());
    EXPECT_EQ(again.ReadString("new", "padded", ""), "  x  ");
    EXPECT_EQ(again.ReadString("new", "quoted", ""), "\"q\"");
    EXPECT_EQ(again.ReadULong("new", "ulong", 0), 4000000000u);
    EXPECT_EQ(OtherFiles(), 0);
}

TEST_F(ProfileFileTest, WritesThatWouldBreakTheFileAreRefused) {
    // Each entry would read back as something else: a line break starts a new line, '=' moves the
    // split, ']' ends the section name early, a leading '[' or ';' makes a header or comment, and
    // outer blanks are trimmed away.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"s", "k", "line\r\n[evil]"},
        {"s", "k=x", "v"},
        {"s]x", "k", "v"},
        {"s", "", "v"},
        {"s", "[k", "v"},
        {"s", ";k", "v"},
        {"s", " k", "v"},
        {"s ", "k", "v"},
        // A lead byte at the end would take the "]", "=" or line end after it.
        {"s\x82", "k", "v"},
        {"表\x95", "k", "v"},
        {"s", "k\x82", "v"},
        {"s", "k", "v\x82"},
    };
    CProfileFile file = Open("[s]\r\nk=v\r\n");
    for (int round = 0; round < 2; ++round)  // a second write adds no second copy
        for (const Case& c : refused)
            EXPECT_FALSE(file.WriteString(c.section, c.key, c.value))
                << ::testing::PrintToString(std::string(c.section) + "/" + c.key + "/" + c.value);
    EXPECT_TRUE(file.WriteString("ゾーン", "k", "v"));  // 0x5D only as a second byte
    EXPECT_TRUE(file.WriteString("s", "表", "ゾ"));     // whole characters at the ends
    EXPECT_TRUE(file.Flush());
    EXPECT_EQ(ReadBytes(Path()), "[s]\r\nk=v\r\n表=ゾ\r\n[ゾーン]\r\nk=v\r\n");
}

TEST_F(ProfileFileTest, ValuesWithARangeTakeTheDefaultUnlessTheyAreNumbers) {
    CProfileFile file = Open(
        "[n]\r\nplain=7\r\nblanks=  -3  \r\nplus=+4\r\nhigh=999\r\nlow=-5\r\n"
        "huge=99999999999999999999\r\nletters=abc\r\ntrailing=5x\r\nsign=-\r\nempty=\r\n"
        "wide=５\r\n");
    struct Case {
        const char* key;
        // The default lies outside the range, so it cannot be mistaken for a clamped value, and it
        // is returned unclamped. Unlike ReadInt, this read wants the whole value to be a number:
        // "5x" gives 42 and not 5.
        int64_t expected;  // default 42, range -4 … 9
    } cases[] = {
        {"plain", 7}, {"blanks", -3}, {"plus", 4},     {"high", 9},
        {"low", -4},  {"huge", 9},    {"letters", 42}, {"trailing", 42},
        {"sign", 42}, {"empty", 42},  {"wide", 42},    {"missing", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.ReadNumber("n", c.key, 42, -4, 9), c.expected) << c.key;
}

TEST_F(ProfileFileTest, AFailedFlushReportsFailureAndKeepsTheOldFile) {
    CProfileFile file = Open("[s]\r\nk=old\r\n");
    ASSERT_TRUE(file.WriteString("s", "k", "new"));
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(file.Flush());
    platform::FailNthFileWrite(0);
    EXPECT_EQ(ReadBytes(Path()), "[s]\r\nk=old\r\n");
    EXPECT_EQ(OtherFiles(), 0);
    // The failed flush also drops the pending change, so a read matches the disk again and the
    // caller has to repeat the write.
    EXPECT_EQ(file.ReadString("s", "k", ""), "old");
}

TEST_F(ProfileFileTest, AnUnreadableFileIsNotOverwritten) {
    std::filesystem::create_directories(Path());  // a folder where the file should be
    CProfileFile file;
    file.SetPath(Path());
    // The existing text cannot be read, so the write is refused. That leaves nothing pending, and
    // the Flush below succeeds without touching the path.
    EXPECT_FALSE(file.WriteString("s", "k", "v"));
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(ProfileFileTest, PendingWritesReachTheDiskWhenTheObjectGoes) {
    {
        // The inner block ends the object's life before the file is read; its destructor does the
        // flush and creates the file.
        CProfileFile file;
        file.SetPath(Path());
        file.WriteString("s", "k", "v");
    }
    EXPECT_EQ(ReadBytes(Path()), "[s]\r\nk=v\r\n");
}

TEST(HiraganaDisplayFlagTest, TextFollowsTheValue) {
    CHiraganaDisplayFlag flag;
    EXPECT_EQ(flag.GetFlag(), 0);
    EXPECT_STREQ(flag.GetFlagText(), "しない");
    // SetFlag returns the value now in force, and the text for 2 is "する".
    EXPECT_EQ(flag.SetFlag(2), 2);
    EXPECT_STREQ(flag.GetFlagText(), "する");
}

}  // namespace

}  // namespace kelva::foundation
