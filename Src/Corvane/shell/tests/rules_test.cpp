// The shell's pure rules: frame geometry, window modes, titles, the key
// filter and the accelerator table.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/corvane_view.h"
#include "shell/frame_geometry.h"
#include "shell/key_filter.h"
#include "shell/shell_ids.h"

namespace kelva::shell {

namespace {

// The tests use this inside EXPECT_TRUE, which can report only true or false, so they add Str to
// show the rectangle that came out.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

TEST(FrameGeometryTest, FirstFrameTakesTheSavedPlaceFittedOnScreen) {
    // The work area ends 40 pixels above the bottom of the screen, and two corrections are
    // expected. A frame past an edge of the screen goes to 0 on that axis: 900 to 1700 becomes 0
    // to 800, not 480 to 1280. A frame that stays on the screen but covers the task bar is only
    // pushed up: with a height of 400 its top becomes 984 - 400 = 584.
    const ScreenFacts facts{{1280, 1024}, {0, 0, 1280, 984}, 20};
    struct Case {
        RECT saved;
        RECT expected;
    } cases[] = {
        {{100, 50, 900, 650}, {100, 50, 900, 650}},     // fits as it is
        {{-40, 50, 760, 650}, {0, 50, 800, 650}},       // left of the screen
        {{900, 50, 1700, 650}, {0, 50, 800, 650}},      // ends beyond the right edge
        {{100, 500, 900, 1100}, {100, 0, 900, 600}},    // ends beyond the bottom
        {{0, 0, 2000, 1500}, {0, 0, 1280, 984}},        // larger than the screen
        {{100, 600, 900, 1000}, {100, 584, 900, 984}},  // over the task bar
        {{1300, 1100, 1400, 1200}, {0, 0, 100, 100}},   // off the screen entirely
        // A damaged file: the widest coordinates give the screen, without
        // overflowing; reversed ones nothing.
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 1280, 984}},
        {{INT32_MAX, 0, INT32_MIN, 100}, {0, 0, 0, 100}},
    };
    for (const Case& c : cases) {
        // The flag true asks for the first frame's placing, and the random source is held at 0.
        RECT r = InitialFrameRect(c.saved, true, facts, [] { return 0; });
        EXPECT_TRUE(r == c.expected) << Str(c.saved) << " gave " << Str(r);
    }
}

// The limits are 200 wide and 150 high, both included: -100 to 100 and -100 to 50 just pass, 199
// or 149 do not. The widest rectangle is 4294967295 across, more than a signed 32-bit number
// holds, and must be refused here although InitialFrameRect turns the same one into the whole work
// area. Reversed edges are refused as well.
TEST(FrameGeometryTest, OnlyAFrameThatCanShowItsBarsAndAPageIsUsable) {
    const struct {
        RECT saved;
        bool usable;
    } cases[] = {
        {{0, 0, 800, 600}, true},
        {{-100, -100, 100, 50}, true},  // 200 x 150
        {{0, 0, 199, 600}, false},
        {{0, 0, 800, 149}, false},
        {{0, 0, 0, 0}, false},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, false},
        {{INT32_MAX, 0, INT32_MIN, 600}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUsableFrameRect(c.saved), c.usable) << Str(c.saved);
}

// Only the size is taken from the saved rectangle. An 800 x 600 frame on this screen has 480
// pixels of room across and 424 down, so the largest places on the grid of 20 are 480 and 420.
TEST(FrameGeometryTest, LaterFramesGetTheSavedSizeAtARandomMultipleOfTheCaption) {
    const ScreenFacts facts{{1280, 1024}, {0, 0, 1280, 1024}, 20};
    const RECT saved{100, 100, 900, 700};
    // The seeds stand for what the random source may return: zero, small, far larger than the
    // room, and negative. Each must land on the grid without passing the right or bottom edge.
    for (int seed : {0, 1, 7, 12345, -3}) {
        RECT r = InitialFrameRect(saved, false, facts, [seed] { return seed; });
        EXPECT_EQ(r.right - r.left, 800);
        EXPECT_EQ(r.bottom - r.top, 600);
        EXPECT_EQ(r.left % 20, 0) << seed;
        EXPECT_EQ(r.top % 20, 0) << seed;
        EXPECT_LE(r.right, 1280);
        EXPECT_LE(r.bottom, 1024);
    }
    // No room to move: the window starts at the corner.
    RECT full = InitialFrameRect({0, 0, 1280, 1024}, false, facts, [] { return 99; });
    EXPECT_TRUE(full == (RECT{0, 0, 1280, 1024})) << Str(full);
}

// The side is worked out from the bar's rectangle alone, as no edge is passed. A bar from 0 to 60
// moves the left edge of the work area to 60, and one from 1220 to 1280 brings the right edge back
// to 1220. A bar that is not on top takes nothing away.
TEST(FrameGeometryTest, AnAlwaysOnTopTaskBarCutsItsSideOff) {
    const RECT screen{0, 0, 1280, 1024};
    struct Case {
        RECT bar;
        bool onTop;
        RECT work;
    } cases[] = {
        {{0, 984, 1280, 1024}, true, {0, 0, 1280, 984}},    // bottom
        {{0, 0, 1280, 40}, true, {0, 40, 1280, 1024}},      // top
        {{0, 0, 60, 1024}, true, {60, 0, 1280, 1024}},      // left
        {{1220, 0, 1280, 1024}, true, {0, 0, 1220, 1024}},  // right
        {{0, 984, 1280, 1024}, false, {0, 0, 1280, 1024}},  // hidden automatically
    };
    for (const Case& c : cases) {
        RECT r = WorkAreaWithTaskBar(screen, c.bar, c.onTop);
        EXPECT_TRUE(r == c.work) << Str(c.bar) << " gave " << Str(r);
    }
}

// With the first argument false the mode is WithControls. With it true, the third argument decides
// first: true gives WithControls whatever the second says. Only when the third is false does the
// second choose between WithoutControls and FullScreen.
TEST(FrameGeometryTest, ModesFollowCaptionAndMenuBar) {
    EXPECT_EQ(CurrentWindowMode(false, false, false), WindowMode::WithControls);
    EXPECT_EQ(CurrentWindowMode(true, true, true), WindowMode::WithControls);
    EXPECT_EQ(CurrentWindowMode(true, true, false), WindowMode::WithoutControls);
    EXPECT_EQ(CurrentWindowMode(true, false, true), WindowMode::WithControls);
    EXPECT_EQ(CurrentWindowMode(true, false, false), WindowMode::FullScreen);
    WindowMode m = WindowMode::WithControls;
    // The assignment inside the macro is intended: EXPECT_EQ evaluates its arguments once, so each
    // round moves one mode on, and the third round is back at the start.
    for (WindowMode expected :
         {WindowMode::WithoutControls, WindowMode::FullScreen, WindowMode::WithControls})
        EXPECT_EQ(m = NextWindowMode(m), expected);
    // Each mode must come back from its own name. A name that is unknown or empty falls back to
    // WithControls.
    for (WindowMode mode :
         {WindowMode::WithControls, WindowMode::WithoutControls, WindowMode::FullScreen})
        EXPECT_EQ(WindowModeFromName(WindowModeName(mode)), mode);
    EXPECT_EQ(WindowModeFromName("なにか"), WindowMode::WithControls);
    EXPECT_EQ(WindowModeFromName(""), WindowMode::WithControls);
}

TEST(FrameGeometryTest, TitlesAreCutOnACharacterBoundary) {
    const std::string head(94, 'a');
    std::string title = head;
    title.append("漢字");  // the kanji starts at byte 94
    // A kanji takes two bytes here, so a limit of 95 falls inside the first one, which is dropped
    // whole and leaves 94 bytes. A limit of 96 just holds it.
    EXPECT_EQ(CutTitle(title, 95), head);
    std::string withOne = head;
    withOne.append("漢");
    EXPECT_EQ(CutTitle(title, 96), withOne);
    EXPECT_EQ(CutTitle("短い", 95), "短い");
}

// The sign comes from what is left and the size from the speed, raised to at least 1 and cut to
// what is left. Speed 10 with -7 left gives -7, and speed -3 with -5 left gives -1, so a bad speed
// can neither stop the scrolling nor turn it round.
TEST(ScrollStepTest, StepsAtTheSpeedTowardsWhatIsLeftAndNeverStandStill) {
    struct Case {
        int speed, left, step;
    } cases[] = {
        {10, 100, 10}, {10, -100, -10},  // down and up
        {10, 7, 7},    {10, -7, -7},     // the last, shorter step
        {10, 10, 10},                    // exactly the rest
        {0, 5, 1},     {-3, -5, -1},     // a speed below 1 still moves
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollStep(c.speed, c.left), c.step) << c.speed << " " << c.left;
}

TEST(KeyFilterTest, ShortcutKeysAreDrainedAndTheRightButtonFollowsTheOption) {
    // The fields stand in the order Alt, Ctrl, Shift.
    const KeyModifiers none{}, ctrl{false, true, false}, shift{false, false, true},
        alt{true, false, false};
    // The function keys are written as offsets from VK_F1, so + 4 is F5. The rows pair keys that
    // drain with near neighbours that do not: Ctrl+P does, while Ctrl+A, Ctrl+C and a plain P do
    // not. Alt combinations are tried both as WM_SYSKEYDOWN and as WM_KEYDOWN. The option text
    // matters to the right-button and context menu rows, which are swallowed only under "しない".
    struct Case {
        const char* name;
        UINT message;
        UINT vk;
        KeyModifiers mods;
        const char* option;
        bool swallow;
        bool drain;
    } cases[] = {
        {"F5", WM_KEYDOWN, VK_F1 + 4, none, "する", false, true},
        {"F12", WM_KEYDOWN, VK_F1 + 11, none, "する", false, true},
        {"Esc", WM_KEYDOWN, VK_ESCAPE, none, "する", false, true},
        {"F3 has no command", WM_KEYDOWN, VK_F1 + 2, none, "する", false, false},
        {"Ctrl+P", WM_KEYDOWN, 'P', ctrl, "する", false, true},
        {"Ctrl+A repeats", WM_KEYDOWN, 'A', ctrl, "する", false, false},
        {"Ctrl+F5 is no plain F5", WM_KEYDOWN, VK_F1 + 4, ctrl, "する", false, true},
        {"Ctrl+C repeats", WM_KEYDOWN, 'C', ctrl, "する", false, false},
        {"Shift+F6", WM_KEYDOWN, VK_F1 + 5, shift, "する", false, true},
        {"Shift+Delete", WM_KEYDOWN, VK_DELETE, shift, "する", false, true},
        {"Alt+Left", WM_SYSKEYDOWN, VK_LEFT, alt, "する", false, true},
        {"Alt+N", WM_KEYDOWN, 'N', alt, "する", false, true},
        {"Alt+Home", WM_KEYDOWN, VK_HOME, alt, "する", false, true},
        {"Alt+X", WM_KEYDOWN, 'X', alt, "する", false, false},
        {"plain letter", WM_KEYDOWN, 'P', none, "する", false, false},
        {"key up", WM_KEYUP, VK_F1 + 4, none, "する", false, false},
        {"right button allowed", WM_RBUTTONDOWN, 0, none, "する", false, false},
        {"right button refused", WM_RBUTTONDOWN, 0, none, "しない", true, false},
        {"double click refused", WM_RBUTTONDBLCLK, 0, none, "しない", true, false},
        {"context menu refused", WM_CONTEXTMENU, 0, none, "しない", true, false},
    };
    for (const Case& c : cases) {
        KeyFilterResult r = FilterAppMessage(c.message, c.vk, c.mods, c.option);
        EXPECT_EQ(r.swallow, c.swallow) << c.name;
        EXPECT_EQ(r.drain, c.drain) << c.name;
    }
}

// The modifiers must match exactly: F12 alone has a command but Ctrl+F12 gives 0, the answer for
// no command. The same key may carry different commands, as F does with Alt and with Ctrl, and F2
// with and without Shift.
TEST(KeyFilterTest, AcceleratorsNameTheirCommands) {
    const KeyModifiers none{}, ctrl{false, true, false}, shift{false, false, true},
        alt{true, false, false};
    EXPECT_EQ(FindAccelerator(VK_F1 + 11, none), ID_TOGGLE_CONTROLS);
    EXPECT_EQ(FindAccelerator('N', alt), ID_ACCESSIBILITY_ON);
    EXPECT_EQ(FindAccelerator('F', alt), ID_ACCESSIBILITY_OFF);
    EXPECT_EQ(FindAccelerator('F', ctrl), ID_FIND_PAGE);
    EXPECT_EQ(FindAccelerator(VK_PAUSE, none), ID_RESET_DISPLAY);
    EXPECT_EQ(FindAccelerator(VK_F1 + 1, none), ID_READ_REPEAT);
    EXPECT_EQ(FindAccelerator(VK_F1 + 1, shift), ID_READ_FROM_CARET);
    EXPECT_EQ(FindAccelerator(VK_INSERT, ctrl), ID_EDIT_COPY);
    EXPECT_EQ(FindAccelerator(VK_INSERT, shift), ID_EDIT_PASTE);
    EXPECT_EQ(FindAccelerator(VK_F1 + 11, ctrl), 0u);
    EXPECT_EQ(FindAccelerator('Q', none), 0u);
}

}  // namespace

}  // namespace kelva::shell
