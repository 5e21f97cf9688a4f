// Reads the entries of a compiled lexicon file in the double-array form
// of the packaged speech lexicon (sys.dic, unk.dic): a header of ten
// little-endian 32-bit values and a 32-byte charset name, the double
// array, the tokens (16 bytes each) and the NUL-terminated feature
// strings. Every offset is checked against the file; a broken file throws
// LexiconFileError. Read-only: safe to share between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelva::data {

class LexiconFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct LexiconToken {
    std::string_view surface;  // the key, in the file's charset
    uint16_t leftId = 0;
    uint16_t rightId = 0;
    uint16_t posId = 0;
    int16_t cost = 0;
    std::string_view features;  // comma-separated
};

class SysDicReader {
  public:
    static constexpr size_t kHeaderSize = 72;
    static constexpr size_t kTokenSize = 16;

    // Checks the header and the section sizes; throws LexiconFileError.
    explicit SysDicReader(std::span<const uint8_t> bytes);

    std::string_view Charset() const { return charset_; }
    uint32_t TokenCount() const { return uint32_t(tokens_.size() / kTokenSize); }

    // Calls visit for every token of every key, keys in byte order.
    // Returns the number of tokens visited.
    size_t ForEach(const std::function<void(const LexiconToken&)>& visit) const;
    // Calls visit for every token of the one key; returns their number.
    size_t Find(std::string_view key,
                const std::function<void(const LexiconToken&)>& visit) const;

  private:
    int32_t Base(size_t unit) const;
    uint32_t Check(size_t unit) const;
    void VisitKey(std::string_view key, uint32_t value,
                  const std::function<void(const LexiconToken&)>& visit, size_t& count) const;

    std::span<const uint8_t> array_;
    std::span<const uint8_t> tokens_;
    std::span<const uint8_t> features_;
    std::string charset_;
};

}  // namespace kelva::data
