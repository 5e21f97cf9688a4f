/*
 * Turns tree items, page buttons and typed names into changes to the shared favourites list, and
 * works out what the dialogs show afterwards. The presenter holds the shown item, its group index,
 * a screen number counted from 1 and one selection mask per screen. ShowItem rebuilds all of these
 * together; paging, toggling, viewing and deleting then work from them. Because the group index
 * and screen count are taken at that moment, ShowItem has to run again once groups or pages
 * change. Renaming and adding a group write the file at once and undo the change in memory if the
 * write fails.
 */
#include "dialogs/favorite_rules.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "foundation/logs.h"
#include "platform/file_io.h"

namespace kelva::dialogs {

// Up to three pages fit one screen and skip the division, so an empty group still gets one screen,
// with 0 pages on it. 9 pages give 9 / 4 = 2 full screens and a remainder of 1, so count 3 and
// last 1. 8 pages leave no remainder: count stays 2 and last becomes 4, not 0.
FavoriteScreens CountFavoriteScreens(int32_t pages) {
    FavoriteScreens s;
    if (pages > 3) {
        s.count = pages / kFavoritePagesPerScreen;
        s.last = pages % kFavoritePagesPerScreen;
        if (s.last > 0)
            ++s.count;
        else
            s.last = kFavoritePagesPerScreen;
    } else {
        s.count = 1;
        s.last = pages < 0 ? 0 : pages;
    }
    return s;
}

FavoriteButtons FavoriteButtonsFor(uint32_t mask) {
    FavoriteButtons b;
    mask &= 0xF;
    // With nothing selected the defaults stand: no viewing, no removing, focus on the close
    // button.
    if (mask == 0) return b;
    // Subtracting 1 and masking clears the lowest set bit, so zero is left only when a single page
    // is selected: 0100 & 0011 is 0, while 0110 & 0101 leaves 0100.
    const bool one = (mask & (mask - 1)) == 0;
    b.remove = true;
    b.view = one;
    b.focusId = one ? kFavViewId : kFavDeleteId;
    return b;
}

// Tab goes down from an expanded root or from a group with a sibling after it, and Shift+Tab goes
// up from a group. At either end the key stays a Tab, so the focus can leave the tree.
TreeTabKey TranslateTreeTab(bool shift, bool rootSelected, bool rootExpandedWithChild,
                            bool hasNextSibling) {
    if (shift) return rootSelected ? TreeTabKey::Tab : TreeTabKey::Up;
    if (rootSelected) return rootExpandedWithChild ? TreeTabKey::Down : TreeTabKey::Tab;
    return hasNextSibling ? TreeTabKey::Down : TreeTabKey::Tab;
}

// Edits the caller's text in place, even when the check fails. Control characters go first, so a
// name made only of them counts as Empty, and the length is measured on what is left: 40 bytes
// pass, 41 do not.
NameCheck CheckFavoriteName(std::string& text) {
    CFavoriteList::RemoveControlChars(text);
    if (text.empty()) return NameCheck::Empty;
    if (text.size() > kFavoriteNameMaxBytes) return NameCheck::TooLong;
    return NameCheck::Ok;
}

NameCheck CheckNewGroupName(std::string& text, const CFavoriteList& list, int32_t hiraganaFlag) {
    NameCheck check = CheckFavoriteName(text);
    if (check != NameCheck::Ok) return check;
    return list.FindGroupByDisplayName(text, hiraganaFlag) >= 0 ? NameCheck::Taken : NameCheck::Ok;
}

std::string NameCheckMessage(NameCheck check, bool group, const std::string& name) {
    switch (check) {
        case NameCheck::Empty:
            return group ? kFavGroupNameEmpty : kFavPageNameEmpty;
        case NameCheck::TooLong:
            return group ? kFavGroupNameLong : kFavPageNameLong;
        case NameCheck::Taken:
            return FormatFavoriteText(kFavGroupNameTaken, {name});
        case NameCheck::Ok:
            break;
    }
    return {};
}

std::string StripKeyboardLineBreaks(std::string text) {
    // Each search starts again at the front, so a pair that closes up after an erase is caught
    // too: "\r\r\n\n" becomes "\r\n", then nothing. The pairs must go before the single "\n", or
    // their "\r" would stay behind. A lone "\r" is kept.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 2);
    std::erase(text, '\n');
    return text;
}

// Arguments are used in order. A "%s" with no argument left produces nothing, spare arguments are
// ignored, and a "%s" inside an argument is copied as it is. Scanning byte by byte is sound for
// CP932, since '%' is never the second byte of a character.
std::string FormatFavoriteText(const char* format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < args.size()) out += args[next++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// One object shared by every presenter, which is how ShowLastViewed can find a page that was
// opened from an earlier dialog.
FAVORITE_PAGE& LastViewedFavorite() {
    static FAVORITE_PAGE page;
    return page;
}

namespace {

std::string BareFileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the thumbnail into the favourites folder under name; a name that
// would leave the folder, or a copy that fails, leaves the page without a
// picture.
void CopyThumbnail(const std::string& from, const std::string& folder, const std::string& name) {
    if (!IsPlainThumbnailName(name)) return;
    std::error_code ec;
    auto bytes = platform::ReadWholeFile(from, ec);
    if (!bytes) return;
    // Folder and name are joined without a separator, so folder has to end with a slash.
    platform::ReplaceFile(folder + name, *bytes, ec);
}

}  // namespace

bool StoreFavoritePage(CFavoriteList& list, const std::string& folder, int32_t group,
                       FAVORITE_PAGE page, bool replace, int32_t hiraganaFlag) {
    if (group < 0 || group >= list.GroupCount()) return false;
    // Kept apart because page.thumbnail is cut down to a bare file name below, while the copy
    // still needs the full path.
    const std::string source = page.thumbnail;
    FAVORITE_PAGE* existing = replace ? list.FindPageByName(group, page.name) : nullptr;
    if (existing) {
        existing->url = page.url;
        // A stored name that is no plain file name is not written over: the
        // page takes a picture of its own instead.
        if (!IsPlainThumbnailName(existing->thumbnail)) existing->thumbnail = BareFileName(source);
        CopyThumbnail(source, folder, existing->thumbnail);
    } else {
        page.thumbnail = BareFileName(source);
        CopyThumbnail(source, folder, page.thumbnail);
        // The parameter is an index, but a page records its group by id. AddPage is given no
        // group, so the id must be in the page before the call.
        page.groupId = list.Groups()[group].id;
        page.pageId = list.NewPageId();
        list.AddPage(page);
        const std::string info = "お気に入りページ情報ファイルを追加しました。(URL:" + page.url + ")";
        foundation::ReportInfo("COMN_10000005", info.c_str());
    }
    return list.SavePages(folder, hiraganaFlag);
}

// Keeps a reference to the list, which must outlive the presenter.
CFavoritePresenter::CFavoritePresenter(CFavoriteList& list, std::string folder,
                                       int32_t hiraganaFlag)
    : m_list(list), m_folder(std::move(folder)), m_flag(hiraganaFlag) {}

std::vector<std::string> CFavoritePresenter::TreeCaptions() const {
    std::vector<std::string> captions;
    const int32_t root = m_list.FindRootIndex();
    if (root < 0) return captions;
    const auto& groups = m_list.Groups();
    captions.push_back(CFavoriteList::GetDisplayText(groups[root].name, m_flag));
    for (int32_t i = 0; i < m_list.GroupCount(); ++i)
        if (i != root) captions.push_back(CFavoriteList::GetDisplayText(groups[i].name, m_flag));
    return captions;
}

// The root may stand anywhere in the list, so it is skipped while counting. With groups A, root,
// B, item 0 gives index 1, item 1 gives index 0, item 2 gives index 2 and item 3 gives -1.
int32_t CFavoritePresenter::GroupOfItem(int item) const {
    const int32_t root = m_list.FindRootIndex();
    if (root < 0 || item < 0) return -1;
    if (item == 0) return root;
    int n = 0;
    for (int32_t i = 0; i < m_list.GroupCount(); ++i)
        if (i != root && ++n == item) return i;
    return -1;
}

// Inverse of GroupOfItem: groups before the root move up by one to make room for item 0, and those
// after it keep their index. With the root at 1, group 0 is item 1 and group 2 is item 2.
int CFavoritePresenter::ItemOfGroup(int32_t group) const {
    const int32_t root = m_list.FindRootIndex();
    if (root < 0 || group < 0 || group >= m_list.GroupCount()) return -1;
    if (group == root) return 0;
    return group < root ? group + 1 : group;
}

void CFavoritePresenter::ShowItem(int item) {
    m_item = item;
    m_group = GroupOfItem(item);
    m_screen = m_group < 0 ? 0 : 1;
    m_screens = CountFavoriteScreens(m_group < 0 ? 0 : m_list.Groups()[m_group].PageCount());
    // One mask per screen keeps m_screen - 1 a valid index for screens 1 to count, also for an
    // empty group, which has one screen.
    m_masks.assign(static_cast<size_t>(m_screens.count), 0);
}

std::string CFavoritePresenter::Indicator() const {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d.", m_screen, m_screens.count);
    return text;
}

// Six pages on screen 2 give first 4 and end 6, so button 1 is page 5 and button 2 is empty (-1).
int CFavoritePresenter::PageIndexOnButton(int k) const {
    if (m_group < 0 || m_screen < 1 || k < 0 || k >= kFavoritePagesPerScreen) return -1;
    const int first = (m_screen - 1) * kFavoritePagesPerScreen;
    const int end = m_screen == m_screens.count ? first + m_screens.last
                                                : m_screen * kFavoritePagesPerScreen;
    const int index = first + k;
    // The screen figures date from the last ShowItem, so the index is also held against the
    // group's present page count.
    return index < end && index < m_list.Groups()[m_group].PageCount() ? index : -1;
}

const FAVORITE_PAGE* CFavoritePresenter::PageOnButton(int k) const {
    const int index = PageIndexOnButton(k);
    return index < 0 ? nullptr : &m_list.Groups()[m_group].pages[index];
}

uint32_t CFavoritePresenter::Mask() const {
    return m_screen >= 1 && m_screen <= static_cast<int>(m_masks.size()) ? m_masks[m_screen - 1] : 0;
}

// A valid page index implies a screen of at least 1, which makes the mask index valid. Empty
// buttons never get a bit. Paging leaves the masks alone, so a selection is still there on coming
// back to its screen.
void CFavoritePresenter::TogglePage(int k) {
    if (PageIndexOnButton(k) < 0) return;
    m_masks[m_screen - 1] ^= 1u << k;
}

void CFavoritePresenter::NextScreen() {
    if (NextEnabled()) ++m_screen;
}

void CFavoritePresenter::PrevScreen() {
    if (PrevEnabled()) --m_screen;
}

void CFavoritePresenter::GoToScreen(int n) {
    if (m_group < 0) return;
    if (n > m_screens.count) n = m_screens.count;
    if (n < 1) n = 1;
    m_screen = n;
}

bool CFavoritePresenter::View(std::string& url) {
    const FavoriteButtons b = Buttons();
    if (!b.view) return false;
    const uint32_t mask = Mask();
    for (int k = 0; k < kFavoritePagesPerScreen; ++k) {
        if (!(mask & (1u << k))) continue;
        const FAVORITE_PAGE* page = PageOnButton(k);
        if (!page) return false;
        url = page->url;
        // Stores a copy, which stays usable after the list moves or deletes the page.
        LastViewedFavorite() = *page;
        return true;
    }
    return false;
}

int CFavoritePresenter::DeleteSelected() {
    if (m_group < 0) return kFavCloseId;
    const int screen = m_screen;
    const uint32_t mask = Mask();
    // Ids are gathered before anything is deleted, because each deletion shifts the positions
    // behind it: once page 0 is gone, the old page 1 sits at 0.
    std::vector<std::string> ids;
    for (int k = 0; k < kFavoritePagesPerScreen; ++k)
        if (mask & (1u << k))
            if (const FAVORITE_PAGE* page = PageOnButton(k)) ids.push_back(page->pageId);
    for (const std::string& id : ids) m_list.DeletePage(m_group, id, m_folder);
    m_list.SortPagesAndSave(m_group, m_folder, m_flag);
    ShowItem(m_item);
    // ShowItem went back to screen 1. This returns to the old screen, clamped, so deleting the
    // only page of screen 3 ends on screen 2.
    GoToScreen(screen);
    if (m_list.Groups()[m_group].PageCount() == 0) return kFavCloseId;
    // On a last screen that is not full the focus goes to its last page: with 2 pages there, that
    // is the second button. Otherwise the first button takes it.
    if (m_screens.last < kFavoritePagesPerScreen && m_screen == m_screens.count)
        return kFavPageButtonId + m_screens.last - 1;
    return kFavPageButtonId;
}

bool CFavoritePresenter::ShowLastViewed() {
    const FAVORITE_PAGE& last = LastViewedFavorite();
    if (last.pageId.empty()) return false;
    const auto& groups = m_list.Groups();
    for (int32_t g = 0; g < m_list.GroupCount(); ++g) {
        const auto& pages = groups[g].pages;
        for (size_t i = 0; i < pages.size(); ++i) {
            const FAVORITE_PAGE& p = pages[i];
            // Group, id, name and URL must all agree, so a page whose URL was replaced since it
            // was viewed is no longer found.
            if (p.groupId != last.groupId || p.pageId != last.pageId || p.name != last.name ||
                p.url != last.url)
                continue;
            const int item = ItemOfGroup(g);
            if (item < 0) return false;
            ShowItem(item);
            // Must follow ShowItem, which resets the screen. Position 5 gives 5 / 4 + 1, screen 2.
            GoToScreen(static_cast<int>(i) / kFavoritePagesPerScreen + 1);
            return true;
        }
    }
    return false;
}

int CFavoritePresenter::Rename(int item, std::string text, std::string& message) {
    message.clear();
    const int32_t group = GroupOfItem(item);
    if (group < 0) return -1;
    CFavoriteList::RemoveControlChars(text);
    if (text.empty()) return -1;
    if (text.size() > kFavoriteNameMaxBytes) {
        message = kFavGroupNameLong;
        return -1;
    }
    FAVORITE_GROUP& g = m_list.Groups()[group];
    if (text == CFavoriteList::GetDisplayText(g.name, m_flag)) return -1;
    const bool root = item == 0;
    // The root's name may be any; a user group's must not show as another's.
    if (!root) {
        const int32_t same = m_list.FindGroupByDisplayName(text, m_flag);
        // A match with the group itself is no clash.
        if (same >= 0 && same != group) {
            message = FormatFavoriteText(kFavGroupNameTaken, {text});
            return -1;
        }
    }
    // Needed to put the name back if saving fails, and for the log line.
    const std::string old = g.name;
    g.name = text;
    if (!m_list.SaveGroups(m_folder, m_flag)) {
        g.name = old;
        return -1;
    }
    const std::string info =
        root ? "お気に入りルート名が名前変更されました。(変更前:" + old + ", 変更後:" + text + ")"
             : "お気に入りグループを名前変更しました。(変更前:" + old + ", 変更後:" + text + ")";
    foundation::ReportInfo(root ? "COMN_10000001" : "COMN_10000002", info.c_str());
    return item;
}

int CFavoritePresenter::AddGroup(std::string text, std::string& message) {
    const NameCheck check = CheckNewGroupName(text, m_list, m_flag);
    // The check has already cleaned text, so the message quotes the cleaned name. An accepted name
    // yields an empty message.
    message = NameCheckMessage(check, true, text);
    if (check != NameCheck::Ok) return -1;
    FAVORITE_GROUP group;
    group.id = m_list.NewGroupId();
    group.name = text;
    group.parentId = kFavoriteRootId;
    m_list.AddGroup(group, m_list.GroupCount());
    if (!m_list.SaveGroups(m_folder, m_flag)) {
        // Takes back the right group because it was inserted at the end.
        m_list.Groups().pop_back();
        return -1;
    }
    const std::string info = "お気に入りグループ情報ファイルを追加しました。(グループ名:" + text + ")";
    foundation::ReportInfo("COMN_10000006", info.c_str());
    return ItemOfGroup(m_list.GroupCount() - 1);
}

int CFavoritePresenter::DeleteGroup(int item) {
    const int32_t group = GroupOfItem(item);
    if (item <= 0 || group < 0) return -1;
    m_list.DeleteGroup(group, m_folder, m_flag);
    // The group after the deleted one moves into its item number, so the same item is returned. If
    // the last was deleted, the number no longer exists and the root is chosen.
    return GroupOfItem(item) >= 0 ? item : 0;
}

void CFavoritePresenter::SetTargetFromItem(int item) {
    const int32_t group = GroupOfItem(item);
    m_list.SetTargetGroup(group < 0 ? nullptr : &m_list.Groups()[group]);
}

int CFavoritePresenter::TargetItem() const {
    const FAVORITE_GROUP* target = const_cast<CFavoriteList&>(m_list).GetTargetGroup();
    if (!target) return 0;
    // The index comes from pointer distance, so the target has to point into the array that
    // Groups() holds.
    return ItemOfGroup(static_cast<int32_t>(target - m_list.Groups().data()));
}

}  // namespace kelva::dialogs
