/*
 * Puts the owner-drawn buttons into a live host dialog, drives them with messages and key events,
 * and checks the pixels they draw and the commands, notices and hook calls they cause. The fixture
 * swaps in test pictures whose fill colour differs by state, so one pixel tells which picture was
 * drawn. Open binds, creates, sizes and activates in that order, and the pixel positions in the
 * tests rely on its sizes. Checks on slots, colours and file bitmaps that need no window work on
 * bare button objects and a memory CDC.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app_option_data.h"
#include "auto_scan_dialog.h"
#include "color_controls.h"
#include "ellipsize_text.h"
#include "focus_frame.h"
#include "frame_hooks.h"
#include "icon_button.h"
#include "image_button.h"
#include "input.h"
#include "picture_bitmap.h"
#include "resource_files.h"
#include "screenshot.h"
#include "sys_colors.h"
#include "testing/test_support.h"
#include "ui/keyboard.h"
#include "ui/resources.h"
#include "ui_fixture.h"

using namespace kelva::foundation;
using namespace kelva::foundation::testing;
using kelva::ui::CDC;
using kelva::ui::CWnd;
using kelva::ui::DialogItem;
using kelva::ui::DialogTemplate;
using kelva::ui::DRAWITEMSTRUCT;
using kelva::ui::testing::PutKeyEvent;
using kelva::ui::testing::Screenshot;
using kelva::ui::testing::WaitFor;

namespace {

constexpr UINT kHost = 9301;

// Packs x into the low word and y into the high word, as mouse messages carry them: Point(10, 10)
// is 0x000A000A. The mask keeps a negative x from overwriting the bits of y.
LPARAM Point(int x, int y) {
    return static_cast<LPARAM>((y << 16) | (x & 0xFFFF));
}
constexpr UINT kFirst = 3001;  // five owner-drawn buttons, 3001-3005
constexpr int kW = 60, kH = 80;

// Menu-bar pictures of one button: normal, hover, pressed, disabled, and
// an inactive one of another button.
constexpr UINT kNormalId = 482, kHoverId = 483, kPressedId = 484, kDisabledId = 485,
               kInactiveId = 478;

// The rectangles only place the controls at creation, from 5 to 250 across; Open later moves the
// bound ones to exact pixel sizes. The ids must run on from kFirst, because Open binds by kFirst
// plus the index.
void RegisterHost() {
    DialogTemplate t;
    t.caption = "ボタン";
    t.width = 260;
    t.height = 80;
    for (UINT i = 0; i < 5; ++i)
        t.items.push_back({DialogItem::Button, kFirst + i, "",
                           RECT{int32_t(5 + 50 * i), 5, int32_t(50 + 50 * i), 60},
                           WS_TABSTOP | BS_OWNERDRAW});
    kelva::ui::RegisterDialogTemplate(kHost, t);
}

// Hosts up to five buttons, side by side at exact pixel sizes, and
// records what reaches it.
class Host : public CAutoScanDialog {
  public:
    Host() : CAutoScanDialog(kHost) {}
    std::vector<UINT> commands;
    std::vector<std::pair<UINT, HWND>> notices;
    std::vector<UINT> keysSeen;

    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // The two notices carry their button in different parameters: the Tab notice in wParam,
        // the lost-focus notice in lParam. Both are stored as a window handle, so the tests can
        // compare them with GetSafeHwnd.
        if (msg == UWM_TAB_FOCUS) notices.emplace_back(msg, reinterpret_cast<HWND>(w));
        if (msg == UWM_BUTTON_KILLFOCUS) notices.emplace_back(msg, reinterpret_cast<HWND>(l));
        return CAutoScanDialog::WindowProc(msg, w, l);
    }
    bool PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN) keysSeen.push_back(static_cast<UINT>(msg->wParam));
        return CAutoScanDialog::PreTranslateMessage(msg);
    }

  protected:
    bool OnCommand(WPARAM w, LPARAM l) override {
        // The low word of wParam is the control id. It is recorded before the base class handles
        // the command, so a command that the base consumes still counts.
        commands.push_back(LOWORD(w));
        return CAutoScanDialog::OnCommand(w, l);
    }
};

struct FaceDraw {
    UINT state;
    std::chrono::steady_clock::time_point at;
};

// Records every face it draws, with its state and the time.
template <typename Base>
class Recorded : public Base {
  public:
    std::vector<FaceDraw> draws;
    void DrawItem(const DRAWITEMSTRUCT& item) override {
        // The time is taken before the face is painted, so an interval measured from it includes
        // the painting itself. The state is copied because the item belongs to the caller.
        draws.push_back({item.itemState, std::chrono::steady_clock::now()});
        Base::DrawItem(item);
    }
};

class ButtonsTest : public kelva::ui::testing::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        kelva::ui::SetResourceFolder(kelva::foundation::testing::FlatPictureFolder());
        RegisterHost();
        // These settings are what the focus checks look for: a solid red frame two pixels wide.
        // They go into global option data, which TearDown puts back to its defaults.
        GetAppOptionData().m_support.m_focusColor = RGB(255, 0, 0);
        GetAppOptionData().m_support.m_focusWidth = 2;
        GetAppOptionData().m_support.m_focusPattern = kFocusSolid;
    }
    void TearDown() override {
        // The hooks hold lambdas that refer to locals of the finished test, so they must be
        // dropped before another test can trigger them.
        GetFrameHooks() = FrameHooks{};
        GetAppOptionData().m_support.SetDefaults();
        UiTest::TearDown();
    }
    // Creates the host with the given buttons bound, each kW x kH pixels.
    void Open(Host& host, std::vector<kelva::ui::CButton*> buttons) {
        // Binding comes before Create, so the host's controls are these objects from the start.
        // The template has five controls, so at most five buttons may be passed.
        for (size_t i = 0; i < buttons.size(); ++i) host.BindControl(kFirst + UINT(i), buttons[i]);
        ASSERT_TRUE(host.Create(nullptr));
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The left edges fall at 5, 70, 135, 200 and 265. The host is always made 330 wide,
            // room for five buttons and a margin, even when fewer are bound.
            int32_t left = 5 + int32_t(i) * (kW + 5);
            buttons[i]->MoveWindow(RECT{left, 5, left + kW, 5 + kH});
        }
        host.SetWindowSize(5 + 5 * (kW + 5), kH + 10);
        // Focus and key events need the host to be the active window, and activation arrives
        // through the message loop. The pump afterwards lets leftover messages finish before a
        // test starts recording.
        ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &host; }));
        kelva::ui::PumpPending();
    }
};

void SetMenuBitmaps(CBsImageButton& b) {
    b.SetBitmaps(kNormalId, kHoverId, kPressedId, kDisabledId, kInactiveId);
    // An inactive button shows its inactive picture whatever its other state, so without this call
    // the normal, hover and pressed pictures could not be told apart.
    b.SetActive(true);
}

// A state drawn after the given change, by the colour inside the face.
TEST_F(ButtonsTest, ImageButtonDrawsEachStateFrameAndFocusFrame) {
    struct Case {
        const char* what;
        std::function<void(CBsImageButton&)> set;
        COLORREF fill;
    };
    const std::vector<Case> cases = {
        {"normal", [](CBsImageButton&) {}, kNormalFill},
        {"hover", [](CBsImageButton& b) { b.SendMessage(WM_MOUSEMOVE, 0, Point(10, 10)); },
         kHoverFill},
        {"pressed", [](CBsImageButton& b) { b.SendMessage(WM_LBUTTONDOWN, 0, 0); }, kPressedFill},
        {"disabled", [](CBsImageButton& b) { b.EnableWindow(false); }, kDisabledFill},
        {"inactive wins over all",
         [](CBsImageButton& b) {
             // The press comes after the deactivation and would show the pressed picture on an
             // active button, so this case proves which of the two states takes precedence.
             b.SetActive(false);
             b.SendMessage(WM_LBUTTONDOWN, 0, 0);
         },
         kInactiveFill},
        {"hover then left",
         [](CBsImageButton& b) {
             b.SendMessage(WM_MOUSEMOVE, 0, Point(10, 10));
             b.SendMessage(WM_MOUSELEAVE);
         },
         kNormalFill},
        {"grayed", [](CBsImageButton& b) { ASSERT_TRUE(b.SetGrayed(true)); }, kDisabledFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        CBsImageButton b, other;
        Open(host, {&other, &b});
        other.SetFocus();  // keeps the focus frame off b
        SetMenuBitmaps(b);
        c.set(b);
        b.Invalidate();
        Screenshot s = Screenshot::Of(b);
        ASSERT_FALSE(s.Empty());
        // The points (15, 14) and (45, 64) lie near opposite corners of the picture, so one that
        // is shifted or cut short fails. The corners (0, 0) and (59, 79) check that the button's
        // own frame encloses it.
        EXPECT_EQ(s.Pixel(15, 14), c.fill);
        EXPECT_EQ(s.Pixel(kW - 15, kH - 16), c.fill);
        EXPECT_EQ(s.Pixel(0, 0), kImageButtonFrame);
        EXPECT_EQ(s.Pixel(kW - 1, kH - 1), kImageButtonFrame);
    }

    // Focused: the user's frame, solid red two pixels wide, inset (3, 4).
    Host host;
    CBsImageButton b;
    Open(host, {&b});
    SetMenuBitmaps(b);
    b.SetFocus();
    b.Invalidate();
    Screenshot s = Screenshot::Of(b);
    EXPECT_EQ(s.Pixel(3, 4), RGB(255, 0, 0));
    // The left side of the frame covers columns 3 and 4, and column 54 belongs to the right side.
    // Column 5 must already show the picture, which limits the frame to two pixels.
    EXPECT_EQ(s.Pixel(4, 20), RGB(255, 0, 0));
    EXPECT_EQ(s.Pixel(kW - 6, 20), RGB(255, 0, 0));
    EXPECT_EQ(s.Pixel(5, 20), kNormalFill);
}

TEST_F(ButtonsTest, ImageButtonWithoutPictureDrawsOnlyItsFrames) {
    Host host;
    CBsImageButton b;
    Open(host, {&b});
    b.SetFocus();
    Screenshot s = Screenshot::Of(b);
    EXPECT_EQ(s.Pixel(0, 0), kImageButtonFrame);
    EXPECT_EQ(s.Pixel(3, 4), RGB(255, 0, 0));
    // Starting 8 pixels in clears both the button frame and the focus frame, so only a picture
    // could put this colour here.
    EXPECT_EQ(s.CountNear(RECT{8, 8, kW - 8, kH - 8}, kNormalFill, 8), 0);
    EXPECT_EQ(b.GetBitmapRect().right, kW);  // the client rectangle
}

TEST_F(ButtonsTest, BitmapSlotsGrayingAndSizes) {
    CBsImageButton b;
    // No disabled id: graying is refused and changes nothing.
    b.SetBitmaps(kNormalId, kHoverId, kPressedId, 0, 0);
    EXPECT_FALSE(b.SetGrayed(true));
    EXPECT_FALSE(b.IsGrayed());
    // With one, and back: each slot shows its own picture again.
    b.SetBitmaps(kNormalId, kHoverId, kPressedId, kDisabledId, 0);
    // Paints a slot's bitmap into a memory surface of the picture's size and reads one pixel
    // inside the fill, which identifies the picture without a window.
    auto fill = [](const kelva::ui::CBitmap& bmp) {
        CDC dc(48, 64);
        dc.DrawBitmap(bmp, 0, 0);
        return dc.GetPixel(10, 10);
    };
    EXPECT_TRUE(b.SetGrayed(true));
    // Graying replaces the contents of the slots themselves, not just the choice made when
    // drawing: the normal and the pressed slot both hold the disabled picture. Ungraying has to
    // load the old ones again from the recorded ids.
    EXPECT_EQ(fill(b.GetBitmap(CBsImageButton::kNormal)), kDisabledFill);
    EXPECT_EQ(fill(b.GetBitmap(CBsImageButton::kPressed)), kDisabledFill);
    EXPECT_TRUE(b.SetGrayed(false));
    EXPECT_FALSE(b.IsGrayed());
    EXPECT_EQ(fill(b.GetBitmap(CBsImageButton::kHover)), kHoverFill);
    // A 0 empties its slot but keeps the id recorded for graying back.
    b.SetBitmaps(kNormalId, 0, 0, 0, 0);
    EXPECT_TRUE(b.GetBitmap(CBsImageButton::kHover).IsNull());
    // This succeeds although the last call passed 0 as the disabled id, because the id from the
    // call before is still recorded. The first graying above was refused since no disabled id had
    // been given yet.
    EXPECT_TRUE(b.SetGrayed(true));

    SIZE size;
    EXPECT_TRUE(b.GetBitmapInfo(size));
    EXPECT_EQ(size.cx, 48);
    RECT r = b.GetBitmapRect();
    // The rectangle is two pixels larger than the picture each way: 48 + 2 = 50 and 64 + 2 = 66.
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 66);
    CBsImageButton none;
    EXPECT_FALSE(none.GetBitmapInfo(size));
}

TEST_F(ButtonsTest, StateBitmapOfMenuBarCommands) {
    struct Case {
        UINT command;
        COLORREF fill;
    };
    // The buttons are set up alike and made active, so the command id alone decides the picture.
    // For 2274 and 2278 that gives the inactive picture in spite of SetActive(true).
    for (const Case& c : {Case{2266, kNormalFill}, Case{2273, kDisabledFill},
                          Case{2274, kInactiveFill}, Case{2278, kInactiveFill}}) {
        CMenuBarButton b;
        SetMenuBitmaps(b);
        b.SetCommandId(c.command);
        CDC dc(48, 64);
        dc.DrawBitmap(b.GetStateBitmap(), 0, 0);
        EXPECT_EQ(dc.GetPixel(10, 10), c.fill) << c.command;
    }
}

// Enter on every member of the family: the pressed face shows for 100 ms
// at least before the one click, however long the key is held.
TEST_F(ButtonsTest, EnterShowsThePressThenClicksOnce) {
    Recorded<CBsButton> plain;
    Recorded<CBsImageButton> image;
    Recorded<CMenuBarButton> menu;
    Recorded<CIconButton> icon;
    std::vector<std::pair<const char*, kelva::ui::CButton*>> all = {{"CBsButton", &plain},
                                                                    {"CBsImageButton", &image},
                                                                    {"CMenuBarButton", &menu},
                                                                    {"CIconButton", &icon}};
    Host host;
    Open(host, {&plain, &image, &menu, &icon});
    SetMenuBitmaps(image);
    SetMenuBitmaps(menu);
    // CButton has no draw record, so the pointer is matched to the object it came from. The
    // explicit return type makes this a reference to the live record instead of a copy.
    auto drawsOf = [&](kelva::ui::CButton* b) -> std::vector<FaceDraw>& {
        if (b == &plain) return plain.draws;
        if (b == &image) return image.draws;
        if (b == &menu) return menu.draws;
        return icon.draws;
    };
    for (auto [name, b] : all) {
        SCOPED_TRACE(name);
        b->SetFocus();
        // Moving the focus redraws faces, so the pending work is finished first and the records
        // are emptied after it. Otherwise a face from the focus change could be mistaken for part
        // of the key press.
        kelva::ui::PumpPending();
        host.commands.clear();
        plain.draws.clear(), image.draws.clear(), menu.draws.clear(), icon.draws.clear();
        // Three downs without an up between them are what a held key produces. The release follows
        // at once, so the time the pressed face stays visible must come from the button and not
        // from the key.
        for (int i = 0; i < 3; ++i) PutKeyEvent(host, VK_RETURN, true);  // down and repeats
        PutKeyEvent(host, VK_RETURN, false);
        std::chrono::steady_clock::time_point clicked;
        ASSERT_TRUE(WaitFor([&] {
            if (host.commands.empty()) return false;
            // Taken when the command is first noticed, so it is never earlier than the click
            // itself. The pump after the wait gives a wrong second click the chance to arrive
            // before the commands are compared.
            clicked = std::chrono::steady_clock::now();
            return true;
        }));
        kelva::ui::PumpPending();
        EXPECT_EQ(host.commands, std::vector<UINT>{b->GetDlgCtrlID()});
        auto draws = drawsOf(b);
        auto pressed = std::find_if(draws.begin(), draws.end(),
                                    [](const auto& d) { return d.state & ODS_SELECTED; });
        ASSERT_NE(pressed, draws.end()) << "no pressed face was drawn";
        // Measured from the first pressed face to the click. The bound sits 5 ms below the
        // promised 100 ms.
        EXPECT_GE(clicked - pressed->at, std::chrono::milliseconds(95));
        EXPECT_FALSE(draws.back().state & ODS_SELECTED);  // released at the end
    }
}

TEST_F(ButtonsTest, DoubleClickCountsAsTwoClicks) {
    CBsButton plain;
    CIconButton icon;
    Host host;
    Open(host, {&plain, &icon});
    // The list type is spelled out because the two addresses have different types, from which no
    // common element type could be deduced.
    for (kelva::ui::CButton* b : std::initializer_list<kelva::ui::CButton*>{&plain, &icon}) {
        host.commands.clear();
        b->SendMessage(WM_LBUTTONDOWN, 0, Point(5, 5));
        b->SendMessage(WM_LBUTTONUP, 0, Point(5, 5));
        // The system sends the second press of a fast pair as WM_LBUTTONDBLCLK in place of
        // WM_LBUTTONDOWN. A button that handled only the latter would lose the second click and
        // report one command instead of two.
        b->SendMessage(WM_LBUTTONDBLCLK, 0, Point(5, 5));
        b->SendMessage(WM_LBUTTONUP, 0, Point(5, 5));
        EXPECT_EQ(host.commands.size(), 2u);
    }
}

// There is no main frame yet: its auto-scan switch is the frame hook,
// recorded here with whether Tab was still down at each call.
TEST_F(ButtonsTest, HeldKeysOnMenuBarButtonPauseTheFrameAutoScan) {
    std::vector<std::pair<bool, bool>> calls;  // restart, Tab down then
    // The key state is read inside the hook, at the moment of the call. A pair of false and true
    // therefore means that scanning was stopped while Tab was still down.
    GetFrameHooks().setAutoScan = [&](bool restart) {
        calls.emplace_back(restart, kelva::ui::IsKeyDown(VK_TAB));
    };
    struct Case {
        const char* what;
        bool ctrl;
        size_t tabNotices;
    };
    for (const Case& c : {Case{"Tab", false, 1}, Case{"Ctrl+Tab", true, 0}}) {
        SCOPED_TRACE(c.what);
        Host host;
        CMenuBarButton first, second;
        Open(host, {&first, &second});
        first.SetFocus();
        kelva::ui::PumpPending();
        calls.clear();
        // Ctrl goes down before Tab and up after it, so it is held for the whole Tab stroke. With
        // it the scan still pauses, but the host gets no Tab notice.
        if (c.ctrl) PutKeyEvent(host, VK_CONTROL, true);
        for (int i = 0; i < 4; ++i) PutKeyEvent(host, VK_TAB, true);  // held: down and repeats
        PutKeyEvent(host, VK_TAB, false);
        if (c.ctrl) PutKeyEvent(host, VK_CONTROL, false);
        // Two calls are awaited and the queue is then emptied, so a further pause or restart
        // caused by the repeats would make the comparison fail.
        ASSERT_TRUE(WaitFor([&] { return calls.size() >= 2; }));
        kelva::ui::PumpPending();
        // Stopped while the key was down, restarted after its release, once.
        EXPECT_EQ(calls, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
        EXPECT_EQ(host.notices.size(), c.tabNotices);
        if (c.tabNotices) {
            // The notice names the button that had the focus when Tab was pressed, not the one the
            // focus moves to.
            EXPECT_EQ(host.notices[0].second, first.GetSafeHwnd());
        }
    }

    // Enter and the mouse button pause it the same way.
    Host host;
    CMenuBarButton b;
    Open(host, {&b});
    b.SetFocus();
    kelva::ui::PumpPending();
    calls.clear();
    PutKeyEvent(host, VK_RETURN, true);
    PutKeyEvent(host, VK_RETURN, false);
    ASSERT_TRUE(WaitFor([&] { return !host.commands.empty(); }));
    // Nothing is pumped after the click is noticed, so both the pause and the restart must have
    // happened by then.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls.front().first);
    EXPECT_TRUE(calls.back().first);
    calls.clear();
    // SendMessage returns after the button has handled the message, so the hook call can be
    // checked without pumping.
    b.SendMessage(WM_LBUTTONDOWN, 0, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].first);
    b.SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(calls.back().first);
}

TEST_F(ButtonsTest, MenuBarButtonHelpFocusNoticesAndColourNumber) {
    std::vector<UINT> help;
    GetFrameHooks().showCommandHelp = [&](UINT id) { help.push_back(id); };
    Host host;
    CMenuBarButton color, other;
    Open(host, {&color, &other});
    SetMenuBitmaps(color);
    color.SetCommandId(CMenuBarButton::kColorCommand);
    color.SetKillFocusNotify(true);

    color.SendMessage(WM_MOUSEMOVE, 0, Point(10, 10));
    color.SendMessage(WM_MOUSELEAVE);
    // Entering the button asks for the help of its command, and leaving it sends 0 in place of an
    // id.
    EXPECT_EQ(help, (std::vector<UINT>{CMenuBarButton::kColorCommand, 0}));

    // No colour set: "1" in black on white, only while focused.
    color.SetFocus();
    // The number is drawn only while the button knows it is focused, and that message may arrive
    // later than SetFocus returns. A screenshot taken too early would miss the number.
    ASSERT_TRUE(WaitFor([&] { return color.IsFocused(); }));
    color.Invalidate();
    Screenshot s = Screenshot::Of(color);
    // Spans (8, 9) to (50, 49), inside the focus frame, so the frame's red is not counted. The
    // black count allows a distance of 60, which takes in the softened edges of the digit.
    RECT box{8, 9, kW - 10, kH - 31};
    EXPECT_GT(s.CountNear(box, RGB(255, 255, 255)), 20);
    EXPECT_GT(s.CountNear(box, RGB(0, 0, 0), 60), 5);
    other.SetFocus();
    ASSERT_TRUE(WaitFor([&] { return !color.IsFocused(); }));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], std::make_pair(UWM_BUTTON_KILLFOCUS, color.GetSafeHwnd()));
    color.Invalidate();
    s = Screenshot::Of(color);
    EXPECT_EQ(s.CountNear(box, RGB(255, 255, 255)), 0);

    // A preset set: its colours.
    GetFrameHooks().colorSetIndex = [] { return 0; };
    GetFrameHooks().presetColors = [](int32_t, COLORREF& text, COLORREF& back) {
        text = RGB(255, 255, 0);
        back = RGB(0, 0, 128);
        return true;
    };
    color.SetFocus();
    ASSERT_TRUE(WaitFor([&] { return color.IsFocused(); }));
    color.Invalidate();
    s = Screenshot::Of(color);
    EXPECT_GT(s.CountNear(box, RGB(0, 0, 128)), 20);
    EXPECT_GT(s.CountNear(box, RGB(255, 255, 0), 60), 5);
}

// A row of image buttons in their states with the program's own pictures,
// saved to look at.
TEST_F(ButtonsTest, RowOfImageButtonsScreenshot) {
    // Replaces the fixture's test pictures and must come before SetMenuBitmaps, which loads from
    // the folder set at that time.
    kelva::ui::SetResourceFolder(KELVA_TEST_RESOURCE_DIR);
    Host host;
    CBsImageButton normal, hover, pressed, disabled, focused;
    Open(host, {&normal, &hover, &pressed, &disabled, &focused});
    for (CBsImageButton* b : {&normal, &hover, &pressed, &disabled, &focused}) SetMenuBitmaps(*b);
    hover.SendMessage(WM_MOUSEMOVE, 0, Point(10, 10));
    pressed.SendMessage(WM_LBUTTONDOWN, 0, 0);
    disabled.EnableWindow(false);
    focused.SetFocus();
    kelva::ui::PumpPending();
    host.Invalidate();
    Screenshot s = Screenshot::Of(host);
    ASSERT_FALSE(s.Empty());
    kelva::testing::TempFolder tmp("shot");
    // Setting this variable to a folder keeps the picture there for viewing. Without it the file
    // goes into the test's temporary folder.
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    EXPECT_TRUE(s.SavePng((keep ? std::string(keep) : tmp.Path()) + "/image-buttons.png"));
    // The pressed face is navy under white ink.
    POINT at = kelva::ui::testing::OffsetInTopLevel(pressed);
    // The screenshot is of the whole host, so the button's offset in it has to be added. More than
    // 1600 of the button's 4800 pixels must have the pressed colour.
    EXPECT_GT(s.CountNear(RECT{at.x, at.y, at.x + kW, at.y + kH}, RGB(26, 58, 122), 8),
              kW * kH / 3);
}

TEST_F(ButtonsTest, IconButtonFaceCaptionAndFocus) {
    Host host;
    CIconButton plain, withIcon, disabled;
    Open(host, {&plain, &withIcon, &disabled});
    plain.SetWindowText("はい(&Y)");
    withIcon.SetIcon(kelva::ui::IDI_HAND);
    EXPECT_TRUE(withIcon.HasIcon());
    disabled.SetWindowText("いいえ");
    disabled.EnableWindow(false);
    plain.SetFocus();
    kelva::ui::PumpPending();
    Screenshot s = Screenshot::Of(plain);
    // Focused: the black outer frame, then the raised frame, the face, and
    // the user's focus frame 4 pixels in; ink of the caption in the middle.
    EXPECT_EQ(s.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.Pixel(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(s.Pixel(4, 10), RGB(255, 0, 0));
    // Row 8 lies below the frames and above the caption, whose ink is looked for in rows 30 to 50,
    // so this pixel shows the bare face.
    EXPECT_EQ(s.Pixel(kW / 2, 8), GetSysColor(COLOR_BTNFACE));
    EXPECT_GT(s.CountNear(RECT{8, 30, kW - 8, 50}, GetSysColor(COLOR_BTNTEXT), 80), 5);
    // The icon at (4, 5).
    s = Screenshot::Of(withIcon);
    // The rectangle is 4 x 3 pixels inside the icon, and the count of 12 means that each of them
    // has the icon's fill. An icon placed elsewhere would be likely to miss some.
    EXPECT_EQ(s.CountNear(RECT{4 + 14, 5 + 3, 4 + 18, 5 + 6}, kStopIconFill, 4), 12);
    // Disabled: grey caption, no black ink.
    s = Screenshot::Of(disabled);
    EXPECT_GT(s.CountNear(RECT{8, 30, kW - 8, 50}, GetSysColor(COLOR_GRAYTEXT), 60), 5);
    EXPECT_EQ(s.CountNear(RECT{8, 30, kW - 8, 50}, RGB(0, 0, 0), 30), 0);
}

TEST_F(ButtonsTest, PictureButtonShortensItsCaptionAndKeepsTheCut) {
    Host host;
    CPictureButton b;
    Open(host, {&b});
    std::string picture = ResourceFile("bitmap_300.png");
    b.SetPicture(&picture);
    b.SetCaptionRect(4, 4, kW - 4, 24);
    const std::string caption = "とても長いお気に入りのページの名前です";
    b.SetCaption(caption);
    b.Invalidate();
    Screenshot s = Screenshot::Of(b);
    const std::string& cut = b.GetCaption();
    // The size is checked first because size() - 3 is unsigned and would wrap for a shorter text.
    // Five leaves at least two bytes of the caption before the three dots.
    ASSERT_GE(cut.size(), 5u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(caption.compare(0, cut.size() - 3, cut, 0, cut.size() - 3), 0);
    // The picture below the caption box, with its aspect kept.
    EXPECT_EQ(s.Pixel(kW / 2, 24 + 4 + 14), kNormalFill);
    // The caption box: dark top and left edges, grey right edge.
    EXPECT_EQ(s.Pixel(4, 10), RGB(0, 0, 0));
    EXPECT_EQ(s.Pixel(10, 4), RGB(0, 0, 0));
    // The right edge of the caption box, 56, is exclusive, so its last column is 55.
    EXPECT_EQ(s.Pixel(kW - 5, 10), RGB(128, 128, 128));
    b.SetPicture(nullptr);
    EXPECT_EQ(b.GetPicture(), nullptr);
    std::string missing = "/nonexistent/x.jpg";
    b.SetPicture(&missing);
    ASSERT_NE(b.GetPicture(), nullptr);  // kept, but not drawn
    EXPECT_FALSE(b.GetPicture()->IsLoaded());
}

TEST_F(ButtonsTest, FileBitmapButtonFace) {
    CFileBitmapButton b;
    // The unusual background colour makes an untouched pixel recognisable. The button has no
    // window here, so its face rectangle is set by hand.
    CDC dc(60, 60, RGB(1, 2, 3));
    b.m_faceRect = RECT{0, 0, 60, 60};
    EXPECT_FALSE(b.DrawBitmap(dc));
    EXPECT_EQ(dc.GetPixel(30, 30), RGB(1, 2, 3));  // nothing painted
    std::string file = ResourceFile("bitmap_302.png");
    b.LoadBitmapFile(&file);
    b.m_selected = 1;
    b.m_pressed = true;
    EXPECT_TRUE(b.DrawBitmap(dc));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 0, 0));    // selected fill
    // Pressing moves the picture to (3, 3), so its 40 x 40 pixels cover 3 to 42 each way. Pixel
    // (2, 2) and pixel (50, 50) lie outside and show the selected fill, while (20, 20) lies
    // inside.
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));    // pressed: starts at (3, 3)
    EXPECT_EQ(dc.GetPixel(20, 20), kHoverFill);      // unscaled copy
    EXPECT_EQ(dc.GetPixel(50, 50), RGB(255, 0, 0));  // 40 x 40 only
    b.LoadBitmapFile(nullptr);
    EXPECT_FALSE(b.HasFaceBitmap());
}

TEST_F(ButtonsTest, ColourButtonSwatchTextAndDisabledFace) {
    struct Case {
        COLORREF c;
        const char* text;
    };
    // A COLORREF keeps red in its lowest byte, so RGB(255, 128, 0) is 0x0080FF and printing the
    // number directly would swap red and blue. The last case has three different bytes and a
    // leading zero, which catches a wrong order and a lost digit.
    for (const Case& c : {Case{RGB(255, 128, 0), "#FF8000"}, Case{RGB(0, 0, 0), "#000000"},
                          Case{RGB(1, 0xAB, 0xCD), "#01ABCD"}}) {
        CColorButton b;
        b.SetColor(c.c);
        EXPECT_EQ(b.GetColorText(), c.text);
    }
    CColorButton never;
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Holds the sign, six digits and the closing zero exactly.
    char expect[8];
    std::snprintf(expect, sizeof expect, "#%02X%02X%02X", GetRValue(face), GetGValue(face),
                  GetBValue(face));
    EXPECT_EQ(never.GetColorText(), expect);

    Host host;
    CColorButton on, off;
    Open(host, {&on, &off});
    on.SetColor(RGB(0, 128, 0));
    off.SetColor(RGB(0, 128, 0));
    on.SetWindowText("緑");
    off.SetWindowText("緑");
    off.EnableWindow(false);
    kelva::ui::PumpPending();
    Screenshot s = Screenshot::Of(on);
    EXPECT_EQ(s.Pixel(10, 10), RGB(0, 128, 0));
    s = Screenshot::Of(off);
    // A disabled button gives up its swatch: the same spot that is green on the enabled one shows
    // the plain face colour.
    EXPECT_EQ(s.Pixel(10, 10), face);
    EXPECT_GT(s.CountNear(RECT{10, 20, kW - 10, kH - 20}, GetSysColor(COLOR_GRAYTEXT), 60), 3);
}

TEST_F(ButtonsTest, ColourLabelShowsOnlyItsOwnTextCentred) {
    DialogTemplate t;
    t.caption = "読み上げ";
    t.width = 200;
    t.height = 40;
    t.items = {{DialogItem::Custom, 3100, "", RECT{5, 5, 195, 30}, SS_CENTER | 0x4}};
    kelva::ui::RegisterDialogTemplate(9302, t);
    kelva::ui::CDialog d(9302);
    CColorStatic label;
    d.BindControl(3100, &label);
    ASSERT_TRUE(d.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));
    label.SetBkColor(RGB(255, 255, 255));
    label.SetTextColor(RGB(255, 0, 0));
    label.SetWindowText("ウィンドウの文字");  // not shown
    kelva::ui::PumpPending();
    Screenshot s = Screenshot::Of(label);
    RECT all = label.GetClientRect();
    // Nothing but white may appear, although a window text is set: the label draws only what
    // SetText gives it.
    EXPECT_EQ(s.CountNotNear(all, RGB(255, 255, 255)), 0);
    label.SetText("読み上げ中&");
    kelva::ui::PumpPending();
    s = Screenshot::Of(label);
    // Ink centred both ways: as much left of the middle as right of it.
    int w = all.right, h = all.bottom;
    int left = s.CountNear(RECT{0, 0, w / 2, h}, RGB(255, 0, 0), 100);
    int right = s.CountNear(RECT{w / 2, 0, w, h}, RGB(255, 0, 0), 100);
    int top = s.CountNear(RECT{0, 0, w, h / 2}, RGB(255, 0, 0), 100);
    int bottom = s.CountNear(RECT{0, h / 2, w, h}, RGB(255, 0, 0), 100);
    // Rules out an empty label, for which the two comparisons below would hold with 0 on both
    // sides.
    EXPECT_GT(left, 10);
    // The halves may differ by a third of their mean, since the characters are not symmetrical:
    // with 90 and 110 the mean is 100 and a difference of up to 33 passes.
    EXPECT_NEAR(left, right, (left + right) / 3);
    EXPECT_NEAR(top, bottom, (top + bottom) / 3);
    // Text aligned to the left would put ink into the outer fifth, so this must stay empty.
    EXPECT_EQ(s.CountNear(RECT{0, 0, w / 5, h}, RGB(255, 0, 0), 100), 0);
}

}  // namespace
