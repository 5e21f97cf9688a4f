// The options sheet's apply rules: what each page's change does to the
// global options, the calling frame and every frame, as a table.
#include "dialogs/option_sheet_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/system_config.h"
#include "platform/file_io.h"
#include "testing/test_support.h"

namespace kelva::dialogs {
namespace {

using foundation::CCvFrameOptionData;
using foundation::COptionData;

// Plays the program around the sheet. Both kinds of notification go as text into one list, so a
// test can check their order as well as their flags. hasFrame is read at every FrameOptions call,
// which lets a test take the frame away between two models.
class FakeHost : public IOptionSheetHost {
  public:
    FakeHost() {
        // With five colour patterns the number 5 marks the user's own colours; the apply table
        // expects it on the frame after a single colour has changed.
        config.m_colorPatternCount = 5;
        global.SetDefaults();
    }
    COptionData& GlobalOptions() override { return global; }
    const foundation::CSystemConfig& Config() override { return config; }
    CCvFrameOptionData* FrameOptions() override { return hasFrame ? &frame : nullptr; }
    void BroadcastOptionChange(uint32_t flags, bool notify) override {
        calls.push_back("broadcast " + std::to_string(flags) + (notify ? " notify" : ""));
    }
    void ApplySettings(uint32_t flags) override {
        calls.push_back("apply " + std::to_string(flags));
    }
    std::string UserDataFolder() override { return "/nonexistent/"; }

    COptionData global;
    foundation::CSystemConfig config;
    CCvFrameOptionData frame;
    bool hasFrame = true;
    std::vector<std::string> calls;
};

// Where frame and global options both have a value, the frame's wins: link colour 9, 9, 9 is shown
// and not 1, 2, 3, while speech speed 8 can only come from the global options. With no frame
// everything is global, and ApplyPage returns 0 and leaves the edited speed in the working copy.
TEST(OptionSheetModel, WorkingCopyTakesColourZoomAndHiraganaFromTheFrameTheRestGlobal) {
    FakeHost host;
    host.global.m_colorSize.m_linkColor = RGB(1, 2, 3);
    host.global.m_hiragana.m_level = "小学６年";
    host.global.m_speech.m_speed = 8;
    host.frame.m_colorSize.m_linkColor = RGB(9, 9, 9);
    host.frame.m_colorSize.m_zoom = 150;
    host.frame.m_colorSize.m_colorNumber = 2;
    host.frame.m_hiragana.m_level = "小学２年";
    host.frame.m_hiragana.m_display = "する";
    COptionSheetModel model(host);
    const COptionData& w = model.GetOptionData();
    EXPECT_EQ(w.m_colorSize.m_linkColor, RGB(9, 9, 9));
    EXPECT_EQ(w.m_colorSize.m_zoom, 150u);
    EXPECT_EQ(w.m_colorSize.m_colorNumber, 2);
    EXPECT_EQ(w.m_hiragana.m_level, "小学２年");
    EXPECT_EQ(w.m_hiragana.m_display, "する");
    EXPECT_EQ(w.m_speech.m_speed, 8u);

    host.hasFrame = false;
    COptionSheetModel alone(host);
    EXPECT_EQ(alone.GetOptionData().m_colorSize.m_linkColor, RGB(1, 2, 3));
    EXPECT_EQ(alone.GetOptionData().m_hiragana.m_level, "小学６年");
    // Without a frame nothing is applied or sent.
    alone.GetOptionData().m_speech.m_speed = 1;
    EXPECT_EQ(alone.ApplyPage(kPageSpeech), 0);
    EXPECT_EQ(host.global.m_speech.m_speed, 8u);
    EXPECT_TRUE(host.calls.empty());
}

// before prepares the host, change edits the model's working copy, and check looks at the results;
// the first two may be null. broadcast and own are the flags expected for all frames and for the
// calling one.
struct ApplyCase {
    const char* what;
    UINT page;
    std::function<void(FakeHost&)> before;     // the frame's and global state
    std::function<void(COptionData&)> change;  // the user's change on the page
    uint32_t broadcast;
    uint32_t own;
    std::function<void(const FakeHost&)> check;  // global and frame afterwards
};

// Every frame starts with colour set 2; the global set is 1.
const ApplyCase kApplyCases[] = {
    {"nothing changed, still saved and sent", kPageColorSize, nullptr, nullptr, 0, 0,
     [](const FakeHost& h) { EXPECT_EQ(h.frame.m_colorSize.m_colorNumber, 2); }},
    {"zoom mode only: the frame keeps its colour set", kPageColorSize, nullptr,
     [](COptionData& w) { w.m_colorSize.m_zoomMode = "文字を大きくする"; }, 0x400, 0x10,
     [](const FakeHost& h) {
         EXPECT_EQ(h.global.m_colorSize.m_zoomMode, "文字を大きくする");
         EXPECT_EQ(h.frame.m_colorSize.m_zoomMode, "文字を大きくする");
         // The two set numbers differ from the start, so copying the whole group from one side to
         // the other would show here.
         EXPECT_EQ(h.frame.m_colorSize.m_colorNumber, 2);
         EXPECT_EQ(h.global.m_colorSize.m_colorNumber, 1);
     }},
    {"one colour: the frame shows the user's colours, the global set stays", kPageColorSize,
     nullptr, [](COptionData& w) { w.m_colorSize.m_backColor = RGB(0, 0, 0x99); }, 0x400, 0x10,
     [](const FakeHost& h) {
         EXPECT_EQ(h.global.m_colorSize.m_backColor, RGB(0, 0, 0x99));
         EXPECT_EQ(h.frame.m_colorSize.m_backColor, RGB(0, 0, 0x99));
         EXPECT_EQ(h.frame.m_colorSize.m_colorNumber, 5);
         EXPECT_EQ(h.global.m_colorSize.m_colorNumber, 1);
         // The zoom stays with the frame. The working copy holds the frame's 120, so the group
         // cannot be copied whole into the global options, where 100 has to stay.
         EXPECT_EQ(h.frame.m_colorSize.m_zoom, 120u);
         EXPECT_EQ(h.global.m_colorSize.m_zoom, 100u);
     }},
    {"level while the frame shows no hiragana", kPageHiragana, nullptr,
     [](COptionData& w) { w.m_hiragana.m_level = "小学４年"; }, 0x400, 0,
     [](const FakeHost& h) {
         // With the frame's display switch off its own flags are 0; the next row turns the switch
         // on first and expects 0x03. The broadcast is 0x400 in both.
         EXPECT_EQ(h.global.m_hiragana.m_level, "小学４年");
         EXPECT_EQ(h.global.m_hiragana.m_display, "しない");
     }},
    {"form while the frame shows hiragana", kPageHiragana,
     [](FakeHost& h) { h.frame.m_hiragana.m_display = "する"; },
     [](COptionData& w) { w.m_hiragana.m_form = "ツールチップ"; }, 0x400, 0x03,
     [](const FakeHost& h) {
         EXPECT_EQ(h.global.m_hiragana.m_form, "ツールチップ");
         // The display switch is the frame's own, never the global one.
         EXPECT_EQ(h.global.m_hiragana.m_display, "しない");
     }},
    {"reading speed: copied, no flags", kPageSpeech, nullptr,
     [](COptionData& w) { w.m_speech.m_speed = 9; }, 0, 0,
     [](const FakeHost& h) { EXPECT_EQ(h.global.m_speech.m_speed, 9u); }},
    {"dwell click: copied, no flags", kPageSupport, nullptr,
     [](COptionData& w) { w.m_support.m_dwellClick = "する"; }, 0, 0,
     [](const FakeHost& h) { EXPECT_EQ(h.global.m_support.m_dwellClick, "する"); }},
    {"menu pattern: the bars relayout everywhere", kPageMenu, nullptr,
     [](COptionData& w) {
         w.m_menu.m_pattern = "パターン３";
         // The flags are derived from the pattern, so the pattern has to be set first.
         w.m_menu.SetFlagsFromPattern();
     },
     0x1, 0,
     [](const FakeHost& h) {
         EXPECT_EQ(h.global.m_menu.m_pattern, "パターン３");
         EXPECT_EQ(h.global.m_menu.m_buttonFlags[7], "しない");
     }},
    {"maximise and always on top together", kPageEtc, nullptr,
     [](COptionData& w) {
         // Two changes on one page are joined into a single broadcast: 0x0C has two bits set, and
         // one call for each change would fail the comparison of the calls.
         w.m_etc.m_maximize = "する";
         w.m_etc.m_topmost = "する";
     },
     0x0C, 0,
     [](const FakeHost& h) {
         EXPECT_EQ(h.global.m_etc.m_maximize, "する");
         EXPECT_EQ(h.global.m_etc.m_topmost, "する");
     }},
    {"first page only: copied, no flags", kPageEtc, nullptr,
     [](COptionData& w) { w.m_etc.m_firstPage = "about:blank"; }, 0, 0,
     [](const FakeHost& h) { EXPECT_EQ(h.global.m_etc.m_firstPage, "about:blank"); }},
};

TEST(OptionSheetModel, ApplyTable) {
    for (const ApplyCase& c : kApplyCases) {
        SCOPED_TRACE(c.what);
        FakeHost host;
        host.global.m_colorSize.m_colorNumber = 1;
        // The frame takes over the global group and then differs in set number and zoom only. The
        // first row shows that these two differences alone raise no flags.
        host.frame.m_colorSize = host.global.m_colorSize;
        host.frame.m_colorSize.m_colorNumber = 2;
        host.frame.m_colorSize.m_zoom = 120;
        host.frame.m_hiragana = host.global.m_hiragana;
        // Runs before the model is built, so that the working copy already reflects the frame's
        // state; change then edits that copy.
        if (c.before) c.before(host);
        COptionSheetModel model(host);
        if (c.change) c.change(model.GetOptionData());
        EXPECT_EQ(model.ApplyPage(c.page), 1);
        // The broadcast (every frame, the calling one too, and the other
        // copies) comes before the calling frame's own flags.
        std::vector<std::string> expected{"broadcast " + std::to_string(c.broadcast) + " notify",
                                          "apply " + std::to_string(c.own)};
        EXPECT_EQ(host.calls, expected);
        c.check(host);
    }
}

// The first apply carries the working copy into the options, so the second finds no difference,
// yet it still makes both calls. 1024 is 0x400 and 16 is 0x10, the flags of the table's colour
// row.
TEST(OptionSheetModel, ApplyingTwiceSendsTheChangeOnceAndThenEmptyFlags) {
    FakeHost host;
    host.frame.m_colorSize = host.global.m_colorSize;
    COptionSheetModel model(host);
    model.GetOptionData().m_colorSize.m_textColor = RGB(0x33, 0, 0);
    model.ApplyPage(kPageColorSize);
    model.ApplyPage(kPageColorSize);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"broadcast 1024 notify", "apply 16",
                                                    "broadcast 0 notify", "apply 0"}));
}

// A freshly built group already has the default colours, so there is nothing to show, and the
// second argument decides between ClearModified and Nothing. One colour off its default is enough
// for ShowDefaults.
TEST(OptionSheetModel, RestoreDefaultsRule) {
    foundation::CCvOptionColorSizeData group;
    EXPECT_EQ(RestoreDefaultsOutcome(group, false), RestoreOutcome::ClearModified);
    EXPECT_EQ(RestoreDefaultsOutcome(group, true), RestoreOutcome::Nothing);
    group.m_linkColor = RGB(1, 1, 1);
    EXPECT_EQ(RestoreDefaultsOutcome(group, false), RestoreOutcome::ShowDefaults);
    // The colour-set number and the zoom are not the page's to restore.
    foundation::CCvOptionColorSizeData numbered;
    numbered.m_colorNumber = 3;
    numbered.m_zoom = 200;
    EXPECT_EQ(RestoreDefaultsOutcome(numbered, false), RestoreOutcome::ClearModified);
}

// Load returns true for all three texts and leaves usable values: in the second, speed abc and
// volume 99 end up no higher than 9, and zoom -5 ends up above 0.
TEST(OptionSheetModel, DamagedOptionFileGivesTheDefaults) {
    kelva::testing::TempFolder folder;
    kelva::testing::PrivateRuntimeFolder runtime;
    const std::string dir = folder.Path() + "/";
    // The first text contains a zero byte, so its length is given; without it the string would end
    // there, after two bytes.
    const std::string damaged[] = {
        std::string("\xFF\xFE\x00\x01garbage\r\n[色と大きさ\r\nリンク色=#GGHHII\r\n", 31),
        "[色と大きさ]\r\nリンク色=\r\n文字色=999999999999999999\r\n拡大率=-5\r\n"
        "[読み上げ]\r\n読み上げ速度=abc\r\n音量=99\r\n",
        std::string(5000, '\x81'),
    };
    for (const std::string& text : damaged) {
        std::error_code ec;
        ASSERT_TRUE(platform::ReplaceFile(dir + "Option.dat", text, ec));
        FakeHost host;
        host.global.SetPath(dir);
        EXPECT_TRUE(host.global.Load());
        // The model reads the colour group from the frame, so without this copy the zoom check
        // would not see the loaded value.
        host.frame.m_colorSize = host.global.m_colorSize;
        COptionSheetModel model(host);
        const COptionData& w = model.GetOptionData();
        EXPECT_LE(w.m_speech.m_speed, 9u);
        EXPECT_LE(w.m_speech.m_volume, 9u);
        EXPECT_GT(w.m_colorSize.m_zoom, 0u);
        EXPECT_EQ(model.ApplyPage(kPageColorSize), 1);
    }
}

}  // namespace
}  // namespace kelva::dialogs
