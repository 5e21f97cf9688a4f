/*
 * Exercises the option groups as plain objects in memory, with no settings file involved. Colour
 * number and zoom take their limits from a CSystemConfig passed to each call, so a test changes
 * the config first and then steps the group. The equality tests change one field at a time in a
 * fresh pair of groups, which pins down the fields that IsEqual leaves out. The last test derives
 * the menu's button flags from its pattern name.
 */
#include "foundation/option_groups.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/system_config.h"

namespace kelva::foundation {

namespace {

TEST(OptionGroupsTest, ColourNumberCyclesThroughThePresetsAndTheUserColours) {
    CSystemConfig config;
    config.m_colorPatternCount = 5;
    CCvOptionColorSizeData group;
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        group.NextColorNumber(config);
        seen.push_back(group.GetColorNumber());
    }
    // A new group starts at -1. Five presets allow the numbers 0 to 5, and the next step goes back
    // to -1, so seven steps make one full cycle.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, -1}));
    // With five presets, 5 is the highest number kept. Both 6 and -2 fall outside the range and
    // become -1.
    for (auto [asked, kept] : {std::pair{6, -1}, {5, 5}, {-1, -1}, {-2, -1}, {0, 0}}) {
        group.SetColorNumber(config, asked);
        EXPECT_EQ(group.GetColorNumber(), kept) << asked;
    }
}

TEST(OptionGroupsTest, ZoomStaysWithinTheLimitsAndNeverWraps) {
    CSystemConfig config;  // step 20, 100 … 600
    // 590 + 20 is cut to 600, and 110 - 20 = 90 is raised to 100. In 32 bits 4294967290 + 20 would
    // wrap to 14 and look like a small zoom, so the limit has to be tested without relying on the
    // plain sum.
    struct Case {
        uint32_t from;
        bool in;
        uint32_t to;
    } cases[] = {
        {590, true, 600},  {600, true, 600}, {100, true, 120},         {110, false, 100},
        {120, false, 100}, {10, false, 100}, {4294967290u, true, 600},
    };
    CCvOptionColorSizeData group;
    for (const Case& c : cases) {
        group.m_zoom = c.from;
        c.in ? group.ZoomIn(config) : group.ZoomOut(config);
        EXPECT_EQ(group.m_zoom, c.to) << c.from << (c.in ? " in" : " out");
    }
    // With a minimum of 0 the subtraction itself can wrap: 10 - 20 would give 4294967286 in an
    // unsigned field, where 0 is expected.
    config.m_minZoom = 0;  // a hand-edited minimum
    group.m_zoom = 10;
    group.ZoomOut(config);
    EXPECT_EQ(group.m_zoom, 0u);
}

// Changes one field at a time and checks which equality tests notice it.
template <typename Group>
void ExpectEquality(const std::vector<std::pair<const char*, std::function<void(Group&)>>>& changes,
                    const std::vector<const char*>& ignored) {
    for (const auto& [name, change] : changes) {
        // New defaults for each entry keep the changes apart. A change must differ from the
        // default, or the groups stay equal and the entry fails.
        Group a, b;
        change(b);
        bool shouldBeEqual = false;
        // The std::string makes this a comparison of text; two const char pointers would be
        // compared by address.
        for (const char* n : ignored) shouldBeEqual |= std::string(n) == name;
        EXPECT_EQ(a.IsEqual(b), shouldBeEqual) << name;
    }
}

// One-letter texts are assigned as strings: GCC 12 at -O3 reports a false
// overflow when the literal is copied in place.
TEST(OptionGroupsTest, EqualityTestsCompareTheirListedFields) {
    using C = CCvOptionColorSizeData;
    // Two colour groups that differ only in colour number or zoom count as equal, so a caller that
    // cares about these must compare them itself.
    ExpectEquality<C>({{"use", [](C& g) { g.m_useColorSize = "しない"; }},
                       {"link", [](C& g) { g.m_linkColor = 1; }},
                       {"text", [](C& g) { g.m_textColor = 1; }},
                       {"back", [](C& g) { g.m_backColor = 1; }},
                       {"mode", [](C& g) { g.m_zoomMode = "文字を大きくする"; }},
                       {"number", [](C& g) { g.m_colorNumber = 2; }},
                       {"zoom", [](C& g) { g.m_zoom = 300; }}},
                      {"number", "zoom"});
    using H = CCvOptionHiraganaData;
    ExpectEquality<H>({{"display", [](H& g) { g.m_display = "する"; }},
                       {"level", [](H& g) { g.m_level = "中学生"; }},
                       {"form", [](H& g) { g.m_form = "分かち書き"; }}},
                      {"display"});
    using S = CCvOptionSpeechData;
    // No field is ignored here, not even those such as the pitch that the option file does not
    // store.
    ExpectEquality<S>({{"speed", [](S& g) { g.m_speed = 1; }},
                       {"rate", [](S& g) { g.m_speedRate = 1; }},
                       {"pitch", [](S& g) { g.m_pitch = 1; }},
                       {"intonation", [](S& g) { g.m_intonation = 1; }},
                       {"volume", [](S& g) { g.m_volume = 1; }},
                       {"tone", [](S& g) { g.m_tone = 1; }},
                       {"dictionary", [](S& g) { g.m_voiceDictionary = std::string("x"); }},
                       {"separate", [](S& g) { g.m_separateMode = 0; }},
                       {"numeric", [](S& g) { g.m_numericMode = 0; }},
                       {"sign", [](S& g) { g.m_signMode = 0; }},
                       {"command", [](S& g) { g.m_textCommandMode = 0; }},
                       {"body", [](S& g) { g.m_bodyVoice = std::string("x"); }},
                       {"link", [](S& g) { g.m_linkVoice = std::string("x"); }},
                       {"pause", [](S& g) { g.m_pauseAtParagraph = "しない"; }},
                       {"units", [](S& g) { g.m_pauseUnits = 3; }},
                       {"content", [](S& g) { g.m_showReadingContent = "しない"; }}},
                      {});
    using P = CCvOptionSupportData;
    ExpectEquality<P>({{"colour", [](P& g) { g.m_focusColor = 1; }},
                       {"width", [](P& g) { g.m_focusWidth = 1; }},
                       {"pattern", [](P& g) { g.m_focusPattern = "実線"; }},
                       {"scan", [](P& g) { g.m_autoScan = "する"; }},
                       {"interval", [](P& g) { g.m_autoScanInterval = 9; }},
                       {"return", [](P& g) { g.m_returnFocus = 0; }},
                       {"keyboard", [](P& g) { g.m_autoKeyboard = "する"; }},
                       {"dwell", [](P& g) { g.m_dwellClick = "する"; }},
                       {"time", [](P& g) { g.m_dwellTime = 1; }},
                       {"countdown", [](P& g) { g.m_dwellCountdown = "しない"; }},
                       {"sound", [](P& g) { g.m_dwellSound = "しない"; }}},
                      {});
    using M = CCvOptionMenuData;
    // Flag 15 is the last of the sixteen buttons, so a comparison that stopped early would miss
    // it. The scroll speed is the one field left out.
    ExpectEquality<M>({{"flag", [](M& g) { g.m_buttonFlags[15] = "しない"; }},
                       {"position", [](M& g) { g.m_position = "下"; }},
                       {"pattern", [](M& g) { g.m_pattern = "パターン２"; }},
                       {"speed", [](M& g) { g.m_scrollSpeed = 50; }}},
                      {"speed"});
    using E = CCvOptionEtcData;
    ExpectEquality<E>({{"first", [](E& g) { g.m_firstPage = std::string("x"); }},
                       {"max", [](E& g) { g.m_maximize = "する"; }},
                       {"top", [](E& g) { g.m_topmost = "する"; }},
                       {"new", [](E& g) { g.m_newWindow = "しない"; }},
                       {"right", [](E& g) { g.m_rightClick = "しない"; }},
                       {"mode", [](E& g) { g.m_windowMode = "操作部なし"; }}},
                      {});

    // IsChanged is narrower than the negation of IsEqual. The differences pile up in b: zoom and
    // then zoom mode still give false, although IsEqual notices the mode, and only the background
    // colour turns the result to true.
    C a, b;
    b.m_zoom = 300;
    EXPECT_FALSE(a.IsChanged(b));
    b.m_zoomMode = "x";
    EXPECT_FALSE(a.IsChanged(b));
    b.m_backColor = 1;
    EXPECT_TRUE(a.IsChanged(b));
}

TEST(OptionGroupsTest, MenuPatternSetsTheButtonFlags) {
    struct Case {
        const char* pattern;
        const char* hidden;  // one character per button, 'x' = "しない"
    } cases[] = {
        {"パターン１", "xx.............."},
        {"パターン２", "................"},
        {"パターン３", "xx.....x.....xx."},
        {"something", "xx.............."},
    };
    for (const Case& c : cases) {
        CCvOptionMenuData menu;
        menu.m_pattern = c.pattern;
        menu.SetFlagsFromPattern();
        // Every flag is checked, shown or hidden, so each string in the table needs kButtonCount
        // characters.
        for (int i = 0; i < CCvOptionMenuData::kButtonCount; ++i)
            EXPECT_EQ(menu.m_buttonFlags[i], c.hidden[i] == 'x' ? "しない" : "する")
                << c.pattern << " button " << i + 1;
    }
}

}  // namespace

}  // namespace kelva::foundation
