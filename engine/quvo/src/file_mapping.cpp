/*
 * Maps a whole file and hands out its bytes as spans. create drops the old view first, so after a
 * failure both accessors give empty spans. A span holds only until close or the next create.
 */
#include "file_mapping.h"

#include "last_error.h"
#include "platform/mapped_file.h"

namespace kelva::quvo {

FileMapping::FileMapping() = default;
FileMapping::~FileMapping() = default;

bool FileMapping::create(std::string_view path, Access access) {
    close();
    std::error_code ec;
    auto file = platform::MappedFile::Open(path, platform::MappedFile::Mode::Read, ec);
    if (!file) return Fail(QUVO_ERR_SYSTEM);
    uint64_t size = 0;
    if (!file->Size(size, ec)) return Fail(QUVO_ERR_SYSTEM);
    // The system refuses a mapping of zero length, so an empty file gets an anonymous view.
    if (size == 0) {
        view_ = platform::MappedView::Anonymous(0, ec);
    } else {
        view_ = file->Map(0, static_cast<size_t>(size), access == Access::Copy, ec);
    }
    if (!view_) return Fail(QUVO_ERR_RESOURCE);
    return true;
}

void FileMapping::close() {
    view_.reset();
}

std::span<const uint8_t> FileMapping::bytes() const {
    if (!view_) return {};
    return view_->Bytes();
}

std::span<uint8_t> FileMapping::writableBytes() const {
    if (!view_ || !view_->Writable()) return {};
    return {view_->Data(), view_->Size()};
}

}  // namespace kelva::quvo
