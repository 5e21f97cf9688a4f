// Starting programs, waiting for them, listing running processes and
// ending them.
//
// Paths and arguments are CP932 text; they reach the system in the native
// (UTF-8) form, and paths read back are converted to CP932.
//
// Thread-safety: every function may be called from any thread.
// Ownership: a started program is a child of this process; wait for it
// (WaitForProcess) so that it does not linger as a zombie after it ends.
// Sentinels: StartProcess returns -1 on failure and sets *error.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::platform {

// A process and a user as the system numbers them.
using ProcessId = int32_t;
using UserId = uint32_t;

// Starts the program at path (a full path; no search in PATH) with argv[0]
// = path, then args, in workingFolder (empty: this process's). The child
// starts with the default signal handling and no blocked signals. Returns
// its pid, or -1 with a text in *error (when error is not null) that names
// the program and the reason (missing program, bad folder, no right to run),
// and errno set to that reason.
ProcessId StartProcess(std::string_view path, const std::vector<std::string>& args,
                       std::string_view workingFolder, std::string* error = nullptr);

enum class WaitResult {
    Exited,     // code holds the exit code
    Signalled,  // code holds the signal that ended it
    TimedOut,   // still running
    Failed,     // not a child of this process, or already waited for
};

struct ProcessExit {
    WaitResult result;
    int code;
};

inline constexpr std::chrono::milliseconds kWaitForever{-1};

// Waits for a child started by StartProcess to end, without limit
// (kWaitForever) or up to the time-out (0: just checks).
ProcessExit WaitForProcess(ProcessId pid, std::chrono::milliseconds timeout = kWaitForever);

// Sends the signal (SIGTERM by default) to the process. Refuses pid <= 0,
// which would reach process groups or every process. False with a text in
// *error when the process does not exist or may not be signalled.
bool EndProcess(ProcessId pid, int signal = SIGTERM, std::string* error = nullptr);

// This process's id.
ProcessId CurrentProcessId();

// When the process started, in the system's clock ticks since boot; 0 when
// no such process runs. A pid with another start time is another process,
// so (pid, start time) names a process even after its pid is reused.
uint64_t ProcessStartTime(ProcessId pid);

struct ProcessInfo {
    ProcessId pid;
    UserId uid;             // owner of the process
    std::string imagePath;  // full path of its executable; empty when unreadable
    std::string name;       // file name of imagePath; empty when unreadable
};

// The processes running now, by ascending pid. A process whose executable
// cannot be read (another user's, a kernel thread, a zombie) is listed
// with an empty path and name; one that ended meanwhile is left out.
std::vector<ProcessInfo> ListProcesses();

// Whether the user of this process may install software: effective uid 0,
// or a member of the group "sudo", "wheel" or "admin".
bool IsUserAdministrator();
// The same rule over the effective uid and the names of the user's groups.
bool IsAdministrator(UserId effectiveUid, const std::vector<std::string>& groupNames);

}  // namespace kelva::platform
