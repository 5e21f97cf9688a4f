/*
 * Looks up the words of a compiled user dictionary that begin a given text, by choosing the one
 * bucket that can hold the text's first character and walking its records in order. Sizes and
 * offsets are checked against the bucket's end before a record is used, and the callback can stop
 * the walk by returning false.
 */
#include "user_words.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace kelva::lgproc {

void ForEachUserPrefixWord(const UserDictionaryView& view, std::u16string_view text,
                           const std::function<bool(const UserWord&)>& found) {
    if (text.empty() || view.bucketCount < 1 || view.bucketCount > view.kMaxBuckets) return;
    // The first bucket whose next bucket starts above the character.
    int bucket = 0;
    // With first characters 0x8341, 0x834A and 0x8354, a text starting with 0x834B takes bucket 1.
    // A character below the first bucket's also lands in bucket 0, where no surface matches it.
    while (bucket + 1 < view.bucketCount && view.firstChars[size_t(bucket + 1)] <= text[0])
        ++bucket;
    size_t pos = view.starts[size_t(bucket)];
    const size_t end = std::min<size_t>(view.starts[size_t(bucket + 1)], view.words.size());
    while (pos + 6 <= end) {
        const uint8_t* r = view.words.data() + pos;
        const size_t length = kelva::platform::LoadLe16(r);
        const int code = kelva::platform::LoadLe16(r + 2);
        const size_t surfaceChars = r[4], readingChars = r[5];
        // Two surface and three reading characters need a length of 6 + 2 * 5 = 16; any other
        // value ends the walk, since the next record's start depends on it.
        if (length != 6 + 2 * (surfaceChars + readingChars) || length > end - pos) return;
        const std::string_view surface(reinterpret_cast<const char*>(r + 6), surfaceChars * 2);
        bool prefix = surfaceChars > 0 && surfaceChars <= text.size();
        for (size_t i = 0; prefix && i < surfaceChars; ++i)
            prefix = CharAt(surface, i * 2) == text[i];
        if (prefix) {
            const std::string_view reading(surface.data() + surface.size(), readingChars * 2);
            if (!found({code, surface, reading})) return;
        }
        pos += length;
    }
}

}  // namespace kelva::lgproc
