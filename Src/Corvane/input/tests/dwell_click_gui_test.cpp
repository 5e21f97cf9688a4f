// The dwell click on a virtual display, as a user meets it: the pointer is
// moved (XTest) onto a button of the program and left there.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ui/app_option_data.h"
#include "input/dwell_click_program.h"
#include "platform/process.h"
#include "testing/test_support.h"
#include "ui/controls.h"
#include "ui/pointer.h"
#include "ui/resources.h"
#include "ui_fixture.h"

using namespace kelva;
using namespace std::chrono_literals;

namespace {

constexpr UINT kButtonId = 100;

// A top-level window of the program with one button, counting its clicks.
class Holder : public ui::CWnd {
  public:
    Holder() {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window), fixed);
        SetClientContainer(fixed);
        Attach(window, nullptr, 0, 0, RECT{0, 0, 400, 300});
        button.Create("次のページ", WS_VISIBLE, RECT{40, 40, 240, 120}, this, kButtonId);
        gtk_widget_show_all(window);
    }
    int clicks = 0;
    ui::CButton button;

  protected:
    bool OnCommand(WPARAM w, LPARAM) override {
        if (LOWORD(w) == kButtonId && HIWORD(w) == BN_CLICKED) ++clicks;
        return true;
    }
};

class DwellClickGui : public ui::testing::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::SetResourceFolder(KELVA_TEST_RESOURCE_DIR);
        auto& support = foundation::GetAppOptionData().m_support;
        support.m_dwellClick = "する";
        support.m_dwellTime = 1;
        support.m_dwellCountdown = "する";
        support.m_dwellSound = "しない";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        MovePointer(390, 290);
        holder = std::make_unique<Holder>();
        ASSERT_TRUE(ui::testing::WaitFor([&] { return holder->IsWindowVisible(); }));
        ui::PumpUntil([] { return false; }, 300ms);  // mapped and painted
        ASSERT_TRUE(dwell().Create());
        dwell().Start();
        ui::PumpUntil([] { return false; }, 200ms);  // the hook watches
    }
    void TearDown() override {
        dwell().Destroy();
        holder.reset();
        if (display) XCloseDisplay(display);
        UiTest::TearDown();
    }

    static input::CDwellClickWnd& dwell() { return input::GetDwellClickWnd(); }

    void MovePointer(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
    }
    // Runs the program's loop for a while.
    static void Run(std::chrono::milliseconds time) {
        ui::PumpUntil([] { return false; }, time);
    }
    // What the screen shows in r.
    static std::vector<COLORREF> ScreenPixels(const RECT& r) {
        std::vector<COLORREF> out;
        GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top,
                                                   r.right - r.left, r.bottom - r.top);
        if (!pb) return out;
        const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
        const guchar* data = gdk_pixbuf_read_pixels(pb);
        for (int y = 0; y < gdk_pixbuf_get_height(pb); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(pb); ++x) {
                const guchar* p = data + y * stride + x * channels;
                out.push_back(RGB(p[0], p[1], p[2]));
            }
        g_object_unref(pb);
        return out;
    }
    static void SaveScreen(const RECT& r, const std::string& path) {
        GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top,
                                                   r.right - r.left, r.bottom - r.top);
        ASSERT_NE(pb, nullptr);
        EXPECT_TRUE(gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr));
        g_object_unref(pb);
    }

    Display* display = nullptr;
    std::unique_ptr<Holder> holder;
};

}  // namespace

TEST_F(DwellClickGui, ClicksTheButtonUnderTheRestingPointerAndShowsTheCountdown) {
    // Four seconds: the first shows nothing, then 3, 2, 1.
    foundation::GetAppOptionData().m_support.m_dwellTime = 4;
    const RECT beside{120, 86, 152, 118};  // the countdown's square at pointer + 16
    const auto start = std::chrono::steady_clock::now();
    MovePointer(104, 70);
    ASSERT_TRUE(ui::testing::WaitFor([&] { return dwell().Count() > 0; }));
    EXPECT_EQ(holder->clicks, 0);
    Run(200ms);  // the button under the pointer is lit; the countdown shows nothing yet
    EXPECT_EQ(dwell().CurrentBitmap(), input::IDB_DWELL_NONE);
    const std::vector<COLORREF> before = ScreenPixels(beside);
    // The last seconds show beside the pointer: 3, then 2.
    ASSERT_TRUE(
        ui::PumpUntil([&] { return dwell().CurrentBitmap() == input::IDB_DWELL_3; }, 2000ms));
    Run(150ms);
    EXPECT_NE(ScreenPixels(beside), before) << "the digit shows";
    if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"); dir && *dir)
        SaveScreen(RECT{0, 0, 300, 160}, std::string(dir) + "/dwell-click-countdown.png");
    EXPECT_EQ(holder->clicks, 0);
    ASSERT_TRUE(ui::PumpUntil([&] { return holder->clicks > 0; }, 4000ms));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 4000ms);
    EXPECT_EQ(dwell().CurrentBitmap(), input::IDB_DWELL_NONE);
    Run(300ms);
    EXPECT_EQ(ScreenPixels(beside), before) << "nothing shows after the click";
    // Resting on: no second click without a new movement.
    Run(1500ms);
    EXPECT_EQ(holder->clicks, 1);
}

TEST_F(DwellClickGui, AMovementBeforeTheEndStartsOver) {
    MovePointer(100, 70);
    Run(700ms);
    MovePointer(130, 90);  // still on the button, out of the quiet square
    Run(700ms);
    EXPECT_EQ(holder->clicks, 0) << "1.4 s after the first rest, 0.7 s after the second";
    ASSERT_TRUE(ui::PumpUntil([&] { return holder->clicks > 0; }, 2000ms));
    // A step inside the quiet square is no movement: no new countdown.
    MovePointer(132, 92);
    Run(1500ms);
    EXPECT_EQ(holder->clicks, 1);
}

TEST_F(DwellClickGui, NeverOnAWindowMarkedNoMouseHook) {
    input::SetNoMouseHook(*holder, true);
    MovePointer(100, 70);
    Run(2000ms);
    EXPECT_EQ(holder->clicks, 0);
    EXPECT_EQ(dwell().Count(), 0u);
    // Unmarked, the next movement counts again.
    input::SetNoMouseHook(*holder, false);
    MovePointer(120, 80);
    ASSERT_TRUE(ui::PumpUntil([&] { return holder->clicks > 0; }, 2000ms));
}

using DwellClickGuiProcessTest = DwellClickGui;

TEST_F(DwellClickGuiProcessTest, NeverOnAnotherProgramsWindow) {
    kelva::testing::TempFolder folder("dwell");
    const std::string log = folder.File("presses.txt");
    // Another program's window over the right half of the button.
    platform::ProcessId pid =
        platform::StartProcess(KELVA_TEST_FOREIGN_WINDOW, {"150", "30", "150", "120", log}, "");
    ASSERT_GT(pid, 0);
    MovePointer(200, 70);
    ASSERT_TRUE(ui::testing::WaitFor([] { return !ui::WindowUnderPointer().ownWindow; }));
    MovePointer(210, 80);
    Run(2000ms);
    EXPECT_EQ(dwell().Count(), 0u);
    EXPECT_EQ(holder->clicks, 0);
    // Back on the part of the button that is ours: it is clicked there.
    MovePointer(80, 80);
    ASSERT_TRUE(ui::PumpUntil([&] { return holder->clicks > 0; }, 2000ms));
    platform::EndProcess(pid);
    platform::WaitForProcess(pid, 2000ms);
    std::ifstream presses(log);
    EXPECT_FALSE(presses.good()) << "the other program's window got a click";
}
