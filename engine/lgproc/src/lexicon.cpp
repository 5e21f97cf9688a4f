#include "lexicon.h"

#include <algorithm>

namespace kelva::lgproc {

void Lexicon::Add(std::string_view surface, std::string_view reading, int posCode) {
    Word w{ToChars(surface), std::string(reading), uint16_t(posCode)};
    std::lock_guard lock(mutex_);
    auto it = std::lower_bound(words_.begin(), words_.end(), w, [](const Word& a, const Word& b) {
        return a.surface != b.surface ? a.surface < b.surface : a.posCode < b.posCode;
    });
    if (it != words_.end() && it->surface == w.surface && it->posCode == w.posCode)
        *it = std::move(w);
    else
        words_.insert(it, std::move(w));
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
        if (it == words_.end() || it->surface.compare(0, length, prefix) != 0) break;
    }
    return found;
}

}  // namespace kelva::lgproc
