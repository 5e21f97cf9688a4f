#include "platform/full_path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/folders.h"

namespace kelva::platform {

std::string FullPath(std::string_view cp932Path) {
    if (cp932Path.empty()) return {};
    std::string joined;
    if (cp932Path.front() != '/') {
        joined = CurrentFolder();  // ends in "/"
        if (joined.empty()) return {};
    }
    joined.append(cp932Path);

    // "/" and "." never occur as trail bytes of a double-byte character,
    // so the text can be split on them byte by byte.
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (auto part : parts) {
        full.push_back('/');
        full.append(part);
    }
    // Keep a trailing separator the caller gave: it names a folder.
    if (full.empty() || cp932Path.back() == '/') full.push_back('/');
    return full;
}

}  // namespace kelva::platform
