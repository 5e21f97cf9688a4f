/*
 * Holds the text and its NUL in one malloc'ed block, and moves them to a larger block when an
 * append does not fit.
 */
#include "string_buffer.h"

#include <cstdlib>
#include <cstring>

namespace kelva::lgproc {

StringBuffer::~StringBuffer() {
    std::free(data_);
}

// The text must not point into this buffer, as growth frees the old block before the text is
// copied.
bool StringBuffer::Append(std::string_view text) {
    // Counts the NUL: 15 bytes of text need 16.
    size_t need = length_ + text.size() + 1;
    if (need > capacity_) {
        size_t size = capacity_ ? capacity_ : initial_;
        while (size < need) size += step_;
        char* grown = failGrowth_ ? nullptr : static_cast<char*>(std::malloc(size));
        if (!grown) return false;
        if (length_) std::memcpy(grown, data_, length_);
        std::free(data_);
        data_ = grown;
        capacity_ = size;
    }
    if (!text.empty()) std::memcpy(data_ + length_, text.data(), text.size());
    length_ += text.size();
    data_[length_] = '\0';
    return true;
}

char* StringBuffer::TakeCopy() const {
    auto* copy = static_cast<char*>(std::malloc(length_ + 1));
    if (!copy) return nullptr;
    if (length_) std::memcpy(copy, data_, length_);
    copy[length_] = '\0';
    return copy;
}

}  // namespace kelva::lgproc
