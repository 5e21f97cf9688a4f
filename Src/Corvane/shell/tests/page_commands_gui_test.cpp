// The page commands with windows of their own, driven by keys through the
// X server on a virtual display: find, properties, save as, page setup,
// print preview, a new window and the page source.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/file_io.h"
#include "screenshot.h"
#include "shell/page_commands.h"
#include "shell/shell_ids.h"
#include "page_gui_fixture.h"
#include "testing/test_support.h"
#include "ui/message_loop.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

// The commands are given synchronously, and their windows are worked from a timer. CommandWith
// stores a script, starts the timer of a hidden window and sends WM_COMMAND to the main frame. A
// window that runs its own loop keeps that call from returning, but its loop still delivers the
// timer, and the timer takes the script and runs it. The script types through the X server, copies
// what it reads into the test's locals and closes the window, so that the call returns and the
// test can check. StartOnSample has to come first, since the keys need an active window and most
// checks need the loaded page.
class PageCommandsGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        PageGuiTest::SetUp();
        m_timerWnd = platform::CreateWindow([this](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            // The script waits for its window without holding up the loop
            // that makes it.
            if (msg == WM_TIMER && m_script && (!m_ready || m_ready())) {
                // The timer repeats and the script pumps messages itself, so it is stopped first;
                // otherwise it would keep firing while the script runs.
                platform::KillTimer(m_timerWnd, 1);
                auto script = std::move(m_script);
                // A moved-from std::function need not be empty. Clearing it makes a nested tick
                // find nothing to run and lets CommandWith's wait end.
                m_script = nullptr;
                script();
            }
            return 0;
        });
    }
    void TearDown() override { platform::DestroyWindow(m_timerWnd); }
    bool StartOnSample() {
        if (!Start({KELVA_TEST_DIST_DIR "/sample/index.html"})) return false;
        // View() can be null while the frame is still being made, so it is tested on every pass.
        return ui::PumpUntil([&] { return View() && View()->GetPageLoadCount() > 0; }, 20s) &&
               ui::PumpUntil([&] { return ui::CWnd::GetActiveWindow() != nullptr; }, 3s);
    }
    // Gives the command as the menu does and runs script inside the window
    // it opens (whose own loop holds the command until it closes).
    void CommandWith(UINT id, std::function<void()> script,
                     std::function<bool()> ready = nullptr) {
        m_script = std::move(script);
        m_ready = std::move(ready);
        platform::SetTimer(m_timerWnd, 1, 200);
        platform::SendMessage(app->GetMainFrame()->Handle(), WM_COMMAND, id, 0);
        // Needed for windows that do not hold the command: the send returns at once and the script
        // is still waiting for its tick. A timeout is not reported here, so the tests check for
        // themselves that their script ran.
        ui::PumpUntil([&] { return !m_script; }, 5s);
    }
    static void Type(XInput& x, const std::string& text) {
        for (char c : text) {
            // Latin-1 keysyms equal their character codes, so plain ASCII can be sent as it is.
            // The unsigned step keeps a negative char from becoming a huge keysym.
            x.Keys({static_cast<unsigned long>(static_cast<unsigned char>(c))});
            ui::PumpUntil([] { return false; }, 30ms);
        }
    }
    static void Wait(std::chrono::milliseconds ms) {
        // The condition never holds, so the loop runs for the full time. Sleeping instead would
        // stop the very windows being waited for.
        ui::PumpUntil([] { return false; }, ms);
    }
    static void Keep(const ui::testing::Screenshot& shot, const char* name) {
        if (const char* dir = std::getenv("KELVA_SCREENSHOT_DIR"))
            shot.SavePng(std::string(dir) + "/" + name);
    }
    template <class Dlg>
    static Dlg* Active() {
        // Null both when no window is active and when the active one is of another type, so it
        // serves to wait for a dialog and to check that it has gone.
        return dynamic_cast<Dlg*>(ui::CWnd::GetActiveWindow());
    }
    kelva::testing::TempFolder m_files{"saved"};

  private:
    HWND m_timerWnd = nullptr;
    std::function<void()> m_script;
    std::function<bool()> m_ready;
};

TEST_F(PageCommandsGuiProcessTest, FindSelectsEachMatchAndSaysWhenThereIsNone) {
    ASSERT_TRUE(StartOnSample());
    XInput x;
    std::string found, missing, selected;
    bool ran = false;
    CommandWith(ID_FIND_PAGE, [&] {
        ASSERT_TRUE(ui::PumpUntil([] { return Active<CFindPageDlg>() != nullptr; }, 3s));
        CFindPageDlg* dlg = Active<CFindPageDlg>();
        ui::CWnd* result = dlg->GetDlgItem(CFindPageDlg::kResult);
        Type(x, "kelva");
        x.Keys({XK_Return});
        // The result line is empty until the first search answers.
        ui::PumpUntil([&] { return !result->GetWindowText().empty(); }, 3s);
        found = result->GetWindowText();
        selected = View()->Web().CallFunction("return String(getSelection());", {}).text;
        Keep(ui::testing::Screenshot::OfScreen(RECT{0, 0, 1024, 768}), "find-in-page.png");
        // Selects the old word, so that the next one replaces it and is not added to it.
        x.Keys({XK_Control_L, 'a'});
        Type(x, "zzqq");
        x.Keys({XK_Return});
        // The line already holds the first answer, so the wait is for a different text, not for
        // any text.
        ui::PumpUntil([&] { return result->GetWindowText() != found; }, 3s);
        missing = result->GetWindowText();
        x.Keys({XK_Escape});
        ran = true;
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(found, "2 件見つかりました。");
    // "kelva" was typed; the selection has the page's own spelling, so the search ignores case.
    EXPECT_EQ(selected, "Kelva");
    EXPECT_EQ(missing, "「zzqq」は見つかりませんでした。");
    EXPECT_EQ(Active<CFindPageDlg>(), nullptr);
}

TEST_F(PageCommandsGuiProcessTest, PropertiesShowTheTitleAddressTypeSizeAndConnection) {
    ASSERT_TRUE(StartOnSample());
    XInput x;
    std::vector<std::string> values;
    CommandWith(ID_PAGE_PROPERTIES, [&] {
        ASSERT_TRUE(ui::PumpUntil([] { return Active<CPagePropertiesDlg>() != nullptr; }, 3s));
        CPagePropertiesDlg* dlg = Active<CPagePropertiesDlg>();
        // The ids of the five values follow one another from kFirstValue.
        for (UINT i = 0; i < 5; ++i)
            values.push_back(dlg->GetDlgItem(CPagePropertiesDlg::kFirstValue + i)->GetWindowText());
        Keep(ui::testing::Screenshot::Of(*dlg), "page-properties.png");
        x.Keys({XK_Return});
    });
    std::error_code ec;
    auto file = platform::ReadWholeFile(KELVA_TEST_DIST_DIR "/sample/index.html", ec);
    ASSERT_TRUE(file);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], "Kelvaへようこそ");
    EXPECT_EQ(values[1], "file://" KELVA_TEST_DIST_DIR "/sample/index.html");
    EXPECT_EQ(values[2], "HTML ドキュメント");
    // The expected size comes from the file itself, so editing the sample does not break the test.
    EXPECT_EQ(values[3], FormatByteSize(file->size()));
    EXPECT_EQ(values[4], "暗号化されていません");
    EXPECT_EQ(Active<CPagePropertiesDlg>(), nullptr);
}

// Save as: the name typed over the suggested one; ".html" saves the page as
// it came, anything else one web archive.
TEST_F(PageCommandsGuiProcessTest, SaveAsWritesAWebArchiveOrThePageAsItCame) {
    // Set before the application starts, so that a bare file name typed into the dialog ends up in
    // the temporary folder where the test looks for it.
    kelva::testing::ScopedEnv home("HOME", m_files.Path().c_str());
    ASSERT_TRUE(StartOnSample());
    XInput x;
    for (const char* name : {"archive.mht", "plain.html"}) {
        CommandWith(ID_FILE_SAVE_AS, [&] {
            Wait(1500ms);  // the system's dialog, with the suggested name chosen
            // Replaces the whole suggested name with its extension, because the extension typed
            // decides the format.
            x.Keys({XK_Control_L, 'a'});
            Type(x, name);
            x.Keys({XK_Return});
        });
        std::error_code ec;
        auto saved = platform::ReadWholeFile(m_files.Path() + "/" + name, ec);
        ASSERT_TRUE(saved) << name;
        auto page = platform::ReadWholeFile(KELVA_TEST_DIST_DIR "/sample/index.html", ec);
        if (std::string(name) == "plain.html") {
            EXPECT_EQ(*saved, *page);
        } else {
            // A web archive is a MIME message of this type, and it names the address of the page
            // it was made from.
            EXPECT_NE(saved->find("multipart/related"), std::string::npos);
            EXPECT_NE(saved->find("sample/index.html"), std::string::npos);
        }
    }
}

TEST_F(PageCommandsGuiProcessTest, PrintPreviewShowsThePrintedPagesUntilEsc) {
    ASSERT_TRUE(StartOnSample());
    XInput x;
    std::string shown, pages;
    CommandWith(
        ID_FILE_PRINT_PREVIEW,
        [&] {
        CDocumentWnd* preview = CDocumentWnd::Current();
        ui::PumpUntil([&] { return !preview->Web().IsLoading(); }, 10s);
        Wait(3s);  // the viewer draws the pages a while after the load
        shown = preview->Web().GetUri();
        std::error_code ec;
        if (auto pdf = platform::ReadWholeFile(shown.substr(7), ec)) pages = pdf->substr(0, 5);
        Keep(ui::testing::Screenshot::Of(*preview), "print-preview.png");
        x.Keys({XK_Escape});
        },
        [] { return CDocumentWnd::Current() != nullptr; });
    // Must stop the test here: substr(7) below throws on an empty string.
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.find("preview.pdf"), std::string::npos);
    EXPECT_EQ(pages, "%PDF-");
    EXPECT_EQ(CDocumentWnd::Current(), nullptr);
    EXPECT_FALSE(platform::PathExists(shown.substr(7))) << "the preview's file stays";
}

TEST_F(PageCommandsGuiProcessTest, TheSourceShowsThePagesOwnText) {
    ASSERT_TRUE(StartOnSample());
    XInput x;
    std::string text;
    CommandWith(ID_VIEW_SOURCE, [&] {
        // No ready condition was given, so the script can start before the window exists and waits
        // for it here.
        ASSERT_TRUE(ui::PumpUntil([] { return CDocumentWnd::Current() != nullptr; }, 5s));
        CDocumentWnd* source = CDocumentWnd::Current();
        ui::PumpUntil([&] { return !source->Web().IsLoading(); }, 10s);
        text = source->Web().CallFunction("return document.body.innerText;", {}).text;
        x.Keys({XK_Escape});
    });
    // The tags are part of the visible text, so the source is shown and not rendered. The u8
    // literal fixes the bytes as UTF-8 whatever character set the compiler uses for plain strings.
    EXPECT_NE(text.find(reinterpret_cast<const char*>(u8"<title>Kelvaへようこそ</title>")),
              std::string::npos);
}

// Page setup opens the system's dialog and Esc leaves it; the pages turned
// to landscape come out landscape.
TEST_F(PageCommandsGuiProcessTest, PageSetupOpensAndItsOrientationReachesThePrint) {
    ASSERT_TRUE(StartOnSample());
    XInput x;
    bool ran = false;
    CommandWith(ID_FILE_PAGE_SETUP, [&] {
        Wait(1500ms);
        Keep(ui::testing::Screenshot::OfScreen(RECT{0, 0, 1024, 768}), "page-setup.png");
        x.Keys({XK_Escape});
        ran = true;
    });
    ASSERT_TRUE(ran);
    // The orientation is static, shared by the web views, so it is put back right after the print.
    web::CWebView::SetLandscape(true);
    std::string pdf = m_files.Path() + "/landscape.pdf";
    ASSERT_TRUE(View()->Web().PrintToPdf(pdf));
    web::CWebView::SetLandscape(false);
    std::error_code ec;
    auto bytes = platform::ReadWholeFile(pdf, ec);
    ASSERT_TRUE(bytes);
    size_t box = bytes->find("/MediaBox [");
    ASSERT_NE(box, std::string::npos);
    double x0, y0, w, h;
    // "/MediaBox [" is 11 characters long, so reading starts at the first number. "[0 0 842 595]"
    // gives w = 842 and h = 595, which is landscape.
    ASSERT_EQ(std::sscanf(bytes->c_str() + box + 11, "%lf %lf %lf %lf", &x0, &y0, &w, &h), 4);
    EXPECT_GT(w, h);
}

TEST_F(PageCommandsGuiProcessTest, CtrlNOpensTheSamePageInANewWindow) {
    ASSERT_TRUE(StartOnSample());
    XInput x;
    x.Keys({XK_Control_L, 'n'});
    ASSERT_TRUE(ui::PumpUntil([&] { return app->GetDocument()->Frames().size() == 2; }, 10s));
    CCorvaneView* second = View(app->GetDocument()->Frames()[1]);
    // The new frame is listed before its page has loaded, and its address is compared only after
    // that.
    ASSERT_TRUE(ui::PumpUntil([&] { return second->GetPageLoadCount() > 0; }, 20s));
    EXPECT_EQ(second->GetLocationURL(), View()->GetLocationURL());
}

}  // namespace
}  // namespace kelva::shell::testing
