// The URL entry dialog on a virtual display, used as a user uses it: an
// address put together from typed letters and part keys clicked with the
// pointer (XTest), or by Tab and Enter alone, written and saved in the
// history; an empty address refused; the software keyboard's text put in
// at the caret as one line; and a picture of the dialog.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/app_option_data.h"
#include "input.h"
#include "input/url_entry_dlg.h"
#include "screenshot.h"
#include "testing/test_support.h"
#include "ui/message_loop.h"
#include "ui/resources.h"
#include "ui_fixture.h"
#include "x_hand.h"

using namespace kelva;
using namespace kelva::input;
using namespace std::chrono_literals;

namespace {

class UrlEntryGui : public ui::testing::UiTest, protected kelva::input::testing::XHand {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::SetResourceFolder(KELVA_TEST_RESOURCE_DIR);
        SetKeyPictureFolder(std::string(KELVA_TEST_DIST_DIR) + "/");
        foundation::GetAppOptionData().m_support.SetDefaults();
        ASSERT_TRUE(OpenDisplay());
        history = files.File("InputURL.dat");
    }
    void TearDown() override {
        UiTest::TearDown();
    }

    void Type(const std::string& letters) {
        for (char c : letters) Tap(static_cast<KeySym>(c));
    }
    static POINT KeyCentre(CUrlEntryDlg& dlg, const std::string& caption) {
        for (const auto& key : dlg.Keys())
            if (key->m_caption == caption) return key->Centre();
        ADD_FAILURE() << "no key " << caption;
        return POINT{-100, -100};
    }

    // Runs the dialog modally while the steps run one after another, each a
    // moment after the last, once the dialog has come up.
    int RunModal(CUrlEntryDlg& dlg, std::vector<std::function<void()>> steps) {
        dlg.SetHistoryPath(history);
        struct Script {
            CUrlEntryDlg* dlg;
            std::vector<std::function<void()>> steps;
            size_t next = 0;
            bool up = false;
        } script{&dlg, std::move(steps)};
        const guint source = g_timeout_add(
            150,
            [](gpointer data) -> gboolean {
                auto* s = static_cast<Script*>(data);
                s->up = s->up || ui::CWnd::GetActiveWindow() == s->dlg;
                if (!s->up || s->next >= s->steps.size()) return G_SOURCE_CONTINUE;
                s->steps[s->next++]();
                return G_SOURCE_CONTINUE;
            },
            &script);
        const int result = dlg.DoModal();
        g_source_remove(source);
        EXPECT_EQ(script.next, script.steps.size()) << "the dialog ended before the script";
        return result;
    }

    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return "<missing>";
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    kelva::testing::PrivateRuntimeFolder runtime;
    kelva::testing::TempFolder files{"url-entry"};
    std::string history;
};

TEST_F(UrlEntryGui, AnAddressPutTogetherWithThePartKeysIsWrittenAndKeptFirst) {
    files.Write("InputURL.dat", "http://old.example.jp/\r\nhttp://www.example.co.jp/\r\n");
    CUrlEntryDlg dlg;
    const int result = RunModal(
        dlg, {[&] { Click(dlg, KeyCentre(dlg, "http://")); },
              [&] { Click(dlg, KeyCentre(dlg, "www.")); }, [&] { Type("example"); },
              [&] { Click(dlg, KeyCentre(dlg, ".co.jp")); },
              [&] { Click(dlg, KeyCentre(dlg, "/")); },
              [&] {
                  EXPECT_EQ(dlg.Combo().GetText(), "http://www.example.co.jp/");
                  // The list is empty until it drops down again, then refilled.
                  EXPECT_EQ(dlg.Combo().GetCount(), 0);
                  if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"); dir && *dir) {
                      auto shot = ui::testing::Screenshot::Of(dlg);
                      EXPECT_TRUE(shot.SavePng(std::string(dir) + "/url-entry-dialog.png"));
                  }
              },
              [&] { Tap(XK_F4); },
              [&] {
                  EXPECT_EQ(dlg.Combo().GetCount(), 2);
                  dlg.Combo().ShowDropDown(false);
              },
              [&] { Click(dlg, KeyCentre(dlg, "書き込む")); }});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetUrl(), "http://www.example.co.jp/");
    EXPECT_EQ(Read(history), "http://www.example.co.jp/\r\nhttp://old.example.jp/\r\n");
}

TEST_F(UrlEntryGui, TabAndEnterAloneWorkEveryKeyAndAnEmptyAddressIsRefused) {
    CUrlEntryDlg dlg;
    int boxes = 0;
    // One key a step: a press waits for its release and drops whatever
    // keys were queued meanwhile, as a held key acts once.
    std::vector<std::function<void()>> steps;
    auto add = [&](std::function<void()> f, int times = 1) {
        for (int i = 0; i < times; ++i) steps.push_back(f);
    };
    auto tab = [&] { Tap(XK_Tab); };
    auto backTab = [&] { Tap(XK_Tab, true); };
    auto enter = [&] { Tap(XK_Return); };
    add(enter);  // nothing is marked: nothing happens
    add([&] {
        EXPECT_EQ(dlg.MarkedKey(), -1);
        backTab();  // Shift+Tab marks the last key
    });
    add([&] {
        EXPECT_EQ(dlg.MarkedKey(), 20);
        backTab();
    });
    add(backTab);
    add([&] {
        EXPECT_EQ(dlg.MarkedKey(), 18);  // 書き込む
        enter();                         // with no address: the message
    });
    add([&] {
        boxes += ui::CWnd::GetActiveWindow() != &dlg;
        enter();  // its OK
    });
    add([&] {
        EXPECT_EQ(ui::CWnd::GetActiveWindow(), &dlg);
        EXPECT_TRUE(dlg.IsModalRunning());
        tab();  // round to "http://"
    });
    add(tab, 2);
    add([&] {
        EXPECT_EQ(dlg.MarkedKey(), 0);
        enter();
    });
    add(tab, 2);  // "."
    add([&] {
        // A held Enter presses once.
        for (int i = 0; i < 3; ++i) ui::testing::PutKeyEvent(dlg, VK_RETURN, true);
        ui::testing::PutKeyEvent(dlg, VK_RETURN, false);
    });
    add([&] {
        EXPECT_EQ(dlg.Combo().GetText(), "http://.");
        backTab();
    });
    add(backTab, 4);  // round back to 書き込む
    add([&] {
        EXPECT_EQ(dlg.MarkedKey(), 18);
        enter();
    });
    const int result = RunModal(dlg, std::move(steps));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetUrl(), "http://.");
    EXPECT_EQ(Read(history), "http://.\r\n");
}

TEST_F(UrlEntryGui, TheKeyboardsTextGoesInAtTheCaretAsOneLineAndBackEndsWithoutIt) {
    CUrlEntryDlg dlg;
    std::vector<int> modes;
    dlg.SetKeyboardRunner([&](int mode, int, std::string& text) {
        modes.push_back(mode);
        text = "exa\r\nmple\n";
        return true;
    });
    const int result = RunModal(
        dlg, {[&] { Type("wwwjp"); },
              [&] {
                  // The caret after "www".
                  dlg.Combo().SetSel(3, 3);
                  Click(dlg, KeyCentre(dlg, "ｷｰﾎﾞｰﾄﾞ"));
              },
              [&] { EXPECT_EQ(dlg.Combo().GetText(), "wwwexamplejp"); },
              [&] { Click(dlg, KeyCentre(dlg, "戻る")); }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(modes, std::vector<int>{2});  // the keyboard in address mode
    EXPECT_EQ(Read(history), "<missing>");
}

}  // namespace

namespace {

TEST_F(UrlEntryGui, AutoScanMarksTheKeysOneAfterAnotherByItself) {
    auto& support = foundation::GetAppOptionData().m_support;
    support.m_autoScan = "する";
    support.m_autoScanInterval = 1;
    CUrlEntryDlg dlg;
    dlg.SetHistoryPath(history);
    ASSERT_TRUE(dlg.Create(nullptr));
    ASSERT_TRUE(ui::testing::WaitFor([&] { return ui::CWnd::GetActiveWindow() == &dlg; }));
    EXPECT_EQ(dlg.MarkedKey(), -1);
    EXPECT_TRUE(ui::PumpUntil([&] { return dlg.MarkedKey() == 0; }, 3s));
    EXPECT_TRUE(ui::PumpUntil([&] { return dlg.MarkedKey() == 1; }, 3s));
    support.SetDefaults();
}

}  // namespace
