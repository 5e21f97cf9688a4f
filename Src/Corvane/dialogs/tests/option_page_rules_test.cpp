// The reading-aloud, hiragana, input-support, menu and other pages' rules:
// what the controls show for stored values, what they store back, and
// which values are refused, as tables.
#include "dialogs/option_page_rules.h"

#include <gtest/gtest.h>

#include "dialogs/option_sheet_model.h"

namespace kelva::dialogs {
namespace {

using foundation::CCvOptionEtcData;
using foundation::CCvOptionHiraganaData;
using foundation::CCvOptionMenuData;
using foundation::CCvOptionSpeechData;
using foundation::CCvOptionSupportData;

// The stored numbers are judged as unsigned: 0xFFFFFFFF counts as too large and shows the default
// speed 5, though as a signed int it would be -1. Because saving writes back what is shown, an
// out-of-range 10 ends up stored as 5.
TEST(SpeechPageRules, SlidersShowStoredValuesOrTheDefaultsAndStoreOnlyZeroToNine) {
    struct Case {
        uint32_t speed, volume;
        int shownSpeed, shownVolume;
    } cases[] = {
        {0, 0, 0, 0},
        {9, 9, 9, 9},
        {3, 4, 3, 4},
        {10, 12, 5, 7},  // outside 0 .. 9: the defaults
        {0xFFFFFFFFu, 100, 5, 7},
    };
    for (const Case& c : cases) {
        CCvOptionSpeechData group;
        group.m_speed = c.speed;
        group.m_volume = c.volume;
        const SpeechControls shown = SpeechControlsFrom(group);
        EXPECT_EQ(shown.speed, c.shownSpeed) << c.speed;
        EXPECT_EQ(shown.volume, c.shownVolume) << c.volume;
        // Saved as shown: never above 9.
        SaveSpeechControls(shown, group);
        EXPECT_EQ(group.m_speed, static_cast<uint32_t>(c.shownSpeed));
        EXPECT_EQ(group.m_volume, static_cast<uint32_t>(c.shownVolume));
    }
}

// Only the text しない means no, so 何か shows as yes. Saving writes one of the two texts する and しない.
// Pitch and voice are not among the controls, so they must come through the save as they were.
TEST(SpeechPageRules, PauseAndBarAreYesUnlessStoredNoAndOtherFieldsAreCarried) {
    CCvOptionSpeechData group;
    group.m_pauseAtParagraph = "しない";
    group.m_showReadingContent = "何か";
    group.m_pitch = 77;
    group.m_bodyVoice = "女性";
    SpeechControls c = SpeechControlsFrom(group);
    EXPECT_FALSE(c.pauseAtParagraph);
    EXPECT_TRUE(c.showReadingBar);
    c.speed = 9;
    c.pauseAtParagraph = true;
    c.showReadingBar = false;
    SaveSpeechControls(c, group);
    EXPECT_EQ(group.m_speed, 9u);
    EXPECT_EQ(group.m_pauseAtParagraph, "する");
    EXPECT_EQ(group.m_showReadingContent, "しない");
    EXPECT_EQ(group.m_pitch, 77);
    EXPECT_EQ(group.m_bodyVoice, "女性");
}

// Showing and then saving need not give back what was stored: 小学５年 has no button, shows as 2121
// and is saved as 全てひらがな. An unknown form does not fall to the first form button, 2500, but to
// 2501.
TEST(HiraganaPageRules, EachStoredTextChecksOneButtonAndEachButtonStoresItsValue) {
    struct Case {
        const char* stored;
        bool level;         // a level text (else a form)
        UINT shown;         // the button checked
        const char* saved;  // what saving that button stores
    } cases[] = {
        {"全てひらがな", true, 2121, "全てひらがな"},
        {"小学２年", true, 2122, "小学２年"},
        {"小学４年", true, 2123, "小学４年"},
        {"小学６年", true, 2124, "小学６年"},
        {"中学生", true, 2125, "中学生"},
        // Levels without a button of their own fall to the first one.
        {"小学１年", true, 2121, "全てひらがな"},
        {"小学５年", true, 2121, "全てひらがな"},
        {"", true, 2121, "全てひらがな"},
        {"ひらがなのみ", false, 2500, "ひらがなのみ"},
        {"ふりがな", false, 2501, "ふりがな"},
        {"分かち書き", false, 2502, "分かち書き"},
        {"直後の括弧", false, 2503, "直後の括弧"},
        {"ツールチップ", false, 2504, "ツールチップ"},
        {"ローマ字ルビ", false, 2505, "ローマ字ルビ"},
        {"吹き出し", false, 2501, "ふりがな"},  // a label is not a value
        {"ﾌﾘｶﾞﾅ", false, 2501, "ふりがな"},
    };
    for (const Case& c : cases) {
        CCvOptionHiraganaData group;
        (c.level ? group.m_level : group.m_form) = c.stored;
        const HiraganaControls shown = HiraganaControlsFrom(group);
        EXPECT_EQ(c.level ? shown.level : shown.form, c.shown) << c.stored;
        SaveHiraganaControls(shown, group);
        EXPECT_EQ(c.level ? group.m_level : group.m_form, c.saved) << c.stored;
    }
}

TEST(HiraganaPageRules, LabelsAreNotTheValuesStored) {
    EXPECT_STREQ(ChoiceValue(2504), "ツールチップ");  // "吹き出し"
    EXPECT_STREQ(ChoiceValue(2503), "直後の括弧");    // "かっこ　（）"
    EXPECT_STREQ(ChoiceValue(2122), "小学２年");      // "小学校低学年"
    EXPECT_EQ(ChoiceValue(2126), nullptr);
    // No checked button keeps the stored value; the display switch is
    // never the page's.
    CCvOptionHiraganaData group;
    group.m_level = "小学３年";
    group.m_display = "する";
    SaveHiraganaControls(HiraganaControls{0, 2504}, group);
    EXPECT_EQ(group.m_level, "小学３年");
    EXPECT_EQ(group.m_form, "ツールチップ");
    EXPECT_EQ(group.m_display, "する");
}

// The lower the level, the more labels get ruby: 全てひらがな gives it to 2122, 2123 and 2124, 小学２年 to
// 2122 alone, 中学生 to none. The etc labels still get it at 小学２年 but not at 小学４年. A false first
// argument or a 0 second one empties the list even for 全てひらがな.
TEST(HiraganaPageRules, RubyRoomOnlyWhereTheLabelsWillCarryRuby) {
    using V = std::vector<UINT>;
    EXPECT_EQ(LevelLabelsWithRuby(true, 1, "全てひらがな"), (V{2122, 2123, 2124}));
    EXPECT_EQ(LevelLabelsWithRuby(true, 1, "小学２年"), (V{2122}));
    EXPECT_EQ(LevelLabelsWithRuby(true, 1, "中学生"), V{});
    EXPECT_EQ(LevelLabelsWithRuby(false, 1, "全てひらがな"), V{});
    EXPECT_EQ(LevelLabelsWithRuby(true, 0, "全てひらがな"), V{});
    EXPECT_TRUE(EtcLabelsWithRuby(true, 1, "小学２年"));
    EXPECT_TRUE(EtcLabelsWithRuby(true, 1, "全てひらがな"));
    EXPECT_FALSE(EtcLabelsWithRuby(true, 1, "小学４年"));
    EXPECT_FALSE(EtcLabelsWithRuby(false, 1, "小学２年"));
}

TEST(HiraganaPageRules, SamplePageHasTheSentenceInWindowColours) {
    // RGB keeps red in the lowest byte while HTML writes red first, so a colour cannot be printed
    // as one hexadecimal number. Each part needs two digits, as the 00 for red in 0010ab shows.
    // The line break in the sentence becomes a BR tag.
    const std::string page =
        ComposeHiraganaSamplePage("一行目\r\n二行目", RGB(0xFF, 0xFE, 0x01), RGB(0, 0x10, 0xAB));
    EXPECT_EQ(page.rfind("<HTML>\n<HEAD>\n<TITLE>サンプル文章用ＨＴＭＬ</TITLE>\n", 0), 0u) << page;
    EXPECT_NE(page.find("</HEAD>\n<BODY BGCOLOR=\"#fffe01\" TEXT=\"#0010ab\">\n一行目<BR>二行目\n"
                        "</BODY>\n</HTML>\n"),
              std::string::npos)
        << page;
}

// The whole text has to be one integer. Blanks around it and a plus sign are accepted; a trailing
// letter, a fraction or an empty text is not, and twenty digits are refused, not wrapped into
// range. The lower ends are included: 2 is enough for the scan interval, while the dwell delay
// starts at 3.
TEST(SupportPageRules, RangesAndTheirMessage) {
    struct Case {
        const char* text;
        NumberRange range;
        bool ok;
    } cases[] = {
        {"3", kDwellDelayRange, true},
        {"60", kDwellDelayRange, true},
        {"2", kDwellDelayRange, false},
        {"61", kDwellDelayRange, false},
        {"1", kDwellDelayRange, false},
        {"2", kScanIntervalRange, true},
        {"1", kScanIntervalRange, false},
        {" 10 ", kScanIntervalRange, true},
        {"", kScanIntervalRange, false},
        {"abc", kScanIntervalRange, false},
        {"5x", kScanIntervalRange, false},
        {"3.5", kDwellDelayRange, false},
        {"-5", kScanIntervalRange, false},
        {"+5", kScanIntervalRange, true},
        {"99999999999999999999", kScanIntervalRange, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumberInRange(c.text, c.range), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(RangeMessage(kDwellDelayRange), "3 から 60 までの整数を入力してください。");
}

// CheckSupportRanges looks at an edit only while its option is on and returns the first that
// fails, or nothing. The stored delay 1 and interval 0 are both out of range. Turning on the scan
// reports edit 2132 for the 0; turning on the dwell click as well reports 2133 for the 1.
TEST(SupportPageRules, OnlyAnEditInUseCanHoldThePageAndTheDelayComesFirst) {
    CCvOptionSupportData group;
    group.m_dwellTime = 1;  // the dwell click itself accepts it
    group.m_autoScanInterval = 0;
    group.m_dwellClick = "しない";
    group.m_autoScan = "しない";
    SupportControls c = SupportControlsFrom(group);
    EXPECT_EQ(c.dwellDelay, "1");
    // Both options off: the greyed values neither trap the page nor change.
    EXPECT_FALSE(CheckSupportRanges(c));
    // The copy starts out equal, so IsEqual notices a save that changes a greyed value, for
    // example by raising the delay from 1 to 3.
    CCvOptionSupportData saved = group;
    SaveSupportControls(c, saved);
    EXPECT_TRUE(saved.IsEqual(group));
    c.autoScan = true;
    ASSERT_TRUE(CheckSupportRanges(c));
    EXPECT_EQ(CheckSupportRanges(c)->edit, 2132u);
    EXPECT_EQ(CheckSupportRanges(c)->range.min, 2);
    c.dwellClick = true;
    EXPECT_EQ(CheckSupportRanges(c)->edit, 2133u);
    EXPECT_EQ(CheckSupportRanges(c)->range.min, 3);
    c.dwellDelay = "3";
    c.scanInterval = "60";
    EXPECT_FALSE(CheckSupportRanges(c));
}

TEST(SupportPageRules, ControlsRoundTripAndCarryTheFocusFrame) {
    CCvOptionSupportData group;
    group.m_focusColor = RGB(1, 2, 3);
    group.m_focusPattern = "実線";
    group.m_returnFocus = 1;
    SupportControls c = SupportControlsFrom(group);
    // The defaults: dwell off, delay 6, sound and countdown on, scan off
    // every 2 s, keyboard off.
    EXPECT_FALSE(c.dwellClick);
    EXPECT_EQ(c.dwellDelay, "6");
    EXPECT_TRUE(c.dwellSound && c.dwellCountdown);
    EXPECT_FALSE(c.autoScan);
    EXPECT_EQ(c.scanInterval, "2");
    EXPECT_FALSE(c.autoKeyboard);
    // In order: dwell click, delay, sound, countdown, scan, interval, keyboard. The controls hold
    // nothing about the focus frame, so its three fields survive only if the save leaves them
    // alone.
    c = {true, "12", false, true, true, "45", true};
    SaveSupportControls(c, group);
    EXPECT_EQ(group.m_dwellClick, "する");
    EXPECT_EQ(group.m_dwellTime, 12);
    EXPECT_EQ(group.m_dwellSound, "しない");
    EXPECT_EQ(group.m_dwellCountdown, "する");
    EXPECT_EQ(group.m_autoScan, "する");
    EXPECT_EQ(group.m_autoScanInterval, 45);
    EXPECT_EQ(group.m_autoKeyboard, "する");
    EXPECT_EQ(group.m_focusColor, RGB(1, 2, 3));
    EXPECT_EQ(group.m_focusPattern, "実線");
    EXPECT_EQ(group.m_returnFocus, 1);
}

// The text is compared as a number, so 06 equals 6. An empty text counts as different, not as
// unchanged.
TEST(SupportPageRules, TypingTheGlobalNumberIsNoChange) {
    EXPECT_FALSE(NumberDiffers("6", 6));
    EXPECT_FALSE(NumberDiffers("06", 6));
    EXPECT_TRUE(NumberDiffers("7", 6));
    EXPECT_TRUE(NumberDiffers("", 6));
}

// The button numbers are 1-based but m_buttonFlags starts at 0, so button 8 is flag 7.
// PatternButtons has to agree with the flags: the third pattern hides five buttons and must list
// 16 - 5 = 11.
TEST(MenuPageRules, PatternsGiveTheirSixteenFlags) {
    // Buttons hidden by each pattern (1-based, as on the bar).
    struct Case {
        UINT button;
        const char* pattern;
        std::vector<int> hidden;
    } cases[] = {
        {IDC_PATTERN_1, "パターン１", {1, 2}},
        {IDC_PATTERN_2, "パターン２", {}},
        {IDC_PATTERN_3, "パターン３", {1, 2, 8, 14, 15}},
    };
    for (const Case& c : cases) {
        CCvOptionMenuData group;
        group.m_scrollSpeed = 33;
        SaveMenuControls(MenuControls{c.button, false}, group);
        EXPECT_EQ(group.m_pattern, c.pattern);
        for (int b = 1; b <= 16; ++b) {
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), b) != c.hidden.end();
            EXPECT_EQ(group.m_buttonFlags[b - 1], hidden ? "しない" : "する")
                << c.pattern << " button " << b;
        }
        EXPECT_EQ(group.m_scrollSpeed, 33u);
        // The pictures show the same buttons.
        const std::vector<int> shown = PatternButtons(static_cast<int>(c.button - IDC_PATTERN_1));
        EXPECT_EQ(shown.size(), 16 - c.hidden.size());
        EXPECT_EQ(MenuControlsFrom(group).pattern, c.button);
    }
}

// Unknown texts do not survive a save: 左 shows as top and is stored as 上, and パターン４ shows as the
// first pattern, whose name the save then writes.
TEST(MenuPageRules, UnknownPatternShowsTheFirstAndPositionIsTopUnlessBottom) {
    struct Case {
        const char* pattern;
        const char* position;
        UINT shown;
        bool bottom;
    } cases[] = {
        {"パターン４", "上", IDC_PATTERN_1, false},
        {"", "", IDC_PATTERN_1, false},
        {"パターン３", "下", IDC_PATTERN_3, true},
        {"パターン２", "左", IDC_PATTERN_2, false},
    };
    for (const Case& c : cases) {
        CCvOptionMenuData group;
        group.m_pattern = c.pattern;
        group.m_position = c.position;
        const MenuControls shown = MenuControlsFrom(group);
        EXPECT_EQ(shown.pattern, c.shown) << c.pattern;
        EXPECT_EQ(shown.bottom, c.bottom) << c.position;
        SaveMenuControls(shown, group);
        EXPECT_EQ(group.m_position, c.bottom ? "下" : "上");
    }
}

// The first face starts at 3, 3 and each later one at the right edge of the one before, so the
// right edges are 35, 67 and 74. The extent ends at the last right edge and at the bottom of the
// tallest face, 3 + 45 = 48, with no margin added on those sides.
TEST(MenuPageRules, PicturesShrinkToSeventyPercentSideBySide) {
    const PatternLayout layout = LayOutPattern({{46, 65}, {46, 65}, {10, 9}});
    ASSERT_EQ(layout.faces.size(), 3u);
    EXPECT_EQ(layout.faces[0].left, 3);
    EXPECT_EQ(layout.faces[0].top, 3);
    EXPECT_EQ(layout.faces[0].right, 3 + 32);   // 32.2 truncated
    EXPECT_EQ(layout.faces[0].bottom, 3 + 45);  // 45.5 truncated
    EXPECT_EQ(layout.faces[1].left, 35);        // no gap
    EXPECT_EQ(layout.faces[2].right, 67 + 7);
    EXPECT_EQ(layout.extent.cx, 74);
    EXPECT_EQ(layout.extent.cy, 48);
    // All sixteen of the second pattern fit the 520 x 50 picture.
    const std::vector<SIZE> faces(PatternButtons(1).size(), SIZE{46, 65});
    EXPECT_LE(LayOutPattern(faces).extent.cx, 520);
}

// The limit is 128 bytes, that length included. The last row is refused because 126 letters and
// two double-byte characters make 126 + 4 = 130 bytes, although they are just 128 characters. An
// empty address is no error and is stored as about:blank.
TEST(EtcPageRules, FirstPageLimitAndEmptyAsBlank) {
    // The typed text: head, then fill letters "a", then tail.
    struct Case {
        const char* head;
        size_t fill;
        const char* tail;
        bool saved;
        const char* stored;  // null: as typed
    } cases[] = {
        {"", 0, "", true, "about:blank"},
        {"http://example.com/", 0, "", true, nullptr},
        {"", 128, "", true, nullptr},
        {"", 129, "", false, "http://old/"},
        // Bytes, not characters: 64 double-byte characters are 128 bytes.
        {"", 0,
         "ああああああああああああああああああああああああああああああああ"
         "ああああああああああああああああああああああああああああああああ",
         true, nullptr},
        {"", 126, "あい", false, "http://old/"},
    };
    for (const Case& c : cases) {
        const std::string typed = c.head + std::string(c.fill, 'a') + c.tail;
        CCvOptionEtcData group;
        group.m_firstPage = "http://old/";
        group.m_maximize = "しない";
        EtcControls controls = EtcControlsFrom(group);
        controls.firstPage = typed;
        // Changed along with the address, so that a refused save can be told from one that skips
        // only the address.
        controls.maximize = true;
        EXPECT_EQ(SaveEtcControls(controls, group), c.saved) << typed.size();
        const std::string expected = c.stored ? c.stored : typed;
        EXPECT_EQ(group.m_firstPage, expected);
        // A refusal stores nothing of the page.
        EXPECT_EQ(group.m_maximize, c.saved ? "する" : "しない");
    }
}

// The window mode is not among the controls, so the save must not touch it. The other texts are
// rewritten from the switches: いいえ is read as yes, and once the switch is cleared しない is stored.
TEST(EtcPageRules, ChoicesRoundTripAndTheWindowModeIsCarried) {
    CCvOptionEtcData group;
    group.m_newWindow = "しない";
    group.m_rightClick = "いいえ";  // anything but "しない" allows
    group.m_windowMode = "操作部なし";
    EtcControls c = EtcControlsFrom(group);
    EXPECT_FALSE(c.newWindows);
    EXPECT_TRUE(c.rightClick);
    EXPECT_FALSE(c.maximize);
    c.topmost = true;
    c.rightClick = false;
    ASSERT_TRUE(SaveEtcControls(c, group));
    EXPECT_EQ(group.m_topmost, "する");
    EXPECT_EQ(group.m_newWindow, "しない");
    EXPECT_EQ(group.m_rightClick, "しない");
    EXPECT_EQ(group.m_windowMode, "操作部なし");
    // Addresses that differ only in letter case, as here in scheme and host, count as the same and
    // so are no change.
    EXPECT_FALSE(FirstPageDiffers("HTTP://Example.com/", "http://example.com/"));
    EXPECT_TRUE(FirstPageDiffers("http://example.org/", "http://example.com/"));
}

}  // namespace
}  // namespace kelva::dialogs
