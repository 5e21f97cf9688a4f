// The browser view on a virtual display, against pages the test writes to
// a folder of its own: navigation, the title and the address, the menu
// bar's state, the user's colours and zoom on the screen, the DOM drill on
// a real page, a page's new window, and a hostile page.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/sys_colors.h"
#include "input/url_entry_dlg.h"
#include "input.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "screenshot.h"
#include "shell/address_bar.h"
#include "shell/corvane_view.h"
#include "shell/gtk_frame_window.h"
#include "shell/html_drill.h"
#include "shell/menu_bar.h"
#include "shell/page_commands.h"
#include "shell/shell_ids.h"
#include "page_gui_fixture.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "x11_input.h"

extern "C" const char* __lsan_default_suppressions();

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;

// Page loads wait on the view's own count; a loaded 2-core machine may take
// a few seconds for the first.
constexpr auto kLoadWait = 20s;

class PageViewGuiProcessTest : public PageGuiTest {
  protected:
    bool StartOn(const std::string& url) {
        if (!Start({url})) return false;
        return WaitLoads(View(), 1);
    }
    static bool WaitLoads(CCorvaneView* view, int n) {
        return view && ui::PumpUntil([&] { return view->GetPageLoadCount() >= n; }, kLoadWait);
    }
    static GtkFrameWindow& Window(CCorvaneFrame* frame) {
        return static_cast<GtkFrameWindow&>(frame->Window());
    }
    // The main frame's window and bars.
    ui::CFrameWnd& Wnd() { return *Window(app->GetMainFrame()).GetFrameWnd(); }
    CMenuBar& Bar() { return *Window(app->GetMainFrame()).GetMenuBar(); }
    CAddressBar& Address() { return *Window(app->GetMainFrame()).GetAddressBar(); }
    // Started on the page, with the frame active for the keys.
    bool StartActive(const std::string& url) {
        return StartOn(url) &&
               ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &Wnd(); }, 3s);
    }
    void Command(UINT id) {
        platform::SendMessage(app->GetMainFrame()->Handle(), WM_COMMAND, id, 0);
    }
    // Runs script in the page (the program's world) and gives its answer.
    static web::ScriptValue Run(CCorvaneView* view, const std::string& body) {
        return view->Web().CallFunction(body, {});
    }
    // The page as the screen shows it once shown(shot) holds (the page's
    // frames reach the window a while after the page drew them), or the
    // last look after 10 s.
    template <class Shown>
    static ui::testing::Screenshot PageShot(CCorvaneView* view, Shown shown) {
        auto end = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            view->Web().WaitForPaint();
            ui::testing::Screenshot shot = ui::testing::Screenshot::Of(view->Web());
            if ((!shot.Empty() && shown(shot)) || std::chrono::steady_clock::now() > end)
                return shot;
        }
    }
    static COLORREF Corner(const ui::testing::Screenshot& shot) {
        return shot.Pixel(shot.Width() - 20, shot.Height() - 20);
    }

};

// Keys pressed through the X server, then a moment for the program to
// take them.
void Press(XInput& x, std::initializer_list<unsigned long> keys) {
    x.Keys(keys);
    ui::PumpUntil([] { return false; }, std::chrono::milliseconds(150));
}

// The middle of a window, in its client pixels.
POINT Middle(ui::CWnd& wnd) {
    RECT r = wnd.GetClientRect();
    return POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

int InkRows(const ui::testing::Screenshot& shot, COLORREF background) {
    int rows = 0;
    for (int y = 0; y < shot.Height(); ++y)
        if (shot.CountNotNear(RECT{0, y, shot.Width(), y + 1}, background, 60) > 0) ++rows;
    return rows;
}

}  // namespace

TEST_F(PageViewGuiProcessTest, NavigatesBackForwardAndRefreshesShowingTitleAddressAndButtonStates) {
    std::string b = Page("b.html",
                         "<html><head><title>ページB</title></head>"
                         "<body><p>二番目</p></body></html>");
    std::string a = Page("a.html",
                         "<html><head><title>ページA</title></head>"
                         "<body><a href='b.html'>次へ</a></body></html>");
    ASSERT_TRUE(StartOn(a));
    CCorvaneFrame* frame = app->GetMainFrame();
    CCorvaneView* view = View();
    ui::CFrameWnd& wnd = *Window(frame).GetFrameWnd();
    CMenuBar& bar = *Window(frame).GetMenuBar();
    CAddressBar& address = *Window(frame).GetAddressBar();
    EXPECT_EQ(wnd.GetWindowText(), "ページA - Kelva V01L40");
    EXPECT_EQ(address.GetAddressText(), a);
    EXPECT_EQ(view->GetLocationURL(), a);
    EXPECT_TRUE(bar.GetButton(2).IsGrayed());
    EXPECT_TRUE(bar.GetButton(3).IsGrayed());

    // An address typed in the address bar: navigated and kept in the list.
    address.GetEdit().SetWindowText(b);
    address.OnEnter();
    ASSERT_TRUE(WaitLoads(view, 2));
    EXPECT_EQ(wnd.GetWindowText(), "ページB - Kelva V01L40");
    EXPECT_EQ(address.GetAddressText(), b);
    EXPECT_EQ(GetArrayString(address.GetList(), 0), b);
    EXPECT_EQ(app->GetInputHistory().front(), b);
    EXPECT_FALSE(bar.GetButton(2).IsGrayed());

    Command(ID_MENU_BACK);
    ASSERT_TRUE(WaitLoads(view, 3));
    EXPECT_EQ(wnd.GetWindowText(), "ページA - Kelva V01L40");
    EXPECT_EQ(address.GetAddressText(), a);
    EXPECT_TRUE(bar.GetButton(2).IsGrayed());
    EXPECT_FALSE(bar.GetButton(3).IsGrayed());
    // Back when there is nothing to go back to changes nothing.
    Command(ID_MENU_BACK);
    ui::PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(view->GetPageLoadCount(), 3);

    Command(ID_MENU_FORWARD);
    ASSERT_TRUE(WaitLoads(view, 4));
    EXPECT_EQ(wnd.GetWindowText(), "ページB - Kelva V01L40");

    // A refresh loads the page again and runs the after-load steps again.
    ASSERT_EQ(Run(view, "document.body.dataset.mark = 'old'; return true;").kind,
              web::ScriptValue::Boolean);
    Command(ID_MENU_REFRESH);
    ASSERT_TRUE(WaitLoads(view, 5));
    EXPECT_EQ(Run(view, "return String(document.body.dataset.mark);").text, "undefined");
    EXPECT_EQ(view->GetPageTitle(), "ページB");
}

TEST_F(PageViewGuiProcessTest,
       TheUsersColoursAndZoomReachThePageAndTheZoomButtonsGreyAtTheirLimits) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += "<p>日本語の文章です。読みやすい色と大きさ。</p>";
    ASSERT_TRUE(StartOn(Page("c.html",
                             "<html><head><style>body{background:"
                             "#fff;color:#000;margin:8px}</style></head><body>" +
                                 text + "</body></html>")));
    CCorvaneView* view = View();
    CMenuBar& bar = *Window(app->GetMainFrame()).GetMenuBar();
    COLORREF white = RGB(255, 255, 255);
    // (Until it has drawn, the page view shows the window colour, white.)
    ui::testing::Screenshot before =
        PageShot(view, [&](auto& s) { return Corner(s) == white && InkRows(s, white) > 20; });
    ASSERT_FALSE(before.Empty());
    EXPECT_EQ(Corner(before), white);
    int rowsBefore = InkRows(before, white);
    EXPECT_GT(rowsBefore, 20);
    EXPECT_TRUE(bar.GetButton(10).IsGrayed());  // 小さく at the smallest zoom
    EXPECT_FALSE(bar.GetButton(11).IsGrayed());

    // 色変更: the first preset colour set.
    Command(ID_MENU_COLOR);
    COLORREF yellow = RGB(255, 255, 153);  // the user's own background
    const foundation::CSystemConfig& config = app->GetConfig();
    if (config.m_colorPatternCount > 0) {
        COLORREF t, l, al, vl;
        config.GetColorPattern(0, t, l, al, vl, yellow);
    }
    ui::testing::Screenshot colored = PageShot(view, [&](auto& s) { return Corner(s) == yellow; });
    EXPECT_EQ(Corner(colored), yellow);
    EXPECT_GT(colored.CountNear(RECT{0, 0, colored.Width(), colored.Height()}, yellow, 0),
              colored.Width() * colored.Height() / 2);

    // 大きく twice: the text takes more rows of the screen.
    Command(ID_MENU_LARGER);
    Command(ID_MENU_LARGER);
    EXPECT_EQ(app->GetMainFrame()->Options().m_colorSize.m_zoom, 140u);
    ui::testing::Screenshot larger =
        PageShot(view, [&](auto& s) { return InkRows(s, yellow) > rowsBefore * 5 / 4; });
    EXPECT_GT(InkRows(larger, yellow), rowsBefore * 5 / 4);
    EXPECT_FALSE(bar.GetButton(10).IsGrayed());
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    if (keep)
        ui::SaveWindowPicture(*Window(app->GetMainFrame()).GetFrameWnd(),
                              std::string(keep) + "/page-colours-zoom.png");

    // The page loaded again keeps them: the after-load step applies them.
    Command(ID_MENU_REFRESH);
    ASSERT_TRUE(WaitLoads(view, 2));
    ui::testing::Screenshot again = PageShot(view, [&](auto& s) { return Corner(s) == yellow; });
    EXPECT_EQ(Corner(again), yellow);
}

TEST_F(PageViewGuiProcessTest, TheDrillVisitsFramesInOrderAndReadsAndWritesTheFocusedField) {
    // Frame 0 holds a frame of its own; frame 1 is of another origin.
    std::string inner = "<p id=deep>奥</p>";
    std::string frame0 =
        "<input id=f maxlength=2 value=枠><iframe srcdoc='" + inner + "'></iframe>";
    ASSERT_TRUE(
        StartOn(Page("d.html",
                     "<html><head></head><body><input id=t value='天気'>"
                     "<textarea id=a>古い</textarea><input id=r readonly value=固定>"
                     "<iframe id=one srcdoc=\"" +
                         frame0 +
                         "\"></iframe>"
                         "<iframe src='data:text/html,<p>other</p>'></iframe></body></html>")));
    CCorvaneView* view = View();
    // Frames load after the top page may have said it is complete.
    ASSERT_TRUE(ui::PumpUntil(
        [&] {
            return Run(view,
                       "const f = frames[0]; return !!(f && f.frames[0] && "
                       "f.frames[0].document.getElementById('deep'));")
                .boolean;
        },
        kLoadWait));

    struct Visits : CHtmlDrill {
        std::vector<std::string> docs;
        std::vector<std::string> tags;
        bool OnBeginDocument(IPageInterface&, const DocPath& d) override {
            docs.push_back(DocPathText(d));
            return true;
        }
        bool OnElement(IPageInterface&, const DocPath& d, int, const ElementInfo& e) override {
            if (e.tag == "INPUT" || e.tag == "P" || e.tag == "TEXTAREA")
                tags.push_back(DocPathText(d) + ":" + e.tag);
            return true;
        }
    } visits;
    EXPECT_TRUE(visits.Drill(&view->Page()));
    EXPECT_EQ(visits.docs, (std::vector<std::string>{"", "0", "0.0"}));
    EXPECT_EQ(visits.tags,
              (std::vector<std::string>{":INPUT", ":TEXTAREA", ":INPUT", "0:INPUT", "0.0:P"}));

    CHtmlElementDrill drill;
    std::string text;
    ASSERT_EQ(Run(view, "document.getElementById('t').focus(); return true;").kind,
              web::ScriptValue::Boolean);
    EXPECT_TRUE(drill.GetFocusedText(&view->Page(), text));
    EXPECT_EQ(text, "\xE5\xA4\xA9\xE6\xB0\x97");  // 天気 in UTF-8
    EXPECT_TRUE(drill.WriteFocusedText(&view->Page(), "abc\r\ndef"));
    EXPECT_EQ(Run(view, "return document.getElementById('t').value;").text, "abc");

    Run(view, "document.getElementById('a').focus(); return true;");
    EXPECT_TRUE(drill.WriteFocusedText(&view->Page(), "one\ntwo"));
    EXPECT_EQ(Run(view, "return document.getElementById('a').value;").text, "one\ntwo");

    Run(view, "document.getElementById('r').focus(); return true;");
    EXPECT_FALSE(drill.GetFocusedText(&view->Page(), text));
    EXPECT_FALSE(drill.WriteFocusedText(&view->Page(), "x"));
    EXPECT_EQ(Run(view, "return document.getElementById('r').value;").text,
              "\xE5\x9B\xBA\xE5\xAE\x9A");

    // The field focused inside a frame: the top document's focus is the
    // frame, so the walk goes on to the frame's document.
    Run(view, "frames[0].document.getElementById('f').focus(); return true;");
    EXPECT_TRUE(drill.WriteFocusedText(&view->Page(), "xyz"));
    EXPECT_EQ(Run(view, "return frames[0].document.getElementById('f').value;").text, "xy");

    // Hooked fields report their focus.
    EXPECT_TRUE(drill.AttachFocusHandler(&view->Page(), true));
}

TEST_F(PageViewGuiProcessTest, AHostilePageChangesNothingInTheProgram) {
    // The page throws, replaces DOM methods and prototypes the program might
    // use, tries the program's message channel, and sets a title far over
    // the limit; each replacement marks the document when it is called.
    std::string title(300, 'T');
    std::string a = Page("h.html", R"(<html><head><title>)" + title + R"(</title>
<script>
const hit = () => { document.documentElement.setAttribute('data-hit', '1'); };
Object.defineProperty(HTMLInputElement.prototype, 'value', {get() { hit(); return 42; }, set(v) { hit(); }});
Object.defineProperty(HTMLElement.prototype, 'tagName', {get() { hit(); return {}; }});
Object.defineProperty(Document.prototype, 'activeElement', {get() { hit(); return null; }});
Object.defineProperty(window, 'frames', {get() { hit(); throw new Error('no'); }});
Document.prototype.getElementById = function() { hit(); return null; };
Array.prototype.map = function() { hit(); return ['x']; };
String.prototype.split = function() { hit(); return ['9']; };
String.prototype.toUpperCase = function() { hit(); return 'SCRIPT'; };
try { window.webkit.messageHandlers.kelvaFocus.postMessage({evil: 1}); } catch (e) {}
throw new Error('page script failed');
</script></head><body><input id=t value='安全'><iframe srcdoc='<input id=g>'></iframe>
<script>throw 'again';</script></body></html>)");
    ASSERT_TRUE(StartOn(a));
    CCorvaneView* view = View();
    ui::CFrameWnd& wnd = *Window(app->GetMainFrame()).GetFrameWnd();
    EXPECT_EQ(wnd.GetWindowText(), std::string(95, 'T') + " - Kelva V01L40");

    // The program's own world sees the real DOM.
    Run(view, "document.getElementById('t').focus(); return true;");
    CHtmlElementDrill drill;
    std::string text;
    EXPECT_TRUE(drill.GetFocusedText(&view->Page(), text));
    EXPECT_EQ(text, "\xE5\xAE\x89\xE5\x85\xA8");  // 安全
    EXPECT_TRUE(drill.WriteFocusedText(&view->Page(), "ok"));
    EXPECT_EQ(view->Page().GetFrameCount({}), 1);
    std::optional<ElementInfo> active = view->Page().GetActiveElement({});
    ASSERT_TRUE(active);
    EXPECT_EQ(active->tag, "INPUT");
    EXPECT_EQ(Run(view, "return String(document.documentElement.getAttribute('data-hit'));").text,
              "null");

    // The page's own world still has its replacements: the program left the
    // page as it found it.
    EXPECT_EQ(view->Page().GetDocument({})->readyState, "complete");
    EXPECT_EQ(app->GetMainFrame(), app->GetDocument()->Frames().front());
}

TEST_F(PageViewGuiProcessTest, ALinkToANewWindowOpensANewFrameOrTheSameWindowByTheOption) {
    std::string b =
        Page("nb.html", "<html><head><title>新しい窓</title></head><body>B</body></html>");
    std::string a = Page("na.html",
                         "<html><body><a id=n href='nb.html' target='_blank'>開く</a>"
                         "</body></html>");
    ASSERT_TRUE(StartActive(a));
    CCorvaneView* view = View();
    // Enter on the link: a page's window opens for the user's key.
    XInput x;
    auto enterOnLink = [&] {
        view->FocusPage();
        Run(view, "document.getElementById('n').focus(); return true;");
        Press(x, {xkey::kReturn});
    };
    enterOnLink();
    ASSERT_TRUE(ui::PumpUntil([&] { return app->GetDocument()->Frames().size() == 2; }, kLoadWait));
    CCorvaneView* second = View(app->GetDocument()->Frames()[1]);
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitLoads(second, 1));
    EXPECT_EQ(second->GetLocationURL(), b);
    EXPECT_EQ(view->GetLocationURL(), a);

    // "新しいウィンドウを開く" = "しない": the same window goes there.
    app->GetOptions().m_etc.m_newWindow = "しない";
    app->GetMainFrame()->Window().BringToTop();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &Wnd(); }, 3s));
    enterOnLink();
    ASSERT_TRUE(WaitLoads(view, 2));
    EXPECT_EQ(view->GetLocationURL(), b);
    EXPECT_EQ(app->GetDocument()->Frames().size(), 2u);
}

TEST_F(PageViewGuiProcessTest, TheMenuBarLaysOutItsShownButtonsInGroupsAndGreysBackAndForward) {
    // The page's window.external answers its one property.
    ASSERT_TRUE(StartOn(Page("m.html",
                             "<html><body>m<script>document.title = "
                             "window.external.xxyyzz + ':' + window.external.other;"
                             "</script></body></html>")));
    EXPECT_EQ(View()->GetPageTitle(), "Wibble:undefined");
    CMenuBar& bar = *Window(app->GetMainFrame()).GetMenuBar();
    // The default pattern hides 上へ and 下へ: 前のページ takes the first place.
    EXPECT_FALSE(bar.IsShown(0));
    EXPECT_FALSE(bar.IsShown(1));
    RECT back = bar.GetButtonRect(2), forward = bar.GetButtonRect(3), stop = bar.GetButtonRect(4);
    EXPECT_EQ(back.left, 6);
    EXPECT_EQ(forward.left, back.right - 1);  // borders overlap
    EXPECT_EQ(stop.left - forward.right, 9);  // next group
    EXPECT_EQ(bar.GetGroupRect(0).left, back.left);
    EXPECT_EQ(bar.GetGroupRect(0).right, forward.right);
    char tip[64];
    std::snprintf(tip, sizeof tip, "ページの色(1/%d)を変更します",
                  app->GetConfig().m_colorPatternCount + 2);
    EXPECT_EQ(bar.GetTooltipText(ID_MENU_COLOR), tip);
    app->GetMainFrame()->Options().m_hiragana.m_display = "する";
    bar.ApplyOptions();
    EXPECT_EQ(bar.GetTooltipText(ID_MENU_BACK), "まえのページにもどります");

    View()->Web().WaitForPaint();
    ui::testing::Screenshot shot =
        ui::testing::Screenshot::Of(*Window(app->GetMainFrame()).GetFrameWnd());
    // The pictures of the shown buttons, none where 上へ would be hidden.
    COLORREF face = shot.Pixel(back.left + 24, back.top + 40);
    EXPECT_NE(face, RGB(236, 233, 216));
    ASSERT_FALSE(shot.Empty());
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    if (keep) shot.SavePng(std::string(keep) + "/menu-bar.png");
}

namespace {

// Saves a picture of the frame into KELVA_SCREENSHOT_DIR when it names one.
void KeepPicture(CCorvaneFrame* frame, const char* name) {
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    if (!keep) return;
    // What the page and the bars drew last is on the screen first.
    if (auto* view = dynamic_cast<CCorvaneView*>(frame->GetView())) view->Web().WaitForPaint();
    ui::PumpUntil([] { return false; }, 300ms);
    ui::SaveWindowPicture(*static_cast<GtkFrameWindow&>(frame->Window()).GetFrameWnd(),
                          std::string(keep) + "/" + name);
}

// The same, from the screen: what opens over the frame shows too.
void KeepScreenPicture(CCorvaneFrame* frame, const char* name) {
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    if (!keep) return;
    RECT r = static_cast<GtkFrameWindow&>(frame->Window()).GetFrameWnd()->GetWindowRect();
    ui::testing::Screenshot::OfScreen(r).SavePng(std::string(keep) + "/" + name);
}

const char* kFieldPage =
    "<html><head><title>入力欄</title></head><body>"
    "<p>検索する言葉：<input id=q type=text value='天気予報'></p></body></html>";

}  // namespace

TEST_F(PageViewGuiProcessTest, TheKeysAloneWalkTheWholeFrameByTabAndF6AndBack) {
    ASSERT_TRUE(StartActive(Page("field.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    CMenuBar& bar = Bar();
    CAddressBar& address = Address();
    ui::CWnd& page = View()->Web();
    std::vector<int> shown;
    for (int i = 0; i < CMenuBar::kButtons; ++i)
        if (bar.IsShown(i)) shown.push_back(i);
    ASSERT_GE(shown.size(), 2u);
    auto focusIs = [&](ui::CWnd* w) {
        if (ui::PumpUntil([w] { return ui::CWnd::GetFocus() == w; }, 2s)) return true;
        ui::CWnd* f = ui::CWnd::GetFocus();
        std::printf("focus on %s id %u (button %d)\n", f ? typeid(*f).name() : "nothing",
                    f ? f->GetDlgCtrlID() : 0, bar.FindButton(f));
        return false;
    };

    // The start leaves the focus on the first button.
    EXPECT_TRUE(focusIs(&bar.GetButton(shown.front())));
    // Tab walks the shown buttons, then the address box and the
    // accessibility button, then the page.
    for (size_t i = 1; i < shown.size(); ++i) {
        Press(x, {xkey::kTab});
        EXPECT_TRUE(focusIs(&bar.GetButton(shown[i]))) << "button " << shown[i];
    }
    Press(x, {xkey::kTab});
    EXPECT_TRUE(focusIs(&address.GetEdit()));
    KeepPicture(frame, "keyboard-address-box.png");
    Press(x, {xkey::kTab});
    EXPECT_TRUE(focusIs(&address.GetAccessibilityButton()));
    KeepPicture(frame, "keyboard-accessibility-button.png");
    Press(x, {xkey::kTab});
    EXPECT_TRUE(focusIs(&page));
    // F6 from the page: round to the menu bar; Shift+F6 back the other way.
    Press(x, {xkey::kF6});
    EXPECT_TRUE(focusIs(&bar.GetButton(shown.front())));
    Press(x, {xkey::kF6});
    EXPECT_TRUE(focusIs(&address.GetEdit()));
    Press(x, {xkey::kF6});
    EXPECT_TRUE(focusIs(&page));
    Press(x, {xkey::kShift, xkey::kF6});
    EXPECT_TRUE(focusIs(&address.GetAccessibilityButton()));
    Press(x, {xkey::kShift, xkey::kTab});
    EXPECT_TRUE(focusIs(&address.GetEdit()));
    Press(x, {xkey::kShift, xkey::kTab});
    EXPECT_TRUE(focusIs(&bar.GetButton(shown.back())));
    Press(x, {xkey::kShift, xkey::kTab});
    EXPECT_TRUE(focusIs(&bar.GetButton(shown[shown.size() - 2])));
    Press(x, {xkey::kShift, xkey::kF6});
    EXPECT_TRUE(focusIs(&page));
}

// Tab past the page's last field goes on to the next pane (the menu bar,
// which sits above), Shift+Tab past its first to the previous one (the
// address bar), as F6 and Shift+F6 would.
TEST_F(PageViewGuiProcessTest, TabPastThePagesEndsGoesOnToTheNextOrPreviousPane) {
    ASSERT_TRUE(StartActive(Page("fields.html",
                                 "<html><body><a id=a href='#x'>上</a>"
                                 "<input id=q type=text value='天気'></body></html>")));
    XInput x;
    CCorvaneView* view = View();
    GtkFrameWindow& window = Window(app->GetMainFrame());
    auto paneIs = [&](FramePane pane) {
        return ui::PumpUntil([&] { return window.FocusedPane() == pane; }, 2s);
    };
    auto activeIs = [&](const char* id) {
        return ui::PumpUntil(
            [&] { return Run(view, "return document.activeElement.id;").text == id; }, 2s);
    };
    // Into the page by Tab from the address bar, then over its fields; Tab
    // past the last goes on to the menu bar.
    Address().GetAccessibilityButton().SetFocus();
    Press(x, {xkey::kTab});
    ASSERT_TRUE(paneIs(FramePane::View));
    Press(x, {xkey::kTab});
    EXPECT_TRUE(activeIs("a"));
    Press(x, {xkey::kTab});
    EXPECT_TRUE(activeIs("q"));
    EXPECT_EQ(window.FocusedPane(), FramePane::View);
    Press(x, {xkey::kTab});
    EXPECT_TRUE(paneIs(FramePane::MenuBar));

    // Shift+Tab past the first goes back to the address bar.
    Address().GetAccessibilityButton().SetFocus();
    Press(x, {xkey::kTab});
    ASSERT_TRUE(paneIs(FramePane::View));
    Run(view, "document.getElementById('a').focus(); return true;");
    ASSERT_TRUE(activeIs("a"));
    // (The page may first step back to the document itself.)
    for (int i = 0; i < 2 && window.FocusedPane() == FramePane::View; ++i) {
        Press(x, {xkey::kShift, xkey::kTab});
        ui::PumpUntil([] { return false; }, 300ms);
    }
    EXPECT_EQ(window.FocusedPane(), FramePane::AddressBar);
}

// What the page leaves free of the page area is the window colour, not the
// toolkit's grey.
TEST_F(PageViewGuiProcessTest, ThePageAreaAroundThePageIsTheWindowColour) {
    ASSERT_TRUE(StartOn(Page("plain.html", kFieldPage)));
    CCorvaneView* view = View();
    ui::CWnd& area = *Window(app->GetMainFrame()).GetPageArea();
    view->Web().ShowWindow(false);
    ui::testing::Screenshot shot = ui::testing::Screenshot::Of(area);
    ASSERT_FALSE(shot.Empty());
    RECT all{0, 0, shot.Width(), shot.Height()};
    EXPECT_EQ(shot.CountNotNear(all, foundation::GetSysColor(foundation::COLOR_WINDOW)), 0);
    view->Web().ShowWindow(true);
}

// A page that closes its own window closes its frame, once.
TEST_F(PageViewGuiProcessTest, APageClosingItsWindowClosesItsFrame) {
    std::string b = Page("cb.html", "<html><body>B</body></html>");
    std::string a =
        Page("ca.html", "<html><body><a id=n href='cb.html' target='_blank'>開く</a></body></html>");
    // The new window is opened as the user would: a script's own click
    // opens none.
    ASSERT_TRUE(StartActive(a));
    XInput x;
    View()->FocusPage();
    Run(View(), "document.getElementById('n').focus(); return true;");
    Press(x, {xkey::kReturn});
    ASSERT_TRUE(ui::PumpUntil([&] { return app->GetDocument()->Frames().size() == 2; }, kLoadWait));
    CCorvaneView* second = View(app->GetDocument()->Frames()[1]);
    ASSERT_TRUE(WaitLoads(second, 1));
    Run(second, "window.close(); return true;");
    EXPECT_TRUE(ui::PumpUntil([&] { return app->GetDocument()->Frames().size() == 1; }, 5s));
    ui::PumpUntil([] { return false; }, 500ms);
    ASSERT_EQ(app->GetDocument()->Frames().size(), 1u);
    EXPECT_EQ(View()->GetLocationURL(), a);
}

// The focus returns to the button of a command given by key from the page
// once the page is idle; the accessibility functions off grey out the
// buttons that need them, and favourites stay.
TEST_F(PageViewGuiProcessTest, FocusReturnsToTheCommandsButtonAndButtonsFollowTheAccessibilitySwitch) {
    ASSERT_TRUE(StartActive(Page("field.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CMenuBar& bar = Bar();
    ui::CWnd& page = View()->Web();
    constexpr int kFavourites = 7, kRead = 8, kLarger = 11, kColour = 12;
    ASSERT_TRUE(bar.IsShown(kLarger));

    // F6 twice from the first button reaches the page; F10 there makes
    // the page larger, and the larger button has the focus after it.
    Press(x, {xkey::kF6});
    Press(x, {xkey::kF6});
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &page; }, 2s));
    Press(x, {0xffc7});  // F10
    EXPECT_TRUE(
        ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &bar.GetButton(kLarger); }, 5s));
    EXPECT_EQ(bar.GetCurrentButton(), -1);

    auto enabled = [&](int from, int to) {
        std::string states;
        for (int i = from; i <= to; ++i) states += bar.GetButton(i).IsWindowEnabled() ? '1' : '0';
        return states;
    };
    // The states once the page has loaded and the frame was idle.
    auto settled = [&] {
        EXPECT_TRUE(ui::PumpUntil([&] { return !View()->Web().IsLoading(); }, kLoadWait));
        ui::PumpUntil([] { return false; }, 200ms);
        return enabled(kFavourites, kColour);
    };
    EXPECT_EQ(settled(), "111111");
    Press(x, {xkey::kAlt, 'f'});
    EXPECT_TRUE(ui::PumpUntil([&] { return enabled(kRead, kColour) == "00000"; }, 5s))
        << enabled(kRead, kColour);
    EXPECT_EQ(settled(), "100000");
    Press(x, {xkey::kAlt, 'n'});
    EXPECT_TRUE(ui::PumpUntil([&] { return enabled(kFavourites, kColour) == "111111"; }, 5s))
        << enabled(kFavourites, kColour);
}

TEST_F(PageViewGuiProcessTest, EveryButtonShowsItsHelpInTheStatusBarUnderThePointer) {
    ASSERT_TRUE(StartOn(Page("field.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    ui::CFrameWnd& wnd = *Window(frame).GetFrameWnd();
    CMenuBar& bar = *Window(frame).GetMenuBar();
    CAddressBar& address = *Window(frame).GetAddressBar();
    RECT outer = wnd.GetWindowRect();
    auto screenOf = [&](ui::CWnd& w) {
        // The window's place on the screen: its offset inside the frame.
        POINT offset = ui::testing::OffsetInTopLevel(w);
        POINT m = Middle(w);
        return POINT{outer.left + offset.x + m.x, outer.top + offset.y + m.y};
    };
    // A hand moves in steps: into the window, then a little within it.
    auto pointTo = [&](POINT p) {
        x.MoveTo(p.x - 4, p.y - 4);
        ui::PumpUntil([] { return false; }, 100ms);
        x.MoveTo(p.x, p.y);
    };
    auto helpShown = [&](const std::string& text) {
        return ui::PumpUntil([&] { return frame->Window().GetStatusText() == text; }, 2s);
    };
    for (int i = 0; i < CMenuBar::kButtons; ++i) {
        if (!bar.IsShown(i)) continue;
        pointTo(screenOf(bar.GetButton(i)));
        std::string help = bar.GetTooltipText(ID_MENU_UP + i);
        EXPECT_FALSE(help.empty());
        EXPECT_TRUE(helpShown(help)) << "button " << i << ": " << frame->Window().GetStatusText();
    }
    pointTo(screenOf(address.GetAccessibilityButton()));
    EXPECT_TRUE(helpShown(address.GetTooltipText(CAddressBar::kAccessibilityId)));
    KeepPicture(frame, "status-bar-help.png");
    // Off the buttons, over the page: the help goes.
    pointTo(POINT{outer.left + 300, outer.bottom - 150});
    EXPECT_TRUE(helpShown(""));
}

TEST_F(PageViewGuiProcessTest, EditKeysWorkInTheAddressBoxAndInThePagesField) {
    std::string url = Page("field.html", kFieldPage);
    ASSERT_TRUE(StartOn(url));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    CCorvaneView* view = View();
    CAddressBar& address = *Window(frame).GetAddressBar();
    auto fieldValue = [&] { return Run(view, "return document.getElementById('q').value;").text; };

    // In the page: Ctrl+A and Ctrl+C on the focused field.
    ASSERT_EQ(Run(view, "document.getElementById('q').focus(); return true;").kind,
              web::ScriptValue::Boolean);
    view->FocusPage();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &view->Web(); }, 2s));
    Press(x, {xkey::kControl, 'a'});
    Press(x, {xkey::kControl, 'c'});
    // In the address box: Ctrl+A, Ctrl+V puts the field's text there;
    // Ctrl+Z takes it back.
    address.GetEdit().SetFocus();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &address.GetEdit(); }, 2s));
    Press(x, {xkey::kControl, 'a'});
    Press(x, {xkey::kControl, 'v'});
    EXPECT_TRUE(ui::PumpUntil([&] { return address.GetAddressText() == "天気予報"; }, 3s))
        << address.GetAddressText();
    Press(x, {xkey::kControl, 'z'});
    EXPECT_EQ(address.GetAddressText(), url);
    // Ctrl+A, Ctrl+X there and Ctrl+V in the page's field: the address
    // moves into the page.
    Press(x, {xkey::kControl, 'a'});
    Press(x, {xkey::kControl, 'x'});
    EXPECT_EQ(address.GetAddressText(), "");
    view->FocusPage();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &view->Web(); }, 2s));
    Press(x, {xkey::kControl, 'a'});
    Press(x, {xkey::kControl, 'v'});
    EXPECT_TRUE(ui::PumpUntil([&] { return fieldValue() == url; }, 3s)) << fieldValue();
    KeepPicture(frame, "edit-keys-page-field.png");
}

TEST_F(PageViewGuiProcessTest, F4AndAltKOpenTheUrlEntryAndAnAddressChosenFromTheHistoryOpens) {
    // A history longer than the list shows: the newest pages first.
    std::string b = Page("b.html", "<html><head><title>ページB</title></head><body>B</body></html>");
    std::string c = Page("c.html", "<html><head><title>ページC</title></head><body>C</body></html>");
    std::string history = c + "\r\n" + b + "\r\n";
    for (int i = 0; i < 148; ++i) history += "http://site" + std::to_string(i) + ".example/\r\n";
    foundation::CreateFolderPath(UserFolder());
    Write(UserFolder() + "InputURL.dat", history);
    ASSERT_TRUE(StartOn(Page("a.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    CCorvaneView* view = View();
    ui::CFrameWnd& wnd = *Window(frame).GetFrameWnd();
    CAddressBar& address = *Window(frame).GetAddressBar();
    ui::CComboBox& box = address.GetComboBox();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &wnd; }, 3s));
    ASSERT_EQ(box.GetCount(), 100);
    EXPECT_EQ(box.GetLBText(0), c);
    EXPECT_EQ(box.GetLBText(99), "http://site97.example/");
    auto dropped = [&](bool shown) {
        return ui::PumpUntil([&] { return box.GetDroppedState() == shown; }, 2s);
    };

    int entries = 0;
    GetAppServices().openUrlEntry = [&](int, std::string&) {
        ++entries;
        return false;
    };

    // F4 and Alt+K in the box open the URL entry dialog, not the list; the
    // focus alone does not while the software keyboard does not show by
    // itself.
    address.GetEdit().SetFocus();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &box; }, 2s));
    Press(x, {xkey::kF4});
    EXPECT_TRUE(ui::PumpUntil([&] { return entries == 1; }, 2s));
    Press(x, {xkey::kAlt, 'k'});
    EXPECT_TRUE(ui::PumpUntil([&] { return entries == 2; }, 2s));
    EXPECT_FALSE(box.GetDroppedState());

    // The arrow at the box's right end opens the list at its first
    // address; Down and Enter choose the second, which opens; the list
    // stays as it was.
    RECT outer = wnd.GetWindowRect();
    POINT at = ui::testing::OffsetInTopLevel(box);
    RECT r = box.GetClientRect();
    x.MoveTo(outer.left + at.x + r.right - 12, outer.top + at.y + r.bottom / 2);
    ui::PumpUntil([] { return false; }, 100ms);
    x.Click();
    ASSERT_TRUE(dropped(true));
    KeepScreenPicture(frame, "address-history-drop-down.png");
    Press(x, {xkey::kDown});
    Press(x, {xkey::kReturn});
    EXPECT_TRUE(dropped(false));
    ASSERT_TRUE(WaitLoads(view, 2));
    EXPECT_EQ(view->GetPageTitle(), "ページB");
    EXPECT_EQ(box.GetCount(), 100);
    EXPECT_EQ(entries, 2);

    // An address typed that the list holds in other letter case adds no
    // second entry.
    std::string upper = b;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    address.GetEdit().SetWindowText(b.substr(0, 7) + upper.substr(7));
    address.OnEnter();
    EXPECT_EQ(box.GetCount(), 100);
    EXPECT_EQ(box.GetLBText(0), c);

    // With the software keyboard shown by itself, the focus opens the
    // dialog; the focus coming back from it does not open it again.
    Bar().FocusFirstButton();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() != &box; }, 2s));
    app->GetOptions().m_support.m_autoKeyboard = "する";
    GetAppServices().openUrlEntry = [&](int hiragana, std::string& url) {
        ++entries;
        return input::RunUrlEntry(hiragana, url, nullptr);
    };
    const guint esc = g_timeout_add(
        200,
        [](gpointer data) -> gboolean {
            if (dynamic_cast<input::CUrlEntryDlg*>(ui::CWnd::GetActiveWindow()))
                static_cast<XInput*>(data)->Keys({xkey::kEscape});
            return G_SOURCE_CONTINUE;
        },
        &x);
    address.GetEdit().SetFocus();
    EXPECT_TRUE(ui::PumpUntil([&] { return entries == 3; }, 5s));
    EXPECT_TRUE(ui::PumpUntil(
        [&] { return ui::CWnd::GetActiveWindow() == &wnd && ui::CWnd::GetFocus() == &box; }, 5s));
    ui::PumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(entries, 3);
    // Away to the menu bar and back: it opens again.
    Bar().FocusFirstButton();
    ui::PumpUntil([] { return false; }, 100ms);
    ASSERT_NE(ui::CWnd::GetFocus(), &box);
    address.GetEdit().SetFocus();
    EXPECT_TRUE(ui::PumpUntil([&] { return entries == 4; }, 5s));
    EXPECT_TRUE(ui::PumpUntil(
        [&] { return ui::CWnd::GetActiveWindow() == &wnd && ui::CWnd::GetFocus() == &box; }, 5s));
    g_source_remove(esc);
}

TEST_F(PageViewGuiProcessTest, WithThePositionDownTheMenuAndAddressBarsSitUnderThePage) {
    ASSERT_TRUE(StartActive(Page("field.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    CMenuBar& bar = Bar();
    CAddressBar& address = Address();
    ui::CWnd& page = View()->Web();
    auto top = [](ui::CWnd& w) { return ui::testing::OffsetInTopLevel(w).y; };
    EXPECT_LT(top(bar), top(page));

    app->GetOptions().m_menu.m_position = "下";
    frame->ApplySettings(kRelayoutBars);
    // Under the page, above the status bar, from the edge inward as at the
    // top: the menu bar lowest.
    EXPECT_TRUE(ui::PumpUntil([&] { return top(bar) > top(page); }, 2s));
    EXPECT_GT(top(address), top(page));
    EXPECT_LT(top(address), top(bar));
    EXPECT_LT(top(bar) + bar.GetClientRect().bottom, Wnd().GetClientRect().bottom);
    // F6 walks them downwards: from the page to the address box, then to
    // the menu bar.
    View()->FocusPage();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &page; }, 2s));
    Press(x, {xkey::kF6});
    EXPECT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &address.GetEdit(); }, 2s));
    Press(x, {xkey::kF6});
    EXPECT_TRUE(ui::PumpUntil([&] { return bar.FindButton(ui::CWnd::GetFocus()) >= 0; }, 2s));
    KeepPicture(frame, "menu-bar-at-the-bottom.png");

    app->GetOptions().m_menu.m_position = "上";
    frame->ApplySettings(kRelayoutBars);
    EXPECT_TRUE(ui::PumpUntil([&] { return top(bar) < top(page); }, 2s));
}

TEST_F(PageViewGuiProcessTest, TheAccessibilityButtonSwitchesByClickAndBySpace) {
    ASSERT_TRUE(StartActive(Page("field.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    foundation::CMenuBarButton& button = Address().GetAccessibilityButton();
    auto switched = [&](bool on) {
        return ui::PumpUntil(
            [&] { return frame->IsAccessibilityOn() == on && Address().IsAccessibilityOn() == on; },
            3s);
    };
    ASSERT_TRUE(switched(true));
    RECT outer = Wnd().GetWindowRect();
    POINT at = ui::testing::OffsetInTopLevel(button);
    POINT m = Middle(button);
    x.MoveTo(outer.left + at.x + m.x - 4, outer.top + at.y + m.y - 4);
    ui::PumpUntil([] { return false; }, 100ms);
    x.MoveTo(outer.left + at.x + m.x, outer.top + at.y + m.y);
    ui::PumpUntil([] { return false; }, 100ms);
    x.Click();
    EXPECT_TRUE(switched(false));
    KeepPicture(frame, "accessibility-button-off.png");
    // By keyboard: Space on the focused button switches it back on.
    button.SetFocus();
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetFocus() == &button; }, 2s));
    Press(x, {' '});
    EXPECT_TRUE(switched(true));
}

TEST_F(PageViewGuiProcessTest, ALocalFileOpensByItsPathFromTheAddressBox) {
    ASSERT_TRUE(StartOn(Page("start.html", kFieldPage)));
    XInput x;
    ASSERT_TRUE(x.Ok());
    CCorvaneFrame* frame = app->GetMainFrame();
    CCorvaneView* view = View();
    CAddressBar& address = *Window(frame).GetAddressBar();
    Page("local.html", "<html><head><title>手元のページ</title></head><body>手元</body></html>");
    Page("two.html", "<html><head><title>二つ目</title></head><body>二</body></html>");
    kelva::testing::ScopedEnv home("HOME", m_pages.Path().c_str());
    struct Case {
        std::string typed, title;
    } cases[] = {
        {m_pages.Path() + "/local.html", "手元のページ"},
        {"~/two.html", "二つ目"},
    };
    int loads = 1;
    for (const Case& c : cases) {
        address.GetEdit().SetFocus();
        address.GetEdit().SetWindowText(c.typed);
        Press(x, {xkey::kReturn});
        ASSERT_TRUE(WaitLoads(view, ++loads)) << c.typed;
        EXPECT_EQ(view->GetPageTitle(), c.title) << c.typed;
        EXPECT_EQ(view->GetLocationURL().rfind("file:///", 0), 0u) << view->GetLocationURL();
    }
    KeepPicture(frame, "local-file-from-address-box.png");
}

TEST_F(PageViewGuiProcessTest, TheDownAndUpButtonsScrollAThirdOfThePageInSteps) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "<p>行</p>";
    ASSERT_TRUE(
        StartOn(Page("long.html", "<html><body style='margin:0'>" + text + "</body></html>")));
    CCorvaneView* view = View();
    app->GetOptions().m_menu.m_scrollSpeed = 20;
    RECT r = view->Web().GetClientRect();
    double third = (r.bottom - r.top) / 3;
    auto scrollY = [&] { return Run(view, "return window.scrollY;").number; };
    Command(ID_MENU_DOWN);
    // It moves in steps, not at once.
    ASSERT_TRUE(ui::PumpUntil([&] { return scrollY() > 0; }, 5s));
    EXPECT_LT(scrollY(), third);
    EXPECT_TRUE(ui::PumpUntil([&] { return scrollY() == third; }, 10s)) << scrollY();
    Command(ID_MENU_UP);
    EXPECT_TRUE(ui::PumpUntil([&] { return scrollY() == 0; }, 10s)) << scrollY();
}

TEST_F(PageViewGuiProcessTest, CtrlPPrintsThePageIntoAPdfWhoseTextIsThePages) {
    ASSERT_TRUE(StartOn(Page("print.html",
                             "<html><head><title>印刷</title></head><body>"
                             "<p>Kelva printing check</p><p>日本語の印刷</p></body></html>")));
    XInput x;
    ASSERT_TRUE(x.Ok());
    std::string pdf = m_pages.Path() + "/out.pdf";
    kelva::testing::ScopedEnv target("KELVA_PRINT_PDF", pdf.c_str());
    // A machine with a session bus may take most of a minute to print.
    Press(x, {xkey::kControl, 'p'});
    ASSERT_TRUE(ui::PumpUntil(
        [&] {
            std::error_code ec;
            auto bytes = platform::ReadWholeFile(pdf, ec);
            return bytes && bytes->find("%%EOF") != std::string::npos;
        },
        120s))
        << "no PDF";
    std::string text = m_pages.Path() + "/out.txt";
    std::string error;
    platform::ProcessId pid = platform::StartProcess(
        "/usr/bin/pdftotext", {"-enc", "UTF-8", pdf, text}, m_pages.Path(), &error);
    ASSERT_GT(pid, 0) << error;
    platform::ProcessExit exit = platform::WaitForProcess(pid, 20s);
    ASSERT_EQ(exit.result, platform::WaitResult::Exited);
    // pdftotext writes UTF-8; this file's strings are CP932.
    std::string printed = platform::TryFromUtf8(Read(text)).value_or("");
    EXPECT_NE(printed.find("Kelva printing check"), std::string::npos) << printed;
    EXPECT_NE(printed.find("日本語の印刷"), std::string::npos) << printed;
}

}  // namespace kelva::shell::testing

namespace kelva::shell::testing {

// The padlock in the status bar. No certificate this machine's trust store
// accepts can be made in a test, so the engine's report of a secure page
// is given to the view by hand; a real plain page then takes the padlock
// away again.
TEST_F(PageViewGuiProcessTest, TheSecurePagePadlockShowsOnlyWhileASecurePageIsShown) {
    ASSERT_TRUE(StartActive(Page("a.html", "<p>平文のページ</p>")));
    CCorvaneView* view = View();
    EXPECT_EQ(view->Web().GetSecurity(), web::PageSecurity::None);
    EXPECT_FALSE(view->IsSslIconShown());

    // Gold pixels of the padlock in the status bar.
    auto padlock = [&] {
        ui::PumpUntil([] { return false; }, 150ms);
        ui::testing::Screenshot shot = ui::testing::Screenshot::Of(Wnd());
        RECT status{0, shot.Height() - 28, shot.Width(), shot.Height()};
        return std::make_pair(shot.CountNear(status, RGB(217, 166, 26), 12), shot);
    };
    view->OnSecurityChanged(web::PageSecurity::Secure);
    EXPECT_TRUE(view->IsSslIconShown());
    auto [gold, shot] = padlock();
    EXPECT_GT(gold, 40);
    if (const char* keep = std::getenv("KELVA_SCREENSHOT_DIR")) {
        EXPECT_TRUE(shot.SavePng(std::string(keep) + "/secure-page-padlock.png"));
    }

    // A click on the padlock shows the page's properties; Esc closes them.
    XInput x;
    ASSERT_TRUE(x.Ok());
    ui::CFrameWnd& wnd = Wnd();
    const RECT outer = wnd.GetWindowRect();
    const int statusY = outer.bottom - outer.top - 12;
    POINT lock{-1, statusY};
    for (int px = 0; px < outer.right - outer.left && lock.x < 0; px += 2)
        if (wnd.StatusPaneAt(POINT{px, statusY}) == 2) lock.x = px + 10;
    ASSERT_GE(lock.x, 0);
    struct Seen {
        XInput* x;
        int properties = 0;
    } seen{&x};
    const guint esc = g_timeout_add(
        200,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Seen*>(data);
            if (dynamic_cast<CPagePropertiesDlg*>(ui::CWnd::GetActiveWindow())) {
                ++s->properties;
                s->x->Keys({xkey::kEscape});
            }
            return G_SOURCE_CONTINUE;
        },
        &seen);
    x.MoveTo(outer.left + lock.x, outer.top + lock.y);
    ui::PumpUntil([] { return false; }, 100ms);
    x.Click();
    EXPECT_TRUE(ui::PumpUntil([&] { return seen.properties > 0; }, 5s));
    EXPECT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &wnd; }, 5s));
    g_source_remove(esc);

    // Unencrypted parts on the page, then back to secure.
    view->OnSecurityChanged(web::PageSecurity::Mixed);
    EXPECT_FALSE(view->IsSslIconShown());
    EXPECT_EQ(padlock().first, 0);
    view->OnSecurityChanged(web::PageSecurity::Secure);
    EXPECT_GT(padlock().first, 40);

    // A plain page loaded after it.
    view->Navigate(Page("b.html", "<p>次のページ</p>"));
    ASSERT_TRUE(WaitLoads(view, 2));
    EXPECT_FALSE(view->IsSslIconShown());
    EXPECT_EQ(padlock().first, 0);
}

// Pages that try to harm the user: files saved unasked, a loop of alerts,
// a flood of windows, a script that never lets a load end.
namespace {

// A shown GTK window of the view's own (a dialog) that pred accepts.
template <class Pred>
GtkWindow* ShownWindow(Pred pred) {
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        if (gtk_widget_get_visible(GTK_WIDGET(w)) && pred(w)) found = w;
    }
    g_list_free(all);
    return found;
}
GtkWindow* ScriptDialog() {
    return ShownWindow([](GtkWindow* w) {
        const char* t = gtk_window_get_title(w);
        // GTK's texts are UTF-8.
        return GTK_IS_DIALOG(w) && !GTK_IS_FILE_CHOOSER_DIALOG(w) && t &&
               std::string(t) == reinterpret_cast<const char*>(u8"ページからのメッセージ");
    });
}
// The script dialog once it has the keyboard.
bool ScriptDialogActive() {
    GtkWindow* w = ScriptDialog();
    return w && gtk_window_is_active(w);
}
GtkFileChooser* SaveDialog() {
    GtkWindow* w = ShownWindow([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
    return w ? GTK_FILE_CHOOSER(w) : nullptr;
}
// The text the script dialog shows.
std::string DialogMessage(GtkWindow* dialog) {
    std::string text;
    GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* l = children; l; l = l->next)
        if (GTK_IS_LABEL(l->data)) text = gtk_label_get_text(GTK_LABEL(l->data));
    g_list_free(children);
    return text;
}

}  // namespace

class HostilePageGuiProcessTest : public PageViewGuiProcessTest {
  protected:
    // A real click of the pointer on the middle of the page's element.
    void ClickElement(const std::string& selector) {
        web::ScriptValue where = View()->Web().CallFunction(
            "const b = document.querySelector(selector).getBoundingClientRect();"
            "return Math.round(b.left + b.width / 2) + ',' + Math.round(b.top + b.height / 2);",
            {{"selector", selector}});
        ASSERT_TRUE(where.IsString());
        XInput x;
        ASSERT_TRUE(x.Ok());
        RECT outer = Wnd().GetWindowRect();
        POINT offset = ui::testing::OffsetInTopLevel(View()->Web());
        int px = outer.left + offset.x + std::atoi(where.text.c_str());
        int py = outer.top + offset.y + std::atoi(where.text.c_str() + where.text.find(',') + 1);
        x.MoveTo(px - 3, py - 3);
        ui::PumpUntil([] { return false; }, 100ms);
        x.MoveTo(px, py);
        ui::PumpUntil([] { return false; }, 150ms);
        x.Click();
    }
    static void Wait(std::chrono::milliseconds ms) {
        ui::PumpUntil([] { return false; }, ms);
    }
};

TEST_F(HostilePageGuiProcessTest, APageSavesAFileOnlyWhenTheUserAsksAndNeverReplacesOneUnasked) {
    // Where files land when nobody chooses: the user's download folder.
    const char* dl = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string home = std::string(dl ? dl : g_get_home_dir()) + "/";
    std::string tag = "kelva-dl-" + std::to_string(::getpid());
    for (const char* n : {"-a.txt", "-b.txt", "-u.txt"}) std::remove((home + tag + n).c_str());
    std::string page = Page("dl.html", R"(<html><body>
<a id=u download=')" + tag + R"(-u.txt'>保存</a>
<script>
const link = (name, text) => {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text]));
  a.download = name;
  document.body.appendChild(a);
  return a;
};
document.getElementById('u').href = URL.createObjectURL(new Blob(['NEW']));
setTimeout(() => { link(')" + tag + R"(-a.txt', 'A').click(); link(')" + tag +
                                            R"(-b.txt', 'B').click(); }, 50);
</script></body></html>)");
    ASSERT_TRUE(StartActive(page));
    // The page's own clicks save nothing and ask nothing.
    Wait(3000ms);
    for (const char* n : {"-a.txt", "-b.txt"}) {
        EXPECT_FALSE(platform::PathExists(home + tag + n)) << n;
        std::remove((home + tag + n).c_str());
    }
    EXPECT_EQ(SaveDialog(), nullptr);
    EXPECT_EQ(app->GetMainFrame()->Window().GetStatusText(),
              "ページが求めたダウンロードを止めました。");

    // The user's click asks where, showing the name; a file of that name is
    // replaced only when the user says so.
    std::string folder = m_pages.Path() + "/saved";
    foundation::CreateFolderPath(folder + "/");
    Write(folder + "/" + tag + "-u.txt", "OLD");
    ClickElement("#u");
    ASSERT_TRUE(ui::PumpUntil([] { return SaveDialog() != nullptr; }, 10s));
    GtkFileChooser* chooser = SaveDialog();
    char* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_EQ(std::string(name ? name : ""), tag + "-u.txt");
    g_free(name);
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    Wait(300ms);
    // Enter asks before replacing; Esc there keeps the file, Esc again
    // gives the download up.
    bool asked = false;
    g_timeout_add(1500, [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = ShownWindow([](GtkWindow* w) {
                                        return GTK_IS_MESSAGE_DIALOG(w);
                                    }) != nullptr;
        XInput x;
        x.Keys({xkey::kEscape});
        return G_SOURCE_REMOVE;
    }, &asked);
    XInput x;
    Press(x, {xkey::kReturn});
    Wait(2500ms);
    EXPECT_TRUE(asked);
    ASSERT_NE(SaveDialog(), nullptr);
    Press(x, {xkey::kEscape});
    EXPECT_TRUE(ui::PumpUntil([] { return SaveDialog() == nullptr; }, 5s));
    Wait(1000ms);
    EXPECT_EQ(Read(folder + "/" + tag + "-u.txt"), "OLD");

    // Chosen under a new name, the file is saved there.
    ClickElement("#u");
    ASSERT_TRUE(ui::PumpUntil([] { return SaveDialog() != nullptr; }, 10s));
    gtk_file_chooser_set_current_folder(SaveDialog(), folder.c_str());
    gtk_file_chooser_set_current_name(SaveDialog(), "chosen.txt");
    Wait(300ms);
    Press(x, {xkey::kReturn});
    EXPECT_TRUE(ui::PumpUntil([&] { return Read(folder + "/chosen.txt") == "NEW"; }, 10s));
    EXPECT_EQ(Read(folder + "/" + tag + "-u.txt"), "OLD");
    EXPECT_FALSE(platform::PathExists(home + tag + "-u.txt"));
    std::remove((home + tag + "-u.txt").c_str());
}

TEST_F(HostilePageGuiProcessTest, AnAlertLoopNeitherTrapsTheUserNorKeepsThePageFromLoading) {
    std::string page = Page("alerts.html", R"(<html><body><script>
for (let i = 0; i < 500; i++) alert('loop ' + i);
</script><p id=done>end</p></body></html>)");
    ASSERT_TRUE(Start({page}));
    CCorvaneView* view = View();
    ASSERT_TRUE(ui::PumpUntil([] { return ScriptDialog() != nullptr; }, kLoadWait));
    EXPECT_EQ(DialogMessage(ScriptDialog()), "loop 0");
    ASSERT_TRUE(ui::PumpUntil(ScriptDialogActive, 5s));
    KeepScreenPicture(app->GetMainFrame(), "page-alert.png");
    // Enter closes it, and the page shows its next one.
    XInput x;
    Press(x, {xkey::kReturn});
    ASSERT_TRUE(ui::PumpUntil(
        [] { return ScriptDialog() && DialogMessage(ScriptDialog()) == "loop 1"; }, 5s));
    // The program's own commands stay free: Stop ends the page's dialogs.
    Command(ID_MENU_STOP);
    EXPECT_TRUE(ui::PumpUntil([] { return ScriptDialog() == nullptr; }, 5s));
    Wait(1000ms);
    EXPECT_EQ(ScriptDialog(), nullptr);
    EXPECT_FALSE(view->Web().HasScriptDialog());

    // Loaded again, the dialog's own button (Alt+S) stops this page's
    // dialogs, and the page finishes loading.
    int loads = view->GetPageLoadCount();
    Command(ID_MENU_REFRESH);
    ASSERT_TRUE(ui::PumpUntil(ScriptDialogActive, kLoadWait));
    Press(x, {xkey::kAlt, 's'});
    ASSERT_TRUE(WaitLoads(view, loads + 1));
    EXPECT_EQ(ScriptDialog(), nullptr);
    EXPECT_EQ(Run(view, "return document.getElementById('done').textContent;").text, "end");
}

TEST_F(HostilePageGuiProcessTest, WindowsOpenOnlyForAUsersPressAndOnlyAFewForEach) {
    Page("w.html", "<html><body>W</body></html>");
    std::string page = Page("flood.html", R"(<html><body>
<button id=b onclick='for (let i = 0; i < 200; i++) window.open("w.html?" + i);'>開く</button>
<script>for (let i = 0; i < 200; i++) window.open('w.html?' + i);
setTimeout(() => { for (let i = 0; i < 200; i++) window.open('w.html?t' + i); }, 100);
document.getElementById('b').click();</script></body></html>)");
    ASSERT_TRUE(StartActive(page));
    Wait(2000ms);
    EXPECT_EQ(app->GetDocument()->Frames().size(), 1u);
    ClickElement("#b");
    ASSERT_TRUE(ui::PumpUntil(
        [&] { return app->GetDocument()->Frames().size() == 1 + web::CWebView::kWindowsPerGesture; },
        kLoadWait));
    Wait(2000ms);
    EXPECT_EQ(app->GetDocument()->Frames().size(), 1u + web::CWebView::kWindowsPerGesture);
}

TEST_F(HostilePageGuiProcessTest, AScriptThatNeverLetsGoEndsItsLoadAfterABoundOrAtStop) {
    std::string loop = Page("loop.html", "<html><body><script>for (;;) {}</script></body></html>");
    std::string good = Page("good.html", "<html><head><title>良い</title></head><body>ok</body></html>");
    ASSERT_TRUE(Start({loop}));
    CCorvaneView* view = View();
    CCorvaneFrame* frame = app->GetMainFrame();
    const std::string said = "ページが応答しないため、読み込みを止めました。";
    ASSERT_TRUE(ui::PumpUntil([&] { return view->Web().IsLoading(); }, 5s));
    // Left alone, the load ends after the bound, with a message.
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ui::PumpUntil([&] { return frame->Window().GetStatusText() == said; }, 30s));
    EXPECT_GT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(ui::PumpUntil([&] { return !view->Web().IsLoading(); }, 5s));

    // Loaded again, Esc stops it at once; the program then opens a page.
    frame->Window().SetStatusText("");
    view->Navigate(loop);
    ASSERT_TRUE(ui::PumpUntil([&] { return view->Web().IsLoading(); }, 5s));
    Wait(1500ms);
    ASSERT_TRUE(ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() == &Wnd(); }, 3s));
    XInput x;
    start = std::chrono::steady_clock::now();
    Press(x, {xkey::kEscape});
    // On a slow machine the page may still be on its way when Esc comes:
    // then its load is only cancelled, which is as good.
    EXPECT_TRUE(ui::PumpUntil(
        [&] { return frame->Window().GetStatusText() == said || !view->Web().IsLoading(); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    int loads = view->GetPageLoadCount();
    view->Navigate(good);
    ASSERT_TRUE(WaitLoads(view, loads + 1));
    EXPECT_EQ(view->GetPageTitle(), "良い");
}

}  // namespace kelva::shell::testing
