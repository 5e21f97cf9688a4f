#include "accent_rules.h"

#include <algorithm>

#include "mora_inventory.h"

namespace kelva::lgproc {

namespace {

constexpr int kMaxAccentPhraseMorae = 32;
constexpr int kPhrasePauseMorae = 13;

struct Context {
    std::vector<PhoneticWord>& words;
    std::vector<MoraBuffer::Span> spans;
    MoraBuffer& morae;
    int Morae(size_t w) const { return int(spans[w].count); }
    int MoraNumber(size_t w, int j) const { return morae.At(spans[w].first + size_t(j)); }
};

bool IsDependent(const PhoneticWord& w) {
    return w.category == 9 || w.category == 10 || w.category == 12 || w.category == 13;
}

bool PhraseEnds(const std::vector<PhoneticWord>& words, size_t w) {
    return w + 1 == words.size() || words[w + 1].phrase != words[w].phrase;
}

// Accent phrase boundary before W after V inside one phrase.
bool AccentBoundaryBefore(const PhoneticWord& v, const PhoneticWord& w) {
    if (w.category == 9 || w.category == 10 || w.category == 12 || w.category == 13) return false;
    if (v.accentAttributes[1] == 1) return true;
    if (w.accentAttributes[0] == 1 && v.category != 11) return true;
    if (v.category != 11) {
        if (w.category == 11 || w.category == 8) return true;
        if (v.category == 1 && v.subcategory == 6 && w.category == 1 && w.subcategory == 6)
            return true;
        if (v.category == 12 && w.category == 1) return true;
    }
    if (v.posCode == 13 || v.posCode == 133 || v.posCode == 134) return true;
    if (w.posCode >= 131 && w.posCode <= 135) return true;
    if (v.category == 1 && v.subcategory == 7) return true;
    if (w.category == 1 && w.subcategory == 7) return true;
    return false;
}

// Combination type and offset of N after a left word of the given kind.
void Combination(const PhoneticWord& left, const PhoneticWord& n, int& type, int& offset) {
    int slot = 0;
    if ((left.category == 6 || left.category == 10 || left.category == 13) && left.subcategory != 5)
        slot = 1;
    if (left.category == 7 || (left.category == 13 && left.subcategory == 5)) slot = 2;
    for (; slot >= 0; --slot) {
        type = n.accentAttributes[2 + 2 * slot];
        offset = n.accentAttributes[3 + 2 * slot];
        if (type != 0) break;
    }
    if (slot < 0) slot = 0;
    if (type > 7) type = 0;
    if (offset == 15) offset = -1;
}

bool IsVoicelessNucleus(int number) {
    if (number == kMoraLongVowel || number == kMoraLongHyphen || number == kMoraObstruent)
        return true;
    const std::string_view text = MoraAt(number).text;
    return text.substr(0, 2) == std::string_view("ン");
}

// Combines the words of one accent phrase [first, last] left to right;
// returns the index where a split put a new accent phrase, or last + 1.
size_t CombineAccentPhrase(Context& c, size_t first, size_t last) {
    auto& words = c.words;
    int a = c.Morae(first);
    int d = std::clamp(words[first].accentPosition, 0, std::max(a, 0));
    for (size_t w = first + 1; w <= last; ++w) {
        const PhoneticWord& left = words[w - 1];
        const PhoneticWord& n = words[w];
        const int nMorae = c.Morae(w);
        const int own = std::clamp(n.accentPosition, 0, nMorae);
        int type = 0, offset = 0;
        Combination(left, n, type, offset);
        const bool dependent = IsDependent(n) || n.category == 15;
        if (left.category == 11 && left.accentAttributes[1] == 2) {
            // A prefix that passes the next word's accent on.
            d = own ? a + own : 0;
            a += nMorae;
            continue;
        }
        if (type == 0 && !dependent) {
            // A content word without a rule: the usual compound accent,
            // on the right word's first mora when it is flat or accented
            // on its last, else at its own nucleus.
            if (left.category == 1 && n.category == 1 && left.subcategory == 2 &&
                n.subcategory == 2 && d == 0 && own == 0)
                type = 7;
            else
                type = 5, offset = own == 0 || own == nMorae ? 1 : own;
        } else if (type == 6 && offset == 0) {
            offset = own;
        }
        if (type == 0) type = 1;
        const int state = d == 0 ? 0 : d == 1 ? 1 : d == a ? 3 : 2;
        bool split = false;
        switch (type) {
            case 1:
                break;
            case 2:
                if (state == 3) d = 0;
                break;
            case 3:
                if (state == 0) d = a + offset;
                break;
            case 4:
                if (state != 0) d = a + offset;
                break;
            case 5:
                d = a + offset;
                break;
            case 6:
                if (state == 0)
                    d = a + offset;
                else
                    split = true;
                break;
            default:
                d = 0;
                break;
        }
        if (split) {
            words[w - 1].boundary = kBoundaryAccentPhrase;
            for (size_t k = first; k < w; ++k) words[k].accentPosition = d;
            return w;
        }
        a += nMorae;
        d = std::clamp(d, 0, a);
        // A nucleus never falls on ン, ッ or a long vowel.
        if (d > 1) {
            int seen = 0;
            for (size_t k = first; k <= w; ++k) {
                if (d <= seen + c.Morae(k)) {
                    if (IsVoicelessNucleus(c.MoraNumber(k, d - seen - 1))) --d;
                    break;
                }
                seen += c.Morae(k);
            }
        }
    }
    for (size_t k = first; k <= last; ++k) words[k].accentPosition = d;
    return last + 1;
}

void SetPauses(Context& c, const std::vector<PhraseLink>& links) {
    auto& words = c.words;
    // Morae at the end of each phrase and the index of its last word; a
    // phrase left without words (punctuation) ends where the one before it
    // ended.
    constexpr size_t kNoWord = size_t(-1);
    std::vector<int> end(links.size(), 0);
    std::vector<size_t> lastWord(links.size(), kNoWord);
    int total = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        total += c.Morae(w);
        if (words[w].phrase >= 0 && size_t(words[w].phrase) < links.size()) {
            end[size_t(words[w].phrase)] = total;
            lastWord[size_t(words[w].phrase)] = w;
        }
    }
    for (size_t p = 1; p < links.size(); ++p)
        if (lastWord[p] == kNoWord) end[p] = end[p - 1];
    int lastPause = 0;  // morae at the last boundary up to 6
    for (size_t p = 0; p + 1 < links.size(); ++p) {
        if (lastWord[p] == kNoWord || lastWord[p] + 1 >= words.size()) continue;
        PhoneticWord& last = words[lastWord[p]];
        if (last.boundary <= kBoundaryPhrase) {
            lastPause = end[p];
            continue;
        }
        const PhoneticWord& next = words[lastWord[p] + 1];
        const int head = links[p].head;
        // A head far away ends a long stretch with a short pause.
        if (head > int(p) + 1 && end[size_t(head)] - end[p] > 8 && links[p].kind != 6 &&
            end[p] - lastPause > 4 && !(last.category == 15 && next.category == 14)) {
            last.boundary = kBoundaryShortPause;
            lastPause = end[p];
            continue;
        }
        // A phrase break in a long stretch that leaves room on both sides.
        if (end[p] - lastPause > kPhrasePauseMorae && links[p].kind != 7 &&
            !(next.category == 1 && next.subcategory == 3) && total - end[p] > 3 &&
            end[p] - lastPause > 3) {
            last.boundary = head == int(p) + 1 ? kBoundaryPhrase : kBoundaryPhrasePause;
            lastPause = end[p];
        }
    }
}

}  // namespace

bool ApplyAccentRules(UnitToWrite& unit, MoraBuffer& morae) {
    auto& words = unit.words;
    if (words.empty() || words.front().commandLetter) return true;
    Context c{words, std::vector<MoraBuffer::Span>(words.size()), morae};
    morae.Clear();
    int previous = -1;
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0 && words[w - 1].boundary <= kBoundaryAccentPhrase) previous = -1;
        if (!morae.ReadWord(words[w], previous, c.spans[w])) return false;
    }

    // Accent phrases: every phrase end, and the word pairs inside a
    // phrase that the boundary rows name.
    for (size_t w = 0; w < words.size(); ++w) {
        PhoneticWord& word = words[w];
        if (word.boundary <= kBoundaryAccentPhrase) continue;
        if (PhraseEnds(words, w) || AccentBoundaryBefore(word, words[w + 1]))
            word.boundary = kBoundaryAccentPhrase;
    }
    SetPauses(c, unit.phrases);

    // Nuclei, accent phrase by accent phrase; long accent phrases are cut.
    for (size_t first = 0; first < words.size();) {
        size_t last = first;
        int length = c.Morae(first);
        while (last + 1 < words.size() && words[last].boundary == kBoundaryNone) {
            if (length + c.Morae(last + 1) > kMaxAccentPhraseMorae) {
                words[last].boundary = kBoundaryAccentPhrase;
                break;
            }
            length += c.Morae(++last);
        }
        first = CombineAccentPhrase(c, first, last);
    }

    // Mark kinds: an accented accent phrase right after another accented
    // one, with no pause between, takes "＊".
    // So does a short accented number before a pause.
    bool previousAccented = false;
    int length = 0;
    bool number = true;
    for (size_t w = 0; w < words.size(); ++w) {
        length += c.Morae(w);
        number = number && (words[w].category == 14 || words[w].category == 15);
        if (words[w].boundary == kBoundaryNone && w + 1 < words.size()) continue;
        const bool accented = words[w].accentPosition > 0;
        const bool shortNumber = number && length <= 6 && words[w].boundary <= kBoundaryShortPause;
        words[w].accentMarkKind = accented && (previousAccented || shortNumber) ? 1 : 0;
        previousAccented = accented && words[w].boundary >= kBoundaryAccentPhrase;
        length = 0, number = true;
    }
    return true;
}

}  // namespace kelva::lgproc
