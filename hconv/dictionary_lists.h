// The dictionary lists and profile path an analyser session starts with,
// built from the engine's dictionary folder and the caller's lists.
#pragma once

#include <string>
#include <string_view>

namespace kelva::hconv {

inline constexpr char kSystemDictionary[] = "QelConv.idx";
inline constexpr char kDefaultUserDictionary[] = "QELOp.idx";
inline constexpr char kProfile[] = "QEL.prf";

struct SessionLists {
    std::string profile;
    std::string system;  // TAB-separated
    std::string user;    // TAB-separated
};

// The folder followed by "/", or empty when there is no folder.
std::string FolderPrefix(const std::string& folder);

// The caller's TAB-separated user list with relative names (not starting
// with "/") behind the prefix and ".idx" (any case) added where missing.
std::string BuildUserList(std::string_view list, const std::string& prefix);

// Both lists null: the folder's system dictionary and default user
// dictionary. Otherwise the system dictionary (with includeSystem) then
// the caller's system list, and the caller's user list built as above.
SessionLists MakeSessionLists(const std::string& folder, const char* systemList,
                              const char* userList, bool includeSystem);

}  // namespace kelva::hconv
