/*
 * Reads, writes and copies bytes at the position that the open file itself keeps. tell, size and
 * setEnd all go through seek, which also checks that a file is open. open closes the previous file
 * first, so a failed open leaves the stream closed. copyFrom uses only the public calls of its
 * source, so any stream that overrides them can feed it.
 */
#include "file_stream.h"

#include <algorithm>
#include <vector>

#include "last_error.h"
#include "platform/mapped_file.h"
#include "platform/plain_file.h"

namespace kelva::quvo {

FileStream::FileStream() = default;
// Defined here because unique_ptr needs the complete PlainFile to delete it, and the header only
// declares it.
FileStream::~FileStream() = default;

bool FileStream::open(std::string_view path, unsigned flags) {
    close();
    platform::PlainFile::Access access;
    access.read = (flags & kStreamRead) != 0;
    access.write = (flags & kStreamWrite) != 0;
    access.createAlways = (flags & kStreamCreate) != 0;
    if (!access.read && !access.write) access.read = true;
    std::error_code ec;
    file_ = platform::PlainFile::Open(path, access, ec);
    if (!file_) return Fail(QUVO_ERR_OPEN);
    return true;
}

bool FileStream::tell(uint64_t& position) {
    return seek(0, SeekOrigin::Current, &position);
}

// Measures by seeking to the end, then returns to the saved position; if that last seek fails, the
// position stays at the end.
bool FileStream::size(uint64_t& bytes) {
    uint64_t here = 0;
    if (!tell(here) || !seek(0, SeekOrigin::End, &bytes)) return false;
    return seek(static_cast<int64_t>(here), SeekOrigin::Begin);
}

bool FileStream::seek(int64_t offset, SeekOrigin origin, uint64_t* position) {
    if (!file_) return Fail(QUVO_ERR_SYSTEM);
    std::error_code ec;
    // The cast relies on SeekOrigin and PlainFile::Origin numbering their values alike.
    long long at = file_->Seek(offset, static_cast<platform::PlainFile::Origin>(origin), ec);
    if (at < 0) return Fail(QUVO_ERR_SYSTEM);
    if (position) *position = static_cast<uint64_t>(at);
    return true;
}

bool FileStream::setEnd(uint64_t position) {
    if (!seek(static_cast<int64_t>(position), SeekOrigin::Begin)) return false;
    std::error_code ec;
    if (!file_->Truncate(position, ec)) return Fail(QUVO_ERR_SYSTEM);
    return true;
}

bool FileStream::read(void* data, size_t count, size_t* got) {
    if (got) *got = 0;
    if (count == 0) return true;
    if (!file_) return Fail(QUVO_ERR_READ);
    std::error_code ec;
    size_t total = 0;
    // One Read may give less than asked, so the loop goes on until count is reached or 0 marks the
    // end. An error leaves *got at 0, even after earlier rounds.
    while (total < count) {
        long long n = file_->Read(static_cast<char*>(data) + total, count - total, ec);
        if (n < 0) return Fail(QUVO_ERR_READ);
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    if (got) *got = total;
    return true;
}

bool FileStream::write(const void* data, size_t count) {
    if (count == 0) return true;
    if (!file_) return Fail(QUVO_ERR_WRITE);
    std::error_code ec;
    if (!file_->Write(data, count, ec)) return Fail(QUVO_ERR_WRITE);
    return true;
}

bool FileStream::copyFrom(FileStream& source, uint64_t count, uint64_t* copied) {
    if (copied) *copied = 0;
    uint64_t at = 0, end = 0;
    if (!source.tell(at) || !source.size(end)) return false;
    // At position 10 of 100 bytes, a count of 200 becomes 90. A position past the end gives 0
    // instead of wrapping around.
    uint64_t left = std::min(count, end > at ? end - at : 0);
    std::vector<char> page(platform::MappingGranularity());
    uint64_t done = 0;
    while (left > 0) {
        size_t step = static_cast<size_t>(std::min<uint64_t>(left, page.size()));
        size_t got = 0;
        if (!source.read(page.data(), step, &got)) break;
        // The source ended before the size measured above, so going on would loop forever.
        if (got == 0) {
            Fail(QUVO_ERR_READ);
            break;
        }
        if (!write(page.data(), got)) break;
        done += got;
        left -= got;
    }
    if (copied) *copied = done;
    return left == 0;
}

void FileStream::close() {
    file_.reset();
}

bool FileStream::isOpen() {
    return file_ != nullptr;
}

}  // namespace kelva::quvo
