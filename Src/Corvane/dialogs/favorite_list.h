// The user's favourite pages, sorted into groups, and the two files that
// keep them in the folder "Favorite" of the user data folder:
// "LikeGroup.dat" (the groups) and "LikePage.dat" (the pages), CP932 text
// with CR LF lines, one ";" line opening each record of "key:value" lines.
// Beside them lie the pages' JPEG thumbnails, which the page records name.
//
// The favourites dialog builds one list, loads both files into it, and
// every change is written back at once. Several instances share the files:
// the named mutex "mutex_Kelva_FavoriteFile" is held for each single read
// or write of a file. A file is replaced as one step (a temporary beside it
// renamed over it), so a crash or a full disk leaves the old file whole.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::dialogs {

inline constexpr char kFavoriteRootId[] = "SYS_ROOT";
inline constexpr char kFavoriteGroupFile[] = "LikeGroup.dat";
inline constexpr char kFavoritePageFile[] = "LikePage.dat";
inline constexpr char kFavoriteFileMutex[] = "mutex_Kelva_FavoriteFile";

struct FAVORITE_PAGE {
    std::string groupId;    // the group that holds the page
    std::string pageId;     // "%08d", unique over all groups
    std::string name;       // shown under the thumbnail
    std::string url;
    std::string thumbnail;  // file name (no folder) of the JPEG in the favourites folder
};

struct FAVORITE_GROUP {
    std::string id;        // "SYS_ROOT" or "%08d"
    std::string name;
    std::string parentId;  // empty for the root, else "SYS_ROOT"
    std::vector<FAVORITE_PAGE> pages;
    int32_t PageCount() const { return static_cast<int32_t>(pages.size()); }
};

// The favourites folder: the user data folder (ending in "/") + "Favorite/".
std::string FavoriteFolder(std::string_view userDataFolder);

// The records of one favourites file. keys are the record's keys in file
// order; every record has one value per key (a key missing in a record cut
// off at the end gives an empty value). Each key is searched from the end
// of the previous value's line; a value runs to the next line feed, less a
// carriage return before it. Parsing stops at the first record whose first
// key (or that key's line end) is missing. damaged tells whether the text
// held anything beyond the whole records (a cut record, or unreadable text).
struct ParsedRecords {
    std::vector<std::vector<std::string>> records;
    bool damaged = false;
};
ParsedRecords ParseFavoriteRecords(std::string_view text, const std::vector<std::string>& keys);

// The keys of the two files, in record order.
const std::vector<std::string>& FavoriteGroupKeys();
const std::vector<std::string>& FavoritePageKeys();

// Names compare byte by byte as unsigned values with A-Z folded to lower
// case. <0, 0 or >0.
int CompareFavoriteNames(std::string_view a, std::string_view b);

// True when a stored thumbnail name is one plain file name, so that joining
// it to the favourites folder stays in that folder.
bool IsPlainThumbnailName(std::string_view name);

class CFavoriteList {
  public:
    // Shows a failure text to the user: (CP932 text, hiragana flag). The
    // default shows the program's message box over the active window.
    using MessageFunction = std::function<void(const std::string&, int32_t)>;

    CFavoriteList();
    virtual ~CFavoriteList();

    // LoadGroups, then LoadPages. False when either file could not be read.
    bool Load(const std::string& folder, int32_t hiraganaFlag);
    // A missing "LikeGroup.dat" gives the four default groups, written at
    // once; a missing "LikePage.dat" no pages. A file that exists but cannot
    // be read is reported; the groups are then the defaults, kept in memory
    // only so that the unreadable file is not overwritten. A damaged file
    // gives what could be read, is reported and kept as "<name>.bak".
    bool LoadGroups(const std::string& folder, int32_t hiraganaFlag);
    bool LoadPages(const std::string& folder, int32_t hiraganaFlag);
    // Rewrite one file from the list. On failure the failure is reported,
    // the old file stays whole and the list is unchanged.
    bool SaveGroups(const std::string& folder, int32_t hiraganaFlag);
    bool SavePages(const std::string& folder, int32_t hiraganaFlag);

    // Inserts the group at position (callers pass GroupCount()), without pages.
    void AddGroup(const FAVORITE_GROUP& group, int32_t position);
    // Appends the page to the first group of its group id and sorts that
    // group's pages; a page of no known group is dropped.
    void AddPage(const FAVORITE_PAGE& page);
    void SortPages(int32_t groupIndex);
    bool SortPagesAndSave(int32_t groupIndex, const std::string& folder, int32_t hiraganaFlag);
    // Removes the group with its pages and their thumbnails, then writes
    // both files.
    bool DeleteGroup(int32_t groupIndex, const std::string& folder, int32_t hiraganaFlag);
    // Removes every page of that id from the group with its thumbnail; the
    // caller saves.
    void DeletePage(int32_t groupIndex, const std::string& pageId, const std::string& folder);
    // Appends the four default groups and writes "LikeGroup.dat".
    void CreateDefaultGroups(const std::string& folder, int32_t hiraganaFlag);

    std::string NewGroupId() const;
    std::string NewPageId() const;

    int32_t FindRootIndex() const;
    int32_t FindGroupByDisplayName(const std::string& name, int32_t hiraganaFlag) const;
    std::string GetGroupDisplayName(const std::string& groupId, int32_t hiraganaFlag) const;
    int32_t FindPageIndexByName(int32_t groupIndex, const std::string& name) const;
    FAVORITE_PAGE* FindPageByName(int32_t groupIndex, const std::string& name);
    // The text as the favourites windows show it: through the hiragana
    // conversion ("する" when the flag is 1, else "しない") at the user's level.
    static std::string GetDisplayText(const std::string& text, int32_t hiraganaFlag);
    // Deletes the control characters (0x01-0x1F, 0x7F); 1 when it removed any.
    static int32_t RemoveControlChars(std::string& text);

    // The group the add flow preselects (none: nullptr). Kept by position,
    // so that adding or deleting groups never leaves it dangling.
    void SetTargetGroup(const FAVORITE_GROUP* group);
    FAVORITE_GROUP* GetTargetGroup();

    std::vector<FAVORITE_GROUP>& Groups() { return m_groups; }
    const std::vector<FAVORITE_GROUP>& Groups() const { return m_groups; }
    int32_t GroupCount() const { return static_cast<int32_t>(m_groups.size()); }

    void SetMessageFunction(MessageFunction show) { m_showMessage = std::move(show); }

  private:
    enum class ReadOutcome { Read, Missing, Failed };
    // Reads one file under the lock; reports a file that cannot be read.
    ReadOutcome ReadFile(const std::string& path, std::string& text, const char* id, const char* message,
                  int32_t hiraganaFlag);
    bool WriteFile(const std::string& path, const std::string& text, const char* id,
                   const char* message, int32_t hiraganaFlag);
    void ReportDamage(const std::string& path, const std::string& text, const char* id,
                      const char* message, int32_t hiraganaFlag);
    void Report(const char* id, const char* message, int32_t hiraganaFlag);
    void AppendDefaultGroups();
    static void DeleteThumbnail(const std::string& folder, const std::string& name);

    std::vector<FAVORITE_GROUP> m_groups;
    int32_t m_targetGroup = -1;
    MessageFunction m_showMessage;
};

}  // namespace kelva::dialogs
