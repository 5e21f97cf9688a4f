// The rules of the favourites dialog and of its add, save and name-entry
// dialogs, without windows: the tree's items, the screens of four pages,
// the per-screen selection masks, the buttons they enable, paging, what
// "見る", "削除", renaming and the group commands do to the store, the
// name checks and the storing of a page with its thumbnail. The dialogs
// on the window layer (favorite_dlg) show what this says.
//
// Tree items: item 0 is the root group; item i (i >= 1) is the i-th user
// group in list order. A group is found by its item, never by its shown
// text, so two groups whose names read alike stay apart.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/favorite_list.h"

namespace kelva::dialogs {

// Control ids of the favourites dialogs.
inline constexpr int kFavPrevId = 2241;
inline constexpr int kFavNextId = 2242;
inline constexpr int kFavIndicatorId = 2243;
inline constexpr int kFavPageButtonId = 2244;  // 2244-2247
inline constexpr int kFavThumbnailId = 2252;
inline constexpr int kFavNameEditId = 2253;
inline constexpr int kFavAddId = 2254;
inline constexpr int kFavDeleteId = 2255;
inline constexpr int kFavViewId = 2256;
inline constexpr int kFavKeyboardId = 2257;
inline constexpr int kFavTreeId = 2258;
inline constexpr int kFavNewGroupId = 2240;
inline constexpr int kFavLabelId = 2264;
inline constexpr int kFavGroupEditId = 2265;
inline constexpr int kFavCloseId = 2;  // IDCANCEL
// Context-menu commands.
inline constexpr int kFavMenuRenameGroup = 130;
inline constexpr int kFavMenuDeleteGroup = 131;
inline constexpr int kFavMenuNewGroup = 133;
inline constexpr int kFavMenuRenameRoot = 134;

inline constexpr int kFavoritePagesPerScreen = 4;
// Page and group names: at most 40 bytes (20 double-byte characters).
inline constexpr size_t kFavoriteNameMaxBytes = 40;

// The texts the dialogs show (CP932).
inline constexpr char kFavDeleteAsk[] = "削除してよろしいですか？";
inline constexpr char kFavPageNameEmpty[] = "ページ名を入力して下さい。";
inline constexpr char kFavPageNameLong[] = "ページ名は、全角で２０文字以内です。";
inline constexpr char kFavGroupNameEmpty[] = "グループ名を入力して下さい。";
inline constexpr char kFavGroupNameLong[] = "グループ名は、全角で２０文字以内です。";
inline constexpr char kFavGroupNameTaken[] = "グループ名「%s」は既に存在します。";
inline constexpr char kFavReplaceAsk[] =
    "ページ名「%s」は、グループ「%s」に既に存在します。置き換えますか？";

// Screens of four for n pages: their count (at least 1) and the number of
// pages on the last one.
struct FavoriteScreens {
    int32_t count = 1;
    int32_t last = 0;
};
FavoriteScreens CountFavoriteScreens(int32_t pages);

// What the buttons are for a screen's selection mask, and which control
// takes the focus next.
struct FavoriteButtons {
    bool view = false;
    bool remove = false;
    bool add = true;
    int focusId = kFavCloseId;
};
FavoriteButtons FavoriteButtonsFor(uint32_t mask);

// A Tab on a tree becomes an arrow so that Tab walks the groups.
enum class TreeTabKey { Tab, Up, Down };
TreeTabKey TranslateTreeTab(bool shift, bool rootSelected, bool rootExpandedWithChild,
                            bool hasNextSibling);

// A name as typed, checked: control characters removed, then empty, more
// than 40 bytes, or (groups only) a user group that already shows as it.
enum class NameCheck { Ok, Empty, TooLong, Taken };
NameCheck CheckFavoriteName(std::string& text);
NameCheck CheckNewGroupName(std::string& text, const CFavoriteList& list, int32_t hiraganaFlag);
// The text of a NameCheck that failed, for a page or a group name.
std::string NameCheckMessage(NameCheck check, bool group, const std::string& name);

// Text from the software keyboard for a one-line edit: every "\r\n", then
// every "\n", removed.
std::string StripKeyboardLineBreaks(std::string text);

// Printf-style "%s" substitution of CP932 texts (no other conversions).
std::string FormatFavoriteText(const char* format, const std::vector<std::string>& args);

// The page last opened with "見る", for the program's lifetime.
FAVORITE_PAGE& LastViewedFavorite();

// Stores a page into a group: new (a new page id, the thumbnail copied
// under its own file name) or, when replace is set and the group holds a
// page of that name, over that page (its name, id, position and thumbnail
// file name stay; the URL and the picture are new). page.thumbnail is the
// path of the thumbnail made for the page; a thumbnail that cannot be
// copied leaves the page without a picture. Writes "LikePage.dat".
bool StoreFavoritePage(CFavoriteList& list, const std::string& folder, int32_t group,
                       FAVORITE_PAGE page, bool replace, int32_t hiraganaFlag);

class CFavoritePresenter {
  public:
    CFavoritePresenter(CFavoriteList& list, std::string folder, int32_t hiraganaFlag);

    // The tree's captions: the root first, then the user groups; empty
    // when the list has no root group.
    std::vector<std::string> TreeCaptions() const;
    int32_t GroupOfItem(int item) const;
    int ItemOfGroup(int32_t group) const;

    // Shows the group of a tree item at screen 1, selections dropped.
    void ShowItem(int item);
    int CurrentItem() const { return m_item; }
    int32_t CurrentGroup() const { return m_group; }
    int Screen() const { return m_screen; }
    int ScreenCount() const { return m_screens.count; }
    std::string Indicator() const;
    bool PrevEnabled() const { return m_screen > 1; }
    bool NextEnabled() const { return m_screen < m_screens.count; }
    // The page on button k (0-3) of the current screen, or null.
    const FAVORITE_PAGE* PageOnButton(int k) const;
    int PageIndexOnButton(int k) const;
    uint32_t Mask() const;
    FavoriteButtons Buttons() const { return FavoriteButtonsFor(Mask()); }

    // A page button pressed: its selection toggled (an empty button: nothing).
    void TogglePage(int k);
    void NextScreen();
    void PrevScreen();
    void GoToScreen(int n);

    // "見る" with exactly one page selected: its URL, remembered as the
    // last viewed page. False otherwise.
    bool View(std::string& url);
    // "削除": deletes the current screen's selected pages, writes the
    // file, shows the group again at the same screen (or the last one
    // left). Returns the control to focus: "閉じる" when the group is
    // empty, else a page button.
    int DeleteSelected();
    // Shows the group and screen of the last viewed page, when the list
    // still holds it (no page selected). False: nothing changed.
    bool ShowLastViewed();

    // Renaming the item's group to text. Returns the item to select, or
    // -1 when nothing changed; message gets a text to show, if any.
    int Rename(int item, std::string text, std::string& message);
    // A new user group of a checked name: appended and "LikeGroup.dat"
    // written. Returns its item, or -1 with the check's message.
    int AddGroup(std::string text, std::string& message);
    // Deletes the item's user group with its pages and thumbnails; returns
    // the item to select (the group that followed it, else the root).
    int DeleteGroup(int item);
    // The add flow's preselected group: the item's.
    void SetTargetFromItem(int item);
    int TargetItem() const;

    CFavoriteList& List() { return m_list; }
    const std::string& Folder() const { return m_folder; }
    int32_t Flag() const { return m_flag; }
    void SetFlag(int32_t hiraganaFlag) { m_flag = hiraganaFlag; }

  private:
    void ShowScreenRange();

    CFavoriteList& m_list;
    std::string m_folder;
    int32_t m_flag;
    int m_item = -1;
    int32_t m_group = -1;
    int m_screen = 0;
    FavoriteScreens m_screens;
    std::vector<uint32_t> m_masks;
};

}  // namespace kelva::dialogs
