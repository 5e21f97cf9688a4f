// Where Kelva's files live. Folder paths are CP932 text with "/" as the
// separator and always end in "/". Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kelva::platform {

// The folder of the running program's executable.
std::string ProgramFolder();

// Makes ProgramFolder() return the given folder (tests stage their own
// program folder); an empty text restores the real one.
void OverrideProgramFolder(std::string_view folder);

// The user's application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string AppDataFolder();

// The per-user runtime folder that holds the lock files and shared memory
// of named objects: $KELVA_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kelva, else
// /tmp/kelva-<uid>. Created with mode 0700 on first use; an existing
// folder that is not ours or is open to others is refused (empty result).
std::string RuntimeFolder();

// The folder for temporary files: $TMPDIR when it names an existing
// folder, else /tmp/.
std::string SystemTempFolder();

// The user's home folder ($HOME, else the password entry's).
std::string UserHomeFolder();

// The process's working folder; empty when it cannot be read.
std::string CurrentFolder();

// The user's log-on name in CP932; empty when it cannot be found.
std::string LogOnName();

// The file name under which a named object lives in the runtime folder:
// the prefix, then the name with every byte outside [A-Za-z0-9._-]
// escaped as %XX; names that would be too long end in a hash instead.
std::string ObjectFileName(std::string_view prefix, std::string_view name);

// The native (UTF-8) form of a CP932 path, for the system calls. Bytes
// that are not CP932 pass through unchanged.
std::string NativePath(std::string_view cp932Path);

// The CP932 form of a native path; unconvertible bytes pass through.
std::string FromNativePath(std::string_view nativePath);

// True when the effective user is an administrator: uid 0, or a member of
// the group sudo, wheel or admin.
bool IsAdministrator();

}  // namespace kelva::platform
