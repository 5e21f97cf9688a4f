/*
 * Opens, examines and renames files given by CP932 paths, converting each name with NativePath
 * just before the system call. The whole name NUL, in either letter case, stands for /dev/null and
 * is kept away from the disk when opening or checking.
 */
#include "platform/stdio_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/cp932.h"
#include "platform/folders.h"

namespace kelva::platform {

bool IsNullDeviceName(std::string_view cp932Path) {
    return EqualsNoCase(cp932Path, "NUL");
}

std::FILE* OpenStream(std::string_view cp932Path, const char* mode) {
    if (IsNullDeviceName(cp932Path)) return std::fopen("/dev/null", mode);
    return std::fopen(NativePath(cp932Path).c_str(), mode);
}

bool IsTerminal(std::FILE* stream) {
    return stream && isatty(fileno(stream)) == 1;
}

// A missing file gives true; other stat errors, such as a folder that may not be searched, give
// false.
bool IsPlainFileOrMissing(std::string_view cp932Path) {
    if (IsNullDeviceName(cp932Path)) return false;
    struct stat st;
    if (stat(NativePath(cp932Path).c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

bool RenameFile(std::string_view from, std::string_view to) {
    return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

// The kernel tests for the target and renames in one step, so an existing target is left as it was
// and the call fails.
bool RenameFileNoReplace(std::string_view from, std::string_view to) {
    return renameat2(AT_FDCWD, NativePath(from).c_str(), AT_FDCWD, NativePath(to).c_str(),
                     RENAME_NOREPLACE) == 0;
}

}  // namespace kelva::platform
