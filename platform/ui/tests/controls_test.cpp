/*
 * Checks static, button and edit controls against the GTK widgets beneath them. Program text goes
 * in as CP932 and is compared with the UTF-8 that GTK holds, edit text is also read back, and
 * clicks are checked in the holder's list of commands. The holder is declared before the controls,
 * so it is destroyed after them.
 */
#include "ui/controls.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

// char8_t is a type of its own in C++20, so u8 literals need this cast to pass as C strings.
const char* U8(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

using Controls = UiTest;

TEST_F(Controls, TextsReachGtkAsUtf8EvenWhenNotValidCp932) {
    Holder holder;
    // The third literal is split because \x20B would read as one escape. Its byte 82 turns into ?
    // and the space after it survives.
    struct Case {
        std::string cp932;
        const char* shown;  // UTF-8
    } labels[] = {
        {"保存しますか？", U8(u8"保存しますか？")},
        {"日本\x82", U8(u8"日本?")},  // a lead byte with nothing after it
        {"A\x82\x20"
         "B",
         U8(u8"A? B")},  // a lead byte with a byte that cannot follow
        {"", ""},
    };
    for (const auto& c : labels) {
        CStatic label;
        ASSERT_TRUE(label.Create(c.cp932, WS_VISIBLE, RECT{0, 0, 200, 20}, &holder, 10));
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label.GetWidget())), c.shown);
        EXPECT_EQ(label.GetWindowText(), c.cp932);  // the program's own text stays as given
    }
}

TEST_F(Controls, ButtonAccessKeysAndEditTextRoundTrip) {
    Holder holder;
    CButton button;
    ASSERT_TRUE(
        button.Create("はい(&Y)", WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 80, 24}, &holder, IDYES));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button.GetWidget())), U8(u8"はい(_Y)"));
    // The underscore is doubled because GTK takes a single one as the access key mark; && comes
    // out as one plain ampersand.
    button.SetWindowText("A_B&&C");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(button.GetWidget())), U8(u8"A__B&C"));

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_TABSTOP, RECT{0, 30, 200, 54}, &holder, 20));
    edit.SetWindowText("漢字かなABC");
    EXPECT_EQ(edit.GetText(), "漢字かなABC");
    // Typed text without a CP932 form is dropped, the rest kept.
    gtk_entry_set_text(GTK_ENTRY(edit.GetWidget()), U8(u8"あ\U0001F600い"));
    EXPECT_EQ(edit.GetText(), "あい");
}

TEST_F(Controls, ClickReportsToTheParentUnlessDisabled) {
    Holder holder;
    CButton plain, drawn;
    ASSERT_TRUE(plain.Create("OK", WS_VISIBLE, RECT{0, 0, 80, 24}, &holder, IDOK));
    ASSERT_TRUE(drawn.Create("", WS_VISIBLE | BS_OWNERDRAW, RECT{90, 0, 170, 24}, &holder, 30));
    plain.Click();
    drawn.Click();
    drawn.EnableWindow(false);
    drawn.Click();
    using C = std::pair<WORD, WORD>;
    // Three clicks but two entries, as the disabled button reports nothing.
    EXPECT_EQ(holder.commands, (std::vector<C>{C(IDOK, BN_CLICKED), C(30, BN_CLICKED)}));
    EXPECT_EQ(holder.GetDlgItem(30), &drawn);
    plain.DestroyWindow();
    EXPECT_EQ(holder.GetDlgItem(IDOK), nullptr);
    EXPECT_EQ(holder.GetChildren().size(), 1u);
}

}  // namespace
}  // namespace kelva::ui::testing
