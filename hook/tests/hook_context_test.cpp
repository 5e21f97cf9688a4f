/*
 * Checks the quiet square by itself, then the hook context with a fake pointer source, and last
 * the exported functions without a display. In the fixture a move enters through the callback the
 * context gave the fake, passes the filter, and is posted to a test window whose handler records
 * it once the pump runs. Message boxes are caught by a handler, so failures can be compared as
 * text.
 */
#include "hook_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cvhook.h"
#include "platform/message_box.h"
#include "platform/message_core.h"
#include "quiet_square.h"

using namespace kelva;
using namespace kelva::hook;

namespace {

// A source the test moves by hand; it can be told to fail.
struct FakeSourceState {
    // The counters live outside FakeSource because the context owns and destroys its sources, and
    // the counts must carry over from one to the next. Failed starts are counted here too.
    int starts = 0;
    int stops = 0;
    // Sources that have started and have been neither stopped nor destroyed.
    int running = 0;
    bool failStart = false;
    bool failStop = false;
    PointerSource::Moved moved;
};

class FakeSource : public PointerSource {
  public:
    explicit FakeSource(FakeSourceState& s) : m_s(s) {}
    ~FakeSource() override {
        // Covers a source destroyed while still started, as after a refused Stop, so that running
        // does not stay too high.
        if (m_started) --m_s.running;
    }
    bool Start(Moved moved) override {
        ++m_s.starts;
        if (m_s.failStart) return false;
        m_s.moved = std::move(moved);
        m_started = true;
        ++m_s.running;
        return true;
    }
    bool Stop() override {
        ++m_s.stops;
        if (m_s.failStop) return false;
        if (m_started) --m_s.running;
        m_started = false;
        // Drops the callback into the context; a test must start a hook again before it moves the
        // pointer.
        m_s.moved = nullptr;
        return true;
    }

  private:
    FakeSourceState& m_s;
    bool m_started = false;
};

struct Box {
    HWND owner;
    std::string text, caption;
};

class HookContextTest : public ::testing::Test {
  protected:
    // The factory runs when a hook is set, not here, and gives every new fake the same shared
    // state.
    HookContextTest() : context([this] { return std::make_unique<FakeSource>(source); }) {
        window = platform::CreateWindow([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == kMouseMovedMessage) posts.push_back({w, l});
            return 0;
        });
        platform::SetMessageBoxHandler(
            [this](HWND owner, const std::string& text, const std::string& caption) {
                boxes.push_back({owner, text, caption});
            });
    }
    ~HookContextTest() override {
        platform::SetMessageBoxHandler(nullptr);
        platform::DestroyWindow(window);
    }

    // Moves the pointer and returns how many reports reached the window.
    size_t MoveTo(int x, int y) {
        // Clearing first makes the result count this move alone.
        posts.clear();
        source.moved(x, y);
        // Posted messages wait in the queue until the pump delivers them to the window's handler.
        pump.RunPending();
        return posts.size();
    }

    platform::MessagePump pump;
    // Must stay declared before context: members are destroyed in reverse order, and the context's
    // destructor still calls Stop on a fake that writes to this state.
    FakeSourceState source;
    HookContext context;
    HWND window = nullptr;
    std::vector<std::pair<WPARAM, LPARAM>> posts;
    std::vector<Box> boxes;
};

}  // namespace

TEST(QuietSquare, EightByEightAndNotCentred) {
    struct Case {
        int lastX, lastY, x, y;
        bool inside;
    } cases[] = {
        {100, 100, 96, 96, true},   {100, 100, 103, 103, true},  {100, 100, 95, 100, false},
        {100, 100, 100, 95, false}, {100, 100, 104, 100, false}, {100, 100, 100, 104, false},
        {-1, -1, -5, -5, true},     {-1, -1, 2, 2, true},        {-1, -1, 3, 0, false},
        {-1, -1, 0, -6, false},
    };
    // With area 4 the square around 100 runs from 96 to 103, and around -1 from -5 to 2. The cases
    // sit on those edges and one step beyond.
    for (const Case& c : cases)
        EXPECT_EQ(InQuietSquare(c.lastX, c.lastY, 4, c.x, c.y), c.inside)
            << c.lastX << "," << c.lastY << " -> " << c.x << "," << c.y;
    // An extreme area or position must not overflow into a wrong answer.
    EXPECT_FALSE(InQuietSquare(INT32_MAX, 0, INT32_MAX, INT32_MIN, 0));
    // An area of zero makes the square empty, so even an unmoved pointer counts as moved.
    EXPECT_FALSE(InQuietSquare(0, 0, 0, 0, 0));
}

TEST_F(HookContextTest, ReportsOnlyMovesOutOfTheQuietSquare) {
    ASSERT_EQ(context.SetMainWindow(window), 0);
    ASSERT_EQ(context.SetMouseHook(), 0);
    EXPECT_TRUE(context.IsHooking());

    EXPECT_EQ(MoveTo(2, -5), 0u) << "first move inside the square around (-1, -1)";
    EXPECT_EQ(MoveTo(100, 100), 1u);
    EXPECT_EQ(posts[0].first, kMouseMove);
    EXPECT_EQ(posts[0].second, 0);
    EXPECT_EQ(MoveTo(96, 100), 0u) << "4 left";
    // Measured from 100, not from 96, because the dropped move before it did not become the last
    // position.
    EXPECT_EQ(MoveTo(95, 100), 1u) << "5 left";
    EXPECT_EQ(MoveTo(95, 91), 1u) << "5 up of the new position";
    // The square around (95, 91) reaches 98 across and 94 down, so this is its last inside corner.
    EXPECT_EQ(MoveTo(98, 94), 0u) << "3 right, 3 down";
    EXPECT_EQ(MoveTo(99, 91), 1u) << "4 right";
    EXPECT_EQ(context.LastX(), 99);
    EXPECT_EQ(context.LastY(), 91);
}

TEST_F(HookContextTest, OnlyMovementMessagesAreReported) {
    context.SetMainWindow(window);
    context.SetMouseHook();
    // The position is far outside the square, so nothing but the message filter can hold these
    // back.
    for (UINT msg : {0x0201u /*left down*/, 0x0202u, 0x020Au /*wheel*/, 0x00A1u}) {
        context.OnMouseMessage(msg, 500, 500);
        pump.RunPending();
    }
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(context.LastX(), -1);
    context.OnMouseMessage(kNcMouseMove, 500, 500);
    pump.RunPending();
    ASSERT_EQ(posts.size(), 1u);
    // The kind of movement travels in the first message parameter.
    EXPECT_EQ(posts[0].first, kNcMouseMove);
}

TEST_F(HookContextTest, AGoneWindowOnlyStopsThePosts) {
    context.SetMouseHook();
    EXPECT_EQ(MoveTo(50, 50), 0u) << "no window registered";
    // The position is recorded even though there was no window to post to.
    EXPECT_EQ(context.LastX(), 50);
    context.SetMainWindow(window);
    platform::DestroyWindow(window);
    // (80, 80) lies outside the square around (50, 50), so a post to the destroyed window is
    // really attempted.
    source.moved(80, 80);
    pump.RunPending();
    EXPECT_EQ(context.LastX(), 80);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HookContextTest, EndWithoutHookResetsTheLastPositionQuietly) {
    context.SetMouseHook();
    context.SetMainWindow(window);
    MoveTo(300, 300);
    ASSERT_EQ(context.EndMouseHook(), 0);
    EXPECT_FALSE(context.IsHooking());
    EXPECT_EQ(source.running, 0);
    // With no hook set there is nothing to stop, and ending still succeeds.
    EXPECT_EQ(context.EndMouseHook(), 0);
    EXPECT_EQ(context.LastX(), -1);
    EXPECT_EQ(context.LastY(), -1);
    EXPECT_TRUE(boxes.empty());
    // The next movement after a restart is reported even at the old place.
    context.SetMouseHook();
    // Without the reset to (-1, -1) this place would lie in the quiet square and go unreported.
    EXPECT_EQ(MoveTo(300, 300), 1u);
}

TEST_F(HookContextTest, SettingTheHookTwiceLeavesOneRunning) {
    context.SetMouseHook();
    context.SetMouseHook();
    EXPECT_EQ(source.starts, 2);
    // The second call stops the first source before it starts its own.
    EXPECT_EQ(source.running, 1);
}

TEST_F(HookContextTest, FailuresAreShownOwnedByTheMainWindow) {
    context.SetMainWindow(window);
    source.failStart = true;
    EXPECT_EQ(context.SetMouseHook(), -1);
    EXPECT_FALSE(context.IsHooking());
    // An assertion that ends the test, since the next lines index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[0].text, "SetWindowsHookEx失敗です");
    EXPECT_NE(boxes[0].caption.find("hWnd=0x"), std::string::npos);
    // The caption is built after any old hook has been ended, so a failed start shows a zero
    // handle.
    EXPECT_NE(boxes[0].caption.find(" , hHook=0x0"), std::string::npos);

    // A hook that cannot be removed stays installed, and a new start keeps it.
    boxes.clear();
    source.failStart = false;
    ASSERT_EQ(context.SetMouseHook(), 0);
    source.failStop = true;
    EXPECT_EQ(context.EndMouseHook(), -1);
    EXPECT_TRUE(context.IsHooking());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "UnhookWindowsHookEx失敗です");
    // Reports success because the old hook is still in place, and does so without asking the
    // factory for a source. The two starts are the failed one and the one still running.
    EXPECT_EQ(context.SetMouseHook(), 0);
    EXPECT_EQ(source.starts, 2);
    EXPECT_EQ(source.running, 1);
    // Lets the context's destructor stop the source normally.
    source.failStop = false;
}

TEST(CvHookExports, NoX11DisplayMeansNoHook) {
    const char* saved = std::getenv("DISPLAY");
    // Copied because the setenv call below may invalidate the pointer getenv returned.
    std::string display = saved ? saved : "";
    // Xlib reads this variable when it is asked to open the default display, so the real source
    // fails to start.
    setenv("DISPLAY", ":kelva-no-such-display", 1);
    std::vector<std::string> texts;
    platform::SetMessageBoxHandler(
        [&](HWND, const std::string& text, const std::string&) { texts.push_back(text); });
    EXPECT_EQ(CVH_SetMouseHook(), -1);
    EXPECT_EQ(CVH_IsMouseHooking(), 0);
    EXPECT_EQ(CVH_EndMouseHook(), 0);
    // One box in all: the failed start shows it, and ending without a hook shows none.
    EXPECT_EQ(texts, std::vector<std::string>{"SetWindowsHookEx失敗です"});
    // The context is shared by the whole process, so these calls also leave it with the default
    // area and no window.
    EXPECT_EQ(CVH_SetMouseArea(4), 4);
    EXPECT_EQ(CVH_SetMainHWND(nullptr), 0);
    platform::SetMessageBoxHandler(nullptr);
    if (saved)
        setenv("DISPLAY", display.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
