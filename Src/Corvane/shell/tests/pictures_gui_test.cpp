// The menu bar's and address bar's pictures as the program folder holds
// them: every picture the bars and message boxes load exists (the load
// animation too), at the size its button is laid out for, in each set and
// state; and the bar as a user sees it in both sets and while reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/ui/image_button.h"
#include "screenshot.h"
#include "shell/address_bar.h"
#include "shell/gtk_frame_window.h"
#include "shell/menu_bar.h"
#include "shell_fixture.h"
#include "ui/frame.h"
#include "ui/message_loop.h"
#include "ui/resources.h"

namespace kelva::shell::testing {

namespace {

using namespace std::chrono_literals;
using foundation::CBsImageButton;

class PicturesGuiProcessTest : public ShellFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui::Initialize()) << "no display: run under xvfb-run -a";
        ui::SetResourceFolder(KELVA_TEST_DIST_DIR "/res");
        app->SetWindowFactory([] { return std::make_unique<GtkFrameWindow>(); });
        Write(UserFolder() + "WinInfo.dat", "[フレーム]\r\n左=0\r\n上=0\r\n右=1000\r\n下=700\r\n");
        ASSERT_TRUE(Start());
        frame = app->GetMainFrame();
        window = &static_cast<GtkFrameWindow&>(frame->Window());
        ASSERT_TRUE(ui::PumpUntil(
            [&] { return ui::CWnd::GetActiveWindow() == window->GetFrameWnd(); }, 3s));
    }
    void TearDown() override {
        if (window) window->GetFrameWnd()->DestroyWindow();
        ui::SetResourceFolder("");
    }
    // The bar in a set and state: the frame's hiragana display, the
    // accessibility functions, the reading state.
    void Show(bool hiragana, bool accessibility, bool reading) {
        CMenuBar& bar = *window->GetMenuBar();
        frame->Options().m_hiragana.m_display = hiragana ? "する" : "しない";
        bar.SetAccessibilityOn(accessibility);
        bar.ApplyOptions();
        bar.SetReadingState(reading);
    }
    // Every slot given an id holds its picture, of the given size.
    static void ExpectPictures(const CBsImageButton& b, SIZE size, const std::string& what) {
        for (int s = 0; s < CBsImageButton::kSlots; ++s) {
            auto slot = static_cast<CBsImageButton::Slot>(s);
            UINT id = b.GetBitmapId(slot);
            if (id == 0) continue;
            const ui::CBitmap& bmp = b.GetBitmap(slot);
            ASSERT_FALSE(bmp.IsNull()) << what << ": bitmap " << id;
            EXPECT_EQ(bmp.GetSize().cx, size.cx) << what << ": bitmap " << id;
            EXPECT_EQ(bmp.GetSize().cy, size.cy) << what << ": bitmap " << id;
        }
    }

    CCorvaneFrame* frame = nullptr;
    GtkFrameWindow* window = nullptr;
};

TEST_F(PicturesGuiProcessTest, EveryPictureTheBarsAndMessageBoxesLoadIsInTheProgramFolder) {
    CMenuBar& bar = *window->GetMenuBar();
    for (bool hiragana : {false, true})
        for (bool accessibility : {true, false})
            for (bool reading : {false, true}) {
                Show(hiragana, accessibility, reading);
                std::string what = std::string(hiragana ? "hiragana" : "plain") +
                                   (accessibility ? ", on" : ", off") +
                                   (reading ? ", reading" : "");
                for (int i = 0; i < CMenuBar::kButtons; ++i) {
                    const foundation::CMenuBarButton& b = bar.GetButton(i);
                    EXPECT_NE(b.GetBitmapId(CBsImageButton::kNormal), 0u) << i;
                    ExpectPictures(b, SIZE{46, 65}, what + ", button " + std::to_string(i));
                    EXPECT_FALSE(b.GetStateBitmap().IsNull()) << what << ", button " << i;
                }
            }
    // Greyed buttons show their disabled pictures.
    Show(false, true, false);
    bar.SetNavigationState(false, false);
    bar.UpdateButtonStates();
    EXPECT_TRUE(bar.GetButton(2).IsGrayed());
    ExpectPictures(bar.GetButton(2), SIZE{46, 65}, "greyed back");

    CAddressBar& address = *window->GetAddressBar();
    for (bool on : {true, false}) {
        address.SetAccessibilityButton(on, on);
        ExpectPictures(address.GetAccessibilityButton(), SIZE{64, 32}, on ? "on" : "off");
    }
    // The load animation plays only when its frames were found.
    address.StartAnimation();
    EXPECT_TRUE(address.IsAnimating());
    address.StopAnimation(0);
    EXPECT_FALSE(address.IsAnimating());

    ui::CBitmap picture;
    EXPECT_TRUE(ui::LoadBitmapResource(550, picture)) << "the menu bar's group background";
    for (UINT icon : {ui::IDI_HAND, ui::IDI_QUESTION, ui::IDI_EXCLAMATION, ui::IDI_ASTERISK}) {
        ui::CBitmap bmp;
        EXPECT_TRUE(ui::LoadIconResource(icon, bmp)) << icon;
        EXPECT_EQ(bmp.GetSize().cx, 32) << icon;
    }
}

// The bar as a user sees it: pictures with words in both sets, and the read
// button's reading face; the window saved to look at (KELVA_SCREENSHOT_DIR
// keeps the pictures).
TEST_F(PicturesGuiProcessTest, MenuBarInBothSetsAndWhileReading) {
    CMenuBar& bar = *window->GetMenuBar();
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    kelva::testing::TempFolder tmp("shot");
    std::string folder = keep ? keep : tmp.Path();
    struct Case {
        const char* file;
        bool hiragana, reading;
    };
    for (const Case& c :
         {Case{"kelva-buttons.png", false, false}, Case{"kelva-buttons-hiragana.png", true, false},
          Case{"kelva-buttons-reading.png", false, true}}) {
        SCOPED_TRACE(c.file);
        Show(c.hiragana, true, c.reading);
        ui::PumpUntil([] { return false; }, 200ms);
        ui::testing::Screenshot shot = ui::testing::Screenshot::Of(bar);
        ASSERT_FALSE(shot.Empty());
        for (int i = 0; i < CMenuBar::kButtons; ++i) {
            if (!bar.IsShown(i)) continue;
            RECT r = bar.GetButtonRect(i);
            // Dark ink of the symbol and caption on each face, or the
            // white ink of the reading face.
            COLORREF ink = c.reading && i == 8 ? RGB(255, 255, 255) : RGB(15, 30, 80);
            EXPECT_GT(shot.CountNear(r, ink, 40), 80) << "button " << i;
        }
        ui::testing::Screenshot whole = ui::testing::Screenshot::Of(*window->GetFrameWnd());
        EXPECT_TRUE(whole.SavePng(folder + "/" + c.file));
    }
}

}  // namespace

}  // namespace kelva::shell::testing
