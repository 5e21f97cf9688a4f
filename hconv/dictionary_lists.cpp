/*
 * Turns the dictionary folder and the caller's lists into the paths an analyser session starts
 * with. One folder prefix goes before the engine's own file names and before each relative name of
 * the user list, which is split at its TABs and rebuilt.
 */
#include "dictionary_lists.h"

#include "platform/cp932.h"

namespace kelva::hconv {

std::string FolderPrefix(const std::string& folder) {
    return folder.empty() ? std::string() : folder + "/";
}

// With prefix /d/, the names a and /u/b.IDX come out as /d/a.idx and /u/b.IDX.
std::string BuildUserList(std::string_view list, const std::string& prefix) {
    std::string out;
    if (list.empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t tab = list.find('\t', start);
        std::string_view name =
            list.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (start) out += '\t';
        if (name.empty() || name[0] != '/') out += prefix;
        out += name;
        // The size test comes first because size() - 4 would wrap for a shorter name.
        if (name.size() < 4 || !platform::EqualsNoCase(name.substr(name.size() - 4), ".idx"))
            out += ".idx";
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

SessionLists MakeSessionLists(const std::string& folder, const char* systemList,
                              const char* userList, bool includeSystem) {
    SessionLists lists;
    const std::string prefix = FolderPrefix(folder);
    if (!systemList && !userList) {
        lists.system = prefix + kSystemDictionary;
        lists.user = prefix + kDefaultUserDictionary;
    } else {
        if (includeSystem) {
            lists.system = prefix + kSystemDictionary;
            // The caller's system names are added as given, without prefix or ending.
            if (systemList && *systemList) lists.system += std::string("\t") + systemList;
        }
        if (userList) lists.user = BuildUserList(userList, prefix);
    }
    lists.profile = prefix + kProfile;
    return lists;
}

}  // namespace kelva::hconv
