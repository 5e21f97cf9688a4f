/*
 * Parses a chunk of 16-bit character codes into two-byte items, in one pass from left to right.
 * ReadVoiceCommands runs first and tells the caller where the text proper starts. A Parser then
 * serves one chunk: its methods share a copy of the codes, a position and the growing item list,
 * and Run takes turns between an accent phrase and the pause or sentence mark behind it.
 * UndoDevoicing needs the finished items, because it looks ahead across phrase ends and pauses.
 */
#include "phonetic/chunk_parser.h"

#include <vector>

#include "phonetic/mora_table.h"
#include "phonetic/phonetic_reader.h"

namespace kelva::phonetic {

namespace {

// EUC-JP codes of the marks the parse reads.
constexpr uint16_t kSpace = 0xA1A1;       // "　"
constexpr uint16_t kUnderscore = 0xA1B2;  // "＿"
constexpr uint16_t kSlash = 0xA1BF;       // "／"
constexpr uint16_t kApostrophe = 0xA1C7;  // "’"
constexpr uint16_t kQuote = 0xA1C9;       // "”"
constexpr uint16_t kLess = 0xA1E3;        // "＜"
constexpr uint16_t kStar = 0xA1F6;        // "＊"
constexpr uint16_t kAt = 0xA1F7;          // "＠"
constexpr uint16_t kDigit0 = 0xA3B0;      // "０"
constexpr uint16_t kLetterA = 0xA3C1;     // "Ａ"

// Works because the full-width capitals follow each other in alphabetical order: 'S' is 18 after
// 'A', and 0xA3C1 + 18 = 0xA3D3. c must be 'A' to 'Z'.
constexpr uint16_t Letter(char c) {
    return static_cast<uint16_t>(kLetterA + (c - 'A'));
}

bool IsDigit(uint16_t c) {
    return c >= kDigit0 && c <= kDigit0 + 9;
}

bool IsLetter(uint16_t c) {
    return c >= Letter('A') && c <= Letter('Z');
}

bool IsCommandLetter(uint16_t c) {
    for (char l : {'F', 'I', 'L', 'M', 'S', 'T', 'V'})
        if (c == Letter(l)) return true;
    return false;
}

// Decides which doubled letters ReadMora may contract. Vowels are kept out so that "ＡＡ" stays two
// vowels.
bool IsConsonantLetter(uint16_t c) {
    if (!IsLetter(c)) return false;
    char l = static_cast<char>('A' + (c - kLetterA));
    return l != 'A' && l != 'E' && l != 'I' && l != 'O' && l != 'U' && l != 'Q';
}

bool EndsPhraseBefore(uint16_t c) {
    return IsSentenceMark(c) || c == kSlash;
}

// The two bytes of the closing item; length is used only when no "＠" value stands before the mark.
struct SentenceEnd {
    uint8_t code;
    uint8_t length;
};

SentenceEnd EndOfMark(uint16_t c) {
    using namespace phonetic_code;
    switch (c) {
        case kFullStop:
        case kWidePeriod:
            return {item_code::kEndStop, 80};
        case kMiddleDot:
        case kColon:
            return {item_code::kEndDot, 10};
        case kQuestion:
            return {item_code::kEndQuestion, 80};
        // Takes both commas, and the "，" that Run supplies when the codes end without a mark.
        default:
            return {item_code::kEndComma, 30};
    }
}

// Good for a single Run, which moves the item list out. It owns its codes because ReadMora
// rewrites some spellings in place.
class Parser {
  public:
    explicit Parser(std::span<const uint16_t> codes) : c_(codes.begin(), codes.end()) {
        // Underscores of the sentence are spaces: they part accent phrases.
        for (uint16_t& code : c_) {
            // Run ends at the first sentence mark, so codes behind it need no change.
            if (IsSentenceMark(code)) break;
            if (code == kUnderscore) code = kSpace;
        }
    }

    // Each round returns or moves pos_ forward, so the loop ends. For "カ＠５／", ParsePhrase adds the
    // mora and {64, 0}, the value 5 is read, and the slash gives {80, 5}; the codes then run out,
    // which adds {90, 30}.
    Items Run() {
        while (true) {
            size_t before = pos_;
            ParsePhrase();
            // Must come before the tests for a mark or slash, since "＠" and its digits stand in
            // front of them.
            int pause = ReadPauseValue();
            if (pos_ >= c_.size() || IsSentenceMark(At(0))) {
                SentenceEnd end = EndOfMark(pos_ < c_.size() ? At(0) : phonetic_code::kWideComma);
                items_.push_back({end.code, static_cast<uint8_t>(pause >= 0 ? pause : end.length)});
                return std::move(items_);
            }
            if (At(0) == kSlash) {
                bool isLong = At(1) == kSlash;
                items_.push_back({isLong ? item_code::kLongPause : item_code::kShortPause,
                                  static_cast<uint8_t>(pause >= 0 ? pause : (isLong ? 10 : 0))});
                pos_ += isLong ? 2 : 1;
            }
            if (pos_ == before) ++pos_;  // a stray code never stops the parse
        }
    }

  private:
    // Gives 0 past the end, so callers may look ahead without a bounds check. 0 equals none of the
    // marks, digits or letters tested here.
    uint16_t At(size_t ahead) const { return pos_ + ahead < c_.size() ? c_[pos_ + ahead] : 0; }

    // Stops at two digits, which keeps a pause value at 99 or less and so within an item's byte.
    size_t DigitsAt(size_t ahead) const {
        size_t n = 0;
        while (n < 2 && IsDigit(At(ahead + n))) ++n;
        return n;
    }

    // "＠" with one or two digits: the value, or -1 when there is none.
    int ReadPauseValue() {
        if (At(0) != kAt) return -1;
        size_t n = DigitsAt(1);
        if (n == 0) return -1;
        int value = 0;
        for (size_t i = 0; i < n; ++i) value = value * 10 + (At(1 + i) - kDigit0);
        pos_ += 1 + n;
        return value;
    }

    // Reads one accent phrase and leaves pos_ on the code that ended it, for Run to handle. The
    // closing item holds the kind of mark and the number of morae before it: "カ’ミ" ends with {64,
    // 1}, and without a mark the number is 0.
    void ParsePhrase() {
        bool angle = false;
        while (At(0) == kLess || At(0) == kSpace) {
            if (At(0) == kLess) angle = true;
            ++pos_;
        }
        size_t morae = 0;
        uint16_t mark = 0;
        size_t accent = 0;
        bool geminate = false;
        while (pos_ < c_.size()) {
            uint16_t code = At(0);
            if (EndsPhraseBefore(code) || code == kSpace) break;
            if (code == kLess) {
                // A "＜" inside a phrase opens the next one, unless a slash or sentence mark
                // follows; then it is dropped.
                if (!EndsPhraseBefore(At(1))) break;
                ++pos_;
                continue;
            }
            if (code == kApostrophe || code == kStar || code == kQuote) {
                // Only the first mark counts, and only after a mora; others are passed over.
                if (morae > 0 && !mark) {
                    mark = code;
                    accent = morae;
                }
                ++pos_;
                continue;
            }
            if (code == kAt) {
                size_t n = DigitsAt(1);
                // A value right before a slash or sentence mark is left for ReadPauseValue.
                // Anywhere else "＠" and its digits are skipped.
                if (n > 0 && EndsPhraseBefore(At(1 + n))) break;
                pos_ += 1 + n;
                continue;
            }
            ReadMora(morae, geminate);
        }
        // Spaces or marks alone add no accent end, so there are no empty phrases among the items.
        if (morae == 0) return;
        uint8_t end = mark == kStar    ? item_code::kAccentStar
                      : mark == kQuote ? item_code::kAccentQuote
                                       : item_code::kAccentPlain;
        if (angle) end += item_code::kAngleBit;
        items_.push_back({end, static_cast<uint8_t>(accent)});
    }

    // Reads one mora and may add two items: in "ＡＫＫＡ" the first "Ｋ" is consumed as a geminate,
    // {255, 48}, and "ＫＡ" is then matched. The caller keeps the geminate flag, so it survives a
    // code that matches nothing.
    void ReadMora(size_t& morae, bool& geminate) {
        if (IsConsonantLetter(At(0)) && At(1) == At(0)) {
            ++pos_;
            geminate = true;
        }
        // Roman spellings the table reads in another form.
        if (At(0) == Letter('G') && At(1) == Letter('W') && At(2) == Letter('A'))
            c_[pos_ + 1] = Letter('U');
        // The rewrites replace one code by another in c_, so lengths and pos_ stay right.
        if (At(0) == Letter('K') && At(1) == Letter('W')) {
            uint16_t v = At(2);
            if (v == Letter('A') || v == Letter('E') || v == Letter('I') || v == Letter('O'))
                c_[pos_ + 1] = Letter('U');
        }
        if (At(0) == Letter('Y') && At(1) == Letter('E')) c_[pos_] = Letter('I');

        const MoraEntry* e = MoraTable::Get().Match(std::span(c_).subspan(pos_));
        if (!e) {
            ++pos_;
            return;
        }
        pos_ += e->length;
        if (geminate) {
            geminate = false;
            // When what is left after the doubled letter spells the moraic nasal, the doubling
            // adds a second nasal instead of a geminate, even at the start of a phrase.
            if (e->item.second == vowel::kN) {
                Append({consonant::kNone, vowel::kN}, morae);
            } else if (morae > 0) {
                Append({consonant::kNone, vowel::kQ}, morae);
            }
        }
        // With morae above 0 the last item is a mora of this phrase, because the accent end is
        // added only after the phrase's loop.
        bool afterQ = morae > 0 && items_.back().second == vowel::kQ;
        if (e->item.second == vowel::kQ && morae == 0) return;
        // A long vowel needs a vowel to lengthen, so it is dropped at the start of a phrase and
        // after a geminate.
        if (e->item.second == vowel::kLong && (morae == 0 || afterQ)) return;
        Append(e->item, morae);
    }

    void Append(Item item, size_t& morae) {
        items_.push_back(item);
        ++morae;
    }

    std::vector<uint16_t> c_;
    size_t pos_ = 0;
    Items items_;
};

}  // namespace

size_t ReadVoiceCommands(std::span<const uint16_t> codes,
                         const std::function<void(char letter, int digit)>& apply) {
    if (codes.size() < 2 || !IsCommandLetter(codes[0]) || !IsDigit(codes[1])) return 0;
    size_t pos = 0;
    while (pos < codes.size() && codes[pos] != kSpace && !IsSentenceMark(codes[pos])) {
        if (IsCommandLetter(codes[pos]) && pos + 1 < codes.size() && IsDigit(codes[pos + 1])) {
            apply(static_cast<char>('A' + (codes[pos] - kLetterA)), codes[pos + 1] - kDigit0);
            pos += 2;
        } else {
            ++pos;
        }
    }
    while (pos < codes.size() && codes[pos] == kSpace) ++pos;
    return pos;
}

Items ParseChunk(std::span<const uint16_t> codes) {
    return Parser(codes).Run();
}

// Without a later mora in the chunk the vowel stays devoiced.
void UndoDevoicing(Items& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (!IsMora(items[i]) || !IsDevoiced(items[i].second)) continue;
        for (size_t k = i + 1; k < items.size(); ++k) {
            Item next = items[k];
            // A geminate also has kNone as its first byte, so it must be passed over before the
            // consonant test or it would voice the vowel.
            if (!IsMora(next) || next.second == vowel::kQ) continue;
            if (next.first == consonant::kNone) items[i].second -= 4;  // 37 -> 33, 38 -> 34
            break;
        }
    }
}

}  // namespace kelva::phonetic
