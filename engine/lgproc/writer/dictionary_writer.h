// Writes language dictionary files: entries in the reader's compressed
// form, grouped into the buckets of their first character, with an
// optional phrase section. Used by the dictionary generator in data/ and
// by the tests' fixture dictionaries. Not thread-safe per object; the free
// functions are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelva::lgproc {

// One entry as the file holds it.
struct DictionaryWord {
    std::u16string surface;        // double-byte characters, 1 to 31
    std::vector<uint8_t> reading;  // syllable codes
    int posCode = 1;               // 999 with compound > 0 for a compound
    bool plain = false;            // a one-character fallback (code 1, word kind 1)
    int accent = 0;                // 0 to 255
    int cost = -1;                 // -1: no cost item; else 0 to 65535
    int attributeSet = 0;
    int accentPair = 0;
    int extra = 0;
    int compound = 0;
    int rawAttribute = 0;  // a raw attribute byte added as is (broken entries); 0 none
};

// Katakana readings (CP932) to syllable codes, longest spelling first.
class SyllableEncoder {
  public:
    SyllableEncoder();
    // The codes, or nothing when some part of the reading has no code.
    std::optional<std::vector<uint8_t>> Encode(std::string_view katakana) const;

  private:
    std::unordered_map<std::string, uint8_t> codes_;
};

struct DictionaryLayout {
    int kind = 1;  // 1 system, 4 extra
    bool columns188 = true;
    std::vector<uint8_t> phraseSection;  // empty: none
};

// Why an entry was left out of the file.
enum class RejectReason { kNoBucket, kSurfaceLength, kReadingTooLong, kEntryTooLong, kBadCode };
const char* RejectReasonText(RejectReason reason);

// The file's bytes. Entries are sorted by surface within their bucket
// (stable: entries with one surface keep their order). An entry the format
// cannot hold is passed to reject when given, and the file is written
// without it; without reject it throws std::invalid_argument.
using RejectFunction = std::function<void(const DictionaryWord&, RejectReason)>;
std::vector<uint8_t> BuildDictionaryFile(std::vector<DictionaryWord> words,
                                         const DictionaryLayout& layout,
                                         const RejectFunction& reject = nullptr);

}  // namespace kelva::lgproc
