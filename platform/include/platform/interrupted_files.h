// Files a program is in the middle of writing, and what is left of them
// when it is stopped: replacements being written and scratch files are
// removed when SIGINT, SIGTERM or SIGHUP ends the process (once a program
// has asked for it), and replacements left by a process that no longer
// runs are cleared when a program next starts.
#pragma once

#include <string>
#include <string_view>

namespace kelva::platform {

// From now on SIGINT, SIGTERM and SIGHUP first remove the files and then
// the folders registered below, then end the process by the same signal.
void RemoveRegisteredFilesOnSignal();

// Registers a native path (a folder when folder is set) for removal on
// those signals, and drops it again. At most 64 paths are held at once;
// further ones are not registered. Async-signal-safe removal, thread-safe
// registration.
void RegisterInterruptedPath(const std::string& nativePath, bool folder = false);
void UnregisterInterruptedPath(const std::string& nativePath);

// The replacements of target (written beside it as
// "<name>.<pid>.<n>.<r>.tmp") whose writer no longer runs: removed. With
// an empty name, those of every file of the folder. The count removed.
int RemoveStaleReplacements(std::string_view folder, std::string_view name = {});

}  // namespace kelva::platform
