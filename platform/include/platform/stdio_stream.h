// C stdio streams on CP932 paths, for the command-line style routines
// (the index builder) that read and write through FILE*.
// Thread-safe.
#pragma once

#include <cstdio>
#include <string_view>

namespace kelva::platform {

// The name that stands for the empty device in the system's argument
// vectors ("NUL", any letter case): reads see end of file at once and
// writes go nowhere.
bool IsNullDeviceName(std::string_view cp932Path);

// fopen with the given mode on a CP932 path; the null-device name opens
// the system's null device. Null with errno set on failure.
std::FILE* OpenStream(std::string_view cp932Path, const char* mode);

// True when the stream is attached to a terminal.
bool IsTerminal(std::FILE* stream);

// True when the path names a plain file or nothing yet: a file that may be
// replaced by renaming another onto it (not a device, pipe or folder).
bool IsPlainFileOrMissing(std::string_view cp932Path);

// Renames a file onto another in one step, replacing the target.
bool RenameFile(std::string_view from, std::string_view to);
// Renames a file in one step only when nothing has the new name yet (errno
// EEXIST otherwise): an existing file there is never replaced.
bool RenameFileNoReplace(std::string_view from, std::string_view to);

}  // namespace kelva::platform
