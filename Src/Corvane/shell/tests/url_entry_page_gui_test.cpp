// The URL entry dialog opened in Kelva by Ctrl+L: an address finished with
// a part key clicked by the pointer and written by Shift+Tab and Enter is
// opened in the page view and kept first in "InputURL.dat".
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "input/soft_keyboard_keys.h"
#include "input/url_entry_dlg.h"
#include "page_gui_fixture.h"
#include "screenshot.h"
#include "shell/corvane_view.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

// Puts a counting wrapper round the real URL entry dialog, so that the test can tell how often the
// page asked for it. The base SetUp runs first, and the hook is in place before the test calls
// Start. The lambda holds the fixture's this pointer, so it may be called only while the fixture
// lives.
class UrlEntryPageGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        PageGuiTest::SetUp();
        input::SetKeyPictureFolder(KELVA_TEST_DIST_DIR "/");
        GetAppServices().openUrlEntry = [this](int hiragana, std::string& url) {
            ++opened;
            return input::RunUrlEntry(hiragana, url, nullptr);
        };
    }
    int opened = 0;
};

// The test runs on two tracks. Its body sends Ctrl+L and pumps messages until the view shows the
// target, while a timer plays the user inside the dialog, one step a tick. The history file is
// read last, after the address has been opened.
TEST_F(UrlEntryPageGuiProcessTest, AnAddressFinishedWithAPartKeyIsOpenedAndKept) {
    ASSERT_TRUE(Start({KELVA_TEST_DIST_DIR "/sample/index.html"}));
    CCorvaneView* view = View();
    ASSERT_TRUE(view && ui::PumpUntil([&] { return view->GetPageLoadCount() > 0; }, 20s));
    const std::string target = Page("target.html", "<title>T</title><p>target page</p>");

    XInput x;
    ASSERT_TRUE(x.Ok());
    // Five characters come off the end, so an address ending in "target.html" is typed as far as
    // "target" and the part key has to supply the rest.
    const std::string typed = target.substr(0, target.size() - 5);  // less ".html"
    // State shared by the test body and the timer callback, which gets a bare pointer to it. It
    // lives on this stack frame, so the timer must be removed before the test returns.
    struct Hand {
        XInput* x;
        std::vector<std::function<void(input::CUrlEntryDlg&)>> steps;
        size_t next = 0;
        int idle = 0;
    } hand{&x, {}};
    hand.steps = {
        // What the user typed so far.
        [&](input::CUrlEntryDlg& dlg) {
            dlg.Combo().SetWindowText(typed);
            dlg.Combo().SetSel(-1, -1);
        },
        [&](input::CUrlEntryDlg& dlg) {
            for (const auto& key : dlg.Keys()) {
                if (key->m_caption != ".html") continue;
                const RECT at = dlg.GetWindowRect();
                // Centre() counts from the dialog's corner and the pointer wants screen
                // coordinates: a dialog at (100, 50) with a key centre of (30, 20) is clicked at
                // (130, 70).
                const POINT c = key->Centre();
                x.MoveTo(at.left + c.x, at.top + c.y);
                x.Click();
            }
        },
        [&](input::CUrlEntryDlg& dlg) {
            // Checked a tick after the click, because the click travels through the X server and
            // is handled once the step has returned to the message loop.
            EXPECT_EQ(dlg.Combo().GetText(), target);
            if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"); dir && *dir) {
                const SIZE screen = ui::CFrameWnd::ScreenSize();
                auto shot = ui::testing::Screenshot::OfScreen(RECT{0, 0, screen.cx, screen.cy});
                EXPECT_TRUE(shot.SavePng(std::string(dir) + "/url-entry-over-kelva.png"));
            }
        },
        // The clicked key keeps the scan mark: Tab from there to 書き込む.
        [&](input::CUrlEntryDlg& dlg) {
            EXPECT_EQ(dlg.MarkedKey(), 16);
            x.Keys({xkey::kTab});
        },
        [&](input::CUrlEntryDlg&) { x.Keys({xkey::kTab}); },
        [&](input::CUrlEntryDlg& dlg) {
            // Two Tabs, each sent in a step of its own, have moved the mark from key 16 to this
            // one, which Enter then presses.
            EXPECT_EQ(dlg.MarkedKey(), input::kUrlKeyCount - 3);
            x.Keys({xkey::kReturn});
        },
    };
    const guint source = g_timeout_add(
        200,
        [](gpointer data) -> gboolean {
            auto* h = static_cast<Hand*>(data);
            // While another window is active the cast gives null and the tick does nothing, so no
            // step is used up before the dialog is there.
            auto* dlg = dynamic_cast<input::CUrlEntryDlg*>(ui::CWnd::GetActiveWindow());
            if (dlg && h->next < h->steps.size()) h->steps[h->next++](*dlg);
            // A dialog still up long after the last step would hang the test.
            else if (dlg && ++h->idle > 25)
                dlg->EndDialog(IDCANCEL);
            return G_SOURCE_CONTINUE;
        },
        &hand);
    x.Keys({xkey::kControl, 'l'});
    const bool shown = ui::PumpUntil([&] { return view->GetLocationURL() == target; }, 20s);
    // Removed before any of the checks below, since the callback points at the local hand.
    g_source_remove(source);
    EXPECT_TRUE(shown) << view->GetLocationURL();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(hand.next, hand.steps.size());
    const std::string history = Read(UserFolder() + "InputURL.dat");
    // The first line has to be the address and its line end, hence two characters more than the
    // target's length.
    EXPECT_EQ(history.substr(0, target.size() + 2), target + "\r\n");
}

}  // namespace
}  // namespace kelva::shell::testing
