// The options sheet opened from a test's own Kelva on the virtual display:
// a script that runs once the sheet (or a box over it) is the active
// window, and the keys, clicks and screenshots the sheet's tests share.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "input.h"
#include "page_gui_fixture.h"
#include "screenshot.h"
#include "shell/gtk_frame_window.h"
#include "ui/dialog.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "x11_input.h"

namespace kelva::shell::testing {

// Runs the script once from the loop as soon as a Window is the active
// window: a modal loop of its own is running then, and the script's last
// step ends it.
template <class Window>
class WhenActive {
  public:
    explicit WhenActive(std::function<void(Window&)> script)
        : m_script(std::move(script)), m_source(g_timeout_add(50, Tick, this)) {}
    ~WhenActive() {
        if (!m_ran) g_source_remove(m_source);
    }
    bool Ran() const { return m_ran; }

  private:
    static gboolean Tick(gpointer self) {
        auto* w = static_cast<WhenActive*>(self);
        auto* window = dynamic_cast<Window*>(ui::CWnd::GetActiveWindow());
        if (!window) return G_SOURCE_CONTINUE;
        w->m_ran = true;
        w->m_script(*window);
        // A script stopped by a failed assertion leaves the window open: it
        // goes, so that the test ends.
        if (::testing::Test::HasFatalFailure()) {
            if (auto* dialog = dynamic_cast<ui::CDialog*>(window);
                dialog && dialog->IsModalRunning())
                dialog->EndDialog(IDCANCEL);
        }
        return G_SOURCE_REMOVE;
    }
    std::function<void(Window&)> m_script;
    guint m_source;
    bool m_ran = false;
};

class OptionSheetGuiTest : public PageGuiTest {
  protected:
    static constexpr std::chrono::seconds kSheetLoadWait{20};

    bool StartOnPage() {
        using namespace std::chrono_literals;
        const std::string page =
            Page("page.html",
                 "<html><head><title>色の確認</title></head><body>"
                 "<p>本文の文字です。</p><p><a href='page.html'>リンクです</a></p></body></html>");
        if (!Start({page})) return false;
        CCorvaneView* view = View();
        return view &&
               ui::PumpUntil([&] { return view->GetPageLoadCount() >= 1; }, kSheetLoadWait) &&
               ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &FrameWnd(); }, 3s);
    }
    ui::CFrameWnd& FrameWnd() {
        return *static_cast<GtkFrameWindow&>(app->GetMainFrame()->Window()).GetFrameWnd();
    }
    // A picture of the window for docs/ when KELVA_SCREENSHOT_DIR is set.
    static void Keep(ui::CWnd& wnd, const char* name) {
        using namespace std::chrono_literals;
        if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR")) {
            ui::PumpUntil([] { return false; }, 300ms);
            ui::testing::Screenshot::Of(wnd).SavePng(std::string(dir) + "/" + name);
        }
    }
    static void PressKeys(XInput& x, std::initializer_list<unsigned long> keys) {
        using namespace std::chrono_literals;
        x.Keys(keys);
        ui::PumpUntil([] { return false; }, 120ms);
    }
    // The middle of a control, on the screen.
    static POINT ScreenMiddle(ui::CWnd& control) {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(control.GetTopLevel()->GetWidget()), &x, &y);
        POINT off = ui::testing::OffsetInTopLevel(control);
        RECT r = control.GetClientRect();
        return POINT{x + off.x + r.right / 2, y + off.y + r.bottom / 2};
    }
    static void ClickOn(XInput& x, ui::CWnd& control) {
        using namespace std::chrono_literals;
        POINT p = ScreenMiddle(control);
        x.MoveTo(p.x, p.y);
        ui::PumpUntil([] { return false; }, 100ms);
        x.Click();
        ui::PumpUntil([] { return false; }, 200ms);
    }
    // Tab (Shift+Tab with back) until target has the focus; false when it
    // never does.
    static bool TabTo(XInput& x, ui::CWnd* target, bool back = false) {
        for (int i = 0; i < 80 && ui::CWnd::GetFocus() != target; ++i) {
            if (back)
                PressKeys(x, {xkey::kShift, xkey::kTab});
            else
                PressKeys(x, {xkey::kTab});
        }
        return ui::CWnd::GetFocus() == target;
    }
};

}  // namespace kelva::shell::testing
