// Growable output text. Growth goes in whole steps; a failed growth
// leaves the buffer and its text as they were, so that what was written
// so far can still be handed out. Not thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace kelva::lgproc {

class StringBuffer {
  public:
    StringBuffer(size_t initialSize, size_t step) : initial_(initialSize), step_(step) {}
    ~StringBuffer();
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    // False when memory is exhausted; the text is then unchanged.
    bool Append(std::string_view text);
    std::string_view Text() const { return {data_ ? data_ : "", length_}; }
    size_t Capacity() const { return capacity_; }

    // A malloc'ed copy of exactly the text plus its NUL; null when memory fails.
    char* TakeCopy() const;

    // Test seam: makes the next growths fail.
    void FailGrowthForTest(bool fail) { failGrowth_ = fail; }

  private:
    size_t initial_;
    size_t step_;
    char* data_ = nullptr;
    size_t length_ = 0;
    size_t capacity_ = 0;
    bool failGrowth_ = false;
};

}  // namespace kelva::lgproc
