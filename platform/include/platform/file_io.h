// Plain file and folder operations on CP932 paths, and the local clock.
// Paths use "/" as the separator; each call turns the path into its native
// (UTF-8) form itself. Thread-safe, except the fault-injection hooks, which
// tests set while nothing else runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kelva::platform {

struct FileStatus {
    bool isFolder = false;
    bool isRegular = false;  // a plain file (after following symbolic links)
    uint64_t size = 0;
    std::time_t modified = 0;  // last write, seconds since the epoch
};

// The status of the path, or nothing when it does not exist or cannot be
// examined.
std::optional<FileStatus> StatPath(std::string_view path);

inline bool PathExists(std::string_view path) {
    return StatPath(path).has_value();
}

// True when the path is a plain file that this process can open for reading.
bool CanReadFile(std::string_view path);

// True when the existing file at path is not marked read-only and this
// process may write to it. A replacement by ReplaceFile would pass over a
// read-only mode, which here holds for the superuser too.
bool CanWriteFile(std::string_view path);

// Creates one folder (mode 0777 less the umask). False when it could not be
// made, also when it already exists.
bool MakeFolder(std::string_view path);

// The whole content of a plain file. Nothing on failure, with ec set
// (no_such_file_or_directory when it is missing).
std::optional<std::string> ReadWholeFile(std::string_view path, std::error_code& ec);

// Replaces the file's content as one step: the data goes to a temporary
// file beside it, is flushed to the disk, and is then renamed over the
// file, so a crash at any point leaves the old or the new content whole.
// A new file gets mode 0666 less the umask; an existing file keeps its mode.
// False with ec set on failure; the old file is then untouched.
bool ReplaceFile(std::string_view path, std::string_view data, std::error_code& ec);

// The same two for tools that stop at the first failure: they throw
// std::runtime_error saying "cannot read PATH: reason" or "cannot write
// PATH: reason".
std::string ReadWholeFileOrThrow(std::string_view path);
void ReplaceFileOrThrow(std::string_view path, std::string_view data);

// Writes the data at the end of the file (created when missing), or, with
// truncate, in place of its content. For logs, where a crash may cut the
// last entry short. False with ec set on failure.
bool WriteToFile(std::string_view path, std::string_view data, bool truncate, std::error_code& ec);

// Deletes a file. False when it could not be deleted (also when missing).
bool DeleteFile(std::string_view path);

// Lets only its owner read, write and run the file (mode 0700): a program
// this user fetched and checked. False when the mode cannot be set.
bool MakeOwnerExecutable(std::string_view path);

// Sets the file's last-write time (tests age files with it).
bool SetModifiedTime(std::string_view path, std::time_t when);

// The current time, and a time broken down in the local time zone.
std::time_t CurrentTime();
std::tm LocalTime(std::time_t when);

}  // namespace kelva::platform
