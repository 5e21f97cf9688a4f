/*
 * These tests pin down three drawing helpers by painting on small in-memory CDC surfaces and
 * reading pixels, text extents and rectangles back. They cover the focus frame with its patterns,
 * the shortening of text to a pixel width, and the loading, fitting and drawing of a picture. A
 * new surface is expected to be white, so an unpainted pixel compares equal to kWhite. Most tests
 * run a table of cases through one loop, and each test builds its own surface, so nothing carries
 * over from one to the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ellipsize_text.h"
#include "focus_frame.h"
#include "picture_bitmap.h"
#include "resource_files.h"
#include "testing/test_support.h"

using namespace kelva::foundation;
using kelva::foundation::testing::ResourceFile;
using kelva::ui::CDC;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST(FocusFrameTest, SolidDottedAndUnknownPatterns) {
    {
        CDC dc(20, 20);
        // Width 2 from a left edge of 2 covers columns 2 and 3, so column 4 is the first one left
        // white. The far edge of 18 is exclusive, so the last painted pixel is 17.
        DrawFocusFrame(dc, 2, 2, 18, 18, kRed, 2, kFocusSolid);
        EXPECT_EQ(dc.GetPixel(2, 10), kRed);
        EXPECT_EQ(dc.GetPixel(3, 10), kRed);
        EXPECT_EQ(dc.GetPixel(4, 10), kWhite);
        EXPECT_EQ(dc.GetPixel(17, 17), kRed);  // right and bottom excluded
        EXPECT_EQ(dc.GetPixel(18, 18), kWhite);
    }
    {
        // Dotted, width 3: dashes of three with one-pixel gaps along the
        // top, and solid 3 x 3 corners.
        CDC dc(40, 40);
        DrawFocusFrame(dc, 0, 0, 40, 40, kRed, 3, kFocusDotted);
        std::string top;
        for (int x = 0; x < 12; ++x) top += dc.GetPixel(x, 1) == kRed ? '#' : '.';
        EXPECT_EQ(top, "###.###.###.");
        for (int x : {0, 1, 2, 37, 38, 39})
            for (int y : {0, 1, 2, 37, 38, 39}) EXPECT_EQ(dc.GetPixel(x, y), kRed) << x << "," << y;
        EXPECT_EQ(dc.GetPixel(3, 3), kWhite);  // nothing inside the frame
    }
    for (const char* pattern : {"", "波線"}) {
        // Anything else: black, dotted, one pixel, whatever was asked.
        CDC dc(20, 20);
        DrawFocusFrame(dc, 0, 0, 20, 20, kRed, 4, pattern);
        EXPECT_EQ(dc.GetPixel(1, 2), kWhite) << pattern;
        EXPECT_EQ(dc.GetPixel(2, 0), kBlack);
        EXPECT_EQ(dc.GetPixel(3, 0), kWhite);  // the one-pixel gap
        EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
        for (int i = 0; i < 20; ++i) EXPECT_NE(dc.GetPixel(i, 0), kRed);
    }
}

TEST(FocusFrameTest, HugeWidthIsBoundedByTheRectangle) {
    // A hand-edited width of two thousand million must not loop for long.
    CDC dc(10, 10);
    // A width far beyond the 10 x 10 rectangle fills it to the middle, which is why (5, 5) is red.
    DrawFocusFrame(dc, 0, 0, 10, 10, kRed, 2000000000, kFocusSolid);
    EXPECT_EQ(dc.GetPixel(5, 5), kRed);
    // This draws over the red surface from above, so black at (0, 0) can only come from the dotted
    // call.
    DrawFocusFrame(dc, 0, 0, 10, 10, kBlack, 2000000000, kFocusDotted);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
}

TEST(EllipsizeTextTest, FitsOrCutsWholeCharacters) {
    CDC dc(10, 10);
    const std::string kanji = "日本語の文章を読み上げます";  // double-byte only
    int full = dc.GetTextExtent(kanji).cx;
    // The last argument is room held back from the width: full + 5 less 5 leaves exactly the
    // text's own extent, the tightest width that still returns it uncut.
    EXPECT_EQ(EllipsizeText(dc, kanji, full + 5, 5), kanji);
    EXPECT_EQ(EllipsizeText(dc, "", 1, 100), "");
    struct Case {
        std::string text;
        int width;
    };
    // The widths force a cut in each case. The mixed string puts a single-byte letter ahead of the
    // double-byte ones, so character boundaries fall on odd offsets, and the last string ends in a
    // lead byte with no second byte.
    for (const Case& c :
         {Case{kanji, full / 2}, Case{kanji, 1}, Case{"abcdefghijklmnop", 40},
          Case{"aあいうえおかきくけこ", 50}, Case{std::string(300, 'x'), 120}, Case{"ab\x82", 1}}) {
        SCOPED_TRACE(c.text);
        std::string cut = EllipsizeText(dc, c.text, c.width, 3);
        // The shortest valid result is one byte plus the three dots. The assertion stops the test
        // here, because size() - 3 would wrap round on a shorter string.
        ASSERT_GE(cut.size(), 4u);
        ASSERT_EQ(cut.substr(cut.size() - 3), "...");
        std::string kept = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0);
        // Never half a double-byte character: count whole characters.
        size_t i = 0;
        // The ranges are the Shift_JIS lead bytes. If the cut had split a character, the last step
        // of 2 would carry i one past kept.size() and the comparison below would fail.
        while (i < kept.size()) {
            unsigned char b = kept[i];
            i += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
        }
        EXPECT_EQ(i, kept.size());
        // It fits, unless only the first character is left.
        if (kept.size() > 2) {
            EXPECT_LE(dc.GetTextExtent(kept).cx + dc.GetTextExtent("...").cx + 3, c.width);
        }
    }
    // The first character always stays, a double-byte one whole.
    EXPECT_EQ(EllipsizeText(dc, kanji, 1, 0), "日...");
}

TEST(PictureBitmapTest, FitRectKeepAspect) {
    struct Case {
        RECT src, dest, want;
    };
    // In the first case 200 x 100 shrinks to 100 x 50, and the 50 spare rows are halved, giving 25
    // to 75. In the last, 10 * 1 / 3 gives a height of 3 and (10 - 3) / 2 an offset of 3, hence 13
    // to 16.
    for (const Case& c : {
             Case{{0, 0, 200, 100}, {0, 0, 100, 100}, {0, 25, 100, 75}},
             Case{{0, 0, 100, 200}, {0, 0, 100, 100}, {25, 0, 75, 100}},
             Case{{0, 0, 48, 64}, {0, 0, 60, 80}, {0, 0, 60, 80}},
             Case{{0, 0, 3, 1}, {10, 10, 20, 20}, {10, 13, 20, 16}},  // truncating divisions
         }) {
        // The function narrows its second argument in place, so it gets a copy of the constant
        // case.
        RECT d = c.dest;
        FitRectKeepAspect(c.src, d);
        EXPECT_EQ(d.left, c.want.left);
        EXPECT_EQ(d.top, c.want.top);
        EXPECT_EQ(d.right, c.want.right);
        EXPECT_EQ(d.bottom, c.want.bottom);
    }
}

TEST(PictureBitmapTest, LoadsDrawsAndRefuses) {
    kelva::testing::TempFolder tmp("picture");
    CPictureBitmap p;
    // A flat 48 x 64 face.
    std::string file = ResourceFile("bitmap_482.png");
    ASSERT_TRUE(p.LoadFromFile(file));
    EXPECT_TRUE(p.IsLoaded());
    EXPECT_EQ(p.GetRect().right, 48);
    EXPECT_EQ(p.GetRect().bottom, 64);
    CDC dc(100, 100);
    RECT dest{0, 0, 100, 100};
    // The 48 x 64 picture scaled to a height of 100 is 75 wide, and half of the spare 25 truncates
    // to 12. Columns 10 and 90 therefore stay white on either side.
    EXPECT_TRUE(p.Draw(dc, &dest, nullptr, true));  // narrowed to (12, 0)-(87, 100)
    EXPECT_EQ(dc.GetPixel(10, 50), kWhite);
    EXPECT_EQ(dc.GetPixel(20, 30), RGB(160, 200, 240));
    EXPECT_EQ(dc.GetPixel(90, 50), kWhite);
    CDC plain(100, 100);
    EXPECT_TRUE(p.Draw(plain));  // unscaled at the origin
    EXPECT_EQ(plain.GetPixel(20, 30), RGB(160, 200, 240));
    EXPECT_EQ(plain.GetPixel(60, 30), kWhite);

    std::string empty = tmp.Path() + "/empty.jpg";
    std::ofstream(empty).close();
    std::string junk = tmp.Path() + "/junk.jpg";
    std::ofstream(junk) << "not a picture";
    struct Case {
        std::string path;
        std::string keptPath;
    };
    // The first case follows a successful load, so it also shows that a failed load drops the
    // earlier picture. Only the file that exists and has content leaves its path behind, although
    // it fails to decode as well.
    for (const Case& c :
         {Case{"", ""}, Case{tmp.Path() + "/missing.jpg", ""}, Case{empty, ""}, Case{junk, junk}}) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(p.LoadFromFile(c.path));
        EXPECT_FALSE(p.IsLoaded());
        EXPECT_EQ(p.GetPath(), c.keptPath);
        EXPECT_EQ(p.GetRect().right, 0);
        EXPECT_FALSE(p.Draw(dc));
    }
}

}  // namespace
