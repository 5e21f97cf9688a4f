/*
 * Cuts paths into pieces, creates chains of folders and turns paths or typed text into file
 * addresses. Split is the shared base: CPathParts takes over its three parts, and
 * SplitPathPrefixes walks its folder part to build the list that CreateFolderPath goes through.
 * AddressFromUserText tries the local forms in turn and hands a match to FileAddress for encoding.
 */
#include "foundation/file_helpers.h"

#include "foundation/app_folders.h"
#include "platform/file_io.h"
#include "platform/folders.h"

namespace kelva::foundation {

namespace {

struct SplitPath {
    std::string folder;  // up to and including the last "/"
    std::string name;
    std::string extension;
};

// "/" is never the second byte of a CP932 character, so a byte search is
// safe here.
SplitPath Split(std::string_view path) {
    SplitPath parts;
    size_t slash = path.rfind('/');
    std::string_view file = path;
    if (slash != std::string_view::npos) {
        parts.folder = std::string(path.substr(0, slash + 1));
        file = path.substr(slash + 1);
    }
    // Searched behind the last "/", so a dot in a folder name does not count. "a.tar.gz" gives
    // "a.tar" and ".gz"; ".profile" gives an empty name and the extension ".profile".
    size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(file);
    } else {
        parts.name = std::string(file.substr(0, dot));
        parts.extension = std::string(file.substr(dot));
    }
    return parts;
}

}  // namespace

bool FileExists(std::string_view path) {
    auto status = platform::StatPath(path);
    return status && !status->isFolder && platform::CanReadFile(path);
}

int SplitPathPrefixes(const char* path, std::vector<std::string>& list) {
    list.clear();
    if (!path) return 0;
    SplitPath parts = Split(path);
    const std::string& folder = parts.folder;
    size_t pos = 0;
    // A relative path has no separator before its first folder; that folder
    // is a prefix of its own, or it would never be created.
    if (!folder.empty() && folder[0] != '/') {
        size_t first = folder.find('/');
        list.push_back(folder.substr(0, first));
        pos = first;
    }
    // For "/A/B/" the first round finds b = 0 and a = 2 and adds "/A", the second finds b = 2 and
    // a = 4 and adds "/A/B", and the third finds no a and ends.
    for (;;) {
        size_t b = folder.find('/', pos);
        if (b == std::string::npos) break;
        size_t a = folder.find('/', b + 1);
        if (a == std::string::npos) break;
        if (a == b + 1) {  // "//" opens a network path: its host is one prefix
            a = folder.find('/', a + 1);
            if (a == std::string::npos) break;
        }
        list.push_back(folder.substr(0, a));
        pos = a;
    }
    if (!parts.name.empty() || !parts.extension.empty())
        list.push_back(folder + parts.name + parts.extension);
    return static_cast<int>(list.size());
}

bool CreateFolderPath(std::string_view path) {
    std::vector<std::string> prefixes;
    // The copy supplies the closing NUL that a string_view may lack. Prefixes come shortest first,
    // so a parent is made before the folders inside it.
    SplitPathPrefixes(std::string(path).c_str(), prefixes);
    for (const std::string& folder : prefixes) {
        if (platform::PathExists(folder)) continue;
        platform::MakeFolder(folder);
        SetFileAccess(folder, GetModuleFolder());
    }
    return true;
}

std::string GetSpecialFolderPath(int folderId) {
    if (folderId != CSIDL_APPDATA) return std::string();
    // The trimming below stops at one character, so "/" does not become the empty text that means
    // no folder.
    std::string folder = platform::AppDataFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string GetModuleFolder() {
    return ProgramFolder();
}

CPathParts::CPathParts(std::string_view path) : m_fullPath(path) {
    SplitPath parts = Split(path);
    m_folder = std::move(parts.folder);
    m_name = std::move(parts.name);
    m_extension = std::move(parts.extension);
}

CPathParts::~CPathParts() = default;

std::string FileAddress(std::string_view cp932Path) {
    std::string utf8 = platform::NativePath(cp932Path);
    std::string out = "file://";
    static const char kHex[] = "0123456789ABCDEF";
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up. A blank, 0x20, becomes
    // "%20".
    for (unsigned char c : utf8) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string AddressFromUserText(std::string_view text, std::string_view workingFolder,
                                std::string_view homeFolder) {
    std::string given(text);
    while (!given.empty() && (given.back() == ' ' || given.back() == '\t')) given.pop_back();
    size_t start = given.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string(text);
    given.erase(0, start);
    if (given[0] == '/') return FileAddress(given);
    if (given == "~" || given.starts_with("~/"))
        return FileAddress(std::string(homeFolder) + given.substr(given.size() > 1 ? 2 : 1));
    // A scheme ("http:", "about:", "file:") is an address already.
    size_t colon = given.find(':');
    // The colon counts when no "/", "?" or "#" comes before it: "about:blank" passes, as npos is
    // greater than the colon's position, while "dir/a:b" goes on to the file test.
    if (colon != std::string::npos && colon > 0 && given.find_first_of("/?#") > colon)
        return std::string(text);
    std::string local = std::string(workingFolder) + given;
    // Without a working folder the name would stay relative, and FileAddress needs an absolute
    // path.
    if (!workingFolder.empty() && FileExists(local)) return FileAddress(local);
    return std::string(text);
}

}  // namespace kelva::foundation
