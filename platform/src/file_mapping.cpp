/*
 * Maps a whole regular file into memory for reading and unmaps it when the object is destroyed, so
 * pointers into the data must not outlive it.
 */
#include "platform/file_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folders.h"

namespace kelva::platform {

std::unique_ptr<FileMapping> FileMapping::OpenReadOnly(std::string_view path, std::error_code& ec) {
    ec.clear();
    int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    std::unique_ptr<FileMapping> map(new FileMapping());
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ec = std::error_code(errno, std::generic_category());
    } else if (!S_ISREG(st.st_mode)) {
        ec = std::make_error_code(std::errc::invalid_argument);
    } else if (st.st_size > 0) {
        void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            ec = std::error_code(errno, std::generic_category());
        } else {
            map->data_ = data;
            map->size_ = static_cast<size_t>(st.st_size);
        }
    }
    // The mapping stays valid without the descriptor, so it is closed on every path.
    close(fd);
    if (ec) return nullptr;
    return map;
}

FileMapping::~FileMapping() {
    if (data_) munmap(data_, size_);
}

}  // namespace kelva::platform
