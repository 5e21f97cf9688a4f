/*
 * Finds the folders the program works with and translates paths between CP932, used inside the
 * program, and UTF-8, used by the file system. Each folder lookup works on native bytes first and
 * converts only its result, which ends in a slash so that a file name can be appended directly.
 * Environment variables come before built-in defaults. The only shared state is the program folder
 * override, guarded by a mutex.
 */
#include "platform/folders.h"

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/cp932.h"

namespace kelva::platform {

namespace {

std::mutex gMutex;
std::string gProgramOverride;

// An empty path becomes "/", the root.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// An unset variable and an empty one look the same to callers.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    // A user without an entry gives return value 0 and a null result, so both are tested.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result)
        return result->pw_dir;
    return "/tmp";
}

// Creates the folder with mode 0700 if needed and checks that it is ours
// and closed to others.
bool EnsurePrivateFolder(const std::string& native) {
    if (mkdir(native.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    // Because lstat does not follow links, a symbolic link planted under this name is refused even
    // if it leads to a folder.
    if (lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != geteuid()) return false;
    // A folder of ours with mode 0755 has the bits 055 open to others and is tightened to 0700.
    // Ownership is checked first.
    if ((st.st_mode & 077) != 0 && chmod(native.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

// Text that is not valid CP932 is passed on byte for byte, so a path always comes out.
std::string NativePath(std::string_view cp932Path) {
    auto utf8 = TryToUtf8(cp932Path);
    return utf8 ? *utf8 : std::string(cp932Path);
}

// A name with characters that CP932 lacks keeps its original bytes.
std::string FromNativePath(std::string_view nativePath) {
    auto cp932 = TryFromUtf8(nativePath);
    return cp932 ? *cp932 : std::string(nativePath);
}

std::string ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gProgramOverride.empty()) return gProgramOverride;
    }
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    // Keeps the slash: "/opt/kelva/app" gives "/opt/kelva/".
    return FromNativePath(exe.substr(0, slash + 1));
}

// An empty folder removes the override, and ProgramFolder goes back to asking the system.
void OverrideProgramFolder(std::string_view folder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gProgramOverride = folder.empty() ? std::string() : WithSlash(std::string(folder));
}

std::string AppDataFolder() {
    std::string base = Env("XDG_DATA_HOME");
    // A relative value is ignored, since its meaning would change with the current folder. The
    // folder is not created here.
    if (base.empty() || base[0] != '/') base = HomeFolder() + "/.local/share";
    return FromNativePath(WithSlash(base));
}

std::string SystemTempFolder() {
    std::string tmp = Env("TMPDIR");
    struct stat st;
    if (tmp.empty() || tmp[0] != '/' || stat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        tmp = "/tmp";
    return FromNativePath(WithSlash(tmp));
}

std::string UserHomeFolder() {
    return FromNativePath(WithSlash(HomeFolder()));
}

std::string CurrentFolder() {
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size())) return FromNativePath(WithSlash(buf.data()));
        // ERANGE means that the buffer is too small, so it doubles from 256. Other failures, such
        // as a current folder that was deleted, give an empty string.
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
}

// Creates the folder if needed, but not its parents, and returns an empty string unless it is
// private to this user. An XDG_RUNTIME_DIR of "/run/user/1000" gives "/run/user/1000/kelva/".
std::string RuntimeFolder() {
    std::string folder = Env("KELVA_RUNTIME_DIR");
    if (folder.empty()) {
        std::string xdg = Env("XDG_RUNTIME_DIR");
        if (!xdg.empty() && xdg[0] == '/')
            folder = WithSlash(xdg) + "kelva";
        else
            folder = "/tmp/kelva-" + std::to_string(geteuid());
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!EnsurePrivateFolder(folder)) return std::string();
    return FromNativePath(WithSlash(folder));
}

std::string LogOnName() {
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result &&
        result->pw_name)
        return FromNativePath(result->pw_name);
    return FromNativePath(Env("USER"));
}

// Turns any name into a single file name: "a/b" becomes "a%2Fb". The percent sign is escaped as
// well, so different names cannot meet in the same escaped form. The prefix is taken as it is.
std::string ObjectFileName(std::string_view prefix, std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped(prefix);
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '.' || c == '_' || c == '-';
        // A dot in first place is escaped, which rules out hidden files and the names "." and
        // "..".
        if (plain && !(escaped.empty() && c == '.')) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    constexpr size_t kMaxName = 200;  // well below NAME_MAX, room for suffixes
    if (escaped.size() <= kMaxName) return escaped;
    // FNV-1a over the original name keeps long names apart.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char tail[24];
    std::snprintf(tail, sizeof(tail), "#%016llx", static_cast<unsigned long long>(h));
    // The tail is "#" and 16 hex digits, 17 characters, so 183 are kept and the total is exactly
    // 200.
    return escaped.substr(0, kMaxName - 17) + tail;
}

// True for root or for a member of one of the administrator groups named below; it tests
// membership, not whether the process has those rights now.
bool IsAdministrator() {
    if (geteuid() == 0) return true;
    int n = getgroups(0, nullptr);
    if (n < 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(n) + 1);
    n = getgroups(n, groups.data());
    if (n < 0) return false;
    groups.resize(static_cast<size_t>(n));
    // The list from getgroups need not contain the effective group, so it is added.
    groups.push_back(getegid());
    for (const char* name : {"sudo", "wheel", "admin"}) {
        struct group gr;
        struct group* result = nullptr;
        std::vector<char> buf(16384);
        // A group that does not exist on this system is passed over.
        if (getgrnam_r(name, &gr, buf.data(), buf.size(), &result) != 0 || !result) continue;
        for (gid_t g : groups)
            if (g == result->gr_gid) return true;
    }
    return false;
}

}  // namespace kelva::platform
