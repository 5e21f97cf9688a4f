// The software keyboard opened by Kelva for a text field of a page and
// worked by Tab and Enter alone: the word typed on it is written into the
// page's field.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "input/soft_keyboard_dlg.h"
#include "input/soft_keyboard_keys.h"
#include "input/soft_keyboard_program.h"
#include "page_gui_fixture.h"
#include "platform/cp932.h"
#include "screenshot.h"
#include "shell/corvane_view.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "x11_input.h"

namespace kelva::shell::testing {
namespace {

using namespace std::chrono_literals;

class SoftKeyboardPageGuiProcessTest : public PageGuiTest {
  protected:
    void SetUp() override {
        PageGuiTest::SetUp();
        input::SetKeyPictureFolder(KELVA_TEST_DIST_DIR "/");
        GetAppServices().openSoftKeyboard = [this](int mode, int hiragana, std::string& text) {
            modes.push_back(mode);
            return input::RunSoftKeyboard(mode, hiragana, text, &kept, nullptr);
        };
    }
    std::string FieldValue() {
        return ToCp932Lossy(
            View()->Web().CallFunction("return document.querySelector('input').value;", {}).text);
    }
    std::vector<int> modes;
    RECT kept{0, 0, 0, 0};
};

TEST_F(SoftKeyboardPageGuiProcessTest, AWordScannedOnTheKeyboardIsWrittenIntoThePageField) {
    ASSERT_TRUE(Start({KELVA_TEST_DIST_DIR "/sample/index.html"}));
    CCorvaneView* view = View();
    ASSERT_TRUE(view && ui::PumpUntil([&] { return view->GetPageLoadCount() > 0; }, 20s));
    view->FocusPage();
    view->Web().CallFunction("document.querySelector('input').focus(); return 1;", {});
    ui::PumpUntil([] { return false; }, 300ms);

    // The user's hand: once the keyboard is up, one key every 150 ms.
    XInput x;
    ASSERT_TRUE(x.Ok());
    std::vector<unsigned long> keys;
    auto add = [&](unsigned long key, int times = 1) { keys.insert(keys.end(), times, key); };
    add(xkey::kReturn);  // the kana table
    add(xkey::kTab);     // its か column
    add(xkey::kReturn);
    add(xkey::kReturn);  // か
    add(xkey::kTab, 7);  // round the column to 戻る, 書き込む, the table
    add(xkey::kReturn);
    add(xkey::kTab, 4);  // the な column
    add(xkey::kReturn);
    add(xkey::kReturn);  // な
    add(xkey::kTab, 6);  // round to 戻る and 書き込む
    add(xkey::kReturn);  // write
    struct Hand {
        XInput* x;
        std::vector<unsigned long> keys;
        size_t next = 0;
        std::function<void()> beforeLast;
    } hand{&x, keys, 0, [] {
               // The keyboard over Kelva, the word typed, 書き込む marked.
               const char* dir = std::getenv("KELVA_SCREENSHOT_DIR");
               if (!dir || !*dir) return;
               const SIZE screen = ui::CFrameWnd::ScreenSize();
               auto shot = ui::testing::Screenshot::OfScreen(RECT{0, 0, screen.cx, screen.cy});
               EXPECT_TRUE(shot.SavePng(std::string(dir) + "/soft-keyboard-over-kelva.png"));
           }};
    const guint source = g_timeout_add(
        150,
        [](gpointer data) -> gboolean {
            auto* h = static_cast<Hand*>(data);
            if (!dynamic_cast<input::CSoftKeyboardDlg*>(ui::CWnd::GetActiveWindow()))
                return G_SOURCE_CONTINUE;
            if (h->next + 1 == h->keys.size()) h->beforeLast();
            if (h->next < h->keys.size()) h->x->Keys({h->keys[h->next++]});
            return G_SOURCE_CONTINUE;
        },
        &hand);
    x.Keys({xkey::kF4});
    const bool written = ui::PumpUntil([&] { return FieldValue() == "かな"; }, 20s);
    g_source_remove(source);
    EXPECT_TRUE(written) << FieldValue();
    EXPECT_EQ(modes, std::vector<int>{0});
    EXPECT_EQ(hand.next, keys.size());
    // The keyboard's place is kept for the next time.
    EXPECT_EQ(kept.right - kept.left, input::kKeyboardWidth);
}

}  // namespace
}  // namespace kelva::shell::testing
