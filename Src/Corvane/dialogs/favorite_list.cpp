/*
 * Turns the two favourites files into groups that own their pages, and turns that list back into
 * text. Loading runs through ReadFile and ParseFavoriteRecords to AddGroup or AddPage; saving
 * builds the whole text and passes it to WriteFile. Groups must be in the list before pages are
 * loaded, because a page is filed by matching its group id. Methods share m_groups and the
 * position m_targetGroup, which has to be adjusted whenever groups are inserted or removed. File
 * failures end in Report, which logs first and then tells the user.
 */
#include "dialogs/favorite_list.h"

#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "foundation/app_folders.h"
#include "foundation/logs.h"
#include "foundation/ui/app_option_data.h"
#include "foundation/ui/message_box.h"
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/named_mutex.h"
#include "ui/wnd.h"

namespace kelva::dialogs {

namespace {

// The keys are searched for as raw bytes, so changing one makes existing files unreadable. This
// key is also the tail of kParentIdKey; group records still parse because the search for the next
// record starts behind the parent line.
constexpr char kGroupIdKey[] = "グループID:";
constexpr char kGroupNameKey[] = "グループ名:";
constexpr char kParentIdKey[] = "親グループID:";
constexpr char kPageIdKey[] = "ページID:";
constexpr char kPageNameKey[] = "ページ名:";
constexpr char kUrlKey[] = "URL:";
constexpr char kThumbnailKey[] = "ページ画像ファイル名:";

// Read failures (a file that exists but cannot be read, or is damaged) and
// write failures, with their log identifiers.
constexpr char kGroupReadId[] = "COMN_20000004";
constexpr char kGroupReadText[] = "お気に入りグループ情報ファイルの読み込みに失敗しました。";
constexpr char kPageReadId[] = "COMN_20000005";
constexpr char kPageReadText[] = "お気に入りページ情報ファイルの読み込みに失敗しました。";
constexpr char kGroupWriteId[] = "COMN_20000006";
constexpr char kGroupWriteText[] = "お気に入りグループ情報ファイルの保存に失敗しました。";
constexpr char kPageWriteId[] = "COMN_20000007";
constexpr char kPageWriteText[] = "お気に入りページ情報ファイルの保存に失敗しました。";

// Folds only A-Z and uses no locale, so the sort order is the same on every machine.
unsigned char FoldFavoriteByte(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// These bytes may follow the last record without the file counting as damaged.
bool IsBlankByte(char c) {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// Pads with zeros to eight digits: 1 gives "00000001". The buffer has room for any int.
std::string FormatId(int n) {
    char id[16];
    std::snprintf(id, sizeof id, "%08d", n);
    return id;
}

// The value is written as it is, without escaping. It must hold no line feed, since the parser
// would end the value there; RemoveControlChars strips such bytes.
void AppendLine(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += value;
    out += "\r\n";
}

}  // namespace

std::string FavoriteFolder(std::string_view userDataFolder) {
    return std::string(userDataFolder) + "Favorite/";
}

// The order here is a contract with two places: SaveGroups must write the lines in this order, and
// LoadGroups takes the values by index, r[0] being the id and r[2] the parent.
const std::vector<std::string>& FavoriteGroupKeys() {
    static const std::vector<std::string> keys{kGroupIdKey, kGroupNameKey, kParentIdKey};
    return keys;
}

// Bound in the same way to the line order in SavePages and to the indexes r[0] to r[4] in
// LoadPages.
const std::vector<std::string>& FavoritePageKeys() {
    static const std::vector<std::string> keys{kGroupIdKey, kPageIdKey, kPageNameKey, kUrlKey,
                                               kThumbnailKey};
    return keys;
}

// Needs no special case for the ";" lines: the search for the first key simply passes over them.
// Empty text gives no records and is not damaged.
ParsedRecords ParseFavoriteRecords(std::string_view text, const std::vector<std::string>& keys) {
    ParsedRecords out;
    size_t pos = 0;     // where the next key is searched from
    size_t unread = 0;  // the first byte no whole record has covered
    for (;;) {
        std::vector<std::string> values;
        for (const std::string& key : keys) {
            // Searching from the end of the previous value's line keeps a key inside a value from
            // being taken for the real one: a page named "URL: list" does not disturb the search
            // for its URL line.
            size_t at = text.find(key, pos);
            size_t lf = at == std::string_view::npos ? at : text.find('\n', at + key.size());
            // A key without a line feed after it counts as missing, so a value cut off in the
            // middle is not taken as whole.
            if (lf == std::string_view::npos) break;
            std::string_view value = text.substr(at + key.size(), lf - at - key.size());
            // Only a real carriage return is dropped: a line ending in a bare
            // line feed keeps its last character.
            if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
            values.emplace_back(value);
            pos = lf;
        }
        if (values.empty()) break;
        // The cut record is filled up with empty values so that callers can index every key. With
        // three keys and a file ending after the group name's line, the record is id, name and "".
        if (values.size() < keys.size()) {
            values.resize(keys.size());
            out.records.push_back(std::move(values));
            out.damaged = true;
            return out;
        }
        out.records.push_back(std::move(values));
        // Moves only after a whole record, so the check below sees just what follows the last one.
        // A lone ";" left there marks the text as damaged.
        unread = pos + 1;
    }
    for (size_t i = unread; i < text.size(); ++i)
        if (!IsBlankByte(text[i])) out.damaged = true;
    return out;
}

// At the first differing byte the smaller one decides; if one name begins the other, the shorter
// comes first. "Abc" against "abd" gives -1, and "AB" against "ab" gives 0. Comparing as unsigned
// puts CP932 lead bytes after ASCII.
int CompareFavoriteNames(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = FoldFavoriteByte(static_cast<unsigned char>(a[i]));
        unsigned char cb = FoldFavoriteByte(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// An empty name is refused as well, because joined to the folder it would leave the folder's own
// path.
bool IsPlainThumbnailName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // Steps over both bytes of a double-byte character. For 0x83 0x5C the second byte is never
        // tested as a backslash. A lead byte at the very end has no partner and is tested like a
        // single byte.
        if (platform::IsLeadByte(c) && i + 1 < name.size()) {
            ++i;  // a trail byte may be 0x5C, which is no separator there
            continue;
        }
        if (c == '/' || c == '\\' || c == 0) return false;
    }
    return true;
}

// The active window is looked up when a message is shown, not when the list is built, so the box
// belongs to the window in use at that moment.
CFavoriteList::CFavoriteList()
    : m_showMessage([](const std::string& text, int32_t flag) {
          foundation::ShowMessageBox(kelva::ui::CWnd::GetActiveWindow(), text, "",
                                     foundation::MB_OK | foundation::MB_ICONEXCLAMATION, true,
                                     flag);
      }) {}

CFavoriteList::~CFavoriteList() = default;

// Both loads run even when the first fails, so each file's failure is reported. Groups come first
// because AddPage drops a page whose group is not yet there.
bool CFavoriteList::Load(const std::string& folder, int32_t hiraganaFlag) {
    bool groups = LoadGroups(folder, hiraganaFlag);
    bool pages = LoadPages(folder, hiraganaFlag);
    return groups && pages;
}

// Changes text only when the outcome is Read. A missing file is not reported here; the caller
// decides what it means.
CFavoriteList::ReadOutcome CFavoriteList::ReadFile(const std::string& path, std::string& text,
                                                   const char* id, const char* message,
                                                   int32_t hiraganaFlag) {
    if (!platform::PathExists(path)) return ReadOutcome::Missing;
    std::optional<std::string> content;
    {
        platform::NamedMutex mutex(kFavoriteFileMutex);
        platform::NamedMutexLock lock(mutex);
        std::error_code ec;
        content = platform::ReadWholeFile(path, ec);
    }
    // The box is shown after the lock is released: other instances need
    // not wait for the user to read it.
    if (!content) {
        Report(id, message, hiraganaFlag);
        return ReadOutcome::Failed;
    }
    text = std::move(*content);
    return ReadOutcome::Read;
}

// Saves the bytes already in memory rather than reading the file again, so the copy is exactly
// what was parsed.
void CFavoriteList::ReportDamage(const std::string& path, const std::string& text, const char* id,
                                 const char* message, int32_t hiraganaFlag) {
    // The next save rewrites the file from what could be read: the damaged
    // bytes are kept beside it first.
    {
        platform::NamedMutex mutex(kFavoriteFileMutex);
        platform::NamedMutexLock lock(mutex);
        std::error_code ec;
        platform::ReplaceFile(path + ".bak", text, ec);
    }
    Report(id, message, hiraganaFlag);
}

// Records are appended to the list, so it should be empty before the call. A damaged file still
// fills the list with the records found, although the result is false.
bool CFavoriteList::LoadGroups(const std::string& folder, int32_t hiraganaFlag) {
    const std::string path = folder + kFavoriteGroupFile;
    std::string text;
    switch (ReadFile(path, text, kGroupReadId, kGroupReadText, hiraganaFlag)) {
        case ReadOutcome::Missing:
            CreateDefaultGroups(folder, hiraganaFlag);
            return true;
        case ReadOutcome::Failed:
            // The groups in the file are not lost: the defaults stand in for
            // them in memory and the file is left as it is.
            m_groups.clear();
            m_targetGroup = -1;
            AppendDefaultGroups();
            return false;
        case ReadOutcome::Read:
            break;
    }
    ParsedRecords parsed = ParseFavoriteRecords(text, FavoriteGroupKeys());
    for (auto& r : parsed.records) {
        FAVORITE_GROUP g;
        g.id = std::move(r[0]);
        g.name = std::move(r[1]);
        g.parentId = std::move(r[2]);
        // GroupCount() is taken afresh for each record, which keeps the groups in file order.
        AddGroup(g, GroupCount());
    }
    if (parsed.damaged) {
        ReportDamage(path, text, kGroupReadId, kGroupReadText, hiraganaFlag);
        return false;
    }
    return true;
}

// Needs the groups loaded. Each page goes through AddPage, so every group is sorted by name
// whatever the order in the file.
bool CFavoriteList::LoadPages(const std::string& folder, int32_t hiraganaFlag) {
    const std::string path = folder + kFavoritePageFile;
    std::string text;
    switch (ReadFile(path, text, kPageReadId, kPageReadText, hiraganaFlag)) {
        case ReadOutcome::Missing:
            return true;
        case ReadOutcome::Failed:
            return false;
        case ReadOutcome::Read:
            break;
    }
    ParsedRecords parsed = ParseFavoriteRecords(text, FavoritePageKeys());
    for (auto& r : parsed.records) {
        FAVORITE_PAGE p;
        p.groupId = std::move(r[0]);
        p.pageId = std::move(r[1]);
        p.name = std::move(r[2]);
        p.url = std::move(r[3]);
        p.thumbnail = std::move(r[4]);
        AddPage(p);
    }
    if (parsed.damaged) {
        ReportDamage(path, text, kPageReadId, kPageReadText, hiraganaFlag);
        return false;
    }
    return true;
}

// The lock covers only the replacement; Report may wait for the user and so runs after it is
// released.
bool CFavoriteList::WriteFile(const std::string& path, const std::string& text, const char* id,
                              const char* message, int32_t hiraganaFlag) {
    bool written;
    {
        platform::NamedMutex mutex(kFavoriteFileMutex);
        platform::NamedMutexLock lock(mutex);
        std::error_code ec;
        written = platform::ReplaceFile(path, text, ec);
    }
    foundation::SetFileAccess(path, foundation::ProgramFolder());
    if (!written) Report(id, message, hiraganaFlag);
    return written;
}

// The records follow the order of m_groups, so the groups come back in the same order at the next
// load.
bool CFavoriteList::SaveGroups(const std::string& folder, int32_t hiraganaFlag) {
    std::string text;
    for (const FAVORITE_GROUP& g : m_groups) {
        text += ";\r\n";
        AppendLine(text, kGroupIdKey, g.id);
        AppendLine(text, kGroupNameKey, g.name);
        AppendLine(text, kParentIdKey, g.parentId);
    }
    return WriteFile(folder + kFavoriteGroupFile, text, kGroupWriteId, kGroupWriteText,
                     hiraganaFlag);
}

// Writes each page's own groupId, not the id of the group around it. The two must agree, or the
// next load files the page elsewhere; AddPage ensures this for the pages it adds.
bool CFavoriteList::SavePages(const std::string& folder, int32_t hiraganaFlag) {
    std::string text;
    for (const FAVORITE_GROUP& g : m_groups) {
        for (const FAVORITE_PAGE& p : g.pages) {
            text += ";\r\n";
            AppendLine(text, kGroupIdKey, p.groupId);
            AppendLine(text, kPageIdKey, p.pageId);
            AppendLine(text, kPageNameKey, p.name);
            AppendLine(text, kUrlKey, p.url);
            AppendLine(text, kThumbnailKey, p.thumbnail);
        }
    }
    return WriteFile(folder + kFavoritePageFile, text, kPageWriteId, kPageWriteText, hiraganaFlag);
}

// A position outside the list means the end. Any pages in the argument are left out. Inserting may
// move the groups in memory, so pointers to groups taken earlier must not be used afterwards.
void CFavoriteList::AddGroup(const FAVORITE_GROUP& group, int32_t position) {
    if (position < 0 || position > GroupCount()) position = GroupCount();
    FAVORITE_GROUP g{group.id, group.name, group.parentId, {}};
    m_groups.insert(m_groups.begin() + position, std::move(g));
    // Keeps the target on the same group: with target 2, inserting at 1 makes it 3, while
    // inserting at 3 leaves it at 2. The value -1 stays, since position is never negative here.
    if (m_targetGroup >= position) ++m_targetGroup;
}

// Sorting can move pages already in the group, so page indexes and pointers held by the caller are
// stale after this call.
void CFavoriteList::AddPage(const FAVORITE_PAGE& page) {
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].id == page.groupId) {
            m_groups[i].pages.push_back(page);
            SortPages(static_cast<int32_t>(i));
            return;
        }
    }
}

void CFavoriteList::SortPages(int32_t groupIndex) {
    if (groupIndex < 0 || groupIndex >= GroupCount()) return;
    // An exchange sort: names equal but for the case of A-Z may change
    // places, as they always have in these files.
    auto& pages = m_groups[groupIndex].pages;
    // Writing i + 1 < size() keeps an empty group from wrapping below zero. For the names b, B, a
    // the first pass swaps b with a and gives a, B, b: the two equal names have changed places.
    for (size_t i = 0; i + 1 < pages.size(); ++i)
        for (size_t k = i + 1; k < pages.size(); ++k)
            if (CompareFavoriteNames(pages[i].name, pages[k].name) > 0) std::swap(pages[i], pages[k]);
}

// An index out of range skips the sort, but the pages are still written.
bool CFavoriteList::SortPagesAndSave(int32_t groupIndex, const std::string& folder,
                                     int32_t hiraganaFlag) {
    SortPages(groupIndex);
    return SavePages(folder, hiraganaFlag);
}

void CFavoriteList::DeleteThumbnail(const std::string& folder, const std::string& name) {
    // A name from the file that is not one plain file name would reach
    // outside the favourites folder: such a file is left alone.
    if (IsPlainThumbnailName(name)) platform::DeleteFile(folder + name);
}

// The log line and the thumbnails are dealt with before the erase, because g refers to the element
// being removed.
bool CFavoriteList::DeleteGroup(int32_t groupIndex, const std::string& folder,
                                int32_t hiraganaFlag) {
    if (groupIndex < 0 || groupIndex >= GroupCount()) return false;
    FAVORITE_GROUP& g = m_groups[groupIndex];
    std::string info = "お気に入りグループ情報ファイルが削除されました。(グループ名:" + g.name + ")";
    foundation::ReportInfo("COMN_10000003", info.c_str());
    for (const FAVORITE_PAGE& p : g.pages) DeleteThumbnail(folder, p.thumbnail);
    m_groups.erase(m_groups.begin() + groupIndex);
    // With target 3, deleting group 1 makes it 2, and deleting group 3 leaves no target.
    if (m_targetGroup == groupIndex)
        m_targetGroup = -1;
    else if (m_targetGroup > groupIndex)
        --m_targetGroup;
    // Each result is stored before they are combined, so the pages are written even if writing the
    // groups failed.
    bool groups = SaveGroups(folder, hiraganaFlag);
    bool pages = SavePages(folder, hiraganaFlag);
    return groups && pages;
}

// pageId must be a copy, not a reference into this group's pages, since an erase moves later pages
// down over the old ones.
void CFavoriteList::DeletePage(int32_t groupIndex, const std::string& pageId,
                               const std::string& folder) {
    if (groupIndex < 0 || groupIndex >= GroupCount()) return;
    auto& pages = m_groups[groupIndex].pages;
    // The index advances only past a page that stays; after an erase the next page already lies at
    // i.
    for (size_t i = 0; i < pages.size();) {
        if (pages[i].pageId != pageId) {
            ++i;
            continue;
        }
        DeleteThumbnail(folder, pages[i].thumbnail);
        std::string info = "お気に入りページ情報ファイルが削除されました。(URL:" + pages[i].url + ")";
        foundation::ReportInfo("COMN_10000004", info.c_str());
        pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The root comes first, and the other three name it as parent. They take numbers 1 to 3, so with
// only these groups NewGroupId gives "00000004".
void CFavoriteList::AppendDefaultGroups() {
    AddGroup({kFavoriteRootId, "お気に入り", "", {}}, GroupCount());
    AddGroup({"00000001", "お気に入り　その１", kFavoriteRootId, {}}, GroupCount());
    AddGroup({"00000002", "お気に入り　その２", kFavoriteRootId, {}}, GroupCount());
    AddGroup({"00000003", "お気に入り　その３", kFavoriteRootId, {}}, GroupCount());
}

void CFavoriteList::CreateDefaultGroups(const std::string& folder, int32_t hiraganaFlag) {
    AppendDefaultGroups();
    SaveGroups(folder, hiraganaFlag);
}

// Gives the lowest free number, so the id of a deleted group is used again: with 1 and 3 taken,
// the result is "00000002". The id is not reserved, and a second call before the group is added
// returns the same one.
std::string CFavoriteList::NewGroupId() const {
    for (int n = 1;; ++n) {
        std::string id = FormatId(n);
        bool used = false;
        for (const FAVORITE_GROUP& g : m_groups) used = used || g.id == id;
        if (!used) return id;
    }
}

// Looks through every group, since page ids are unique over the whole list. As with groups, the
// page must be added before another id is asked for.
std::string CFavoriteList::NewPageId() const {
    for (int n = 1;; ++n) {
        std::string id = FormatId(n);
        bool used = false;
        for (const FAVORITE_GROUP& g : m_groups)
            for (const FAVORITE_PAGE& p : g.pages) used = used || p.pageId == id;
        if (!used) return id;
    }
}

int32_t CFavoriteList::FindRootIndex() const {
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].id == kFavoriteRootId) return static_cast<int32_t>(i);
    return -1;
}

// Both sides are converted first, so two names that look alike on screen count as the same even if
// their stored bytes differ. The root is passed over, so a group may share its name.
int32_t CFavoriteList::FindGroupByDisplayName(const std::string& name,
                                              int32_t hiraganaFlag) const {
    const std::string wanted = GetDisplayText(name, hiraganaFlag);
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].id == kFavoriteRootId) continue;
        if (GetDisplayText(m_groups[i].name, hiraganaFlag) == wanted)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Covers the root too. An unknown id gives an empty text.
std::string CFavoriteList::GetGroupDisplayName(const std::string& groupId,
                                               int32_t hiraganaFlag) const {
    for (const FAVORITE_GROUP& g : m_groups)
        if (g.id == groupId) return GetDisplayText(g.name, hiraganaFlag);
    return "";
}

// Compares exact bytes, unlike the sort: "News" and "news" sort as equal but are two different
// pages here.
int32_t CFavoriteList::FindPageIndexByName(int32_t groupIndex, const std::string& name) const {
    if (groupIndex < 0 || groupIndex >= GroupCount()) return -1;
    const auto& pages = m_groups[groupIndex].pages;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// The pointer leads into the group's vector and is good only until pages or groups are added,
// removed or sorted.
FAVORITE_PAGE* CFavoriteList::FindPageByName(int32_t groupIndex, const std::string& name) {
    int32_t i = FindPageIndexByName(groupIndex, name);
    return i < 0 ? nullptr : &m_groups[groupIndex].pages[i];
}

// Without a conversion hook the text comes back unchanged. The level is read at each call, so a
// changed setting applies to the next text.
std::string CFavoriteList::GetDisplayText(const std::string& text, int32_t hiraganaFlag) {
    const auto& hooks = foundation::GetHiraganaHooks();
    if (!hooks.pageText) return text;
    return hooks.pageText(text, hiraganaFlag == 1 ? "する" : "しない",
                          foundation::GetAppOptionData().m_hiragana.m_level);
}

// Removing single bytes cannot split a CP932 character, because its second byte is never in these
// ranges. "a\tb\r\n" becomes "ab" with result 1; a zero byte is kept.
int32_t CFavoriteList::RemoveControlChars(std::string& text) {
    size_t before = text.size();
    std::erase_if(text, [](char c) {
        unsigned char b = static_cast<unsigned char>(c);
        return (b >= 0x01 && b <= 0x1F) || b == 0x7F;
    });
    return text.size() != before ? 1 : 0;
}

// Matches by address, so the argument must point into Groups(). A copy of a group, or nullptr,
// clears the target.
void CFavoriteList::SetTargetGroup(const FAVORITE_GROUP* group) {
    m_targetGroup = -1;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (&m_groups[i] == group) m_targetGroup = static_cast<int32_t>(i);
}

// Groups() lets callers change the vector directly, so the position is checked against the current
// size before use.
FAVORITE_GROUP* CFavoriteList::GetTargetGroup() {
    return m_targetGroup >= 0 && m_targetGroup < GroupCount() ? &m_groups[m_targetGroup] : nullptr;
}

// With an empty message function the failure is only logged.
void CFavoriteList::Report(const char* id, const char* message, int32_t hiraganaFlag) {
    foundation::ReportWarning(id, message);
    if (m_showMessage) m_showMessage(message, hiraganaFlag);
}

}  // namespace kelva::dialogs
