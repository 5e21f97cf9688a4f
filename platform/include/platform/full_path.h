// Full-path resolution: the absolute form of a path, worked out from the
// text alone (like the system's own full-path resolution), so that two
// spellings of one location compare equal as strings. Symbolic links are
// not followed and the file need not exist. Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kelva::platform {

// The CP932 path made absolute against the current folder, with "." and
// ".." segments and repeated "/" removed. Empty for an empty path or when
// the current folder cannot be read.
std::string FullPath(std::string_view cp932Path);

}  // namespace kelva::platform
