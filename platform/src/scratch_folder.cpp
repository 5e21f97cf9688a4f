/*
 * Makes a uniquely named temporary folder, writes files into it on request and deletes it with its
 * contents on destruction. The folder and the files written through it stay registered as
 * interrupted paths until that removal has been tried.
 */
#include "platform/scratch_folder.h"

#include "platform/interrupted_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kelva::platform {

ScratchFolder::ScratchFolder(std::string_view tag) : owner_(getpid()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("kelva-" + std::string(tag) + "-XXXXXX"))
            .string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
    RegisterInterruptedPath(path_, true);
}

ScratchFolder::~ScratchFolder() {
    // A forked child has a copy of this object and must leave its parent's folder alone.
    if (getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    for (const std::string& file : files_) UnregisterInterruptedPath(file);
    UnregisterInterruptedPath(path_);
}

std::string ScratchFolder::Write(std::string_view name, std::string_view bytes) const {
    std::string path = File(name);
    if (files_.insert(path).second) RegisterInterruptedPath(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also sees a write that fails late.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ScratchFolder::Write(std::string_view name, const std::vector<uint8_t>& bytes) const {
    return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kelva::platform
