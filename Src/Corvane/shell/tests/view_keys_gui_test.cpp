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
        web::ScriptValue where = View()->Web().CallFunction(
            "const b = document.querySelector('input').getBoundingClientRect();"
            "return Math.round(b.left + 10) + ',' + Math.round(b.top + b.height / 2);",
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
        x.Click();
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

// Auto-scan stops at Enter in the page (as at a click) and a Tab of the
// user's starts its interval again. The interval is long enough that
// auto-scan sends no Tab of its own during the test.
TEST_F(ViewKeysGuiProcessTest, EnterStopsAutoScanAndTheUsersTabStartsItAgain) {
    ASSERT_TRUE(StartOnSample("しない"));
    foundation::CCvOptionSupportData& support = foundation::GetAppOptionData().m_support;
    support.m_autoScan = "する";
    support.m_autoScanInterval = 60;
    CCorvaneFrame& frame = *app->GetMainFrame();
    ClickField();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &View()->Web(); }, 2s));
    frame.SetAutoScan(true);
    ASSERT_TRUE(frame.IsAutoScanRunning());

    XInput x;
    x.Keys({XK_Return});
    ui::PumpUntil([] { return false; }, 300ms);
    EXPECT_FALSE(frame.IsAutoScanRunning());
    EXPECT_EQ(FieldValue(), "天気予報");
    x.Keys({XK_Tab});
    EXPECT_TRUE(ui::PumpUntil([&] { return frame.IsAutoScanRunning(); }, 2s));
}

}  // namespace
}  // namespace kelva::shell::testing
