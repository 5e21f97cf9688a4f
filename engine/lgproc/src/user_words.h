// A compiled user dictionary as the lookup reads it: normalised word
// records back to back, sorted by surface, and up to 16 buckets by first
// character. The registry of shared user dictionaries hands these out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "sjis_char.h"

namespace kelva::lgproc {

struct UserDictionaryView {
    static constexpr int kMaxBuckets = 16;
    // Record: u16 length (6 + 2 x characters), u16 code, u8 surface
    // characters, u8 reading characters, surface, reading (CP932).
    std::span<const uint8_t> words;
    int bucketCount = 0;
    std::array<SjisChar, kMaxBuckets> firstChars{};  // first character of each bucket
    std::array<uint32_t, kMaxBuckets + 1> starts{};  // byte offset of each bucket, and the end
};

struct UserWord {
    int posCode;
    std::string_view surface;  // CP932
    std::string_view reading;
};

// Calls found for every word of the bucket of text[0] whose surface is a
// prefix of text. Records that do not fit their bucket end the walk.
void ForEachUserPrefixWord(const UserDictionaryView& view, std::u16string_view text,
                           const std::function<bool(const UserWord&)>& found);

}  // namespace kelva::lgproc
