/*
 * Starts, waits for, signals and lists processes, and tells whether the user counts as an
 * administrator. StartProcess returns a child's pid, which WaitForProcess later reaps; EndProcess
 * only sends a signal, so a child ended that way still needs the wait. The listing and start times
 * are read from /proc at the moment of the call, so a process may be gone by the time the caller
 * uses the answer.
 */
#include "platform/process.h"

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/folders.h"

// The public header names processes and users without the system's types.
static_assert(sizeof(pid_t) == sizeof(kelva::platform::ProcessId) && pid_t(-1) < 0);
static_assert(sizeof(uid_t) == sizeof(kelva::platform::UserId) && uid_t(-1) > 0);

extern char** environ;

namespace kelva::platform {

namespace {

std::string ErrnoText(int e) {
    char buf[256];
    return strerror_r(e, buf, sizeof buf);  // GNU form: returns the text
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Owns the spawn attributes so that every return path frees them.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

// Without WUNTRACED, waitpid reports only ended children, so one that did not exit was killed by a
// signal: exit code 3 gives {Exited, 3}, SIGKILL gives {Signalled, 9}.
ProcessExit FromStatus(int status) {
    if (WIFEXITED(status)) return {WaitResult::Exited, WEXITSTATUS(status)};
    return {WaitResult::Signalled, WTERMSIG(status)};
}

// readlink cuts a long target without saying so and adds no terminator. A result that fills the
// buffer may therefore be cut, so a 256-byte target is read again with 512 bytes. A failure gives
// an empty string.
std::string ReadLink(const std::string& path) {
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

ProcessId StartProcess(std::string_view path, const std::vector<std::string>& args,
                       std::string_view workingFolder, std::string* error) {
    std::string program = NativePath(path);
    std::vector<std::string> argText;
    argText.push_back(program);
    for (const auto& a : args) argText.push_back(NativePath(a));
    std::vector<char*> argv;
    // These pointers lead into argText, which must be complete by now: a later push_back could
    // move the strings and leave argv dangling.
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);

    SpawnSetup s;
    if (!workingFolder.empty()) {
        std::string folder = NativePath(workingFolder);
        int rc = posix_spawn_file_actions_addchdir_np(&s.actions, folder.c_str());
        if (rc != 0) {
            SetError(error, "cannot start " + std::string(path) + ": " + ErrnoText(rc));
            // The posix_spawn functions return their error instead of setting errno. It is stored
            // last because building the text could change errno.
            errno = rc;
            return -1;
        }
    }
    // The child must not inherit a blocked or ignored signal from us.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&s.attr, &none);
    posix_spawnattr_setsigdefault(&s.attr, &all);
    posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), environ);
    if (rc != 0) {
        std::string where =
            workingFolder.empty() ? std::string() : " in " + std::string(workingFolder);
        SetError(error, "cannot start " + std::string(path) + where + ": " + ErrnoText(rc));
        errno = rc;
        return -1;
    }
    return pid;
}

// A negative timeout waits without limit, and zero checks once. This works only for children of
// this process, and a reported end also reaps the child, so a second wait for the same pid fails.
ProcessExit WaitForProcess(ProcessId pid, std::chrono::milliseconds timeout) {
    if (pid <= 0) return {WaitResult::Failed, 0};
    int status = 0;
    if (timeout < std::chrono::milliseconds(0)) {
        pid_t r;
        do r = waitpid(pid, &status, 0);
        while (r < 0 && errno == EINTR);
        return r == pid ? FromStatus(status) : ProcessExit{WaitResult::Failed, 0};
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return FromStatus(status);
        if (r < 0 && errno != EINTR) return {WaitResult::Failed, 0};
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return {WaitResult::TimedOut, 0};
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        // The pauses run 1, 2, 4, 8, 16, then 20 ms, and each sleep is cut to the time left, so
        // the child gets one last check at the deadline.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool EndProcess(ProcessId pid, int signal, std::string* error) {
    // kill takes 0 and negative numbers as process groups, or -1 as every process it may signal,
    // so they must not reach it.
    if (pid <= 0) {
        SetError(error, "refusing to signal process " + std::to_string(pid));
        return false;
    }
    if (kill(pid, signal) != 0) {
        SetError(error, "cannot signal process " + std::to_string(pid) + ": " + ErrnoText(errno));
        return false;
    }
    return true;
}

std::vector<ProcessInfo> ListProcesses() {
    std::vector<ProcessInfo> out;
    DIR* dir = opendir("/proc");
    if (!dir) return out;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Entries such as "self" parse as 0 and are dropped, and so is a name with anything after
        // its digits.
        if (pid <= 0 || *end != '\0') continue;
        std::string base = "/proc/" + std::string(e->d_name);
        struct stat st;
        if (stat(base.c_str(), &st) != 0) continue;  // ended meanwhile
        // Each entry starts empty, so an unreadable one never shows
        // another process's name.
        ProcessInfo info{static_cast<ProcessId>(pid), static_cast<UserId>(st.st_uid), {}, {}};
        std::string exe = ReadLink(base + "/exe");
        // A replaced or removed executable still names the running image.
        constexpr std::string_view kDeleted = " (deleted)";
        if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted))
            exe.resize(exe.size() - kDeleted.size());
        // Without a readable link, as for kernel threads, the process is still listed, with an
        // empty name and path.
        if (!exe.empty()) {
            info.imagePath = FromNativePath(exe);
            info.name = info.imagePath.substr(info.imagePath.rfind('/') + 1);
        }
        out.push_back(std::move(info));
    }
    closedir(dir);
    std::sort(out.begin(), out.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return out;
}

ProcessId CurrentProcessId() {
    return getpid();
}

// Gives the start in clock ticks since boot, or 0 when the process is gone, unreadable or a
// zombie. Together with the pid it tells a process from a later one that reuses the number.
uint64_t ProcessStartTime(ProcessId pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return 0;
    // The name in parentheses may hold spaces; the fields follow the last ")".
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // For "7 (a b) S 1 ..." the stream begins just before "S", so the first read gives field 3 and
    // the twentieth leaves field 22 in the variable.
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // State is field 3 and start time field 22.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return 0;
    if (field.empty() || stat[close + 2] == 'Z') return 0;
    return std::strtoull(field.c_str(), nullptr, 10);
}

bool IsAdministrator(UserId effectiveUid, const std::vector<std::string>& groupNames) {
    if (effectiveUid == 0) return true;
    for (const std::string& name : groupNames)
        if (name == "sudo" || name == "wheel" || name == "admin") return true;
    return false;
}

bool IsUserAdministrator() {
    std::vector<gid_t> ids(1);
    // getgroups need not include the effective group, so it is put in first; a duplicate does not
    // change the outcome of the name test.
    ids[0] = getegid();
    int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> more(static_cast<size_t>(count));
        count = getgroups(count, more.data());
        if (count > 0) ids.insert(ids.end(), more.begin(), more.begin() + count);
    }
    std::vector<std::string> names;
    std::vector<char> buffer(16384);
    for (gid_t id : ids) {
        group entry{};
        group* found = nullptr;
        if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            names.emplace_back(found->gr_name);
    }
    return IsAdministrator(geteuid(), names);
}

}  // namespace kelva::platform
