// The view's software-keyboard path on a virtual display: a click into
// the sample page's text field opens the keyboard once, in text mode, and
// what was typed is written into the field; F4 opens it for the focused
// field; with the option off nothing opens.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "screenshot.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "page_gui_fixture.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

class ViewKeysGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        PageGuiTest::SetUp();
        GetAppServices().openSoftKeyboard = [this](int mode, int, std::string& text) {
            modes.push_back(mode);
            text = "晴れ";
            return true;
        };
    }
    bool StartOnSample(const char* autoKeyboard) {
        if (!Start({KELVA_TEST_DIST_DIR "/sample/index.html"})) return false;
        foundation::GetAppOptionData().m_support.m_autoKeyboard = autoKeyboard;
        CCorvaneView* view = View();
        return view && ui::PumpUntil([&] { return view->GetPageLoadCount() > 0; }, 20s);
    }
    std::string FieldValue() {
        return ToCp932Lossy(
            View()->Web().CallFunction("return document.querySelector('input').value;", {}).text);
    }
    void ClickField() {
        PointAtField();
        XInput x;
        x.Click();
    }
    void PointAtField(int right = 10) {
        web::ScriptValue where = View()->Web().CallFunction(
            "const b = document.querySelector('input').getBoundingClientRect();"
            "return Math.round(b.left + " + std::to_string(right) +
                ") + ',' + Math.round(b.top + b.height / 2);",
            {});
        ASSERT_TRUE(where.IsString());
        XInput x;
        ASSERT_TRUE(x.Ok());
        ui::CFrameWnd& wnd =
            *static_cast<GtkFrameWindow&>(app->GetMainFrame()->Window()).GetFrameWnd();
        RECT outer = wnd.GetWindowRect();
        POINT offset = ui::testing::OffsetInTopLevel(View()->Web());
        x.MoveTo(outer.left + offset.x + std::atoi(where.text.c_str()),
                 outer.top + offset.y + std::atoi(where.text.c_str() + where.text.find(',') + 1));
        ui::PumpUntil([] { return false; }, 150ms);
    }
    // Auto-scan on, at an interval long enough that it sends no Tab of its
    // own during a test.
    static void ScanSlowly() {
        foundation::CCvOptionSupportData& support = foundation::GetAppOptionData().m_support;
        support.m_autoScan = "する";
        support.m_autoScanInterval = 60;
    }
    std::vector<int> modes;
};

TEST_F(ViewKeysGuiProcessTest, AClickIntoATextFieldOpensTheKeyboardOnceAndItsTextIsWritten) {
    ASSERT_TRUE(StartOnSample("する"));
    ClickField();
    ASSERT_TRUE(ui::PumpUntil([&] { return FieldValue() == "晴れ"; }, 5s)) << FieldValue();
    EXPECT_EQ(modes, std::vector<int>{0});
    // A second focus notice at once still opens it only once.
    ui::PumpUntil([] { return false; }, 800ms);
    EXPECT_EQ(modes.size(), 1u);

    // F4 opens it for the focused field.
    XInput x;
    x.Keys({XK_F4});
    ASSERT_TRUE(ui::PumpUntil([&] { return modes.size() == 2; }, 5s));
}

TEST_F(ViewKeysGuiProcessTest, WithTheOptionOffAClickOpensNothing) {
    ASSERT_TRUE(StartOnSample("しない"));
    ClickField();
    ui::PumpUntil([] { return false; }, 1s);
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(FieldValue(), "天気予報");
}

// A press in the page stops auto-scan and its release starts it again, as
// does the pointer moving over the page; the keyboard waits for the
// release of a long press into a field, and a field the page focuses by
// itself opens none.
TEST_F(ViewKeysGuiProcessTest, ThePointerInThePageStopsAndRestartsAutoScanAndTheKeyboardWaitsForTheRelease) {
    ASSERT_TRUE(StartOnSample("する"));
    ScanSlowly();
    CCorvaneFrame& frame = *app->GetMainFrame();
    frame.SetAutoScan(true);
    PointAtField();
    XInput x;
    x.Button(true);
    EXPECT_TRUE(ui::PumpUntil([&] { return !frame.IsAutoScanRunning(); }, 2s));
    ui::PumpUntil([] { return false; }, 800ms);
    EXPECT_TRUE(modes.empty()) << "opened while the button is held";
    x.Button(false);
    EXPECT_TRUE(ui::PumpUntil([&] { return frame.IsAutoScanRunning(); }, 2s));
    ASSERT_TRUE(ui::PumpUntil([&] { return modes.size() == 1; }, 3s));

    frame.SetAutoScan(false);
    PointAtField(40);
    EXPECT_TRUE(ui::PumpUntil([&] { return frame.IsAutoScanRunning(); }, 2s));

    View()->Web().CallFunction("document.querySelector('input').blur(); return true;", {});
    ui::PumpUntil([] { return false; }, 1200ms);
    View()->Web().CallFunction("document.querySelector('input').focus(); return true;", {});
    ui::PumpUntil([] { return false; }, 1500ms);
    EXPECT_EQ(modes.size(), 1u) << "a field the page focused opened the keyboard";
}

// Enter in the page is a click whose release is the key's own: where
// nothing loads (a field, a link within the page) auto-scan goes on; a page
// it sets loading holds auto-scan until it has loaded.
TEST_F(ViewKeysGuiProcessTest, EnterWhereNothingLoadsLetsAutoScanGoOnAndALoadedPageStartsIt) {
    ASSERT_TRUE(StartOnSample("しない"));
    ScanSlowly();
    CCorvaneFrame& frame = *app->GetMainFrame();
    CCorvaneView* view = View();
    ClickField();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &view->Web(); }, 2s));
    ASSERT_TRUE(ui::PumpUntil([&] { return frame.IsAutoScanRunning(); }, 2s));

    XInput x;
    struct Case {
        const char* focus;  // what Enter is pressed on
        bool loads;
    } cases[] = {{"input", false}, {"a", false}, {"a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + (c.loads ? " loading a page" : ""));
        if (c.loads)
            view->Web().CallFunction("document.querySelector('a').href = '?next'; return true;", {});
        view->Web().CallFunction(
            std::string("document.querySelector('") + c.focus + "').focus(); return true;", {});
        const int loads = view->GetPageLoadCount();
        frame.SetAutoScan(false);
        x.Keys({XK_Return});
        if (c.loads) {
            ASSERT_TRUE(ui::PumpUntil([&] { return view->GetPageLoadCount() > loads; }, 20s));
        } else {
            ui::PumpUntil([] { return false; }, 500ms);
            EXPECT_EQ(view->GetPageLoadCount(), loads);
        }
        EXPECT_TRUE(ui::PumpUntil([&] { return frame.IsAutoScanRunning(); }, 2s));
    }
    EXPECT_EQ(FieldValue(), "天気予報");
    // The user's Tab counts the interval again.
    frame.SetAutoScan(false);
    x.Keys({XK_Tab});
    EXPECT_TRUE(ui::PumpUntil([&] { return frame.IsAutoScanRunning(); }, 2s));
}

}  // namespace
}  // namespace kelva::shell::testing
