/*
 * Checks the animation control against a three-frame strip drawn for the test. The fixture writes
 * the strip as a PNG into its temporary folder and points the resource lookup there, so Open(7)
 * finds it by number. The test then goes through opening, endless play, stopping, seeking and a
 * single pass on one control, so later steps build on the state left by earlier ones.
 */
#include "ui/animate.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <string>

#include "testing/test_support.h"
#include "ui/resources.h"
#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

class AnimateTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Animation 7: three 4 x 4 frames, red, green, blue.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 12, 4);
        cairo_t* cr = cairo_create(s);
        const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int f = 0; f < 3; ++f) {
            cairo_set_source_rgb(cr, colours[f][0], colours[f][1], colours[f][2]);
            // Frame f covers columns 4f to 4f + 3, so blue, frame 2, fills columns 8 to 11.
            cairo_rectangle(cr, f * 4, 0, 4, 4);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, m_folder.File("animation_7.png").c_str());
        cairo_surface_destroy(s);
        SetResourceFolder(m_folder.Path());
    }
    void TearDown() override {
        // The folder setting outlives the fixture, so it is cleared here, while m_folder still
        // exists.
        SetResourceFolder("");
        UiTest::TearDown();
    }

  private:
    kelva::testing::TempFolder m_folder{"animation"};
};

TEST_F(AnimateTest, PlaysRoundWithoutEndStopsAndSeeks) {
    Holder holder;
    CAnimateCtrl anim;
    ASSERT_TRUE(anim.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, &holder, 5));
    EXPECT_FALSE(anim.Open(8));  // no such resource
    EXPECT_EQ(anim.GetFrameCount(), 0);
    EXPECT_FALSE(anim.Play(0, -1, -1));

    ASSERT_TRUE(anim.Open(7));
    EXPECT_EQ(anim.GetFrameCount(), 3);
    // Refused: a start after the end, then an end past the last index, 2.
    EXPECT_FALSE(anim.Play(2, 1, -1));
    EXPECT_FALSE(anim.Play(0, 3, -1));
    ASSERT_TRUE(anim.Play(0, -1, -1));
    // Round past the last frame and back to the first.
    EXPECT_TRUE(WaitFor([&] { return anim.GetFrame() == 2; }));
    // Frame 2 was seen before this, so frame 0 here means a wrap, not the start.
    EXPECT_TRUE(WaitFor([&] { return anim.GetFrame() == 0; }));
    EXPECT_TRUE(anim.IsPlaying());

    anim.Stop();
    int at = anim.GetFrame();
    PumpUntil([] { return false; }, std::chrono::milliseconds(3 * CAnimateCtrl::kFrameMs));
    EXPECT_EQ(anim.GetFrame(), at);
    EXPECT_TRUE(anim.Seek(-1));
    EXPECT_EQ(anim.GetFrame(), 2);
    EXPECT_FALSE(anim.Seek(3));

    // Played once: it ends on the last frame.
    ASSERT_TRUE(anim.Play(1, 2, 1));
    EXPECT_TRUE(WaitFor([&] { return !anim.IsPlaying(); }));
    EXPECT_EQ(anim.GetFrame(), 2);
}

}  // namespace
}  // namespace kelva::ui::testing
