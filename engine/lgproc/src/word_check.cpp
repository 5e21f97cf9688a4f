/*
 * Turns the surface, reading and word type a caller gives into the form in which words are stored,
 * compared and compiled. NormaliseWord is the way in: it normalises both texts, cuts off the
 * ending that belongs to the type, picks the code from that ending and, for a word to be
 * registered, has CheckPronounceable test what is left of the reading. The reverse helpers get
 * type and ending back from a stored code, and SpokenReading rewrites a stored reading for speech
 * from the same spelling table. The 16-bit strings hold CP932 double-byte codes, not Unicode, so
 * the character ranges here are CP932 ranges.
 */
#include "word_check.h"

#include <array>
#include <unordered_map>

#include "char_classes.h"
#include "platform/byte_order.h"
#include "text_normaliser.h"

namespace kelva::lgproc {

namespace {

// Every spelling of a mora that a registered reading may use; the
// spellings of one mora are separated by "/".
const char* const kMoraSpellings[] = {
    "ＲＡ/ラ",
    "ＲＩ/リ",
    "ＲＵ/ル",
    "ＲＥ/レ",
    "ＲＯ/ロ",
    "ＲＹＡ/リャ",
    "ＲＹＵ/リュ",
    "ＲＹＥ/リェ",
    "ＲＹＯ/リョ",
    "ＷＡ/ヮ/ワ",
    "ＷＩ/ウィ",
    "ＷＥ/ウェ",
    "ＷＯ/ウォ",
    "ＹＡ/ャ/ヤ",
    "ＹＵ/ュ/ユ",
    "ＹＯ/ョ/ヨ",
    "ＮＡ/ナ",
    "ＮＩ/ニ",
    "ＮＵ/ヌ",
    "ＮＥ/ネ",
    "ＮＯ/ノ",
    "ＮＹＡ/ニャ",
    "ＮＹＵ/ニュ",
    "ＮＹＥ/ニェ",
    "ＮＹＯ/ニョ",
    "ＭＡ/マ",
    "ＭＩ/ミ",
    "ＭＵ/ム",
    "ＭＥ/メ",
    "ＭＯ/モ",
    "ＭＹＡ/ミャ",
    "ＭＹＵ/ミュ",
    "ＭＹＥ/ミェ",
    "ＭＹＯ/ミョ",
    "ＧＡ＆/カ゜/ガ＆",
    "ＧＩ＆/キ゜/ギ＆",
    "ＧＵ＆/ク゜/グ＆",
    "ＧＥ＆/ケ゜/ゲ＆",
    "ＧＯ＆/コ゜/ゴ＆",
    "ＧＹＡ＆/キ゜ャ/ギャ＆",
    "ＧＹＵ＆/キ゜ュ/ギュ＆",
    "ＧＹＥ＆/キ゜ェ/ギェ＆",
    "ＧＹＯ＆/キ゜ョ/ギョ＆",
    "ＺＡ/ザ",
    "ＺＵ/ズ/ヅ",
    "ＺＥ/ゼ",
    "ＺＯ/ゾ",
    "ＪＡ/ＺＹＡ/ジャ/ヂャ",
    "ＪＩ/ＺＩ/ジ/ヂ",
    "ＪＵ/ＺＹＵ/ジュ/ヂュ",
    "ＪＥ/ＺＹＥ/ジェ/ヂェ",
    "ＪＯ/ＺＹＯ/ジョ/ヂョ",
    "ＢＡ/ＶＡ/バ/ヴァ",
    "ＢＩ/ＶＩ/ビ/ヴィ",
    "ＢＵ/ＶＵ/ブ/ヴ",
    "ＢＥ/ＶＥ/ベ/ヴェ",
    "ＢＯ/ＶＯ/ボ/ヴォ",
    "ＢＹＡ/ビャ",
    "ＢＹＵ/ＶＹＵ/ビュ/ヴュ",
    "ＢＹＥ/ビェ",
    "ＢＹＯ/ビョ",
    "ＤＡ/ダ",
    "ＤＩ/ディ",
    "ＤＵ/ドゥ",
    "ＤＥ/デ",
    "ＤＯ/ド",
    "ＤＹＵ/デュ",
    "ＧＡ/ガ",
    "ＧＩ/ギ",
    "ＧＵ/グ",
    "ＧＥ/ゲ",
    "ＧＯ/ゴ",
    "ＧＹＡ/ギャ",
    "ＧＹＵ/ギュ",
    "ＧＹＥ/ギェ",
    "ＧＹＯ/ギョ",
    "ＦＡ/ファ",
    "ＦＩ/フィ",
    "ＦＥ/フェ",
    "ＦＯ/フォ",
    "ＨＹＡ/ヒャ",
    "ＦＹＵ/ＨＹＵ/ヒュ/フュ",
    "ＨＹＥ/ヒェ",
    "ＨＹＯ/ヒョ",
    "ＫＹＡ/キャ",
    "ＫＹＵ/キュ",
    "ＫＹＥ/キェ",
    "ＫＹＯ/キョ",
    "ＴＡ/タ",
    "ＴＩ/ティ",
    "ＴＵ/トゥ",
    "ＴＥ/テ",
    "ＴＯ/ト",
    "ＰＹＡ/ピャ",
    "ＰＹＵ/ピュ",
    "ＰＹＥ/ピェ",
    "ＰＹＯ/ピョ",
    "ＨＡ/ハ",
    "ＨＩ/ヒ",
    "ＦＵ/ＨＵ/フ",
    "ＨＥ/ヘ",
    "ＨＯ/ホ",
    "ＨＩ％/ヒ％",
    "ＦＵ％/ＨＵ％/フ％",
    "ＳＡ/サ",
    "ＳＵ/ス",
    "ＳＥ/セ",
    "ＳＯ/ソ",
    "ＳＵ％/ス％",
    "ＳＨＡ/ＳＹＡ/シャ",
    "ＳＨＩ/ＳＩ/シ",
    "ＳＨＵ/ＳＹＵ/シュ",
    "ＳＨＥ/ＳＹＥ/シェ",
    "ＳＨＯ/ＳＹＯ/ショ",
    "ＳＨＩ％/ＳＩ％/シ％",
    "ＳＨＵ％/ＳＹＵ％/シュ％",
    "ＣＨＡ/ＴＹＡ/チャ",
    "ＣＨＩ/チ",
    "ＣＨＵ/ＴＹＵ/チュ/テュ",
    "ＣＨＥ/ＴＹＥ/チェ",
    "ＣＨＯ/ＴＹＯ/チョ",
    "ＣＨＩ％/チ％",
    "ＣＨＵ％/ＴＹＵ％/チュ％/テュ％",
    "ＴＳＡ/ツァ",
    "ＴＳＩ/ツィ",
    "ＴＳＵ/ツ",
    "ＴＳＥ/ツェ",
    "ＴＳＯ/ツォ",
    "ＴＳＵ％/ツ％",
    "ＫＡ/カ/ヵ",
    "ＫＩ/キ",
    "ＫＵ/ク",
    "ＫＥ/ケ/ヶ",
    "ＫＯ/コ",
    "ＫＩ％/キ％",
    "ＫＵ％/ク％",
    "ＰＡ/パ",
    "ＰＩ/ピ",
    "ＰＵ/プ",
    "ＰＥ/ペ",
    "ＰＯ/ポ",
    "ＰＩ％/ピ％",
    "ＰＵ％/プ％",
    "Ｎ/Ｎ；/ン",
    "Ａ/ァ/ア",
    "Ｉ/ィ/イ",
    "Ｕ/ゥ/ウ",
    "Ｅ/ェ/エ",
    "Ｏ/ォ/オ/ヲ",
    "Ｑ/ッ",
    "ー/－",
};

constexpr SjisChar kObstruent = ch::kSmallTsu;

bool IsAccentMark(SjisChar c) {
    return c == ch::kApostrophe || c == ch::kQuote || c == ch::kAsterisk;
}

// Full-width capitals, the letters of roman spellings.
bool IsCapital(SjisChar c) {
    // In CP932 the full-width letters Ａ to Ｚ lie without a gap from 0x8260 to 0x8279.
    return c >= 0x8260 && c <= 0x8279;
}

// A small kana written alone: a spelling the writer reads as a small form.
bool IsSmallAlone(SjisChar c) {
    return IsSmallKana(c) || c == 0x8395 || c == 0x8396;  // and ヵヶ
}

// Built once from the mora list and only read afterwards. CheckPronounceable uses it to split a
// reading into morae, SpokenReading to replace roman letters.
struct SpellingTable {
    // Spelling -> the katakana the writer speaks for it.
    std::unordered_map<std::u16string, std::u16string> katakana;
    SpellingTable() {
        for (const char* mora : kMoraSpellings) {
            std::vector<std::u16string> spellings;
            std::string_view rest(mora);
            while (!rest.empty()) {
                // A byte search is enough: "/" is 0x2F, which is below the second bytes of CP932
                // characters, so it cannot be found inside one.
                const size_t slash = rest.find('/');
                spellings.push_back(ToChars(rest.substr(0, slash)));
                rest = slash == rest.npos ? std::string_view() : rest.substr(slash + 1);
            }
            std::u16string spoken;
            // The spoken form is the first spelling that is neither roman nor a lone small kana:
            // "ＹＡ/ャ/ヤ" gives ヤ and "ＪＡ/ＺＹＡ/ジャ/ヂャ" gives ジャ, also for ヂャ.
            for (const std::u16string& s : spellings)
                if (!IsCapital(s[0]) && !(s.size() == 1 && IsSmallAlone(s[0]))) {
                    spoken = s;
                    break;
                }
            // "Ｑ/ッ" has nothing but a letter and a small kana, so its last spelling is used.
            if (spoken.empty()) spoken = spellings.back();
            for (const std::u16string& s : spellings) katakana.emplace(s, spoken);
        }
    }
    // The longest spelling at the start of text (four characters down to
    // one): its length and its katakana, or length 0.
    size_t Match(std::u16string_view text, const std::u16string** spoken) const {
        // The longest match must win: Ｎ is a mora by itself but also starts ＮＡ and ＮＹＡ, and キャ
        // must count as one mora, not as キ and ャ. Four is the length of the longest spellings,
        // such as ＳＨＩ％; a longer one in the list would never match.
        for (size_t n = std::min<size_t>(4, text.size()); n > 0; --n) {
            auto it = katakana.find(std::u16string(text.substr(0, n)));
            if (it != katakana.end()) {
                *spoken = &it->second;
                return n;
            }
        }
        return 0;
    }
};

const SpellingTable& Spellings() {
    // A local static is built on first use, and the language makes that safe when several threads
    // arrive together.
    static const SpellingTable table;
    return table;
}

// The characters of text after the character normalisation of the
// analysis, without spaces.
std::u16string NormalisedChars(std::string_view text) {
    const std::string wide = NormaliseUnit(text).text;
    std::u16string out;
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        const SjisChar c = CharAt(wide, i);
        if (c != ch::kSpace) out.push_back(c);
    }
    return out;
}

// Endings of type 11 by row, then the other types' endings, in katakana.
const char kGodanRows[] = "ウクグスツヌブムル";

SjisChar KatakanaOf(SjisChar c) {
    if (!IsHiragana(c)) return c;
    // Both alphabets run in the same order, but the katakana codes skip 0x837F, which is no valid
    // second byte. み (0x82DD) becomes 0x837E directly, while む (0x82DE) would land on 0x837F and
    // is moved on to 0x8380, ム.
    SjisChar k = SjisChar(0x8340 + (c - 0x829F));
    return k >= 0x837F ? SjisChar(k + 1) : k;
}

SjisChar HiraganaOf(SjisChar c) {
    // The inverse of KatakanaOf up to ン (0x8393). The katakana after it, ヴ, ヵ and ヶ, have no
    // counterpart in the hiragana range and stay as they are.
    if (c < 0x8340 || c > 0x8393 || c == 0x837F) return c;
    int offset = c - 0x8340;
    if (c > 0x837F) --offset;
    return SjisChar(0x829F + offset);
}

bool EndsWith(std::u16string_view text, std::u16string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The code of each word type 1..16 (types 11 and 13 the first of their
// codes), and the class code a search keeps when the ending does not fit.
constexpr std::array<int, 17> kTypeCodes = {0,  1,  5,  6,  8,   132, 2,   21, 24,
                                            25, 26, 90, 99, 116, 126, 127, 532};

// Only searches get these codes, as a registered word without its ending is refused earlier.
// SearchCodeCovers must know every value returned here.
int ClassCodeOfType(int type) {
    switch (type) {
        case 11:
            return 1000;
        case 12:
            return 1001;
        case 13:
            return 1002;
        case 14:
            return 1004;
        case 15:
            return 1005;
        default:
            return 0;
    }
}

// The endings (katakana) a type may take, with the code each gives.
struct Ending {
    std::u16string katakana;
    int code;
};

// An empty list means that the type has no ending, so the word is stored whole with the code from
// kTypeCodes.
std::vector<Ending> EndingsOfType(int type) {
    std::vector<Ending> endings;
    switch (type) {
        case 11: {
            const std::u16string rows = ToChars(kGodanRows);
            // The position in the row string is the code: ウ gives 90, ク 91 and so on to ル with 98.
            // WordTypeOfCode and SearchCodeCovers repeat the range 90 to 98, so the three must
            // change together.
            for (size_t r = 0; r < rows.size(); ++r)
                endings.push_back({rows.substr(r, 1), int(90 + r)});
            break;
        }
        case 12:
            endings.push_back({ToChars("ル"), 99});
            break;
        case 13:
            endings.push_back({ToChars("スル"), 116});
            endings.push_back({ToChars("ズル"), 117});
            break;
        case 14:
            endings.push_back({ToChars("イ"), 126});
            break;
        case 15:
            endings.push_back({ToChars("ダ"), 127});
            break;
        default:
            break;
    }
    return endings;
}

}  // namespace

std::u16string ToKatakana(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = KatakanaOf(c);
    return out;
}

// The order of the checks decides which code a word with several faults gets: surface, reading,
// type, ending, then pronunciation. After an error, out may be partly filled.
int NormaliseWord(std::string_view surfaceText, std::string_view readingText, int type,
                  WordMode mode, NormalWord& out) {
    const bool registering = mode == WordMode::kRegister;
    out.surface = NormalisedChars(surfaceText);
    // The limit counts the ending too, as it is applied before the cut. It also lets the count fit
    // the single byte that AppendCompiledWord writes.
    if (out.surface.size() > kMaxSurfaceChars) return kWordSurface;
    if (registering && out.surface.empty()) return kWordSurface;
    out.reading = ToKatakana(NormalisedChars(readingText));
    if (out.reading.size() > kMaxReadingChars) return kWordReading;
    // Type 0 is for searches only. It becomes code 0, which SearchCodeCovers matches with every
    // stored code.
    if (type < (registering ? 1 : 0) || type > kMaxWordType) return kWordType;
    out.code = kTypeCodes[size_t(type)];

    const std::vector<Ending> endings = EndingsOfType(type);
    if (!endings.empty()) {
        // The ending is compared in katakana, so 書く and 書ク both fit ク, while the stored surface
        // keeps the script it came in.
        const std::u16string surfaceKana = ToKatakana(out.surface);
        const Ending* fit = nullptr;
        for (const Ending& e : endings)
            if (EndsWith(surfaceKana, e.katakana)) fit = &e;
        // A search may leave the reading out; the surface alone then decides the ending.
        const bool readingFits =
            fit && (EndsWith(out.reading, fit->katakana) || (!registering && out.reading.empty()));
        if (registering) {
            if (!fit) return kWordNoEnding;
            if (!readingFits) return kWordNoReadingEnding;
        }
        // 書く with reading カク and type 11 fits ク and is stored as 書, カ and code 91. A search for 書
        // with type 11 fits nothing, stays uncut and gets 1000, which covers all nine rows.
        if (fit && readingFits) {
            out.surface.resize(out.surface.size() - fit->katakana.size());
            if (!out.reading.empty()) out.reading.resize(out.reading.size() - fit->katakana.size());
            out.code = fit->code;
        } else {
            out.code = ClassCodeOfType(type);
        }
    }
    if (registering) {
        // This runs after the cut, so a reading that was only the ending is now empty and is
        // refused with kWordMarks.
        if (int r = CheckPronounceable(out.reading)) return r;
        // A surface can be used up by the cut as well, so the test from the start is repeated.
        if (out.surface.empty()) return kWordSurface;
    }
    return 0;
}

int WordTypeOfCode(int code) {
    // The table holds only the first code of types 11 and 13, so their other codes are handled
    // before the loop: 94 gives 11 and 117 gives 13.
    if (code >= 90 && code <= 98) return 11;
    if (code == 117) return 13;
    for (size_t t = 1; t < kTypeCodes.size(); ++t)
        if (kTypeCodes[t] == code) return int(t);
    return 0;
}

// Undoes the cut made by NormaliseWord: code 91 gives ク, or く for a surface; code 116 gives スル or
// する.
std::u16string EndingOfCode(int code, bool hiragana) {
    const int type = WordTypeOfCode(code);
    std::u16string ending;
    for (const Ending& e : EndingsOfType(type))
        if (e.code == code) ending = e.katakana;
    if (hiragana)
        for (char16_t& c : ending) c = HiraganaOf(c);
    return ending;
}

// The class codes start at 1000, above the codes NormaliseWord gives to registered words, so a
// search for one exact code cannot be taken for a class.
bool SearchCodeCovers(int searchCode, int code) {
    switch (searchCode) {
        case 0:
            return true;
        case 1000:
            return code >= 90 && code <= 98;
        case 1001:
            return code == 99;
        case 1002:
            return code == 116 || code == 117;
        case 1004:
            return code == 126;
        case 1005:
            return code == 127;
        default:
            return searchCode == code;
    }
}

// Walks the reading mora by mora. Underscores split it into groups, and the rules on accents, ッ
// and long vowels start afresh in each group.
int CheckPronounceable(std::u16string_view reading) {
    const SpellingTable& table = Spellings();
    if (reading.empty() || reading.front() == ch::kUnderscore || reading.back() == ch::kUnderscore)
        return kWordMarks;
    size_t groupMorae = 0, morae = 0;
    bool groupAccent = false;
    SjisChar previous = 0;
    for (size_t pos = 0; pos < reading.size();) {
        const SjisChar c = reading[pos];
        if (c == ch::kUnderscore) {
            // The ends were checked above, so this catches two separators in a row.
            if (groupMorae == 0) return kWordMarks;
            groupMorae = 0;
            groupAccent = false;
            previous = 0;
            ++pos;
            continue;
        }
        if (IsAccentMark(c)) {
            // An accent mark belongs to the mora before it and cannot open a group. It leaves
            // previous alone, so a long vowel after ッ is refused even with a mark between them.
            if (groupMorae == 0) return kWordMarks;
            if (groupAccent) return kWordTwoAccents;
            groupAccent = true;
            ++pos;
            continue;
        }
        const std::u16string* spoken = nullptr;
        const size_t n = table.Match(reading.substr(pos), &spoken);
        if (n == 0) return kWordSpelling;
        // The rules look at the spoken kana, so Ｑ is treated just like ッ and － like ー.
        const SjisChar kana = (*spoken)[0];
        if (kana == kObstruent && groupMorae == 0) return kWordGroupObstruent;
        if (kana == ch::kLongVowel) {
            if (groupMorae == 0) return kWordGroupLong;
            if (previous == kObstruent) return kWordLongAfterObstruent;
        }
        previous = kana;
        ++groupMorae;
        ++morae;
        pos += n;
    }
    return morae ? 0 : kWordMarks;
}

std::string SpokenReading(std::string_view reading) {
    // The apostrophe is already the mark wanted in the result, so only capitals and the two other
    // accent marks call for a rewrite.
    bool plain = true;
    for (size_t i = 0; i + 1 < reading.size() && plain; i += 2) {
        const SjisChar c = CharAt(reading, i);
        plain = !IsCapital(c) && c != ch::kQuote && c != ch::kAsterisk;
    }
    if (plain) return std::string(reading);
    const std::u16string chars = ToChars(reading);
    std::string out;
    for (size_t pos = 0; pos < chars.size();) {
        const SjisChar c = chars[pos];
        if (IsAccentMark(c)) {
            AppendChar(out, ch::kApostrophe);
            ++pos;
            continue;
        }
        const std::u16string* spoken = nullptr;
        // Only a capital is looked up; kana and separators are copied one by one. ＫＹＯー becomes
        // キョー: three letters give キョ, then ー is copied.
        const size_t n = IsCapital(c) ? Spellings().Match(chars.substr(pos), &spoken) : 0;
        // A letter that starts no known spelling is copied, so the loop moves on in every case.
        if (n == 0) {
            AppendChar(out, c);
            ++pos;
            continue;
        }
        for (SjisChar k : *spoken) AppendChar(out, k);
        pos += n;
    }
    return out;
}

void AppendCompiledWord(std::vector<uint8_t>& out, const NormalWord& word) {
    // The layout must match what ForEachUserPrefixWord checks. One surface and one reading
    // character make 6 + 2 * 2 = 10 bytes.
    const size_t length = 6 + 2 * (word.surface.size() + word.reading.size());
    uint8_t head[6];
    kelva::platform::StoreLe16(head, uint16_t(length));
    kelva::platform::StoreLe16(head + 2, uint16_t(word.code));
    head[4] = uint8_t(word.surface.size());
    head[5] = uint8_t(word.reading.size());
    out.insert(out.end(), head, head + 6);
    for (const std::u16string* part : {&word.surface, &word.reading})
        for (SjisChar c : *part) {
            // The numbers in the head are little-endian, but a character is written high byte
            // first, as CP932 text is.
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c & 0xFF));
        }
}

}  // namespace kelva::lgproc
