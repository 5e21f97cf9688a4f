#include "ui/range_controls.h"

#include <gtk/gtk.h>

#include <vector>

#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

using RangeControls = UiTest;

// A holder that also hears sliders and edits.
class SliderHolder : public Holder {
  public:
    std::vector<int> moves;  // the positions WM_HSCROLL reported
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_HSCROLL && LOWORD(w) == TB_THUMBPOSITION) moves.push_back(HIWORD(w));
        return Holder::WindowProc(msg, w, l);
    }
};

TEST_F(RangeControls, SliderReportsTheUsersMovesWithinItsRangeOnly) {
    SliderHolder holder;
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 200, 30}, &holder, 7));
    slider.SetRange(0, 9);
    slider.SetPos(5);
    slider.SetPos(12);  // kept within the range, and not reported
    EXPECT_EQ(slider.GetPos(), 9);
    EXPECT_TRUE(holder.moves.empty());
    // The user's moves, as GTK makes them from keys and the pointer.
    gtk_range_set_value(GTK_RANGE(slider.GetWidget()), 3);
    gtk_range_set_value(GTK_RANGE(slider.GetWidget()), 20);
    EXPECT_EQ(holder.moves, (std::vector<int>{3, 9}));
}

TEST_F(RangeControls, SpinStepsItsBuddyWithinTheRangeAndTheEditReportsIt) {
    Holder holder;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 60, 24}, &holder, 20));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_VISIBLE, RECT{60, 0, 76, 24}, &holder, 21));
    spin.SetBuddy(&edit);
    spin.SetRange(3, 60);
    struct Case {
        const char* text;
        int delta;
        const char* after;
    } cases[] = {{"6", +1, "7"}, {"6", -1, "5"},   {"3", -1, "3"},  {"60", +1, "60"},
                 {"1", +1, "3"}, {"abc", +1, "3"}, {"99", -1, "60"}};
    for (const Case& c : cases) {
        edit.SetWindowText(c.text);
        spin.StepBuddy(c.delta);
        EXPECT_EQ(edit.GetText(), c.after) << c.text << " " << c.delta;
    }
    // A press on the upper half adds, on the lower half takes away.
    edit.SetWindowText("10");
    spin.SendMessage(WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKEWPARAM(8, 4)));
    EXPECT_EQ(edit.GetText(), "11");
    spin.SendMessage(WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKEWPARAM(8, 20)));
    spin.SendMessage(WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKEWPARAM(8, 20)));
    EXPECT_EQ(edit.GetText(), "9");
    spin.EnableWindow(false);
    spin.SendMessage(WM_LBUTTONDOWN, 0, static_cast<LPARAM>(MAKEWPARAM(8, 4)));
    EXPECT_EQ(edit.GetText(), "9");
}

}  // namespace
}  // namespace kelva::ui::testing
