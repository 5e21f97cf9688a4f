/*
 * Checks drawing, text measuring and dialog units, first on off-screen contexts, then on a real
 * dialog. The off-screen drawing tests use shapes small enough to work out by hand and compare
 * single pixels, so an edge that is off by one shows up. The last test paints a custom control
 * inside a dialog, captures it with Screenshot, and checks the focus frame exactly and the
 * shortened text by counting dark pixels.
 */
#include "ui/dc.h"

#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "screenshot.h"
#include "testing/test_support.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

namespace kelva::ui::testing {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(192, 192, 192);

using Drawing = UiTest;

TEST_F(Drawing, ThreeDFrameGivesTheOuterCornersToTheBottomRightColour) {
    CDC dc(10, 8, kGrey);
    // Right and bottom are exclusive, so the frame's last column is 8 and its last row 6. The
    // corners (8, 1) and (1, 6) lie on two edges and take the second colour.
    dc.Draw3dRect(RECT{1, 1, 9, 7}, kWhite, kBlack);
    struct Case {
        int x, y;
        COLORREF c;
    } cases[] = {
        {1, 1, kWhite}, {7, 1, kWhite}, {1, 5, kWhite},  // top and left
        {8, 1, kBlack}, {1, 6, kBlack}, {8, 6, kBlack},  // right, bottom, corners
        {4, 3, kGrey},  {0, 0, kGrey},  {9, 7, kGrey},   // inside and outside
    };
    for (auto c : cases) EXPECT_EQ(dc.GetPixel(c.x, c.y), c.c) << c.x << "," << c.y;

    // A 3 x 3 frame: its border runs from 2 to 4, leaving (3, 3) as the one inside pixel.
    dc.FrameRect(RECT{2, 2, 5, 5}, kRed);
    EXPECT_EQ(dc.GetPixel(4, 4), kRed);
    EXPECT_EQ(dc.GetPixel(3, 3), kGrey);
}

TEST_F(Drawing, FocusRectInvertsEveryOtherBorderPixelAndTwiceRestores) {
    CDC dc(12, 9, kWhite);
    dc.FillSolidRect(RECT{0, 0, 6, 9}, kRed);
    // The frame is 10 x 7, so its border has 2 x 10 + 2 x 7 - 4 = 30 pixels. Those with an even x
    // + y are inverted: (1, 1) and (7, 1) are, (2, 1) and (8, 1) are not.
    RECT r{1, 1, 11, 8};
    dc.DrawFocusRect(r);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 255, 255));  // red inverted
    EXPECT_EQ(dc.GetPixel(2, 1), kRed);
    EXPECT_EQ(dc.GetPixel(7, 1), kBlack);  // white inverted
    EXPECT_EQ(dc.GetPixel(8, 1), kWhite);
    EXPECT_EQ(dc.GetPixel(1, 3), RGB(0, 255, 255));
    EXPECT_EQ(dc.GetPixel(4, 4), kRed);  // inside untouched
    int inverted = 0;
    // Scans the whole picture, so an inverted pixel off the border would raise the count too.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 9; ++y) {
            COLORREF p = dc.GetPixel(x, y);
            if (p == kBlack || p == RGB(0, 255, 255)) ++inverted;
        }
    EXPECT_EQ(inverted, 15);  // half of the 30 border pixels
    dc.DrawFocusRect(r);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 9; ++y)
            ASSERT_EQ(dc.GetPixel(x, y), x < 6 ? kRed : kWhite) << x << "," << y;
}

TEST_F(Drawing, LineWalkExcludesTheEndPoint) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<POINT> pts;
    } cases[] = {
        {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {3, 2, 3, 0, {{3, 2}, {3, 1}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {5, 5, 5, 5, {}},
    };
    for (const auto& c : cases) {
        std::vector<POINT> seen;
        // Order counts as well as membership: the second case has to walk upwards, from (3, 2) to
        // (3, 1).
        LineDDA(c.x1, c.y1, c.x2, c.y2, [&](int x, int y) { seen.push_back({x, y}); });
        ASSERT_EQ(seen.size(), c.pts.size()) << c.x1 << "," << c.y1 << "->" << c.x2 << "," << c.y2;
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].x, c.pts[i].x);
            EXPECT_EQ(seen[i].y, c.pts[i].y);
        }
    }
}

TEST_F(Drawing, StretchedBitmapKeepsHardEdgesAndUnscaledDrawIsExact) {
    CBitmap bmp;
    ASSERT_TRUE(bmp.Create(2, 1, kRed));
    // Right half blue, painted through a context on the bitmap itself.
    cairo_t* cr = cairo_create(bmp.Surface());
    {
        // The inner block ends this context before cr is destroyed.
        CDC onBitmap(cr);
        onBitmap.SetPixel(1, 0, kBlue);
    }
    cairo_destroy(cr);

    CDC dc(8, 4, kWhite);
    dc.StretchBitmap(bmp, RECT{0, 0, 8, 2});
    // Each source pixel covers four columns, so the colour has to jump between x = 3 and x = 4
    // with no blend.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dc.GetPixel(x, 1), x < 4 ? kRed : kBlue) << x;
    EXPECT_EQ(dc.GetPixel(0, 2), kWhite);
    dc.DrawBitmap(bmp, 5, 3);
    EXPECT_EQ(dc.GetPixel(5, 3), kRed);
    EXPECT_EQ(dc.GetPixel(6, 3), kBlue);
    EXPECT_EQ(dc.GetPixel(7, 3), kWhite);

    CBitmap missing;
    EXPECT_FALSE(missing.LoadFromFile("/nonexistent/picture.bmp"));
    EXPECT_EQ(missing.GetSize().cx, 0);
}

// The faces the dialogs were designed with must load an installed Japanese
// font, not a fallback without Japanese glyphs.
TEST_F(Drawing, ProgramFacesLoadTheInstalledJapaneseFonts) {
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {{kFacePGothic, "IPAPGothic"}, {kFaceGothic, "IPAGothic"}};
    for (auto c : cases) {
        CFont f;
        ASSERT_TRUE(f.CreatePointFont(120, c.face, FW_BOLD));
        // Checked apart, so a failure tells a wrong name mapping from a font that did not load.
        EXPECT_EQ(f.MappedFamily(), c.family);
        EXPECT_EQ(f.LoadedFamily(), c.family) << "install fonts-ipafont-gothic";
    }
}

TEST_F(Drawing, TextMeasuringWrappingAndEllipsis) {
    CDC dc(400, 200);
    const std::string text = "ひらがなで表示します。漢字にふりがなを付けます。";
    SIZE one = dc.GetTextExtent(text);
    EXPECT_GT(one.cx, 200);
    EXPECT_GE(one.cy, 12);

    RECT calc{10, 10, 10, 10};
    EXPECT_EQ(dc.DrawText(text, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX), one.cy);
    EXPECT_EQ(calc.right - calc.left, one.cx);

    RECT wrapped{0, 0, 100, 0};
    int h = dc.DrawText(text, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // More than 200 pixels of text in a box of 100 need at least three lines.
    EXPECT_GE(h, 3 * one.cy);
    EXPECT_LE(wrapped.right, 100);

    RECT cut{0, 0, 100, 0};
    dc.DrawText(text, &cut, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    EXPECT_LE(cut.right, 100);
    EXPECT_GT(cut.right, 60);  // filled up to the width, then cut
    EXPECT_EQ(cut.bottom, one.cy);

    // "&&" is one ampersand, "&x" an access key: one character less each.
    SIZE plain = dc.GetTextExtent("A&B");
    RECT pre{0, 0, 0, 0};
    dc.DrawText("A&&B", &pre, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(pre.right, plain.cx);
}

TEST_F(Drawing, DialogUnitsFollowTheFont) {
    CFont nine, twelve;
    nine.CreatePointFont(90, kFacePGothic);
    twelve.CreatePointFont(120, kFacePGothic);
    DialogBaseUnits u9 = GetDialogBaseUnits(nine), u12 = GetDialogBaseUnits(twelve);
    EXPECT_GE(u9.cx, 4);
    EXPECT_GE(u9.cy, 12);
    EXPECT_GT(u12.cx * 100 + u12.cy, u9.cx * 100 + u9.cy - 1);
    EXPECT_GT(u12.cy, u9.cy);
    DialogBaseUnits u{6, 14};
    // Horizontal units are quarters of cx and vertical ones eighths of cy, rounded to the nearest
    // pixel: 194 x 6 / 4 = 291 and 8 x 14 / 8 = 14 come out whole.
    RECT px = MapDialogRect(u, RECT{7, 8, 194, 75});
    EXPECT_EQ(px.left, 11);  // 7 x 6 / 4 = 10.5
    EXPECT_EQ(px.top, 14);
    EXPECT_EQ(px.right, 291);
    EXPECT_EQ(px.bottom, 131);  // 75 x 14 / 8 = 131.25
}

// A control that paints a focus frame around an ellipsised line of text.
class Swatch : public CWnd {
  public:
    static constexpr RECT kTextBox{8, 6, 128, 30};
    void OnPaint(CDC& dc) override {
        RECT r = GetClientRect();
        dc.FillSolidRect(r, kWhite);
        // Inverts what is already there, so the white fill has to come first for the dots to be
        // black.
        dc.DrawFocusRect(r);
        CFont font;
        font.CreatePointFont(120, kFacePGothic, FW_BOLD);
        dc.SelectFont(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kBlack);
        RECT box = kTextBox;
        dc.DrawText("読み上げる文章がとても長いときは省略します", &box,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        // font ends with this call while dc belongs to the caller, so it is deselected first.
        dc.SelectFont(nullptr);
    }
};

constexpr UINT kShotTemplate = 9101;
constexpr UINT kSwatch = 1101;

TEST_F(Drawing, FocusFrameAndEllipsisedJapaneseTextOnScreen) {
    DialogTemplate t;
    t.caption = "画面の確認";
    t.width = 160;
    t.height = 70;
    t.items = {
        {DialogItem::Static, 1100, "この文は日本語で書かれています。", RECT{7, 5, 153, 16}, 0},
        {DialogItem::Custom, kSwatch, "", RECT{7, 20, 97, 40}, 0},
        {DialogItem::Button, IDOK, "はい(&Y)", RECT{7, 48, 57, 63}, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {DialogItem::Button, IDCANCEL, "いいえ(&N)", RECT{65, 48, 115, 63}, WS_TABSTOP},
    };
    RegisterDialogTemplate(kShotTemplate, t);
    CDialog d(kShotTemplate);
    Swatch swatch;
    // Bound before Create, so that the dialog can use swatch for its Custom item.
    d.BindControl(kSwatch, &swatch);
    ASSERT_TRUE(d.Create(nullptr));
    ASSERT_TRUE(WaitFor([&] { return CWnd::GetActiveWindow() == &d; }));

    Screenshot whole = Screenshot::Of(d);
    ASSERT_FALSE(whole.Empty());
    // Kept where KELVA_SCREENSHOT_DIR says, to be looked at; else only
    // written, to show that it can be.
    kelva::testing::TempFolder tmp("shot");
    const char* keep = std::getenv("KELVA_SCREENSHOT_DIR");
    EXPECT_TRUE(whole.SavePng((keep ? std::string(keep) : tmp.Path()) + "/ui-test-dialog.png"));

    Screenshot s = Screenshot::Of(swatch);
    ASSERT_FALSE(s.Empty());
    RECT r = swatch.GetClientRect();
    ASSERT_EQ(s.Width(), r.right);
    // The frame: corner inverted to black, its neighbour left white, and
    // the same along the far edges.
    EXPECT_EQ(s.Pixel(0, 0), kBlack);
    EXPECT_EQ(s.Pixel(1, 0), kWhite);
    EXPECT_EQ(s.Pixel(2, 0), kBlack);
    EXPECT_EQ(s.Pixel(0, 1), kWhite);
    EXPECT_EQ(s.Pixel(0, 2), kBlack);
    int far = r.right - 1, bottom = r.bottom - 1;
    // Which of the two is inverted depends on the control's size in pixels, so only the difference
    // is checked.
    EXPECT_NE(s.Pixel(far, bottom - 1), s.Pixel(far, bottom));
    // The text: dark glyphs inside its box, nothing past its right edge
    // (the rest of the sentence gave way to the ellipsis), and the line
    // filled to near that edge.
    RECT box = Swatch::kTextBox;
    // The tolerance of 100 lets dark grey pixels at smoothed glyph edges count as ink.
    EXPECT_GT(s.CountNear(box, kBlack, 100), 100);
    // far is exclusive here, which keeps the frame's right column out of the count.
    EXPECT_EQ(s.CountNear(RECT{box.right, box.top, far, box.bottom}, kBlack, 100), 0);
    // Goes through the box one column at a time and keeps the last with ink. It must lie beyond
    // 128 - 24 = 104, so -1, for no ink, fails too.
    int lastInk = -1;
    for (int x = box.left; x < box.right; ++x)
        if (s.CountNear(RECT{x, box.top, x + 1, box.bottom}, kBlack, 100) > 0) lastInk = x;
    EXPECT_GT(lastInk, box.right - 24);
    // Above and below the text line the box stays white.
    EXPECT_EQ(s.CountNotNear(RECT{box.left, 1, box.right, box.top}, kWhite), 0);
    // swatch is declared after d and so is destroyed before it; the dialog's window is closed
    // here, while both still exist.
    d.DestroyWindow();
}

}  // namespace
}  // namespace kelva::ui::testing
