/*
 * Deletes temporary files and folders that would otherwise outlast an interrupted process, in two
 * ways. Registered paths sit in a fixed table that the handler for SIGINT, SIGTERM and SIGHUP
 * walks before the process ends. Files left by processes that ended without cleanup are found
 * later by RemoveStaleReplacements, which reads the writer's pid from the file name.
 */
#include "platform/interrupted_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/folders.h"

namespace kelva::platform {

namespace {

constexpr int kSlots = 64;
constexpr size_t kPathBytes = 4096;

// A slot is free (0), being written (1), a file (2) or a folder (3).
struct Slot {
    std::atomic<int> state{0};
    char path[kPathBytes];
};

// Fixed storage, because a signal handler must not allocate memory or take locks.
Slot gSlots[kSlots];

// Files go before folders, since rmdir removes only empty ones.
void RemoveAll() {
    for (int kind : {2, 3})
        for (Slot& s : gSlots)
            if (s.state.load(std::memory_order_acquire) == kind)
                kind == 2 ? unlink(s.path) : rmdir(s.path);
}

// The default action is restored and the signal raised again, so the parent process sees a death
// by signal.
void OnSignal(int signal) {
    RemoveAll();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The writer's process id when name ends in ".<pid>.<n>.<r>.tmp" (after
// the given prefix, if any); 0 otherwise.
long WriterOf(std::string_view name, std::string_view prefix) {
    constexpr std::string_view kTail = ".tmp";
    if (name.size() <= kTail.size() || name.substr(name.size() - kTail.size()) != kTail) return 0;
    if (!prefix.empty() && (name.size() <= prefix.size() + 1 || name.substr(0, prefix.size()) != prefix ||
                            name[prefix.size()] != '.'))
        return 0;
    // With prefix "a.txt", "a.txt.120.3.77.tmp" splits from the right into 77, 3 and 120, leaving
    // "a.txt", and the result is 120.
    std::string_view rest = name.substr(0, name.size() - kTail.size());
    std::string_view parts[3];
    for (int i = 2; i >= 0; --i) {
        size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) return 0;
        parts[i] = rest.substr(dot + 1);
        rest = rest.substr(0, dot);
    }
    if (rest.empty() || (!prefix.empty() && rest != prefix)) return 0;
    for (std::string_view p : parts)
        if (!AllDigits(p) || p.size() > 10) return 0;
    return std::strtol(std::string(parts[0]).c_str(), nullptr, 10);
}

}  // namespace

void RemoveRegisteredFilesOnSignal() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void RegisterInterruptedPath(const std::string& nativePath, bool folder) {
    if (nativePath.empty() || nativePath.size() >= kPathBytes) return;
    for (Slot& s : gSlots) {
        int expected = 0;
        // State 1 claims the slot while the path is copied; RemoveAll skips it until the release
        // store shows the path complete.
        if (!s.state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) continue;
        std::memcpy(s.path, nativePath.c_str(), nativePath.size() + 1);
        s.state.store(folder ? 3 : 2, std::memory_order_release);
        return;
    }
}

void UnregisterInterruptedPath(const std::string& nativePath) {
    for (Slot& s : gSlots) {
        int state = s.state.load(std::memory_order_acquire);
        if ((state == 2 || state == 3) && nativePath == s.path) {
            s.state.store(0, std::memory_order_release);
            return;
        }
    }
}

// An empty name accepts leftovers of any file in the folder.
int RemoveStaleReplacements(std::string_view folder, std::string_view name) {
    std::string native = NativePath(folder);
    if (native.empty()) native = ".";
    if (native.back() != '/') native += '/';
    const std::string prefix = NativePath(name);
    DIR* dir = opendir(native.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        const long pid = WriterOf(entry->d_name, prefix);
        if (pid <= 0 || pid == getpid()) continue;
        // Signal 0 only tests for the process. ESRCH alone shows that it is gone, while EPERM
        // means it runs under another user.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
        if (unlink((native + entry->d_name).c_str()) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

}  // namespace kelva::platform
