// The URL entry dialog's rules without a display: where its keys lie, what
// each does, how the scan mark moves, and the history file it writes.
#include "input/url_entry_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "testing/test_support.h"

namespace kelva::input {
namespace {

// Each expected rectangle follows from a key pitch of 94 (85 wide, 9 apart) and a row pitch of 46
// (43 high, 3 apart). Key 10 is the fourth of the second row, so its left is 12 + 3 * 94 = 294 and
// its top 100 + 46 = 146.
TEST(UrlEntryKeysTest, KeysLieInTheirRowsWithTheCommandKeysBelow) {
    const auto& table = UrlKeyTable();
    ASSERT_EQ(table.size(), static_cast<size_t>(kUrlKeyCount));
    // The 100 is only a sample top for the parts area. It shifts every top and bottom expected
    // below and no left or right.
    const std::vector<RECT> r = UrlKeyRects(100);
    ASSERT_EQ(r.size(), table.size());
    struct Case {
        int index;
        const char* caption;
        RECT rect;
    };
    for (const Case& c : {Case{0, "http://", {12, 100, 97, 143}},
                          Case{1, "www.", {106, 100, 191, 143}},
                          Case{6, ".org", {576, 100, 661, 143}},
                          Case{7, ".net", {12, 146, 97, 189}},
                          Case{10, ".co.jp", {294, 146, 379, 189}},
                          Case{14, ".ne.jp", {12, 192, 97, 235}},
                          Case{17, ".htm", {294, 192, 379, 235}},
                          Case{18, "書き込む", {190, 311, 315, 354}},
                          Case{19, "戻る", {369, 311, 494, 354}},
                          Case{20, "ｷｰﾎﾞｰﾄﾞ", {594, 305, 670, 354}}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_STREQ(table[c.index].caption, c.caption);
        EXPECT_EQ(r[c.index].left, c.rect.left);
        EXPECT_EQ(r[c.index].top, c.rect.top);
        EXPECT_EQ(r[c.index].right, c.rect.right);
        EXPECT_EQ(r[c.index].bottom, c.rect.bottom);
    }
    EXPECT_STREQ(table[4].bitmap, "Button/URL/url_wavemark.bmp");
    EXPECT_STREQ(table[18].hiraganaBitmap, "Button/URL/url_hi_kakikomu.bmp");
    // The last three keys are known by their place.
    EXPECT_EQ(UrlKeyActionAt(0, kUrlKeyCount), UrlKeyAction::InsertPart);
    EXPECT_EQ(UrlKeyActionAt(17, kUrlKeyCount), UrlKeyAction::InsertPart);
    EXPECT_EQ(UrlKeyActionAt(18, kUrlKeyCount), UrlKeyAction::Write);
    EXPECT_EQ(UrlKeyActionAt(19, kUrlKeyCount), UrlKeyAction::Back);
    EXPECT_EQ(UrlKeyActionAt(20, kUrlKeyCount), UrlKeyAction::Keyboard);
}

// With no mark (-1), Tab enters at the first key and Shift+Tab at the last; from a marked key the
// step is one place, round either end.
TEST(UrlEntryKeysTest, TheScanMarkWrapsBothWays) {
    struct Case {
        int from;
        bool back;
        int to;
    };
    for (const Case& c : {Case{-1, false, 0}, Case{-1, true, 20}, Case{0, false, 1},
                          Case{20, false, 0}, Case{0, true, 20}, Case{5, true, 4}})
        EXPECT_EQ(NextUrlScanIndex(c.from, kUrlKeyCount, c.back), c.to) << c.from;
    // With no keys there is nothing to mark, so the answer stays -1 instead of reaching a modulo
    // by zero.
    EXPECT_EQ(NextUrlScanIndex(-1, 0, false), -1);
}

// CR and LF are dropped one by one, paired or alone and in either order, with nothing put in their
// place, so input of line ends alone becomes empty.
TEST(UrlEntryKeysTest, KeyboardTextBecomesOneLine) {
    EXPECT_EQ(OneLineAddress("http://a\r\n.jp\n/\rx"), "http://a.jp/x");
    EXPECT_EQ(OneLineAddress("\r\n"), "");
}

TEST(UrlEntryKeysTest, TheHistoryFilePutsTheNewAddressFirstOnce) {
    std::vector<std::string> loaded;
    for (int i = 0; i < 100; ++i) loaded.push_back("http://h" + std::to_string(i) + "/");
    // A history of 100 without the address: 101 lines, the new one first.
    std::string text = UrlHistoryFileText("http://new/", loaded);
    std::vector<std::string> lines;
    // Splitting strictly at CR LF also proves that the last line is terminated. The assertion must
    // stop the loop: npos + 2 wraps round to 1, and the search would start over without end.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0], "http://new/");
    EXPECT_EQ(lines[100], "http://h99/");
    // The same address is not kept twice; one that differs in case is.
    EXPECT_EQ(UrlHistoryFileText("http://b/", {"http://a/", "http://b/", "HTTP://B/"}),
              "http://b/\r\nhttp://a/\r\nHTTP://B/\r\n");
}

TEST(UrlEntryKeysTest, TheHistoryIsReadAtMostAHundredLinesAndSavedWhole) {
    kelva::testing::PrivateRuntimeFolder runtime;
    kelva::testing::TempFolder folder("url-history");
    // The old entry shows that loading empties the caller's list even when the file is missing,
    // which counts as success.
    std::vector<std::string> history{"stale"};
    std::error_code ec;
    EXPECT_TRUE(LoadUrlHistory(folder.File("InputURL.dat"), history, ec));
    EXPECT_TRUE(history.empty());

    std::string file;
    // Even entries end in LF and odd ones in CR LF, so reading back "u1" and "u99" exactly shows
    // that the CR does not stay in the entry.
    for (int i = 0; i < 150; ++i) file += "u" + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    const std::string path = folder.Write("InputURL.dat", file);
    ASSERT_TRUE(LoadUrlHistory(path, history, ec));
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history[1], "u1");
    EXPECT_EQ(history[99], "u99");

    // The file now holds u5, u0 to u4, then u6 to u99: still 100 lines, because u5 moved instead
    // of being added. Entries after its old place keep their index, hence "u6" at 6.
    ASSERT_TRUE(SaveUrlHistory(path, "u5", history, ec));
    ASSERT_TRUE(LoadUrlHistory(path, history, ec));
    EXPECT_EQ(history.size(), 100u);
    EXPECT_EQ(history[0], "u5");
    EXPECT_EQ(history[6], "u6");

    // A folder in the file's place cannot be read nor replaced.
    ASSERT_TRUE(platform::MakeFolder(folder.File("dir.dat")));
    EXPECT_FALSE(LoadUrlHistory(folder.File("dir.dat"), history, ec));
    EXPECT_TRUE(ec);
    // Here the parent folders do not exist, so the save has nowhere to put the file and must
    // report failure.
    EXPECT_FALSE(SaveUrlHistory(folder.File("no/such/InputURL.dat"), "x", {}, ec));
}

}  // namespace
}  // namespace kelva::input
