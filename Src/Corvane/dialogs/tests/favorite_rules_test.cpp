// The favourites dialogs' rules without windows: screens of four, masks,
// buttons, the Tab on the tree, name checks, deleting, renaming, the last
// viewed page and storing a page with its thumbnail.
#include "dialogs/favorite_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/file_io.h"
#include "favorite_folder_fixture.h"
#include "testing/test_support.h"

namespace kelva::dialogs {
namespace {

// last is the number of pages on the last screen, so a full screen gives 4 and not a remainder of
// 0: 8 pages make 2 screens with last 4, 9 make 3 with last 1. With no pages there is still one
// screen.
TEST(FavoriteRules, ScreensOfFour) {
    struct Case {
        int pages, count, last;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {3, 1, 3}, {4, 1, 4}, {5, 2, 1}, {8, 2, 4}, {9, 3, 1}};
    for (const Case& c : cases) {
        FavoriteScreens s = CountFavoriteScreens(c.pages);
        EXPECT_EQ(s.count, c.count) << c.pages;
        EXPECT_EQ(s.last, c.last) << c.pages;
    }
}

// Each set bit of the mask is one selected button. One bit (1 or 8) allows viewing and puts the
// focus there; several bits (3 or 15) still allow deleting but not viewing; no bit sends the focus
// to the close button.
TEST(FavoriteRules, ButtonsFollowTheMask) {
    struct Case {
        uint32_t mask;
        bool view, remove;
        int focus;
    } cases[] = {{0, false, false, kFavCloseId}, {1, true, true, kFavViewId},
                 {8, true, true, kFavViewId},    {3, false, true, kFavDeleteId},
                 {15, false, true, kFavDeleteId}};
    for (const Case& c : cases) {
        FavoriteButtons b = FavoriteButtonsFor(c.mask);
        EXPECT_EQ(b.view, c.view) << c.mask;
        EXPECT_EQ(b.remove, c.remove) << c.mask;
        EXPECT_EQ(b.focusId, c.focus) << c.mask;
        EXPECT_TRUE(b.add) << "追加 works with nothing selected, also on an empty store";
    }
}

// With Shift a group moves Up and the root keeps the Tab. Without it the root looks only at
// whether it is open with a child, and a group only at whether a sibling follows: the last row
// stays a Tab although the root is open.
TEST(FavoriteRules, TabOnTheTreeWalksTheGroups) {
    using K = TreeTabKey;
    struct Case {
        bool shift, root, rootOpenWithChild, nextSibling;
        K key;
    } cases[] = {
        {true, false, true, true, K::Up},    {true, true, true, true, K::Tab},
        {false, true, true, false, K::Down}, {false, true, false, false, K::Tab},
        {false, false, true, true, K::Down}, {false, false, true, false, K::Tab},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateTreeTab(c.shift, c.root, c.rootOpenWithChild, c.nextSibling), c.key);
}

// Twenty kana pass, and the same text with one more ASCII letter is too long. Blanks count as a
// name, while a text of nothing but control characters is Empty, because the check judges what is
// left once they are removed.
TEST(FavoriteRules, NamesAreCheckedAfterControlCharactersGo) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "あ";
    struct Case {
        std::string in, out;
        NameCheck check;
    } cases[] = {
        {twenty, twenty, NameCheck::Ok},
        {twenty + "a", twenty + "a", NameCheck::TooLong},
        {"  ", "  ", NameCheck::Ok},
        {"\x01\t\x7f", "", NameCheck::Empty},
        {"a\tb", "ab", NameCheck::Ok},
    };
    for (const Case& c : cases) {
        // CheckFavoriteName edits its argument in place, so each row works on a copy. A name that
        // is too long is reported but not shortened.
        std::string text = c.in;
        EXPECT_EQ(CheckFavoriteName(text), c.check) << c.in;
        EXPECT_EQ(text, c.out);
    }
    EXPECT_EQ(NameCheckMessage(NameCheck::TooLong, false, ""), kFavPageNameLong);
    EXPECT_EQ(NameCheckMessage(NameCheck::Empty, true, ""), kFavGroupNameEmpty);
    EXPECT_EQ(NameCheckMessage(NameCheck::Taken, true, "X"), "グループ名「X」は既に存在します。");
    // CR LF and a lone LF go, but a CR with no LF after it stays.
    EXPECT_EQ(StripKeyboardLineBreaks("a\r\nb\nc\rd"), "abc\rd");
}

class FavoritePresenterTest : public ::testing::Test, protected FavoriteFolderFixture {
  protected:
    void SetUp() override {
        list.SetMessageFunction([this](const std::string& text, int32_t) { messages.push_back(text); });
        ASSERT_TRUE(list.Load(folder, 0));  // the four default groups
        // The last viewed page is kept outside the presenter and would carry over from one test to
        // the next.
        LastViewedFavorite() = {};
    }
    void AddPages(int group, int n) {
        for (int i = 0; i < n; ++i) {
            FAVORITE_PAGE p;
            p.groupId = list.Groups()[group].id;
            p.pageId = list.NewPageId();
            char name[16];
            std::snprintf(name, sizeof name, "p%02d", i + 1);
            p.name = name;
            p.url = std::string("http://example.com/") + name;
            p.thumbnail = p.pageId + ".JPG";
            std::error_code ec;
            platform::ReplaceFile(folder + p.thumbnail, "jpeg", ec);
            list.AddPage(p);
        }
        ASSERT_TRUE(list.SavePages(folder, 0));
    }

    CFavoriteList list;
    // Must stay below list, since members are built in declaration order. The presenter exists
    // before SetUp loads the groups, so it has to read them from the list when asked.
    CFavoritePresenter presenter{list, folder, 0};
    std::vector<std::string> messages;
};

TEST_F(FavoritePresenterTest, AnEmptyGroupShowsOneBlankScreen) {
    presenter.ShowItem(2);
    EXPECT_EQ(presenter.Indicator(), "1/1.");
    EXPECT_FALSE(presenter.PrevEnabled());
    EXPECT_FALSE(presenter.NextEnabled());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(presenter.PageOnButton(k), nullptr);
    presenter.TogglePage(0);  // a blank button selects nothing
    EXPECT_EQ(presenter.Mask(), 0u);
}

// The mask belongs to a screen, not to the group. Buttons 0 and 3 give mask 9, which bars viewing;
// toggling 3 again leaves 1. The second screen has its own mask 0, going back finds the 1 again,
// and a visit to another group clears it.
TEST_F(FavoritePresenterTest, SelectionsSurvivePagingAndAreDroppedWithTheGroup) {
    AddPages(1, 5);
    presenter.ShowItem(1);
    EXPECT_EQ(presenter.Indicator(), "1/2.");
    presenter.TogglePage(0);
    presenter.TogglePage(3);
    EXPECT_FALSE(presenter.Buttons().view);
    EXPECT_TRUE(presenter.Buttons().remove);
    presenter.TogglePage(3);
    EXPECT_TRUE(presenter.Buttons().view);
    presenter.NextScreen();
    EXPECT_EQ(presenter.Indicator(), "2/2.");
    EXPECT_EQ(presenter.Mask(), 0u);
    EXPECT_EQ(presenter.PageOnButton(0)->name, "p05");
    EXPECT_EQ(presenter.PageOnButton(1), nullptr);
    EXPECT_FALSE(presenter.NextEnabled());
    presenter.PrevScreen();
    EXPECT_EQ(presenter.Mask(), 1u);
    presenter.ShowItem(0);
    presenter.ShowItem(1);
    EXPECT_EQ(presenter.Mask(), 0u);
}

// DeleteSelected returns the id of the control that gets the focus. Of six pages p05 and p06 are
// on the second screen; with both gone that screen no longer exists, so the first is shown with
// the focus on its first button.
TEST_F(FavoritePresenterTest, DeletingTheLastScreensPagesShowsWhatIsLeft) {
    AddPages(1, 6);
    presenter.ShowItem(1);
    presenter.NextScreen();
    presenter.TogglePage(0);
    presenter.TogglePage(1);
    EXPECT_EQ(presenter.DeleteSelected(), kFavPageButtonId);
    EXPECT_EQ(presenter.Indicator(), "1/1.");
    EXPECT_EQ(list.Groups()[1].PageCount(), 4);
    EXPECT_FALSE(platform::PathExists(folder + "00000005.JPG"));
    // One of three on a screen: the focus goes to the last button left.
    presenter.TogglePage(3);
    // p04 was on button 3, so p01 to p03 remain and button 2 is the last that still has a page.
    EXPECT_EQ(presenter.DeleteSelected(), kFavPageButtonId + 2);
    for (int k = 0; k < 3; ++k) presenter.TogglePage(k);
    EXPECT_EQ(presenter.DeleteSelected(), kFavCloseId);
    CFavoriteList again;
    ASSERT_TRUE(again.Load(folder, 0));
    EXPECT_EQ(again.Groups()[1].PageCount(), 0);
}

// The sixth page has index 5, so it is on screen 5 / 4 = 1, shown as 2/2, at button 5 % 4 = 1. A
// second presenter on the same list gets the group and screen back, but not the selection.
TEST_F(FavoritePresenterTest, TheSixthPageViewedIsShownAgainAtScreenTwo) {
    AddPages(3, 6);
    presenter.ShowItem(3);
    presenter.NextScreen();
    presenter.TogglePage(1);
    std::string url;
    ASSERT_TRUE(presenter.View(url));
    EXPECT_EQ(url, "http://example.com/p06");
    CFavoritePresenter next{list, folder, 0};
    ASSERT_TRUE(next.ShowLastViewed());
    EXPECT_EQ(next.CurrentItem(), 3);
    EXPECT_EQ(next.Indicator(), "2/2.");
    EXPECT_EQ(next.Mask(), 0u);
    // Once the page is gone nothing is restored.
    list.Groups()[3].pages.pop_back();
    CFavoritePresenter third{list, folder, 0};
    EXPECT_FALSE(third.ShowLastViewed());
}

// Rename and AddGroup return the item concerned, or -1 with the reason in message. DeleteGroup
// returns the item to go to next.
TEST_F(FavoritePresenterTest, GroupsAreRenamedCreatedAndDeletedByTheirItem) {
    std::string message;
    // Another group's name is refused; the root's name is fine for a group.
    EXPECT_EQ(presenter.Rename(1, "お気に入り　その２", message), -1);
    EXPECT_EQ(message, "グループ名「お気に入り　その２」は既に存在します。");
    EXPECT_EQ(presenter.Rename(1, "お気に入り", message), 1);
    EXPECT_EQ(list.Groups()[1].name, "お気に入り");
    EXPECT_EQ(presenter.Rename(0, std::string(41, 'x'), message), -1);
    EXPECT_EQ(message, kFavGroupNameLong);
    EXPECT_EQ(presenter.Rename(0, "ホーム\x01", message), 0);
    EXPECT_EQ(list.Groups()[0].name, "ホーム");

    EXPECT_EQ(presenter.AddGroup("お気に入り　その３", message), -1);
    EXPECT_EQ(message, "グループ名「お気に入り　その３」は既に存在します。");
    EXPECT_EQ(presenter.AddGroup("旅", message), 4);
    EXPECT_EQ(presenter.TreeCaptions().back(), "旅");
    // Two groups that show alike stay apart: the item decides.
    list.Groups()[2].name = "旅";
    // The page tells the two groups named 旅 apart: if item 4 were looked up by its name, group 2
    // could go instead.
    AddPages(2, 1);
    EXPECT_EQ(presenter.DeleteGroup(4), 0);  // the last item: the root is next
    EXPECT_EQ(list.GroupCount(), 4);
    EXPECT_EQ(list.Groups()[2].PageCount(), 1);
    EXPECT_EQ(presenter.DeleteGroup(1), 1);  // the follower takes its place
    // A group file that cannot be written changes nothing shown.
    platform::FailNthFileWrite(1);
    // The failing write is armed anew for each of the two calls, and neither 海 nor 山 may stay
    // behind in the list.
    EXPECT_EQ(presenter.AddGroup("海", message), -1);
    platform::FailNthFileWrite(1);
    EXPECT_EQ(presenter.Rename(1, "山", message), -1);
    platform::FailNthFileWrite(0);
    EXPECT_EQ(presenter.TreeCaptions(), (std::vector<std::string>{"ホーム", "旅", "お気に入り　その３"}));
    CFavoriteList again;
    ASSERT_TRUE(again.Load(folder, 0));
    ASSERT_EQ(again.GroupCount(), 3);
    EXPECT_EQ(again.Groups()[0].name, "ホーム");
    EXPECT_EQ(again.Groups()[1].name, "旅");
}

TEST_F(FavoritePresenterTest, APageIsStoredNewOrOverTheOneOfItsName) {
    kelva::testing::TempFolder temp{"thumbs"};
    const std::string shot1 = temp.Path() + "/100_1.JPG", shot2 = temp.Path() + "/200_2.JPG";
    std::error_code ec;
    platform::ReplaceFile(shot1, "first", ec);
    platform::ReplaceFile(shot2, "second", ec);
    ASSERT_TRUE(StoreFavoritePage(list, folder, 2, {"", "", "Top", "http://a/", shot1}, false, 0));
    // A copy, not a reference, because the next store overwrites this very element and the old
    // page id is needed for comparison.
    const FAVORITE_PAGE stored = list.Groups()[2].pages[0];
    EXPECT_EQ(stored.thumbnail, "100_1.JPG");
    EXPECT_EQ(*platform::ReadWholeFile(folder + "100_1.JPG", ec), "first");

    EXPECT_EQ(list.FindPageIndexByName(2, "Top"), 0);
    // Replacing keeps the page's id and picture file name and overwrites the contents: 100_1.JPG
    // now holds the second picture, and no 200_2.JPG appears.
    ASSERT_TRUE(StoreFavoritePage(list, folder, 2, {"", "", "Top", "http://b/", shot2}, true, 0));
    ASSERT_EQ(list.Groups()[2].PageCount(), 1);
    const FAVORITE_PAGE& replaced = list.Groups()[2].pages[0];
    EXPECT_EQ(replaced.pageId, stored.pageId);
    EXPECT_EQ(replaced.thumbnail, "100_1.JPG");
    EXPECT_EQ(replaced.url, "http://b/");
    EXPECT_EQ(*platform::ReadWholeFile(folder + "100_1.JPG", ec), "second");
    EXPECT_FALSE(platform::PathExists(folder + "200_2.JPG"));

    // A tampered stored name never leads the copy outside the folder.
    list.Groups()[2].pages[0].thumbnail = "../outside.JPG";
    ASSERT_TRUE(StoreFavoritePage(list, folder, 2, {"", "", "Top", "http://c/", shot2}, true, 0));
    EXPECT_FALSE(platform::PathExists(files.Path() + "/../outside.JPG"));
    // Instead of the stored name the page takes the file name of the new picture.
    EXPECT_EQ(list.Groups()[2].pages[0].thumbnail, "200_2.JPG");
    // A picture that cannot be copied leaves the page stored all the same.
    ASSERT_TRUE(StoreFavoritePage(list, folder, 0, {"", "", "N", "http://d/", temp.Path() + "/none.JPG"},
                                  false, 0));
    CFavoriteList again;
    ASSERT_TRUE(again.Load(folder, 0));
    EXPECT_EQ(again.Groups()[0].PageCount(), 1);
    EXPECT_EQ(again.Groups()[2].pages[0].url, "http://c/");
}

}  // namespace
}  // namespace kelva::dialogs
