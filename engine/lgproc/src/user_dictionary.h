// A user dictionary's text file ("[LinguisticDictionary]" lines of
// surface, reading and word type) and its compiled form: word records
// back to back in surface order, with an index of up to 16 buckets by
// first character. The compiled records live in an area of fixed capacity
// (a shared block); every function here works on such an area and its
// used size.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qd7mlg6.h"
#include "user_words.h"
#include "word_check.h"

namespace kelva::lgproc {

constexpr size_t kCompiledCapacity = 0xFFFFC;  // bytes of records at most
constexpr size_t kTextCapacity = 0xFFFFE;      // bytes of a written file at most
constexpr int kDictionaryFormat = -5;
constexpr int kDictionaryFull = -6;

inline constexpr std::string_view kUserDictionaryHeader = "[LinguisticDictionary]";

// The bucket index of a compiled dictionary.
struct BucketIndex {
    int count = 0;
    std::array<uint16_t, UserDictionaryView::kMaxBuckets> firstChars{};
    std::array<uint32_t, UserDictionaryView::kMaxBuckets + 1> starts{};
};

// Compiles a file's bytes into records in surface order; invalid lines
// are skipped.
// Returns the size of the records, or -5 (not the format, or data but no
// valid line) or -6 (more than kCompiledCapacity bytes).
int CompileUserDictionary(std::string_view text, std::vector<uint8_t>& records);

// The index of the records (at most 16 buckets; the last one takes what
// remains).
BucketIndex BuildBucketIndex(std::span<const uint8_t> records);

// Where a word is or would go. found: the record at offset is the word
// (same surface, code and reading).
struct WordPosition {
    bool found = false;
    size_t offset = 0;
};
WordPosition FindWordPosition(std::span<const uint8_t> records, const NormalWord& word);

// The text of a file holding the records (CR LF line ends, endings
// appended), or false when it would exceed kTextCapacity bytes.
bool WriteUserDictionaryText(std::span<const uint8_t> records, std::string& text);

// The records that a search word (normalised in search mode) matches, in
// record order.
std::vector<LNG_WORDRECORD> SearchUserDictionary(std::span<const uint8_t> records,
                                                 const NormalWord& search);

// A record decoded.
struct StoredWord {
    int code = 0;
    std::u16string surface, reading;
    size_t length = 0;  // bytes of the record
};
// The record at offset, or false when it does not fit the records.
bool ReadStoredWord(std::span<const uint8_t> records, size_t offset, StoredWord& out);

// A word record for a caller: surface and reading with their endings.
LNG_WORDRECORD MakeWordRecord(const StoredWord& word);

}  // namespace kelva::lgproc
