/*
 * Keeps the window's bytes and its segment list in step, so that a stretch of window can be named
 * as a place in the text it came from. append() adds bytes and a segment at the end, trace() reads
 * the list, and compact() cuts both at the front. A caller traces a piece before moving the
 * position past it and compacting, because compacting drops the segments that trace() needs.
 */
#include "text_stream.h"

#include <algorithm>
#include <cstring>

#include "last_error.h"

namespace kelva::quvo {

bool TextStream::init(Heap& heap, size_t limit) {
    MemoryStream::init(heap);
    limit_ = limit;
    kind_ = 0;
    segments_.clear();
    return terminate();
}

bool TextStream::terminate() {
    // data() is read after grow(), so a block moved by growing does no harm.
    const size_t end = length();
    if (!grow(end + 1)) return false;
    const_cast<char*>(data())[end] = '\0';
    return true;
}

bool TextStream::write(const void* bytes, size_t count) {
    const size_t at = position();
    const size_t room = at < limit_ ? limit_ - at : 0;
    // At position 510 with a limit of 512, a 5-byte write is cut to 2 and still succeeds.
    count = std::min(count, room);
    if (!MemoryStream::write(bytes, count)) return false;
    return terminate();
}

bool TextStream::append(FileStream& source, uint32_t id, unsigned kind, unsigned unit,
                        uint64_t count, size_t* appended) {
    if (appended) *appended = 0;
    uint64_t from = 0, end = 0;
    if (!source.tell(from) || !source.size(end)) return false;
    // Returning before the kind is set leaves an empty text without influence on which texts may
    // follow.
    if (count == 0 && from >= end && (unit & 4)) return true;
    if (length() == 0) kind_ = (kind & 0xFF) | QUVO_TEXT_IN_MEMORY;
    const size_t kept = position();
    if (!seek(0, SeekOrigin::End)) return false;
    const size_t room = limit_ > length() ? limit_ - length() : 0;
    uint64_t copied = 0;
    const bool ok = copyFrom(source, std::min<uint64_t>(count, room), &copied);
    // Recorded even when the copy failed part way, since the segments must cover all bytes that
    // did arrive.
    if (copied)
        segments_.push_back({id, static_cast<uint32_t>(from), static_cast<uint32_t>(copied)});
    seek(static_cast<int64_t>(kept), SeekOrigin::Begin);
    if (appended) *appended = static_cast<size_t>(copied);
    return ok;
}

bool TextStream::trace(size_t position, size_t length, TextTrace& out) const {
    size_t start = 0;
    auto it = segments_.begin();
    for (; it != segments_.end(); start += it->length, ++it) {
        if (position >= start && position < start + it->length) break;
    }
    if (it == segments_.end()) return false;
    out = {it->id, static_cast<uint32_t>(it->offset + (position - start)),
           static_cast<uint32_t>(length)};
    // With segments of 10 and 5 bytes, position 8 and length 4 give last = 11: the piece begins at
    // offset 8 of the first text and ends inside the second, so it is covered.
    const size_t last = length ? position + length - 1 : position;
    for (; it != segments_.end(); start += it->length, ++it) {
        if (start + it->length - 1 >= last) return true;
    }
    return false;
}

bool TextStream::compact() {
    const size_t total = length();
    const size_t cut = std::min(position(), total);
    if (cut == 0) return true;
    char* bytes = const_cast<char*>(data());
    std::memmove(bytes, bytes + cut, total - cut);
    size_t left = cut;
    // Cutting 12 bytes from segments of 10 and 5 removes the first and leaves 2, which moves the
    // second's offset up by 2 and shortens it to 3.
    while (!segments_.empty() && segments_.front().length <= left) {
        left -= segments_.front().length;
        segments_.pop_front();
    }
    if (left && !segments_.empty()) {
        segments_.front().offset += static_cast<uint32_t>(left);
        segments_.front().length -= static_cast<uint32_t>(left);
    }
    // The kind stays: texts of another kind must not follow into the window.
    if (!setSize(total - cut) || !seek(0, SeekOrigin::Begin)) return false;
    return terminate();
}

void TextStream::clear() {
    setSize(0);
    seek(0, SeekOrigin::Begin);
    kind_ = 0;
    segments_.clear();
    terminate();
}

}  // namespace kelva::quvo
