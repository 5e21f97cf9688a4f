/*
 * Spells Japanese text in Latin letters, one record at a time. RulesOfRecord derives from a
 * record's surface and category how は and へ are spoken and which letters are capitals; Spell takes
 * these rules, widens the text and turns its kana into syllables. Syllable settles what the kana
 * before left open (a っ to double, an ん or a long-vowel h to set apart) and passes the letters to
 * Put, which handles case. That state outlives a call of Spell, so records must come in text
 * order, and Finish comes last to write a っ that is still waiting.
 */
#include "romaji.h"

#include <array>
#include <cctype>
#include <cstring>

#include "width.h"

namespace kelva::hconv {

namespace {

constexpr uint16_t kSmallTsu = 0x82C1;  // っ
constexpr uint16_t kN = 0x82F1;         // ん
constexpr uint16_t kHa = 0x82CD;        // は
constexpr uint16_t kHe = 0x82D6;        // へ
constexpr uint16_t kU = 0x82A4;         // う
constexpr uint16_t kO = 0x82A8;         // お
// CP932 has no hiragana for this sound, so the katakana code stands among the hiragana ones.
constexpr uint16_t kVu = 0x8394;        // ヴ
constexpr uint16_t kLongMark = 0x815B;  // ー

struct Spelling {
    const char* first;
    const char* second;  // null: as the first
};

// ぁ..ん in code order.
constexpr Spelling kSingle[] = {
    {"a", nullptr},  {"a", nullptr},  {"i", nullptr},  {"i", nullptr},  {"u", nullptr},
    {"u", nullptr},  {"e", nullptr},  {"e", nullptr},  {"o", nullptr},  {"o", nullptr},
    {"ka", nullptr}, {"ga", nullptr}, {"ki", nullptr}, {"gi", nullptr}, {"ku", nullptr},
    {"gu", nullptr}, {"ke", nullptr}, {"ge", nullptr}, {"ko", nullptr}, {"go", nullptr},
    {"sa", nullptr}, {"za", nullptr}, {"si", "shi"},   {"zi", "ji"},    {"su", nullptr},
    {"zu", nullptr}, {"se", nullptr}, {"ze", nullptr}, {"so", nullptr}, {"zo", nullptr},
    {"ta", nullptr}, {"da", nullptr}, {"ti", "chi"},   {"zi", "ji"},    {"", nullptr},  // っ
    {"tu", "tsu"},   {"zu", nullptr}, {"te", nullptr}, {"de", nullptr}, {"to", nullptr},
    {"do", nullptr}, {"na", nullptr}, {"ni", nullptr}, {"nu", nullptr}, {"ne", nullptr},
    {"no", nullptr}, {"ha", nullptr}, {"ba", nullptr}, {"pa", nullptr}, {"hi", nullptr},
    {"bi", nullptr}, {"pi", nullptr}, {"hu", "fu"},    {"bu", nullptr}, {"pu", nullptr},
    {"he", nullptr}, {"be", nullptr}, {"pe", nullptr}, {"ho", nullptr}, {"bo", nullptr},
    {"po", nullptr}, {"ma", nullptr}, {"mi", nullptr}, {"mu", nullptr}, {"me", nullptr},
    {"mo", nullptr}, {"ya", nullptr}, {"ya", nullptr}, {"yu", nullptr}, {"yu", nullptr},
    {"yo", nullptr}, {"yo", nullptr}, {"ra", nullptr}, {"ri", nullptr}, {"ru", nullptr},
    {"re", nullptr}, {"ro", nullptr}, {"wa", nullptr}, {"wa", nullptr}, {"wi", nullptr},
    {"we", nullptr}, {"o", nullptr},  {"n", nullptr},
};
// Spell indexes the table with the code minus 0x829F, so it needs one row for each of the 83
// codes; a missing row would shift all the spellings after it.
static_assert(std::size(kSingle) == 0x82F1 - 0x829F + 1);

// When the chosen column has no spelling, the two kana are spelled singly: てゅ is "tyu" in the
// second column but "teyu" in the first.
struct PairSpelling {
    const char* kana;    // two kana, CP932
    const char* first;   // null: none in this column
    const char* second;  // null: as the first, "" none
};

constexpr PairSpelling kPairs[] = {
    {"きゃ", "kya", nullptr}, {"きゅ", "kyu", nullptr}, {"きょ", "kyo", nullptr},
    {"ぎゃ", "gya", nullptr}, {"ぎゅ", "gyu", nullptr}, {"ぎょ", "gyo", nullptr},
    {"しゃ", "sya", "sha"},   {"しゅ", "syu", "shu"},   {"しょ", "syo", "sho"},
    {"じゃ", "zya", "ja"},    {"じゅ", "zyu", "ju"},    {"じょ", "zyo", "jo"},
    {"ちゃ", "tya", "cha"},   {"ちゅ", "tyu", "chu"},   {"ちょ", "tyo", "cho"},
    {"ぢゃ", "zya", "ja"},    {"ぢゅ", "zyu", "ju"},    {"ぢょ", "zyo", "jo"},
    {"にゃ", "nya", nullptr}, {"にゅ", "nyu", nullptr}, {"にょ", "nyo", nullptr},
    {"ひゃ", "hya", nullptr}, {"ひゅ", "hyu", nullptr}, {"ひょ", "hyo", nullptr},
    {"びゃ", "bya", nullptr}, {"びゅ", "byu", nullptr}, {"びょ", "byo", nullptr},
    {"ぴゃ", "pya", nullptr}, {"ぴゅ", "pyu", nullptr}, {"ぴょ", "pyo", nullptr},
    {"みゃ", "mya", nullptr}, {"みゅ", "myu", nullptr}, {"みょ", "myo", nullptr},
    {"りゃ", "rya", nullptr}, {"りゅ", "ryu", nullptr}, {"りょ", "ryo", nullptr},
    {"いぇ", "ye", nullptr},  {"きぇ", "kye", nullptr}, {"ぎぇ", "gye", nullptr},
    {"しぇ", "sye", "she"},   {"じぇ", "zye", "je"},    {"ちぇ", "tye", "che"},
    {"ぢぇ", "zye", "je"},    {"うぃ", "wi", nullptr},  {"うぇ", "we", nullptr},
    {"うぉ", "wo", nullptr},  {"くぁ", "kwa", nullptr}, {"くぃ", "kwi", nullptr},
    {"くぇ", "kwe", nullptr}, {"くぉ", "kwo", nullptr}, {"ぐぁ", "gwa", nullptr},
    {"ぐぃ", "gwi", nullptr}, {"ぐぇ", "gwe", nullptr}, {"ぐぉ", "gwo", nullptr},
    {"すぁ", "swa", nullptr}, {"すぃ", "swi", nullptr}, {"すぇ", "swe", nullptr},
    {"すぉ", "swo", nullptr}, {"ずぁ", "zwa", nullptr}, {"ずぃ", "zwi", nullptr},
    {"ずぇ", "zwe", nullptr}, {"ずぉ", "zwo", nullptr}, {"つぁ", "tsa", nullptr},
    {"つぃ", "tsi", nullptr}, {"つぇ", "tse", nullptr}, {"つぉ", "tso", nullptr},
    {"とぁ", "twa", nullptr}, {"とぃ", "twi", nullptr}, {"とぅ", "twu", nullptr},
    {"とぇ", "twe", nullptr}, {"どぁ", "dwa", nullptr}, {"どぃ", "dwi", nullptr},
    {"どぅ", "dwu", nullptr}, {"どぇ", "dwe", nullptr}, {"てぃ", "thi", nullptr},
    {"でぃ", "dhi", nullptr}, {"てゅ", nullptr, "tyu"}, {"でゅ", nullptr, "dyu"},
    {"ふぁ", "fa", nullptr},  {"ふぃ", "fi", nullptr},  {"ふぇ", "fe", nullptr},
    {"ふぉ", "fo", nullptr},  {"ぶぁ", "bwa", nullptr}, {"ぶぃ", "bwi", nullptr},
    {"ぶぇ", "bwe", nullptr}, {"ぶぉ", "bwo", nullptr}, {"ぷぁ", "pwa", nullptr},
    {"ぷぃ", "pwi", nullptr}, {"ぷぇ", "pwe", nullptr}, {"ぷぉ", "pwo", nullptr},
    {"ふゅ", "fyu", nullptr}, {"ヴぁ", "va", nullptr},  {"ヴぃ", "vi", nullptr},
    {"ヴぇ", "ve", nullptr},  {"ヴぉ", "vo", nullptr},
};

// Words whose は is the particle "wa". は alone counts only as a particle.
constexpr const char* kHaWords[] = {
    "あるいは",     "いまでは",       "おそらくは", "これまでは",     "こんにちは",
    "こんばんは",   "さては",         "さらには",   "さりとは",       "しばらくは",
    "じつは",       "そこでは",       "それでは",   "それには",       "それは",
    "それはそうと", "それはともかく", "ついては",   "つきましては",   "つまりは",
    "では",         "ではな",         "ではならな", "ではならぬ",     "ではならん",
    "ということは", "ときには",       "とは",       "とはいうものの", "とはいえ",
    "とはいっても", "とは言うものの", "ないしは",   "ならでは",       "にしては",
    "には",         "ひいては",       "ひとつには", "ほんとうは",     "まずは",
    "または",       "もしくは",       "よりは",     "或いは",         "或は",
    "何はともあれ", "何は扨措き",     "憾むらくは", "願わくは",       "恐らくは",
    "更には",       "口には尽くせな", "今では",     "今晩は",         "暫くは",
    "実は",         "若しくは",       "就いては",   "望むらくは",     "又は",
    "要は",
};

// っ is left out because it doubles the next consonant and does not join the kana before it. ゎ has
// no row in kPairs, so くゎ goes on as two single kana.
bool IsSmallKana(uint16_t h) {
    switch (h) {
        case 0x829F:
        case 0x82A1:
        case 0x82A3:
        case 0x82A5:
        case 0x82A7:  // ぁぃぅぇぉ
        case 0x82E1:
        case 0x82E3:
        case 0x82E5:
        case 0x82EC:  // ゃゅょゎ
            return true;
        default:
            return false;
    }
}

// The hiragana of the same sound (ヴ stays ヴ, ヵ and ヶ become か and が);
// 0 for a character that is no kana.
uint16_t AsHiragana(uint16_t c) {
    if (c >= 0x829F && c <= 0x82F1) return c;
    // Katakana skips the code 0x837F and hiragana has no such gap, so codes above it move down by
    // one: ミ 0x837E becomes 0x82DD (み) and ム 0x8380 becomes 0x82DE (む).
    if (c >= 0x8340 && c <= 0x8393 && c != 0x837F)
        return uint16_t(0x829F + c - 0x8340 - (c > 0x837F));
    if (c == kVu) return kVu;
    if (c == 0x8395) return 0x82A9;  // ヵ
    if (c == 0x8396) return 0x82AA;  // ヶ
    return 0;
}

bool IsVowelLetter(char c) {
    // strchr also finds the terminating zero, so 0 has to be ruled out. Only lower-case letters
    // count.
    return std::strchr("aiueo", c) != nullptr && c != 0;
}

const char* PairSpellingOf(uint16_t a, uint16_t b, bool second) {
    // Both codes as CP932 bytes, to compare with the four bytes of a row's kana.
    const char key[4] = {char(a >> 8), char(a), char(b >> 8), char(b)};
    for (const PairSpelling& p : kPairs) {
        if (std::memcmp(p.kana, key, 4) != 0) continue;
        if (!second) return p.first;
        return p.second ? p.second : p.first;
    }
    return nullptr;
}

// The single byte a full-width character stands for, or 0.
char NarrowOf(uint16_t code) {
    // Built once, on first use, by running FullWidthOf over the 95 printable ASCII characters and
    // searching the result backwards.
    static const auto table = [] {
        struct Entry {
            uint16_t wide;
            char narrow;
        };
        std::array<Entry, 0x7F - 0x20> t{};
        for (int b = 0x20; b < 0x7F; ++b) t[size_t(b - 0x20)] = {FullWidthOf(uint8_t(b)), char(b)};
        return t;
    }();
    for (const auto& e : table)
        if (e.wide == code) return e.narrow;
    return 0;
}

}  // namespace

RomeRecordRules RulesOfRecord(std::string_view surface, uint8_t category, bool beginsText,
                              const uint8_t* options) {
    // haIsWa and heIsE hold for the whole record: each は or へ in it that Spell reaches singly is
    // spelled as the particle.
    RomeRecordRules rules;
    if (surface == "は") {
        rules.haIsWa = category >= 0x90 && category <= 0x9F;
    } else {
        for (const char* w : kHaWords)
            if (surface == w) rules.haIsWa = true;
    }
    // Steps over whole characters, since a plain byte search could match the trail byte of one
    // character and the lead byte of the next. Bytes 0xA0..0xDF stand alone in CP932, which is why
    // they do not count as lead bytes.
    const bool holdsHe = [&] {
        for (size_t i = 0; i + 1 < surface.size(); ++i) {
            const uint8_t b = uint8_t(surface[i]);
            if ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) {
                if (uint16_t(b << 8 | uint8_t(surface[i + 1])) == kHe) return true;
                ++i;
            }
        }
        return false;
    }();
    // The two fixed phrases need no category.
    rules.heIsE = (holdsHe && category >= 0x90 && category <= 0x9F) || surface == "右へならへ" ||
                  surface == "右へ倣へ";
    // Category 2 gets capitals wherever it stands: all letters when options[2] is 2, otherwise the
    // first. Other records get one only at the start of the text.
    if (category == 2)
        rules.capitals = options[2] == 2 ? 2 : 1;
    else if (beginsText)
        rules.capitals = 1;
    return rules;
}

// lastLetter_ is kept in lower case whatever is written, because LongVowel and Spell compare it
// with lower-case letters. Signs and digits do not use up the first letter, so with capitals_ 1
// "(ka" becomes "(Ka".
void RomeSpeller::Put(std::string_view letters) {
    for (char c : letters) {
        if (std::isalpha(uint8_t(c))) {
            lastLetter_ = char(std::tolower(uint8_t(c)));
            if (capitals_ == 2 || (capitals_ == 1 && firstOfRecord_))
                c = char(std::toupper(uint8_t(c)));
            firstOfRecord_ = false;
        }
        out_ += c;
    }
}

void RomeSpeller::Syllable(std::string_view s) {
    if (s.empty()) return;
    const char head = s[0];
    // っ repeats the consonant that follows, but "ch" is doubled with t: っちゃ gives "tcha" and っか
    // gives "kka". Before a vowel it adds nothing.
    if (pendingDouble_) {
        if (head == 'c')
            Put("t");
        else if (!IsVowelLetter(head))
            Put(std::string_view(&head, 1));
        pendingDouble_ = false;
    }
    // The hyphen keeps syllables apart that would otherwise read as one: しんあ is "shin-a", while しな
    // is "shina". The same holds after an h that marks a long vowel.
    if ((afterN_ || afterH_) && (IsVowelLetter(head) || head == 'y' || head == 'w')) out_ += '-';
    // Turns しんぶん into "shimbun". The n is already in out_, so it is changed there; the last
    // character is tested because a doubled consonant may have come after the n.
    if (afterN_ && options_[0] == 2 && (head == 'b' || head == 'm' || head == 'p') &&
        !out_.empty()) {
        char& n = out_.back();
        if (n == 'n') n = 'm';
        if (n == 'N') n = 'M';
    }
    afterN_ = afterH_ = false;
    Put(s);
}

// With options_[6] at 1, とうきょう becomes "tookyoo" for 2, "to-kyo-" for 3, "tohkyoh" for 5, and
// "tokyo" for other values, which leave the length unmarked.
void RomeSpeller::LongVowel() {
    switch (options_[1]) {
        case 2:
            // The first test is needed because strchr would find a zero too. After ん the last
            // letter is n, so a long mark adds nothing.
            if (lastLetter_ && std::strchr("aiueoyw", lastLetter_))
                Put(std::string_view(&lastLetter_, 1));
            break;
        case 3:
            out_ += '-';
            break;
        case 5:
            Put("h");
            // Set after Put, for the next Syllable to see.
            afterH_ = true;
            break;
        default:
            break;
    }
}

void RomeSpeller::Separator(const char* text) {
    // Only out_ changes, so a っ before the separator still doubles the consonant after it.
    out_ += text;
}

// Returns false at the first character that has no spelling; what was written before it stays in
// out_.
bool RomeSpeller::Spell(std::string_view text, const RomeRecordRules& rules) {
    NormalisedText wide;
    NormaliseWidth(text.data(), text.size(), wide);
    // Only the case rules start anew with each record; the other state carries over from the one
    // before.
    capitals_ = rules.capitals;
    firstOfRecord_ = true;
    const bool second = options_[0] != 1;
    for (size_t i = 0; i < wide.chars; ++i) {
        const uint16_t c = wide.map[i].wide;
        const uint16_t h = AsHiragana(c);
        const uint16_t next = i + 1 < wide.chars ? AsHiragana(wide.map[i + 1].wide) : 0;
        if (h) {
            // Pairs are tried before everything else, since a small kana changes the spelling of
            // the one before it: き and ょ give "kyo", not "kiyo".
            if (next && IsSmallKana(next)) {
                if (const char* pair = PairSpellingOf(h, next, second)) {
                    Syllable(pair);
                    ++i;
                    continue;
                }
            }
            if (h == kSmallTsu) {
                // A second っ means that the first has no consonant to double, so the first is
                // written out: っっか gives "tsukka" in the second column.
                if (pendingDouble_) Put(second ? "tsu" : "tu");
                pendingDouble_ = true;
                continue;
            }
            if (h == kN) {
                Syllable("n");
                // Must follow Syllable, which clears the flag.
                afterN_ = true;
                continue;
            }
            // う or お after an o lengthens it: おおさか is "osaka" when LongVowel writes nothing.
            // lastLetter_ outlives the record, so this also works across a record boundary.
            if ((h == kU || h == kO) && options_[6] == 1 && lastLetter_ == 'o' && !afterN_ &&
                !pendingDouble_) {
                LongVowel();
                continue;
            }
            if (h == kHa && rules.haIsWa) {
                Syllable("wa");
                continue;
            }
            if (h == kHe && rules.heIsE) {
                Syllable("e");
                continue;
            }
            // Must come before the table lookup, as this code lies far beyond the end of kSingle.
            if (h == kVu) {
                Syllable("vu");
                continue;
            }
            const Spelling& s = kSingle[h - 0x829F];
            Syllable(second && s.second ? s.second : s.first);
            continue;
        }
        if (c == kLongMark) {
            LongVowel();
            continue;
        }
        // A sign or letter already parts the syllables, so ん。あ becomes "n.a" without a hyphen.
        afterN_ = afterH_ = false;
        if (c == 0x8142) {
            out_ += '.';
        } else if (c == 0x8141) {
            // Put is used here and not out_ directly, so that Latin letters in the text follow the
            // capital rules and count as the last letter.
            out_ += ',';
        } else if (const char narrow = NarrowOf(c)) {
            Put(std::string_view(&narrow, 1));
        } else {
            return false;
        }
    }
    return true;
}

const std::string& RomeSpeller::Finish() {
    // A っ at the very end has nothing to double and is written as an apostrophe. Clearing the flag
    // keeps a second call from adding another.
    if (pendingDouble_) out_ += '\'';
    pendingDouble_ = false;
    return out_;
}

}  // namespace kelva::hconv
