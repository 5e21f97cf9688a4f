/*
 * Checks the dwell click without a screen, a mouse or real waiting. A fake desktop stands in for
 * the outside world and records each action with the message pump's time. A test arms the window,
 * posts the hook's movement message, moves the clock forward by hand and then compares the records
 * with exact times. Those times follow from a tick every 100 ms, the first one 100 ms after the
 * movement, so a dwell of n seconds clicks at n * 1000 + 100.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cvhook.h"
#include "input/dwell_click_wnd.h"
#include "input/dwell_sound.h"
#include "testing/test_support.h"

using namespace kelva;
using namespace kelva::input;
using std::chrono::milliseconds;

namespace {

// Every port at once, recording what the dwell click did and when.
class FakeDesktop : public IDwellDesktop,
                    public IDwellSurface,
                    public IDwellSound,
                    public IDwellHook {
  public:
    explicit FakeDesktop(const platform::MessagePump& pump) : m_pump(pump) {}

    bool GetCursorPos(POINT* pt) override {
        *pt = cursor;
        return true;
    }
    Target WindowUnderPointer() override { return under; }
    // Both halves go into events, but only the press goes into clicks, so the size of clicks is
    // the number of clicks.
    void SendLeftButton(bool down) override {
        events.push_back(Stamp(down ? "down" : "up"));
        if (down) clicks.push_back(Now());
    }
    // Only noted: the clock does not move, so the press, the sleep and the release carry the same
    // time.
    void Sleep(unsigned ms) override { events.push_back(Stamp("sleep " + std::to_string(ms))); }

    bool Create(POINT pt) override {
        created = true;
        at = pt;
        return true;
    }
    void Destroy() override { created = false; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void MoveTo(POINT pt) override { at = pt; }
    void ShowBitmap(UINT id) override { shapes.push_back({Now(), id}); }

    void Play(const std::string& path) override { sounds.push_back({Now(), path}); }

    int SetMainWindow(HWND hwnd) override {
        mainWindow = hwnd;
        return 0;
    }
    // Failed attempts count too, which lets a test tell a hook that was refused from one that was
    // not asked for.
    int SetMouseHook() override {
        ++hookStarts;
        hooking = hookWorks;
        return hookWorks ? 0 : -1;
    }
    int EndMouseHook() override {
        hooking = false;
        return 0;
    }

    int64_t Now() const { return m_pump.Now().count(); }
    std::string Stamp(const std::string& what) const { return std::to_string(Now()) + " " + what; }

    POINT cursor{100, 100};
    // By default the pointer is over a window where a click is allowed;
    // NoClickWhereTheDwellClickMayNotAct lists the combinations that forbid it.
    Target under{true, true, false};
    bool created = false, visible = false, hooking = false, hookWorks = true;
    int hookStarts = 0;
    HWND mainWindow = nullptr;
    POINT at{0, 0};
    std::vector<std::string> events;
    std::vector<int64_t> clicks;
    std::vector<std::pair<int64_t, UINT>> shapes;
    std::vector<std::pair<int64_t, std::string>> sounds;

  private:
    // Held by reference, so the pump must outlive the fake.
    const platform::MessagePump& m_pump;
};

class DwellClickTest : public ::testing::Test {
  protected:
    // The one fake fills all four ports. The options are read through a lambda, so a test can
    // change them while a countdown runs and the window sees the change at its next reading.
    DwellClickTest()
        : fake(pump),
          dwell(DwellPorts{[this] { return options; }, [] { return std::string("/prog/"); }, &fake,
                           &fake, &fake, &fake}) {
        options = DwellOptions{true, 6, true, true};
    }

    // Arms the dwell click and forgets what arming did.
    void Arm() {
        // A failed assertion here leaves only Arm, not the test that called it.
        ASSERT_TRUE(dwell.Create());
        dwell.Start();
        // Messages that starting posted are handled before the shapes are cleared, so they cannot
        // show up in a test's records.
        pump.RunPending();
        fake.shapes.clear();
    }
    // The hook reports a movement.
    void Move(WPARAM message = 0x200) {
        // The message is posted, not sent, so it needs the pump to deliver it. No time passes in
        // doing so.
        platform::PostMessage(dwell.GetSafeHwnd(), WM_CVH_MOUSEMOVED, message, 0);
        pump.RunPending();
    }
    void Wait(int64_t ms) { pump.Advance(milliseconds(ms)); }

    // The order matters: the fake refers to the pump and the window to the fake, and members are
    // destroyed in reverse order.
    platform::MessagePump pump;
    DwellOptions options;
    FakeDesktop fake;
    CDwellClickWnd dwell;
};

// What one dwell time should produce, in milliseconds after the movement.
struct Timeline {
    int seconds;
    std::vector<std::pair<int64_t, UINT>> digits;  // time, bitmap
    std::vector<int64_t> countdownSounds;
    int64_t click;
};

}  // namespace

// With six seconds nothing shows until 3100 ms, when three seconds remain; then a digit and a beep
// come every second until the click at 6100. With two seconds the countdown begins at once with
// the digit 2, at the first tick.
TEST_F(DwellClickTest, CountsDownShowsDigitsPlaysSoundsAndClicks) {
    const std::string beep = "/prog/WAVE/count_down03.wav";
    const Timeline cases[] = {
        {6,
         {{3100, IDB_DWELL_3}, {4100, IDB_DWELL_2}, {5100, IDB_DWELL_1}},
         {3100, 4100, 5100},
         6100},
        {2, {{100, IDB_DWELL_2}, {1100, IDB_DWELL_1}}, {100, 1100}, 2100},
        {1, {{100, IDB_DWELL_1}}, {100}, 1100},
        {0, {{100, IDB_DWELL_1}}, {100}, 1100},  // no dwell time at all is one second
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.seconds);
        options.seconds = c.seconds;
        // From the second case on, the window already exists and is armed again, so creating it
        // twice must succeed.
        Arm();
        // Arm clears only the shapes; sounds and clicks of the case before would otherwise be
        // counted again.
        fake.sounds.clear();
        fake.clicks.clear();
        // The clock runs on from case to case, so times are compared relative to this moment.
        const int64_t start = fake.Now();
        Move();
        // Far longer than the longest countdown, so an unwanted second click would have time to
        // appear.
        Wait(20000);
        std::vector<std::pair<int64_t, UINT>> digits;
        for (auto [t, id] : fake.shapes)
            if (id != IDB_DWELL_NONE) digits.push_back({t - start, id});
        EXPECT_EQ(digits, c.digits);
        std::vector<int64_t> beeps;
        for (auto& [t, path] : fake.sounds)
            if (path == beep) beeps.push_back(t - start);
        EXPECT_EQ(beeps, c.countdownSounds);
        ASSERT_EQ(fake.clicks.size(), 1u) << "one click, and no second one without a movement";
        EXPECT_EQ(fake.clicks[0] - start, c.click);
        ASSERT_FALSE(fake.sounds.empty());
        EXPECT_EQ(fake.sounds.back(),
                  std::make_pair(start + c.click, std::string("/prog/WAVE/click.wav")));
        EXPECT_EQ(fake.shapes.back().second, IDB_DWELL_NONE) << "nothing shows after the click";
        EXPECT_EQ(dwell.Count(), 0u);
    }
    // The click is a press and a release 100 ms apart, where the pointer is.
    const size_t n = fake.events.size();
    // These are the last events of the last case.
    ASSERT_GE(n, 3u);
    EXPECT_NE(fake.events[n - 3].find(" down"), std::string::npos);
    EXPECT_NE(fake.events[n - 2].find("sleep 100"), std::string::npos);
    EXPECT_NE(fake.events[n - 1].find(" up"), std::string::npos);
}

TEST_F(DwellClickTest, WithoutCountdownOrSoundItStillClicksUnseen) {
    options = DwellOptions{true, 2, false, false};
    Arm();
    Move();
    Wait(5000);
    EXPECT_EQ(fake.clicks.size(), 1u);
    EXPECT_TRUE(fake.sounds.empty());
    for (auto [t, id] : fake.shapes) EXPECT_EQ(id, IDB_DWELL_NONE) << "at " << t;
}

TEST_F(DwellClickTest, MissingSoundFilesDoNotStopTheClick) {
    // The real player takes the place of the fake one here, so its handling of a file that is not
    // there is what gets tested.
    WaveFileSound sound;
    kelva::testing::TempFolder program("dwell-program");  // no "WAVE" folder in it
    CDwellClickWnd withSound(DwellPorts{[this] { return options; },
                                        [&] { return program.Path() + "/"; }, &fake, &fake,
                                        &sound, &fake});
    options = DwellOptions{true, 2, true, true};
    ASSERT_TRUE(withSound.Create());
    withSound.Start();
    platform::PostMessage(withSound.GetSafeHwnd(), WM_CVH_MOUSEMOVED, 0x200, 0);
    pump.RunPending();
    const int64_t start = fake.Now();
    // Exactly the two seconds and the first tick: a sound that held up the countdown would make
    // the click miss this moment.
    Wait(2100);
    ASSERT_EQ(fake.clicks.size(), 1u);
    EXPECT_EQ(fake.clicks[0] - start, 2100);
}

TEST_F(DwellClickTest, AMovementRestartsTheCountdownAndFollowsThePointer) {
    options.seconds = 3;
    Arm();
    Move();
    // The digits came at 100, 1100 and 2100 ms, so 1 is showing and the click is 600 ms away.
    Wait(2500);
    EXPECT_EQ(dwell.CurrentBitmap(), IDB_DWELL_1);
    fake.cursor = POINT{300, 40};
    Move(0xA0);  // over a window frame counts too
    // The window stands 16 pixels right of and below the pointer: 300 + 16 and 40 + 16.
    EXPECT_EQ(fake.at.x, 316);
    EXPECT_EQ(fake.at.y, 56);
    EXPECT_EQ(dwell.CurrentBitmap(), IDB_DWELL_NONE);
    // Three seconds at ten ticks each, the full count again.
    EXPECT_EQ(dwell.Count(), 30u);
    // One tick short of the new end. The old countdown would have clicked within this wait if it
    // were still running.
    Wait(3000);
    EXPECT_TRUE(fake.clicks.empty());
    Wait(100);
    EXPECT_EQ(fake.clicks.size(), 1u);
    // Other mouse messages are no movement.
    Move(0x201);
    Wait(5000);
    EXPECT_EQ(fake.clicks.size(), 1u);
}

TEST_F(DwellClickTest, NoClickWhereTheDwellClickMayNotAct) {
    using Target = IDwellDesktop::Target;
    const Target forbidden[] = {
        {false, false, false},  // the bare desktop
        {true, false, false},   // another program's window
        {true, true, true},     // a window marked "NoMouseHook"
    };
    Arm();
    for (const Target& t : forbidden) {
        // Under such a window the countdown does not start...
        fake.under = t;
        Move();
        EXPECT_EQ(dwell.Count(), 0u);
        Wait(3000);
        // ... and one started elsewhere stops at its next tick.
        fake.under = Target{true, true, false};
        Move();
        // Long enough for the six-second countdown to be under way, but well before its end.
        Wait(1000);
        fake.under = t;
        Wait(100);
        EXPECT_EQ(dwell.Count(), 0u);
        EXPECT_EQ(dwell.CurrentBitmap(), IDB_DWELL_NONE);
        // Outlasts what was left of the countdown, so one that was merely hidden would still click
        // and be caught.
        Wait(10000);
    }
    EXPECT_TRUE(fake.clicks.empty());
    // Turning the option off stops a running countdown the same way.
    fake.under = Target{true, true, false};
    Move();
    Wait(500);
    // Neither Stop nor Reset is called: the running countdown has to notice the option by itself.
    options.enabled = false;
    Wait(10000);
    EXPECT_TRUE(fake.clicks.empty());
}

TEST_F(DwellClickTest, StartArmsOnlyWhenTheOptionIsOnAndTheHookRuns) {
    ASSERT_TRUE(dwell.Create());
    EXPECT_FALSE(fake.visible);
    EXPECT_EQ(fake.at.x, 116) << "created beside the pointer";
    EXPECT_EQ(fake.shapes.back().second, IDB_DWELL_NONE);

    options.enabled = false;
    dwell.Start();
    EXPECT_FALSE(fake.visible);
    // With the option off the hook is not even tried.
    EXPECT_EQ(fake.hookStarts, 0);

    options.enabled = true;
    dwell.Start();
    EXPECT_TRUE(fake.visible);
    EXPECT_TRUE(fake.hooking);
    // The hook has to know this window, because its movement messages are posted there.
    EXPECT_EQ(fake.mainWindow, dwell.GetSafeHwnd());

    dwell.Stop();
    EXPECT_FALSE(fake.visible);
    EXPECT_FALSE(fake.hooking);

    // A hook that cannot run (no X11 display) leaves the dwell click off,
    // and re-arming on each activation does not ask (and tell) again.
    fake.hookWorks = false;
    dwell.Start();
    EXPECT_FALSE(fake.visible);
    const int attempts = fake.hookStarts;
    fake.hookWorks = true;
    dwell.Start();
    // The failure is remembered although the hook would work now; only destroying and creating the
    // window again clears it, as the next steps show.
    EXPECT_EQ(fake.hookStarts, attempts);
    EXPECT_FALSE(fake.visible);
    dwell.Destroy();
    ASSERT_TRUE(dwell.Create());
    dwell.Start();
    EXPECT_TRUE(fake.visible);

    // Leaves a countdown running, so that the wait below proves destroying the window ends it.
    Move();
    dwell.Destroy();
    EXPECT_FALSE(dwell.IsCreated());
    EXPECT_FALSE(fake.created);
    EXPECT_FALSE(fake.hooking) << "destroying ends the hook";
    Wait(10000);
    EXPECT_TRUE(fake.clicks.empty());
}

TEST_F(DwellClickTest, ResetWaitsForTheNextMovementAndTheSameShapeIsNotRedrawn) {
    options.seconds = 1;
    Arm();
    Move();
    // One tick is enough, since a one-second dwell starts with its last digit.
    Wait(100);
    EXPECT_EQ(dwell.CurrentBitmap(), IDB_DWELL_1);
    dwell.Reset();
    EXPECT_EQ(dwell.CurrentBitmap(), IDB_DWELL_NONE);
    Wait(5000);
    EXPECT_TRUE(fake.clicks.empty());
    // The digit 1 stays up for ten ticks but is drawn once.
    fake.shapes.clear();
    Move();
    // Stops one tick before the click at 1100 ms, so the blank shape that follows a click is not
    // among the records.
    Wait(1000);
    // The expected time is taken from the record itself, so this checks the digit and that there
    // was one drawing. The movement adds no blank shape because Reset already left it blank.
    EXPECT_EQ(fake.shapes,
              (std::vector<std::pair<int64_t, UINT>>{{fake.shapes[0].first, IDB_DWELL_1}}));
}
