// A folder of its own for the files of one run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelva::platform {

// Made with mkdtemp under $TMPDIR (else /tmp) as "kelva-<tag>-XXXXXX", and
// removed with everything in it with the object (by the process that made
// it, not by a forked child). Its paths are native paths. Throws
// std::runtime_error when it cannot be made or a file cannot be written.
class ScratchFolder {
  public:
    explicit ScratchFolder(std::string_view tag);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder, without a trailing "/".
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes bytes to a file in the folder; returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    std::string Write(std::string_view name, const std::vector<uint8_t>& bytes) const;

  private:
    std::string path_;
    pid_t owner_;
    mutable std::set<std::string> files_;  // written by Write, removed on a signal too
};

}  // namespace kelva::platform
