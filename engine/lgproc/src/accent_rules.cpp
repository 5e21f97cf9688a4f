#include "accent_rules.h"

#include <algorithm>
#include <cstring>

#include "char_classes.h"
#include "mora_inventory.h"

namespace kelva::lgproc {

namespace {

constexpr int kMaxAccentPhraseMorae = 32;
constexpr int kPhrasePauseMorae = 13;
constexpr int kMaxMergedFlatMorae = 16;

// Prosodic categories the rules name.
enum Category : uint8_t {
    kCatNoun = 1,
    kCatConjunction = 4,
    kCatInterjection = 5,
    kCatVerb = 6,
    kCatAdjective = 7,
    kCatAdverb = 8,
    kCatParticle = 9,
    kCatAuxiliary = 10,
    kCatPrefix = 11,
    kCatSuffix = 12,
    kCatEnding = 13,
    kCatNumeral = 14,
    kCatCounter = 15,
};

struct Context {
    std::vector<PhoneticWord>& words;
    const std::vector<PhraseLink>& links;
    std::vector<MoraBuffer::Span> spans;
    MoraBuffer& morae;
    int Morae(size_t w) const { return int(spans[w].count); }
    int MoraNumber(size_t w, int j) const { return morae.At(spans[w].first + size_t(j)); }
    const Mora& MoraOf(size_t w, int j) const { return MoraAt(MoraNumber(w, j)); }
    // The link of a word's phrase; none for words outside the phrases.
    PhraseLink LinkOf(size_t w) const {
        const int p = words[w].phrase;
        return p >= 0 && size_t(p) < links.size() ? links[size_t(p)] : PhraseLink{};
    }
};

bool IsDependent(const PhoneticWord& w) {
    return w.category == kCatParticle || w.category == kCatAuxiliary || w.category == kCatSuffix ||
           w.category == kCatEnding;
}

bool IsParticleOrAuxiliary(const PhoneticWord& w) {
    return w.category == kCatParticle || w.category == kCatAuxiliary;
}

bool PhraseEnds(const std::vector<PhoneticWord>& words, size_t w) {
    return w + 1 == words.size() || words[w + 1].phrase != words[w].phrase;
}

void LowerBoundary(PhoneticWord& w, uint8_t boundary) {
    w.boundary = std::min(w.boundary, boundary);
}

bool ReadingIs(const PhoneticWord& w, const char* text) {
    return w.reading == ToChars(text);
}

// Accent phrase boundary before W after V inside one phrase.
bool AccentBoundaryBefore(const PhoneticWord& v, const PhoneticWord& w) {
    if (IsDependent(w)) return false;
    if (v.accentAttributes[1] == 1) return true;
    if (w.accentAttributes[0] == 1 && v.category != kCatPrefix) return true;
    if (v.category != kCatPrefix) {
        if (w.category == kCatPrefix || w.category == kCatAdverb) return true;
        if (v.category == kCatNoun && v.subcategory == 6 && w.category == kCatNoun &&
            w.subcategory == 6)
            return true;
        if (v.category == kCatSuffix && w.category == kCatNoun) return true;
    }
    if (v.posCode == 13 || v.posCode == 133 || v.posCode == 134) return true;
    if (w.posCode >= 131 && w.posCode <= 135) return true;
    if (v.category == kCatNoun && v.subcategory == 7) return true;
    if (w.category == kCatNoun && w.subcategory == 7) return true;
    return false;
}

// Combination type and offset of N after a left word of the given kind;
// type 0 when N has no rule.
void Combination(const PhoneticWord& left, const PhoneticWord& n, int& type, int& offset) {
    int slot = 0;
    if ((left.category == kCatVerb || left.category == kCatAuxiliary ||
         left.category == kCatEnding || left.joinedCategory == kCatVerb) &&
        left.subcategory != 5)
        slot = 1;
    if (left.category == kCatAdjective || left.joinedCategory == kCatAdjective ||
        (left.category == kCatEnding && left.subcategory == 5))
        slot = 2;
    for (; slot >= 0; --slot) {
        type = n.accentAttributes[2 + 2 * slot];
        offset = n.accentAttributes[3 + 2 * slot];
        if (type != 0) break;
    }
    if (type > 7) type = 0;
    if (offset == 15) offset = -1;
}

bool IsVoicelessNucleus(int number) {
    if (number == kMoraLongVowel || number == kMoraLongHyphen || number == kMoraObstruent)
        return true;
    return std::strcmp(MoraAt(number).text, "ン") == 0;
}

// A mora without a consonant of its own.
bool IsBareMora(int number) {
    return MoraAt(number).consonant == 0;
}

// The mora number at position d (1-based) of the accent phrase from
// word first; -1 when d lies outside.
int MoraAtPosition(const Context& c, size_t first, size_t last, int d) {
    int seen = 0;
    for (size_t k = first; k <= last; ++k) {
        if (d <= seen + c.Morae(k)) return d > seen ? c.MoraNumber(k, d - seen - 1) : -1;
        seen += c.Morae(k);
    }
    return -1;
}

// A nucleus never falls on ン, ッ or a long vowel, nor on the second
// half of the diphthongs ai, ei and ou.
int SettleNucleus(const Context& c, size_t first, size_t last, int d) {
    if (d <= 1) return d;
    const int number = MoraAtPosition(c, first, last, d);
    if (number < 0) return d;
    if (IsVoicelessNucleus(number)) return d - 1;
    const Mora& mora = MoraAt(number);
    const Vowel before = MoraAt(MoraAtPosition(c, first, last, d - 1)).vowel;
    if (mora.consonant == 0 && mora.vowel == Vowel::kI &&
        (before == Vowel::kA || before == Vowel::kE))
        return d - 1;
    if (mora.consonant == 0 && mora.vowel == Vowel::kU && before == Vowel::kO) return d - 1;
    return d;
}

void LowerAccent(PhoneticWord& w, int above) {
    if (w.accentPosition > above) --w.accentPosition;
}

// Rules that adjust single words before they are combined.
void PrepareCombination(Context& c) {
    auto& words = c.words;
    for (size_t w = 0; w < words.size(); ++w) {
        PhoneticWord& word = words[w];
        PhoneticWord* prev = w > 0 ? &words[w - 1] : nullptr;
        PhoneticWord* next = w + 1 < words.size() ? &words[w + 1] : nullptr;
        uint8_t* attr = word.accentAttributes;
        // A phrase that the phrase before it modifies may ask for its
        // nucleus on its last mora.
        if (prev && prev->phrase != word.phrase && attr[2] == 8 && word.phrase > 0 &&
            c.links[size_t(word.phrase - 1)].head == word.phrase) {
            word.accentPosition = c.Morae(w);
            attr[2] = 0;
        }
        // The negative ん after a noun: its rule depends on the noun's length.
        if (word.posCode == 251 && attr[2] == 2 && prev) {
            const size_t v = w - 1;
            if (prev->category != kCatNoun || c.Morae(v) == 1) {
                attr[2] = 1;
            } else if (c.Morae(v) == 2) {
                const char* second = c.MoraOf(v, 1).text;
                if (std::strcmp(c.MoraOf(v, 0).text, "ツ") == 0 &&
                    (std::strcmp(second, "キ゜") == 0 || std::strncmp(second, "ギ", 2) == 0))
                    attr[2] = 1;
            } else if (prev->accentAttributes[1] == 5) {
                attr[2] = 1;
            } else if (prev->accentAttributes[1] == 6) {
                attr[2] = 7;
            }
        }
        // Auxiliaries and particles that keep a flat left part flat after
        // certain words.
        const bool afterThird34 = prev && (prev->thirdAttribute == 3 || prev->thirdAttribute == 4);
        const bool afterFinalParticle =
            prev && (prev->posCode == 201 || prev->posCode == 205 || prev->posCode == 212);
        const int code = word.posCode;
        if (((code == 250 || code == 253 || code == 266) && afterThird34) ||
            ((code == 255 || code == 278) && afterFinalParticle) ||
            ((code == 233 || code == 237) && afterThird34) ||
            ((code == 179 || code == 180) && prev && prev->category == kCatParticle))
            attr[4] = 3, attr[6] = 0;
        if ((code == 255 || code == 278) && next && next->posCode == 279) attr[4] = 3, attr[5] = 0;
        if (code == 279 && next && next->category == kCatVerb && next->subcategory == 4 &&
            (next->thirdAttribute == 1 || next->thirdAttribute == 5))
            attr[4] = 3, attr[5] = 0;
        // Verbs before their endings.
        if (word.category == kCatVerb && word.subcategory == 2 &&
            (word.thirdAttribute == 2 || (next && next->category == kCatEnding &&
                                          next->subcategory == 2 && next->thirdAttribute == 2)))
            LowerAccent(word, 1);
        if (word.category == kCatVerb && (word.subcategory == 3 || word.subcategory == 4) && next &&
            next->category == kCatVerb && next->subcategory == 5) {
            next->accentAttributes[2] = next->accentAttributes[4] = 1;
            if (word.accentPosition > c.Morae(w) && next->thirdAttribute == 2) {
                word.accentPosition = c.Morae(w);
                if (c.Morae(w) > 1 && IsBareMora(c.MoraNumber(w, c.Morae(w) - 1)))
                    --word.accentPosition;
            }
        }
        // Two-mora adjectives before some endings and suffixes.
        if (word.category == kCatAdjective && c.Morae(w) == 2 && next &&
            ((next->category == kCatEnding &&
              (next->thirdAttribute == 2 || next->thirdAttribute == 5)) ||
             (next->category == kCatSuffix && next->subcategory == 1)))
            LowerAccent(word, 1);
        if (word.lowersAccent) {
            LowerAccent(word, 1);
            if (attr[2] == 5 && attr[5] > 1 && attr[5] != 15) --attr[5];
        }
        // An auxiliary or particle that begins an accent phrase takes its
        // own nucleus.
        const bool starts = !prev || prev->boundary <= kBoundaryAccentPhrase;
        if (starts && IsParticleOrAuxiliary(word) && attr[5] != 0 && attr[5] != 15)
            word.accentPosition = std::min<int>(attr[5], c.Morae(w));
    }
}

// The accent a word of its own hands on when it joins a part of a morae:
// a + its nucleus, or flat.
int Carried(int a, int own) {
    return own ? a + own : 0;
}

// Combines the words of one accent phrase [first, last] left to right;
// returns the index where a split put a new accent phrase, or last + 1.
size_t CombineAccentPhrase(Context& c, size_t first, size_t last) {
    auto& words = c.words;
    int a = c.Morae(first);
    // A stem's nucleus may lie on the ending after it.
    int d = std::clamp(words[first].accentPosition, 0, std::max(a, 0) + (first < last ? 1 : 0));
    for (size_t w = first + 1; w <= last; ++w) {
        const PhoneticWord& left = words[w - 1];
        const PhoneticWord& n = words[w];
        const int nMorae = c.Morae(w);
        int added = nMorae;  // morae this step adds to the left part
        const int own = std::clamp(n.accentPosition, 0, nMorae);
        int type = 0, offset = 0;
        Combination(left, n, type, offset);
        const int state = d == 0 ? 0 : d == 1 ? 1 : d == a ? 3 : 2;
        int next = -1;  // the nucleus a rule sets; -1 when the table decides
        if (left.category == kCatPrefix && left.accentAttributes[1] == 2) {
            // A prefix that passes the next word's accent on.
            next = Carried(a, own);
        } else if (n.category == kCatAuxiliary || n.category == kCatParticle ||
                   n.category == kCatEnding) {
            if (d == 0 && left.category == kCatAuxiliary && n.category == kCatAuxiliary)
                next = a;
            else if (d == 0 && left.category == kCatParticle &&
                     (left.posCode == 201 || left.posCode == 205 || left.posCode == 234) &&
                     n.category == kCatAuxiliary && (type == 1 || type == 2))
                next = a;
        } else if (type == 0 && n.category == kCatVerb && n.subcategory == 5 &&
                   left.category != kCatPrefix) {
            next = 0;
        } else if (type == 0 && n.category == kCatVerb &&
                   (left.category == kCatVerb || left.category == kCatEnding) && w >= first + 2 &&
                   words[w - 2].category == kCatPrefix) {
            next = Carried(a, own);
        } else if (type == 0 && left.category != kCatPrefix &&
                   ((n.category == kCatVerb && n.subcategory != 4) ||
                    n.category == kCatAdjective)) {
            // A verb or adjective joined to what precedes it takes the
            // nucleus on its last mora, or on its ending's.
            if (w < last && words[w + 1].category == kCatEnding) added += c.Morae(++w);
            next = a + added;
        } else if (type == 0 && !IsDependent(n) && n.category != kCatCounter) {
            // A content word without a rule: the usual compound accent,
            // on the right word's first mora when it is flat or accented
            // on its last, else at its own nucleus; short kanji words after
            // a short kanji head, and two flat loanwords, stay flat.
            const bool shortKanji = n.kanjiChars > 0 && n.kanjiChars <= 2 && nMorae <= 2 &&
                                    w == first + 1 && left.kanjiChars > 0 && left.kanjiChars <= 2;
            if ((left.category == kCatNoun && n.category == kCatNoun && left.subcategory == 2 &&
                 n.subcategory == 2 && d == 0 && own == 0) ||
                shortKanji)
                type = 7;
            else
                type = 5, offset = own == 0 || own == nMorae ? 1 : own;
        } else if (type == 6 && offset == 0) {
            offset = own;
        }
        if (n.posCode == 214 && d == 0) next = a + 3;
        // In a run of auxiliaries and particles, a rule that would move a
        // nucleus already placed starts a new part with its own accent.
        if (next < 0 && IsParticleOrAuxiliary(left) && IsParticleOrAuxiliary(n) && type >= 4 &&
            type <= 6 && offset > 0) {
            int furtherType = 0, furtherOffset = 0;
            if (w < last) Combination(n, words[w + 1], furtherType, furtherOffset);
            const bool further = w < last && furtherType >= 4 && furtherType <= 6;
            if (state != 0 || (nMorae == offset && further)) {
                words[w - 1].boundary = kBoundaryAccentPhrase;
                for (size_t k = first; k < w; ++k) words[k].accentPosition = d;
                words[w].accentPosition = std::min(offset, nMorae);
                words[w].longCompoundPart = true;
                return w;
            }
        }
        if (next >= 0) {
            d = next;
        } else {
            if (type == 0) type = 1;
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
                    if (state == 0) {
                        d = a + offset;
                        break;
                    }
                    words[w - 1].boundary = kBoundaryAccentPhrase;
                    for (size_t k = first; k < w; ++k) words[k].accentPosition = d;
                    return w;
                default:
                    d = 0;
                    break;
            }
        }
        a += added;
        d = SettleNucleus(c, first, w, std::clamp(d, 0, a));
    }
    for (size_t k = first; k <= last; ++k) words[k].accentPosition = d;
    return last + 1;
}

void SentenceAdjustments(Context& c) {
    auto& words = c.words;
    for (size_t w = 0; w < words.size(); ++w) {
        PhoneticWord& word = words[w];
        if (word.accentAttributes[1] == 4) LowerBoundary(word, kBoundaryShortPause);
        if (word.posCode == 13 && !ReadingIs(word, "ダイ"))
            LowerBoundary(word, kBoundaryShortPause);
        if (word.posCode == 255 && w > 0 && words[w - 1].boundary <= kBoundaryShortPause)
            LowerBoundary(word, kBoundaryShortPause);
    }
}

bool BeginsWithJoiningMark(const PhoneticWord& w) {
    if (w.reading.empty()) return false;
    const SjisChar c = w.reading[0];
    return c == ch::kLongVowel || c == 0x817C /* － */ || c == ch::kSmallTsu;
}

void SetPauses(Context& c) {
    auto& words = c.words;
    const auto& links = c.links;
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
    int lastPause = 0;  // morae at the last pause
    int lastBreak = 0;  // morae at the last boundary up to a phrase break
    for (size_t p = 0; p + 1 < links.size(); ++p) {
        if (lastWord[p] == kNoWord || lastWord[p] + 1 >= words.size()) continue;
        PhoneticWord& last = words[lastWord[p]];
        const PhoneticWord& next = words[lastWord[p] + 1];
        if (BeginsWithJoiningMark(next)) continue;
        if (last.boundary <= kBoundaryPhrase) {
            if (last.boundary <= kBoundaryShortPause) lastPause = end[p];
            lastBreak = end[p];
            continue;
        }
        const int head = links[p].head;
        const int kind = links[p].kind;
        const int start = p > 0 ? end[p - 1] : 0;
        const bool numberPair = last.category == kCatCounter && next.category == kCatNumeral;
        bool pause = false;
        if (last.category == kCatConjunction || last.category == kCatInterjection ||
            next.category == 2 || next.category == kCatConjunction ||
            next.category == kCatInterjection) {
            // After a conjunction or interjection, and before one.
            pause = true;
        } else if (!(kind == 6 || head < 0 || head == int(p) + 1 ||
                     (end[size_t(head)] - end[p] <= kPhrasePauseMorae &&
                      end[p] - lastPause <= kPhrasePauseMorae) ||
                     start - lastPause < 4 || next.accentAttributes[0] == 8 ||
                     next.accentAttributes[0] == 4 ||
                     (next.category == kCatVerb && next.subcategory == 5))) {
            // A head far away at the end of a long stretch.
            pause = true;
        } else if (head > int(p) + 1 && end[size_t(head)] - end[p] > 8 && kind != 6 &&
                   end[p] - lastPause > 4 && !numberPair) {
            // A head far away.
            pause = true;
        } else if ((kind == 6 || head < 0) && end[p + 1] - end[p] > 4 && !numberPair &&
                   !(last.category == kCatNoun && last.subcategory != 3 && last.posCode != 133 &&
                     next.category == kCatNoun)) {
            // The end of a clause, or of a phrase that modifies nothing,
            // before a phrase of some length.
            pause = true;
        }
        if (pause) {
            last.boundary = kBoundaryShortPause;
            lastPause = lastBreak = end[p];
            continue;
        }
        // A phrase break in a long stretch that leaves room on both sides.
        if (end[p] - lastBreak > kPhrasePauseMorae && kind != 7 &&
            !(next.category == kCatNoun && next.subcategory == 3) && total - end[p] > 3 &&
            end[p] - lastBreak > 3) {
            last.boundary = head == int(p) + 1 ? kBoundaryPhrase : kBoundaryPhrasePause;
            lastBreak = end[p];
        }
    }
    // A unit word before a further numeral, far from the last break.
    int since = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        since += c.Morae(w);
        PhoneticWord& word = words[w];
        if (word.posCode == 18 && w + 1 < words.size() && word.boundary == kBoundaryAccentPhrase &&
            (words[w + 1].posCode == 12 || words[w + 1].posCode == 17) && since > kPhrasePauseMorae)
            word.boundary = kBoundaryPhrase;
        if (word.boundary <= kBoundaryPhrase) since = 0;
    }
}

// An accent phrase after combination.
struct AccentPhrase {
    size_t first, last;
    int morae;
    int accent;
};

// Joins short and flat accent phrases with the next one where the two are
// spoken as one.
void MergeAccentPhrases(Context& c) {
    auto& words = c.words;
    std::vector<AccentPhrase> phrases;
    for (size_t w = 0; w < words.size();) {
        AccentPhrase ap{w, w, 0, words[w].accentPosition};
        while (true) {
            ap.morae += c.Morae(ap.last);
            if (ap.last + 1 >= words.size() || words[ap.last].boundary <= kBoundaryAccentPhrase)
                break;
            ++ap.last;
        }
        phrases.push_back(ap);
        w = ap.last + 1;
    }
    if (phrases.empty()) return;
    std::vector<AccentPhrase> merged{phrases.front()};
    for (size_t i = 1; i < phrases.size(); ++i) {
        AccentPhrase& x = merged.back();
        const AccentPhrase& y = phrases[i];
        const PhoneticWord& xl = words[x.last];
        const PhoneticWord& yf = words[y.first];
        const bool samePhrase = xl.phrase == yf.phrase;
        const bool endsPhrase = !samePhrase && xl.phrase >= 0 && yf.phrase == xl.phrase + 1;
        const PhraseLink link = c.LinkOf(x.last);
        const bool modifiesNext = endsPhrase && link.head == yf.phrase;
        const bool flat = x.accent == 0 && x.morae <= kMaxMergedFlatMorae;
        const bool oneWordAdverbial = y.first == y.last && yf.category == kCatNoun &&
                                      yf.subcategory == 3 && y.morae <= 3 &&
                                      PhraseEnds(words, y.last);
        // The next accent phrase is the whole of the phrase it belongs to.
        const bool wholePhrase =
            (y.first == 0 || words[y.first - 1].phrase != yf.phrase) && PhraseEnds(words, y.last);
        // A dependent word cut from its phrase's content word: a flat
        // dependent whose combination keeps the accent it joins.
        int dependentType = 0, dependentOffset = 0;
        if (samePhrase) Combination(xl, yf, dependentType, dependentOffset);
        const bool flatDependent =
            samePhrase && IsDependent(yf) && y.accent == 0 && dependentType != 7;
        bool merge = false;
        int accent = x.accent ? x.accent : y.accent ? x.morae + y.accent : 0;
        if (xl.boundary != kBoundaryAccentPhrase || x.morae + y.morae > kMaxAccentPhraseMorae) {
            merge = false;
        } else if (flat && samePhrase &&
                   ((xl.category == kCatNumeral && yf.category == kCatCounter) ||
                    ((xl.posCode == 17 || xl.posCode == 18) && yf.category == kCatNumeral))) {
            merge = true;  // a number with its counter, a unit before digits
        } else if (flat && flatDependent) {
            merge = true;  // a flat dependent word back with its phrase
        } else if (modifiesNext && link.kind == 7 && x.morae <= 3) {
            merge = true;  // a short modifier takes the noun's accent
            accent = y.accent ? x.morae + y.accent : 0;
        } else if (flat && modifiesNext && wholePhrase && y.morae < 4) {
            merge = true;  // a flat phrase before a short phrase it modifies
        } else if (endsPhrase && oneWordAdverbial) {
            merge = true;
        }
        if (!merge) {
            merged.push_back(y);
            continue;
        }
        words[x.last].boundary = kBoundaryNone;
        x.last = y.last;
        x.morae += y.morae;
        x.accent = accent;
        for (size_t k = x.first; k <= x.last; ++k) words[k].accentPosition = accent;
    }
}

}  // namespace

bool ApplyAccentRules(UnitToWrite& unit, MoraBuffer& morae) {
    auto& words = unit.words;
    if (words.empty() || words.front().commandLetter) return true;
    Context c{words, unit.phrases, std::vector<MoraBuffer::Span>(words.size()), morae};
    morae.Clear();
    int previous = -1;
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0 && words[w - 1].boundary <= kBoundaryAccentPhrase) previous = -1;
        if (!morae.ReadWord(words[w], previous, c.spans[w])) return false;
    }
    SentenceAdjustments(c);

    // Accent phrases: every phrase end, and the word pairs inside a
    // phrase that the boundary rows name.
    for (size_t w = 0; w < words.size(); ++w) {
        PhoneticWord& word = words[w];
        if (word.boundary <= kBoundaryAccentPhrase) continue;
        if (PhraseEnds(words, w) || AccentBoundaryBefore(word, words[w + 1]))
            word.boundary = kBoundaryAccentPhrase;
    }
    SetPauses(c);
    PrepareCombination(c);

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
    MergeAccentPhrases(c);

    // Mark kinds: an accented accent phrase right after another accented
    // one, with no pause between, takes "＊"; so does a short accented
    // number before a pause. A new part of a long run takes "”".
    bool previousAccented = false;
    int length = 0;
    bool number = true, longPart = false;
    for (size_t w = 0; w < words.size(); ++w) {
        length += c.Morae(w);
        number = number && (words[w].category == kCatNumeral || words[w].category == kCatCounter);
        longPart = longPart || words[w].longCompoundPart;
        if (words[w].boundary == kBoundaryNone && w + 1 < words.size()) continue;
        const bool accented = words[w].accentPosition > 0;
        const bool shortNumber = number && length <= 6 && words[w].boundary <= kBoundaryShortPause;
        words[w].accentMarkKind = !accented                         ? 0
                                  : longPart                        ? 2
                                  : previousAccented || shortNumber ? 1
                                                                    : 0;
        previousAccented = accented && words[w].boundary >= kBoundaryAccentPhrase;
        length = 0, number = true, longPart = false;
    }
    return true;
}

}  // namespace kelva::lgproc
