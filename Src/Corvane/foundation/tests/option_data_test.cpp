/*
 * Saves and loads whole option sets through COptionData and checks both the fields in memory and
 * the text that lands in Option.dat. A test points an object at the fixture's user folder, puts a
 * file there through Save or as raw bytes, and then usually loads it into a fresh object, so that
 * values left in memory cannot hide a lost field. SetPath has to come before Load or Save. The
 * range tests feed Load with hand-written lines, and the last test forks two writers that share
 * the one file with the loading parent.
 */
#include "foundation/option_data.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "foundation/system_config.h"
#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "settings_fixture.h"

namespace kelva::foundation {

namespace {

class OptionDataTest : public SettingsFixture {
  protected:
    std::string OptionPath() const { return UserFolder() + "Option.dat"; }
    // SetPath takes the folder and not the file. The fixture's SetUp creates only the outer data
    // folder, so the deeper user folder is made here; a folder that WriteBytes has already made
    // does no harm.
    void Prepare(COptionData& options) {
        std::filesystem::create_directories(UserFolder());
        options.SetPath(UserFolder());
    }
};

// The cases that save from several processes at once.
using OptionDataProcessTest = OptionDataTest;

// Every stored field set away from its default.
void ChangeEverything(COptionData& o) {
    o.m_hiragana.m_display = "する";
    o.m_hiragana.m_level = "小学３年";
    o.m_hiragana.m_form = "ローマ字ルビ";
    o.m_colorSize.m_useColorSize = "しない";
    o.m_colorSize.m_textColor = RGB(1, 2, 3);
    o.m_colorSize.m_backColor = RGB(4, 5, 6);
    o.m_colorSize.m_linkColor = RGB(7, 8, 9);
    o.m_colorSize.m_zoomMode = "文字を大きくする";
    o.m_colorSize.m_zoom = 260;
    o.m_colorSize.m_colorNumber = 3;
    o.m_menu.m_position = "下";
    o.m_menu.m_pattern = "パターン３";
    // Must follow the pattern assignment, because the button flags are derived from it.
    // m_menu.IsEqual compares the flags too, so stale ones would differ from those of a loaded
    // set.
    o.m_menu.SetFlagsFromPattern();
    o.m_menu.m_scrollSpeed = 55;
    o.m_speech.m_speed = 9;
    o.m_speech.m_volume = 2;
    o.m_speech.m_bodyVoice = "男性";
    o.m_speech.m_linkVoice = "女性";
    o.m_speech.m_pauseAtParagraph = "しない";
    o.m_speech.m_pauseUnits = 4;
    o.m_speech.m_showReadingContent = "しない";
    o.m_support.m_focusColor = RGB(10, 20, 30);
    o.m_support.m_focusWidth = 5;
    o.m_support.m_focusPattern = "実線";
    o.m_support.m_autoScan = "する";
    o.m_support.m_autoScanInterval = 7;
    o.m_support.m_returnFocus = 0;
    o.m_support.m_autoKeyboard = "する";
    o.m_support.m_dwellClick = "する";
    o.m_support.m_dwellTime = 3;
    o.m_support.m_dwellCountdown = "しない";
    o.m_support.m_dwellSound = "しない";
    // The value holds an '=' of its own, so it survives a round trip only if the line is split at
    // the first one.
    o.m_etc.m_firstPage = "http://example.jp/表示?a=b";
    o.m_etc.m_maximize = "する";
    o.m_etc.m_topmost = "する";
    o.m_etc.m_newWindow = "しない";
    o.m_etc.m_rightClick = "しない";
}

// IsEqual leaves out zoom and colour number, the hiragana display and the scroll speed, so these
// are compared one by one. It also looks at fields the file does not store, such as m_pitch and
// m_windowMode, which a caller must align first if it has changed them.
void ExpectSameStoredFields(const COptionData& a, const COptionData& b) {
    EXPECT_TRUE(a.m_colorSize.IsEqual(b.m_colorSize));
    EXPECT_EQ(a.m_colorSize.m_zoom, b.m_colorSize.m_zoom);
    EXPECT_EQ(a.m_colorSize.m_colorNumber, b.m_colorSize.m_colorNumber);
    EXPECT_TRUE(a.m_hiragana.IsEqual(b.m_hiragana));
    EXPECT_EQ(a.m_hiragana.m_display, b.m_hiragana.m_display);
    EXPECT_TRUE(a.m_speech.IsEqual(b.m_speech));
    EXPECT_TRUE(a.m_support.IsEqual(b.m_support));
    EXPECT_TRUE(a.m_menu.IsEqual(b.m_menu));
    EXPECT_EQ(a.m_menu.m_scrollSpeed, b.m_menu.m_scrollSpeed);
    EXPECT_TRUE(a.m_etc.IsEqual(b.m_etc));
}

TEST_F(OptionDataTest, NoFileGivesDefaultsAndTheFirstSaveWritesEveryKeyInOrder) {
    COptionData options;
    Prepare(options);
    // A missing file counts as a successful load and leaves the defaults in place.
    EXPECT_TRUE(options.Load());
    ExpectSameStoredFields(options, COptionData());
    EXPECT_TRUE(options.Save());
    std::string text = ReadBytes(OptionPath());
    size_t last = 0;
    for (const char* section :
         {"[ひらがな表示]", "[色と大きさ]", "[メニュー]", "[読み上げ]", "[入力支援]", "[その他]"}) {
        size_t at = text.find(section);
        // Stops at a missing section, since npos as a position would make the order check below
        // meaningless.
        ASSERT_NE(at, std::string::npos) << section;
        EXPECT_GE(at, last) << section;
        last = at;
    }
    EXPECT_NE(text.find("上へ／下へのスクロール速度=10\r\n"), std::string::npos);
    EXPECT_NE(text.find("リンク色=0,0,153\r\n"), std::string::npos);
    // One '=' per stored key: 3 + 7 + 3 + 7 + 11 + 5 = 36, the fields that ChangeEverything
    // assigns, group by group. A new stored field changes this number.
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), 36);
}

TEST_F(OptionDataTest, EveryGroupRoundTripsAndUnstoredFieldsSurviveALoad) {
    COptionData saved;
    Prepare(saved);
    ChangeEverything(saved);
    ASSERT_TRUE(saved.Save());

    COptionData loaded;
    Prepare(loaded);
    // Neither field is in the file. Setting them before Load shows that it leaves them alone
    // instead of resetting them to their defaults.
    loaded.m_speech.m_pitch = 5;
    loaded.m_etc.m_windowMode = "操作部なし";
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.m_speech.m_pitch, 5);
    EXPECT_EQ(loaded.m_etc.m_windowMode, "操作部なし");
    // Takes over the two unstored values, so that the comparison below can fail only for stored
    // fields.
    loaded.m_speech.m_pitch = saved.m_speech.m_pitch;
    loaded.m_etc.m_windowMode = saved.m_etc.m_windowMode;
    ExpectSameStoredFields(saved, loaded);
    EXPECT_EQ(loaded.m_menu.m_buttonFlags[7], "しない");  // from "パターン３"
}

TEST_F(OptionDataTest, ScrollSpeedOutsideItsRangeLoadsAsTheDefault) {
    struct Case {
        const char* inFile;  // nullptr: no key
        uint32_t loaded;
        // Save overwrites the key only if it is missing or out of range: 0 and 100 stay in the
        // file although the object holds 30 by then, while 250 and -4 give way to 30. So 0 stays
        // on disk even though it loads as 10.
        const char* afterSave;
    } cases[] = {
        {"0", 10, "0"},   {"250", 10, "30"},   {"100", 100, "100"},
        {"-4", 10, "30"}, {nullptr, 10, "30"},
    };
    for (const Case& c : cases) {
        std::string file = "[メニュー]\r\n";
        if (c.inFile) file += std::string("上へ／下へのスクロール速度=") + c.inFile + "\r\n";
        WriteBytes(OptionPath(), file);
        COptionData options;
        Prepare(options);
        options.Load();
        EXPECT_EQ(options.m_menu.m_scrollSpeed, c.loaded) << (c.inFile ? c.inFile : "none");
        // 30 is neither the default nor one of the values in the table, so finding it in the file
        // proves that Save wrote it.
        options.m_menu.m_scrollSpeed = 30;
        options.Save();
        EXPECT_EQ(options.ReadString("メニュー", "上へ／下へのスクロール速度", ""), c.afterSave)
            << (c.inFile ? c.inFile : "none");
    }
}

TEST_F(OptionDataTest, ZoomZeroLoadsAsTheDefaultAndOtherValuesAreKept) {
    WriteBytes(OptionPath(), "[色と大きさ]\r\n拡大率=0\r\n色番号=99\r\n");
    COptionData options;
    Prepare(options);
    options.Load();
    EXPECT_EQ(options.m_colorSize.m_zoom, 100u);
    // Load is given no pattern count to check against, so 99 is kept here, whereas SetColorNumber
    // would turn a number beyond the presets into -1.
    EXPECT_EQ(options.m_colorSize.m_colorNumber, 99);
}

TEST_F(OptionDataTest, NumbersAreKeptInRangeAndTextThatIsNoNumberGivesTheDefault) {
    using Field = int64_t (*)(const COptionData&);
    // Lambdas without captures convert to plain function pointers. The 64-bit result holds both
    // unsigned fields and a colour number of -1 without a change of sign.
    Field volume = [](const COptionData& o) -> int64_t { return o.m_speech.m_volume; };
    Field speed = [](const COptionData& o) -> int64_t { return o.m_speech.m_speed; };
    Field pause = [](const COptionData& o) -> int64_t { return o.m_speech.m_pauseUnits; };
    Field interval = [](const COptionData& o) -> int64_t { return o.m_support.m_autoScanInterval; };
    Field dwell = [](const COptionData& o) -> int64_t { return o.m_support.m_dwellTime; };
    Field width = [](const COptionData& o) -> int64_t { return o.m_support.m_focusWidth; };
    Field back = [](const COptionData& o) -> int64_t { return o.m_support.m_returnFocus; };
    Field colour = [](const COptionData& o) -> int64_t { return o.m_colorSize.m_colorNumber; };
    Field zoom = [](const COptionData& o) -> int64_t { return o.m_colorSize.m_zoom; };
    Field scroll = [](const COptionData& o) -> int64_t { return o.m_menu.m_scrollSpeed; };
    struct Case {
        const char* line;  // in its section
        Field field;
        // A number outside the range moves to the nearer end, as 999 does to 9 for the volume, and
        // blanks around it are ignored. Text that is no number, or an empty value, gives the
        // default, as "abc" does 5 for the speed. The scroll speed differs: the test above expects
        // 250 to load as the default and not as 100.
        int64_t loaded;
    } cases[] = {
        {"[読み上げ]\r\n音量=999", volume, 9},
        {"[読み上げ]\r\n音量=-1", volume, 0},
        {"[読み上げ]\r\n音量= 4 ", volume, 4},
        {"[読み上げ]\r\n読み上げ速度=abc", speed, 5},
        {"[読み上げ]\r\n読み上げ速度=12", speed, 9},
        {"[読み上げ]\r\n段落で読みの間隔をあける単位=x", pause, 1},
        {"[入力支援]\r\nオートスキャン間隔=-5", interval, 2},
        {"[入力支援]\r\nオートスキャン間隔=3600", interval, 60},
        {"[入力支援]\r\nマウスの自動クリックまでの時間=0", dwell, 3},
        {"[入力支援]\r\nマウスの自動クリックまでの時間=10", dwell, 10},
        {"[入力支援]\r\nフォーカス枠の太さ=2147483647", width, 20},
        {"[入力支援]\r\nフォーカス枠の太さ=0", width, 1},
        {"[入力支援]\r\n文字決定後フォーカスを戻るに移行=yes", back, 1},
        {"[色と大きさ]\r\n色番号=-99", colour, -1},
        {"[色と大きさ]\r\n色番号=99", colour, 99},
        {"[色と大きさ]\r\n色番号=", colour, -1},
        {"[色と大きさ]\r\n拡大率=big", zoom, 100},
        {"[色と大きさ]\r\n拡大率=250", zoom, 250},
        {"[メニュー]\r\n上へ／下へのスクロール速度=fast", scroll, 10},
    };
    for (const Case& c : cases) {
        WriteBytes(OptionPath(), std::string(c.line) + "\r\n");
        COptionData options;
        Prepare(options);
        options.Load();
        EXPECT_EQ(c.field(options), c.loaded) << ::testing::PrintToString(std::string(c.line));
    }
}

TEST_F(OptionDataTest, AFailedSaveReportsFailureAndKeepsTheOldFile) {
    COptionData options;
    Prepare(options);
    ASSERT_TRUE(options.Save());
    std::string before = ReadBytes(OptionPath());
    // With every stored field different, even a partly replaced file could not match the old
    // bytes.
    ChangeEverything(options);
    platform::FailNthFileWrite(1);
    EXPECT_FALSE(options.Save());
    // The fault setting belongs to the platform layer and not to this object, so it is put back to
    // 0 before the test goes on.
    platform::FailNthFileWrite(0);
    EXPECT_EQ(ReadBytes(OptionPath()), before);
}

// Two processes save different option sets over and over while this one
// loads: every load must see one whole set, never a mixture or a torn file,
// and the loads go on until each writer's set has been seen mid-run.
TEST_F(OptionDataProcessTest, ConcurrentSavesNeverLeaveATornFile) {
    COptionData first;
    Prepare(first);
    // Puts a complete default set on disk before any other process exists. Its speed of 5 differs
    // from both writer ids.
    ASSERT_TRUE(first.Save());
    const std::string stopPath = UserFolder() + "stop";
    auto writer = [&](int id) {
        pid_t pid = fork();
        // The parent returns here with the child's id, or with -1 if fork failed, which the
        // ASSERT_GT checks catch.
        if (pid != 0) return pid;
        COptionData o;
        o.SetPath(UserFolder());
        if (id == 1) ChangeEverything(o);
        // The speed doubles as the writer's id, which tells the reader what to expect in the rest
        // of the set.
        o.m_speech.m_speed = static_cast<uint32_t>(id);
        // 300 times 'a' for writer 0 and 450 times 'b' for writer 1. The different lengths make a
        // mixture of the two files show up.
        o.m_etc.m_firstPage = std::string(300 + id * 150, static_cast<char>('a' + id));
        bool ok = true;
        // At least 80 saves; the cap ends a writer whose reader gave up.
        for (int i = 0; i < 20000; ++i) {
            // Save stands on the left so that it still runs after an earlier failure; the other
            // way round, && would skip it.
            ok = o.Save() && ok;
            if (i >= 80 && std::filesystem::exists(stopPath)) break;
        }
        // _exit keeps the child from running the rest of the test or destroying the fixture it
        // shares with the parent. The exit code carries the result to waitpid.
        _exit(ok ? 0 : 1);
    };
    pid_t a = writer(0), b = writer(1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Writer 0 keeps the defaults and writer 1 calls ChangeEverything, so these two match them in
    // the groups compared below, which the id and page assignments do not touch.
    COptionData reference0, reference1;
    ChangeEverything(reference1);
    int seen[2] = {0, 0};
    for (int i = 0; i < 20000 && (i < 80 || !seen[0] || !seen[1]); ++i) {
        COptionData loaded;
        loaded.SetPath(UserFolder());
        loaded.Load();
        uint32_t id = loaded.m_speech.m_speed;
        if (id == 5) continue;  // the first file, before either writer saved
        if (id != 0 && id != 1) {
            ADD_FAILURE() << "speed " << id;
            break;
        }
        // The check above leaves only 0 and 1, so the index stays inside the array.
        ++seen[id];
        EXPECT_EQ(loaded.m_etc.m_firstPage,
                  std::string(300 + id * 150, static_cast<char>('a' + id)));
        const COptionData& ref = id == 0 ? reference0 : reference1;
        EXPECT_TRUE(loaded.m_support.IsEqual(ref.m_support));
        EXPECT_TRUE(loaded.m_colorSize.IsEqual(ref.m_colorSize));
    }
    std::error_code ec;
    // Must come after the loop, so that the writers stay busy while this process loads, and before
    // waitpid, which would otherwise wait until they reach their cap.
    EXPECT_TRUE(platform::WriteToFile(stopPath, "", true, ec)) << ec.message();
    for (pid_t pid : {a, b}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_GT(seen[0], 0) << "no load saw the first writer's set";
    EXPECT_GT(seen[1], 0) << "no load saw the second writer's set";
}

}  // namespace

}  // namespace kelva::foundation
