/*
 * Keeps the words in one vector ordered by surface, reading and code, so that adding, removing and
 * both searches start from a binary search instead of a full scan. Readings are turned into bytes
 * before the lock is taken, and the methods then hold the mutex while they touch the vector. The
 * searches hand back copies, which stay valid when another thread changes the table afterwards.
 */
#include "lexicon.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "lng_codes.h"
#include "user_dictionary.h"

namespace kelva::lgproc {

namespace {

std::string ReadingBytes(std::u16string_view chars) {
    std::string out;
    for (SjisChar c : chars) AppendChar(out, c);
    return out;
}

bool Before(const Lexicon::Word& a, const Lexicon::Word& b) {
    return std::tie(a.surface, a.reading, a.posCode) < std::tie(b.surface, b.reading, b.posCode);
}

}  // namespace

Lexicon::Lexicon() {
    words_.reserve(kGrowth);
}

size_t Lexicon::Count() const {
    std::lock_guard lock(mutex_);
    return words_.size();
}

size_t Lexicon::Capacity() const {
    std::lock_guard lock(mutex_);
    return words_.capacity();
}

int Lexicon::Add(const NormalWord& word) {
    Word w{word.surface, ReadingBytes(word.reading), uint16_t(word.code)};
    std::lock_guard lock(mutex_);
    auto it = std::lower_bound(words_.begin(), words_.end(), w, Before);
    // lower_bound gives the first word not before w; if w is not before that one either, all three
    // keys are equal and the word is a duplicate.
    if (it != words_.end() && !Before(w, *it)) return kLngPresent;
    try {
        // Room is made ahead of the insert: at 4095 words with a capacity of 4096 it asks for
        // 8192. reserve invalidates the iterator, so the place is kept as an index across it.
        if (words_.size() + 1 >= words_.capacity()) {
            const size_t index = size_t(it - words_.begin());
            words_.reserve(words_.capacity() + kGrowth);
            it = words_.begin() + std::ptrdiff_t(index);
        }
        words_.insert(it, std::move(w));
    } catch (const std::bad_alloc&) {
        return kLngMemory;
    }
    return kLngOk;
}

int Lexicon::Remove(const NormalWord& word) {
    const Word w{word.surface, ReadingBytes(word.reading), uint16_t(word.code)};
    std::lock_guard lock(mutex_);
    auto it = std::lower_bound(words_.begin(), words_.end(), w, Before);
    if (it == words_.end() || Before(w, *it)) return kLngNotFound;
    words_.erase(it);
    return kLngOk;
}

std::vector<LNG_WORDRECORD> Lexicon::Find(const NormalWord& search) const {
    std::vector<LNG_WORDRECORD> found;
    const std::string reading = ReadingBytes(search.reading);
    std::lock_guard lock(mutex_);
    // Every surface with the prefix sorts from the prefix on, in one run.
    auto it =
        std::lower_bound(words_.begin(), words_.end(), search.surface,
                         [](const Word& w, const std::u16string& s) { return w.surface < s; });
    for (; it != words_.end() && it->surface.starts_with(search.surface); ++it) {
        // Surface comes first in the order, so matching readings need not be neighbours and each
        // is tested; an empty reading lets all of them through.
        if (!it->reading.starts_with(reading) || !SearchCodeCovers(search.code, it->posCode))
            continue;
        StoredWord s;
        s.code = it->posCode;
        s.surface = it->surface;
        s.reading = ToChars(it->reading);
        found.push_back(MakeWordRecord(s));
    }
    return found;
}

std::vector<Lexicon::Word> Lexicon::PrefixMatches(std::u16string_view text) const {
    std::vector<Word> found;
    std::lock_guard lock(mutex_);
    // Every prefix of text sorts at or before text; walk the prefixes by length.
    for (size_t length = 1; length <= text.size(); ++length) {
        const std::u16string_view prefix = text.substr(0, length);
        auto it =
            std::lower_bound(words_.begin(), words_.end(), prefix,
                             [](const Word& w, std::u16string_view p) { return w.surface < p; });
        for (; it != words_.end() && it->surface == prefix; ++it) found.push_back(*it);
        // No longer prefix can match from here on. With text ABC and words A, ABC, B, length 2
        // adds nothing but stands on ABC and goes on; length 3 takes ABC, then stops at B.
        if (it == words_.end() || it->surface.compare(0, length, prefix) != 0) break;
    }
    return found;
}

}  // namespace kelva::lgproc
