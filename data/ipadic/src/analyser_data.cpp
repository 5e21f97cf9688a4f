#include "analyser_data.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "pavo/core.h"
#include "pavo/profile.h"
#include "platform/cp932.h"

namespace kelva::data::ipadic {

void Report::Refuse(const std::string& reason, const std::string& example) {
    if (refused[reason]++ == 0) examples[reason] = example;
}

void Report::Simplify(const std::string& reason, const std::string& example) {
    if (simplified[reason]++ == 0) examples[reason] = example;
}

namespace {

// ---- CP932 characters ----------------------------------------------------

unsigned Code(const std::string& s, size_t i) {
    return (unsigned(uint8_t(s[i])) << 8) | uint8_t(s[i + 1]);
}

bool IsHiragana(unsigned c) {
    return c >= 0x829F && c <= 0x82F1;
}
bool IsKatakana(unsigned c) {
    return c >= 0x8340 && c <= 0x8396 && c != 0x837F;
}
constexpr unsigned kLongVowel = 0x815B;

// The hiragana of a katakana (0 when it has none: ヴ, ヵ, ヶ).
unsigned HiraganaOf(unsigned k) {
    unsigned index = k - 0x8340 - (k >= 0x8380 ? 1 : 0);
    unsigned h = 0x829F + index;
    return h <= 0x82F1 ? h : 0;
}
// The katakana of a hiragana.
unsigned KatakanaOf(unsigned h) {
    unsigned index = h - 0x829F;
    unsigned k = 0x8340 + index;
    return k >= 0x837F ? k + 1 : k;
}

// True when the text is whole double-byte characters.
bool DoubleByteOnly(const std::string& s) {
    if (s.size() % 2) return false;
    for (size_t i = 0; i < s.size(); i += 2)
        if (!kelva::platform::IsLeadByte(s[i])) return false;
    return true;
}

// Hiragana turned to katakana; other characters kept. Double-byte text.
std::string ToKatakana(const std::string& s) {
    std::string out = s;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        unsigned c = Code(out, i);
        if (IsHiragana(c)) {
            unsigned k = KatakanaOf(c);
            out[i] = char(k >> 8);
            out[i + 1] = char(k & 0xFF);
        }
    }
    return out;
}

bool HiraganaOnly(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (!IsHiragana(Code(s, i))) return false;
    return !s.empty();
}

bool KanaOnly(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned c = Code(s, i);
        if (!IsHiragana(c) && !IsKatakana(c) && c != kLongVowel) return false;
    }
    return true;
}

// Printable ASCII to its full-width form; half-width katakana and other
// single bytes make the text unusable (empty result).
std::string FullWidth(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (kelva::platform::IsLeadByte(s[i]) && i + 1 < s.size()) {
            out.append(s, i, 2);
            i += 2;
            continue;
        }
        unsigned char c = uint8_t(s[i]);
        if (c < 0x21 || c > 0x7E) return {};
        // U+FF01..U+FF5E in UTF-8, then to CP932.
        unsigned u = 0xFEE0 + c;
        char utf8[4] = {char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)),
                        char(0x80 | (u & 0x3F)), 0};
        auto converted = kelva::platform::TryFromUtf8(utf8);
        if (!converted || converted->size() != 2) return {};
        out += *converted;
        ++i;
    }
    return out;
}

size_t CommonPrefix(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i + 1 < a.size() && i + 1 < b.size() && a[i] == b[i] && a[i + 1] == b[i + 1]) i += 2;
    return i;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool StartsWith(const std::string& s, const char* head) {
    return s.rfind(head, 0) == 0;
}

// ---- the code scheme ------------------------------------------------------

struct Codes {
    uint8_t lc, rc, sc, pos, category;
};

// A part-of-speech row of the table and its symbol.
struct PosRow {
    int pos;
    const char* symbol;
    const char* major;
    const char* name1;
    const char* name2;
    int barred, independent;
};

constexpr PosRow kFixedPos[] = {
    {57, "N", "COMMON_NOUN", "名詞", "一般", 0, 1},
    {74, "N_SAHEN", "COMMON_NOUN", "名詞", "サ変接続", 0, 1},
    {58, "N_ADJV", "ADJ_NOUN", "名詞", "形容動詞語幹", 0, 1},
    {65, "N_ADV", "COMMON_NOUN", "名詞", "副詞可能", 0, 1},
    {69, "PRON", "COMMON_NOUN", "名詞", "代名詞", 0, 1},
    {68, "PROPER", "PROPER_NOUN", "名詞", "固有名詞", 0, 1},
    {70, "PERSON", "PROPER_NOUN", "名詞", "人名", 0, 1},
    {73, "PLACE", "PROPER_NOUN", "名詞", "地域", 0, 1},
    {72, "NUM", "COMMON_NOUN", "名詞", "数", 0, 1},
    {84, "COUNTER", "COUNTER", "名詞", "助数詞", 0, 0},
    {81, "AFFIX", "SUFFIX", "接辞", "名詞", 0, 0},
    {92, "AFFIX_SAHEN", "SUFFIX", "接辞", "サ変接続", 0, 0},
    {83, "SUFFIX_ADJV", "SUFFIX", "接尾", "形容動詞語幹", 0, 0},
    {86, "SUFFIX_PERSON", "SUFFIX", "接尾", "人名", 0, 0},
    {91, "SUFFIX_PLACE", "SUFFIX", "接尾", "地域", 0, 0},
    {85, "SUFFIX_AUX", "SUFFIX", "接尾", "助動詞語幹", 0, 0},
    {87, "PREFIX_NUM", "ADN_PREFIX", "接頭詞", "数接続", 0, 1},
    {10, "ADV", "ADVERB", "副詞", "一般", 0, 1},
    {12, "ADNOMINAL", "ADVERB", "連体詞", "*", 0, 1},
    {11, "CONJ", "ADVERB", "接続詞", "*", 0, 1},
    {13, "INTERJ", "ADVERB", "感動詞", "*", 0, 1},
    {55, "P", "PARTICLE", "助詞", "*", 1, 0},
    {95, "SYM", "SYMBOL", "記号", "一般", 0, 0},
    {94, "ALPHA", "SYMBOL", "記号", "アルファベット", 0, 1},
    {1, "ADJ", "ADJ", "形容詞", "語幹", 0, 1},
    {17, "AUX", "ENDING", "助動詞", "*", 1, 0},
    {82, "ADJ_NOMINAL", "ENDING", "形容詞", "名詞化", 1, 0},
    {223, "ADJ_EXCESS", "ENDING", "形容詞", "語尾", 1, 0},
    {222, "UNDEF", "COMMON_NOUN", "未登録語", "未登録語", 0, 1},
};

// Verb conjugation classes: the type's head, the class (the stem's sc and
// the endings' lc), the stem's pos and the endings' pos range.
struct VerbClass {
    const char* type;
    int cls, stemPos, firstEnding, lastEnding;
};
constexpr VerbClass kVerbClasses[] = {
    {"五段・カ行イ音便", 65, 127, 135, 142}, {"五段・カ行促音便", 77, 118, 119, 126},
    {"五段・ガ行", 66, 109, 110, 117},       {"五段・サ行", 67, 179, 188, 196},
    {"五段・タ行", 68, 197, 198, 205},       {"五段・ナ行", 69, 152, 153, 160},
    {"五段・バ行", 70, 100, 101, 108},       {"五段・マ行", 71, 143, 144, 151},
    {"五段・ラ行", 72, 170, 171, 178},       {"五段・ワ行", 73, 206, 207, 214},
    {"一段", 127, 128, 129, 134},            {"サ変", 83, 180, 181, 187},
    {"カ変", 74, 215, 216, 221},
};
// Classical and other types.
constexpr VerbClass kOtherVerbs = {"", 78, 161, 162, 169};

bool Independent(int pos) {
    for (const PosRow& p : kFixedPos)
        if (p.pos == pos) return p.independent;
    for (const VerbClass& v : kVerbClasses)
        if (v.stemPos == pos) return true;
    return pos == kOtherVerbs.stemPos;  // the rest are endings
}

const char* MajorOf(int pos) {
    for (const PosRow& p : kFixedPos)
        if (p.pos == pos) return p.major;
    return Independent(pos) ? (pos == 1 ? "ADJ" : "VERB") : "ENDING";
}

const VerbClass& VerbClassOf(const std::string& ctype) {
    for (const VerbClass& v : kVerbClasses)
        if (StartsWith(ctype, v.type)) return v;
    return kOtherVerbs;
}

// The right classes of the forms before た and て, of the adjectives' form
// before て and of the conditional form: each a class of its own, so that what follows one form is not
// costed by what follows the others (the 未然形 never takes て, the form
// before た and て takes little else).
constexpr uint8_t kTaFormRc = 59;
constexpr uint8_t kConditionalRc = 60;
// The adjectives' (and adjective-like auxiliaries') form before て (高く,
// なく) apart from the verbs' 連用形, which ます follows.
constexpr uint8_t kTeFormRc = 58;

// A conjugation form: the ending's rc and sc and its place in the class's
// pos range.
struct Form {
    uint8_t rc, sc;
    int index;
};

Form VerbForm(const std::string& cform, int cls) {
    if (StartsWith(cform, "未然ウ接続")) return {23, 102, 7};
    if (StartsWith(cform, "未然")) {
        bool y = cls == 66 || (cls >= 69 && cls <= 71);
        return {63, uint8_t(y ? 59 : 58), 1};
    }
    if (StartsWith(cform, "体言接続")) return {52, 0, 2};
    if (StartsWith(cform, "連用タ接続") || StartsWith(cform, "連用デ接続")) return {kTaFormRc, 76, 6};
    if (StartsWith(cform, "連用テ接続")) return {kTeFormRc, 138, 3};
    if (StartsWith(cform, "連用")) return {62, 138, 3};
    if (StartsWith(cform, "仮定")) return {kConditionalRc, 75, 4};
    if (StartsWith(cform, "命令")) return {61, 0, 5};
    return {48, 0, 0};  // 基本形 and its variants
}

Form AdjectiveForm(const std::string& cform) {
    if (StartsWith(cform, "未然ウ接続")) return {57, 0, 1};
    if (StartsWith(cform, "連用タ接続")) return {kTaFormRc, 75, 2};
    if (StartsWith(cform, "連用テ接続")) return {kTeFormRc, 138, 3};
    if (StartsWith(cform, "連用")) return {62, 138, 3};
    if (StartsWith(cform, "仮定")) return {kConditionalRc, 76, 4};
    if (StartsWith(cform, "ガル接続")) return {59, 0, 5};
    if (StartsWith(cform, "体言接続")) return {52, 0, 6};
    if (StartsWith(cform, "未然") || StartsWith(cform, "命令")) return {63, 58, 7};
    return {48, 0, 0};
}

// The lexicon cost from which a noun enters through the class of the
// rarer nouns (the dearest few in a hundred of the common nouns), and how
// much dearer than the cheapest noun of its spelling a noun is when it is
// a rarer reading of it (一時 いっとき beside いちじ) and enters there too.
// Both agreed best with the peer on the prose sample.
constexpr int kRareNounCost = 9000;
constexpr int kRarerReadingCost = 2000;
// How much dearer than the median of its kind a particle is when it enters
// through the dearer particles' class of its kind.
constexpr int kRarerParticleCost = 1500;

// The twin class of the dearer particles of each particle class.
uint8_t DearParticleLc(uint8_t lc) {
    switch (lc) {
    case 33: return 34;
    case 35: return 39;
    case 37: return 40;
    case 38: return 45;
    case 41: return 46;
    default: return lc;
    }
}

// How much dearer than another word of its spelling a conjugated form or a
// numeral is when it is left out.
constexpr int kDearFormCost = 3000;

// The right class of the verb stems that never end a word, and of the proper
// nouns that only go before their suffixes: no lexicon id stands for it.
constexpr uint8_t kBoundStemRc = 64;

// Codes of the words that do not conjugate (and of auxiliaries, kept whole).
bool WordCodes(const SourceRow& r, Codes& c) {
    const std::string &p1 = r.pos1, &p2 = r.pos2, &p3 = r.pos3, &p4 = r.pos4;
    auto set = [&c](int lc, int rc, int sc, int pos, int category) {
        c = Codes{uint8_t(lc), uint8_t(rc), uint8_t(sc), uint8_t(pos), uint8_t(category)};
        return true;
    };
    if (p1 == "名詞") {
        if (p2 == "サ変接続") return set(1, 3, 83, 74, 0x44);
        if (p2 == "形容動詞語幹" || p2 == "ナイ形容詞語幹") return set(1, 5, 85, 58, 0x5E);
        if (p2 == "副詞可能") return set(1, 8, 88, 65, 0x11);
        if (p2 == "代名詞") return set(1, 13, 93, 69, 0x01);
        if (p2 == "数") return set(10, 17, 97, 72, 0x06);
        if (p2 == "固有名詞") {
            if (p3 == "人名") return p4 == "名" ? set(6, 10, 90, 70, 0x02) : set(5, 11, 91, 70, 0x02);
            if (p3 == "地域") return set(7, 12, 92, 73, 0x02);
            return set(4, 9, 89, 68, 0x02);
        }
        if (p2 == "接尾") {
            if (p3 == "助数詞") return set(88, 1, 81, 84, 0x84);
            if (p3 == "サ変接続") return set(83, 1, 81, 92, 0x82);
            if (p3 == "形容動詞語幹") return set(85, 1, 81, 83, 0x82);
            if (p3 == "人名") return set(89, 1, 81, 86, 0x82);
            if (p3 == "地域") return set(92, 1, 81, 91, 0x82);
            if (p3 == "助動詞語幹") return set(95, 1, 81, 85, 0x82);
            return set(81, 1, 0, 81, 0x82);
        }
        if (p3 == "助動詞語幹") return set(95, 1, 81, 85, 0x82);  // 特殊 and 非自立
        if (p2 == "非自立") {
            if (p3 == "副詞可能") return set(1, 8, 88, 65, 0x11);
            if (p3 == "形容動詞語幹") return set(1, 5, 85, 58, 0x5E);
        }
        return set(1, 1, 81, 57, 0x01);  // 一般, 非自立, 引用文字列, 接続詞的, ...
    }
    if (p1 == "接頭詞") {
        if (p2 == "数接続") return set(22, 13, 93, 87, 0x82);
        if (p2 == "名詞接続") return set(20, 2, 81, 81, 0x82);
        return set(21, 1, 81, 92, 0x82);
    }
    if (p1 == "副詞") return set(12, 19, 99, 10, 0x10);
    if (p1 == "連体詞") return set(17, 24, 104, 12, 0x1E);
    if (p1 == "接続詞") return set(18, 24, 104, 11, 0x1E);
    if (p1 == "感動詞" || p1 == "フィラー" || p1 == "その他") return set(19, 25, 105, 13, 0x1F);
    if (p1 == "助詞") {
        if (r.surface == "を" && p2 == "格助詞") return set(36, 44, 0, 55, 0x90);
        if (p2 == "連体化") return set(33, 33, 0, 55, 0x90);
        if (p2 == "格助詞") return set(33, 34, 0, 55, 0x90);
        if (p2 == "係助詞") return set(35, 35, 0, 55, 0x90);
        if (p2 == "接続助詞") return set(35, 39, 0, 55, 0x90);
        if (p2 == "終助詞") return set(38, 44, 0, 55, 0x90);
        if (p2 == "並立助詞") return set(41, 42, 0, 55, 0x90);
        return set(37, 44, 0, 55, 0x90);  // 副助詞, 副詞化, 特殊, ...
    }
    if (p1 == "記号") {
        if (p2 == "アルファベット") return set(43, 43, 0, 94, 0x0C);
        return set(31, 31, 0, 95, 0x3F);
    }
    if (p1 == "助動詞") {
        // Auxiliaries keep their spelled-out forms; the lc says which form
        // of the word before they follow.
        int lc = 60;
        if (StartsWith(r.ctype, "特殊・タ") && !StartsWith(r.ctype, "特殊・タイ")) lc = 76;
        else if (StartsWith(r.ctype, "特殊・ナイ") || StartsWith(r.ctype, "特殊・ヌ") ||
                 StartsWith(r.ctype, "一段") || StartsWith(r.ctype, "下二"))
            lc = 58;
        else if (r.base == "う" || r.base == "よう") lc = 102;
        else if (StartsWith(r.ctype, "特殊・マス") || StartsWith(r.ctype, "特殊・タイ"))
            lc = 61;
        Form f = VerbForm(r.cform, 0);
        return set(lc, f.rc, f.sc, 17, 0x88);
    }
    return false;
}

}  // namespace

bool ParseRow(const std::string& line, SourceRow& row) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t comma = line.find(',', start);
        f.push_back(line.substr(start, comma == std::string::npos ? comma : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (f.size() < 13) return false;
    auto number = [](const std::string& s, int& out) {
        char* end = nullptr;
        long v = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || *end) return false;
        out = int(v);
        return true;
    };
    if (!number(f[1], row.leftId) || !number(f[2], row.rightId) || !number(f[3], row.cost))
        return false;
    row.surface = f[0];
    row.pos1 = f[4];
    row.pos2 = f[5];
    row.pos3 = f[6];
    row.pos4 = f[7];
    row.ctype = f[8];
    row.cform = f[9];
    row.base = f[10];
    row.reading = f[11] == "*" ? std::string() : f[11];
    return true;
}

bool PackReading(const std::string& katakana, std::string& packed) {
    packed.clear();
    if (katakana.size() % 2) return false;
    for (size_t i = 0; i < katakana.size(); i += 2) {
        unsigned c = Code(katakana, i);
        if (c == kLongVowel) {
            packed.push_back(0x5B);
            continue;
        }
        unsigned h = IsKatakana(c) ? HiraganaOf(c) : IsHiragana(c) ? c : 0;
        if (!h) return false;
        packed.push_back(char(h & 0xFF));
    }
    return true;
}

std::string ReadingData(const std::vector<std::string>& packedReadings, uint8_t category,
                        size_t* dropped) {
    constexpr size_t kShortForm = 127;
    std::string out;
    for (const std::string& kana : packedReadings) {
        std::string entry;
        const size_t data = 2 + kana.size();  // item "o", its length, the kana
        if (category == 1) {
            entry.push_back(char(0x80 | data));
        } else {
            entry.push_back(char(data + 1));
            entry.push_back(char(category));
        }
        entry.push_back(0x6F);
        entry.push_back(char(kana.size()));
        entry += kana;
        if (data + 1 > 0x7F || out.size() + entry.size() > kShortForm) {
            if (dropped) ++*dropped;
            continue;
        }
        out += entry;
    }
    return out;
}

std::vector<std::string> ReadingsOf(const unsigned char* data) {
    std::vector<std::string> out;
    const size_t size = data[0] | ((data[1] & 0x7F) << 8);
    if (data[1] & 0x80) return out;  // the long form holds no reading here
    const unsigned char* p = data + 2;
    const unsigned char* const end = p + size;
    while (p < end) {
        const bool kindless = *p & 0x80;
        size_t length = *p & 0x7F;
        const unsigned char* items = p + 1;
        if (!kindless) {
            if (length == 0) break;
            ++items;  // the kind byte
            --length;
        }
        const unsigned char* const itemsEnd = std::min(items + length, end);
        p = itemsEnd;
        while (items + 1 < itemsEnd) {
            const unsigned char tag = items[0];
            size_t width = 0;
            if (tag >= 1 && tag <= 47) width = 1;
            else if (tag >= 48 && tag <= 63) width = 2;
            else if (tag >= 64 && tag <= 79) width = 3;
            else if (tag >= 80 && tag <= 111) width = 2 + items[1];
            else if (tag >= 112 && tag <= 126 && items + 2 < itemsEnd) width = 3 + items[2];
            else break;
            if (tag == 0x6F) {
                std::string reading;
                for (size_t i = 0; i < items[1] && items + 2 + i < itemsEnd; ++i) {
                    const unsigned char b = items[2 + i];
                    if (b == 7 || b == 8) continue;  // character marks
                    reading += b == 0x5B ? std::string("\x81\x5B") : std::string{char(0x82), char(b)};
                }
                out.push_back(reading);
            }
            items += width;
        }
    }
    return out;
}

bool MapRow(const SourceRow& row, const Options& options, std::vector<MappedEntry>& out,
            Report& report) {
    const std::string example = row.surface + "," + row.pos1 + "," + row.pos2;
    std::string key = FullWidth(row.surface);
    if (key.empty()) {
        report.Refuse("surface with a half-width character that has no full-width form", example);
        return false;
    }
    if (key != row.surface) report.Simplify("half-width letters made full-width", example);
    if (key.size() > 62) {
        report.Refuse("surface over 31 characters", example);
        return false;
    }
    std::string reading = ToKatakana(row.reading);
    if (!DoubleByteOnly(reading)) reading.clear();

    if (options.kanaWordCostLimit && row.cost >= options.kanaWordCostLimit &&
        (row.pos1 == "名詞" || row.pos1 == "動詞" || row.pos1 == "形容詞" || row.pos1 == "接頭詞") &&
        row.pos2 != "非自立" && row.pos2 != "接尾") {
        bool hiragana = true;
        for (size_t i = 0; i + 1 < key.size(); i += 2)
            if (!IsHiragana(Code(key, i))) hiragana = false;
        if (hiragana) {
            report.Refuse("rare word spelled in hiragana (lexicon cost at or above the limit)",
                          example);
            return false;
        }
    }
    const bool verb = row.pos1 == "動詞";
    const bool adjective = row.pos1 == "形容詞";
    if (!verb && !adjective) {
        Codes c{};
        if (!WordCodes(row, c)) {
            report.Refuse("part of speech without a class: " + row.pos1, example);
            return false;
        }
        if (options.properNounCostLimit && row.pos2 == "固有名詞" &&
            row.cost >= options.properNounCostLimit) {
            report.Refuse("rare proper noun (lexicon cost at or above the limit)", example);
            return false;
        }
        // Nouns the lexicon makes dear enter through a class of their own,
        // whose connection costs carry their higher word cost.
        if (c.lc == 1 && row.cost >= kRareNounCost) c.lc = 2;
        out.push_back(MappedEntry{key, c.lc, c.rc, c.sc, c.pos, c.category, reading, row.cost,
                                  row.leftId, row.rightId});
        // The noun-making さ (長さ, 高さ) is also an ending of the adjective
        // stems, which join it with their own class.
        if (row.pos2 == "接尾" && row.pos3 == "特殊" && key == "さ")
            out.push_back(MappedEntry{key, 101, 1, 81, 82, 0x82, reading, row.cost, -1, -1});
        return true;
    }

    // The classical base form of the サ変 verbs (愛す, 信ず) is a bare す or
    // ず after its stem; as an ending of the class it would follow any
    // noun, as in "います" read as いま + す.
    if (verb && StartsWith(row.ctype, "サ変") && row.cform == "文語基本形") {
        report.Refuse("classical base form of a サ変 verb", example);
        return false;
    }
    // A conjugated form: stem (shared with the base form) and ending.
    std::string base = FullWidth(row.base);
    if (base.empty()) base = key;
    // The stem is what every form shares: the base form less its own
    // ending (two characters for する, ずる and くる, else one).
    const bool twoCharEnding = StartsWith(row.ctype, "サ変") || row.ctype == "カ変・クル";
    const size_t baseEnding = std::min(base.size(), size_t(twoCharEnding ? 4 : 2));
    const size_t split = std::min(CommonPrefix(key, base), base.size() - baseEnding);
    const std::string stem = key.substr(0, split), ending = key.substr(split);
    // The form a verb contracts to before ん (分か of 分かんない) is its stem
    // alone: as a whole form the stem would stand before anything its right
    // class meets.
    if (verb && ending.empty() && StartsWith(row.cform, "体言接続特殊２")) {
        report.Refuse("contracted form before ん that is the stem alone", example);
        return false;
    }
    if (!KanaOnly(ending)) {
        report.Refuse("conjugated form whose ending is not kana", example);
        return false;
    }
    std::string stemReading;
    const std::string endingReading = ToKatakana(ending);
    if (!reading.empty()) {
        if (EndsWith(reading, endingReading))
            stemReading = reading.substr(0, reading.size() - endingReading.size());
        else
            report.Simplify("stem reading not found in the form's reading", example);
    }
    int cls = 0, stemPos = 0, endingPos = 0;
    uint8_t stemLc = 15, stemRc = 63;
    Form form{};
    if (verb) {
        const VerbClass& v = VerbClassOf(row.ctype);
        cls = v.cls;
        stemPos = v.stemPos;
        form = VerbForm(row.cform, cls);
        endingPos = std::min(v.firstEnding + form.index, v.lastEnding);
        if (row.pos2 != "自立" && cls != 83 && cls != 74) stemLc = 16;
    } else {
        cls = 101;
        stemPos = 1;
        stemLc = 14;
        stemRc = 21;
        form = AdjectiveForm(row.cform);
        endingPos = 2 + form.index;
    }
    if (!stem.empty()) {
        MappedEntry s{stem,       stemLc,   stemRc, uint8_t(cls), uint8_t(stemPos), 1, stemReading,
                      row.cost,   row.leftId, -1};
        // A form that is the stem alone connects on with the form's right id.
        if (ending.empty()) s.rightId = row.rightId;
        // The 一段 stem alone (食べ as 未然形 or 連用形) is a whole form of
        // its own, so that the stems' class meets nothing but endings.
        if (ending.empty() && cls == 127 && (form.index == 1 || form.index == 3)) {
            MappedEntry whole = s;
            whole.rc = form.index == 1 ? 56 : 62;
            whole.sc = 138;
            whole.pos = uint8_t(form.index == 1 ? 130 : 132);
            out.push_back(whole);
            s.rightId = -1;
        }
        // A verb stem that needs an ending has a right class of its own that
        // no lexicon id stands for: it meets its endings through its sc and
        // anything else only at the cost of a connection the lexicon never
        // makes (作|られ read as the noun さく, 持|って as じ).
        if (verb && s.rightId < 0) s.rc = kBoundStemRc;
        out.push_back(s);
        // すぎる after an adjective stem (長すぎる, 多すぎる) joins it as its
        // ending does, the stem's own endings following; it also stands for
        // its whole 連用形 (長すぎ|ます), so it keeps the stems' shared class.
        if (verb && cls == 127 && (base == "すぎる" || base == "過ぎる")) {
            s.lc = 101;
            s.rc = stemRc;
            s.pos = 223;
            s.leftId = s.rightId = -1;
            out.push_back(s);
        }
    }
    if (!ending.empty())
        out.push_back(MappedEntry{ending, uint8_t(cls), form.rc, form.sc, uint8_t(endingPos), 0x88,
                                  endingReading, row.cost, stem.empty() ? row.leftId : -1,
                                  row.rightId});
    return true;
}

Matrix ReadMatrix(const std::string& text) {
    Matrix m;
    const char* p = text.c_str();
    char* end = nullptr;
    m.rightSize = int(std::strtol(p, &end, 10));
    p = end;
    m.leftSize = int(std::strtol(p, &end, 10));
    p = end;
    if (m.rightSize <= 0 || m.leftSize <= 0 || m.rightSize > 10000 || m.leftSize > 10000)
        throw std::runtime_error("matrix.def: bad sizes");
    m.cells.assign(size_t(m.rightSize) * m.leftSize, 0);
    size_t read = 0;
    for (;;) {
        long r = std::strtol(p, &end, 10);
        if (end == p) break;
        p = end;
        long l = std::strtol(p, &end, 10);
        if (end == p) throw std::runtime_error("matrix.def: truncated line");
        p = end;
        long v = std::strtol(p, &end, 10);
        if (end == p) throw std::runtime_error("matrix.def: truncated line");
        p = end;
        if (r < 0 || r >= m.rightSize || l < 0 || l >= m.leftSize)
            throw std::runtime_error("matrix.def: id outside the sizes");
        m.cells[size_t(r) * m.leftSize + l] = int16_t(std::clamp(v, -32768L, 32767L));
        ++read;
    }
    if (read != m.cells.size()) throw std::runtime_error("matrix.def: missing cells");
    return m;
}

namespace {

// The id file's feature of an id ("" when not listed).
std::string IdFeature(const std::string& ids, int id) {
    std::istringstream in(ids);
    for (std::string line; std::getline(in, line);) {
        size_t space = line.find(' ');
        if (space != std::string::npos && std::atoi(line.c_str()) == id &&
            line.compare(0, space, std::to_string(id)) == 0)
            return line.substr(space + 1);
    }
    return {};
}

std::string Feature(const SourceRow& r) {
    return r.pos1 + "," + r.pos2 + "," + r.pos3 + "," + r.pos4 + "," + r.ctype + "," + r.cform;
}

// Checks which of matrix.def's columns is the previous word's right id:
// with rows from the lexicon whose pairs are known to join (a verb's
// 連用タ接続 form before た, its 連用形 before ます), the pair's cost one way
// must be far below the other. Returns true when the file's first column
// is the right id (the order Matrix::At assumes); throws when the id
// files do not describe the rows the check uses.
bool FirstColumnIsRightId(const std::vector<SourceRow>& rows, const Matrix& m,
                          const std::string& leftIds, const std::string& rightIds,
                          std::string& how) {
    auto find = [&](auto pred) -> const SourceRow* {
        for (const SourceRow& r : rows)
            if (pred(r)) return &r;
        return nullptr;
    };
    const SourceRow* kai = find([](const SourceRow& r) {
        return r.pos1 == "動詞" && r.ctype == "五段・カ行イ音便" && r.cform == "連用タ接続";
    });
    const SourceRow* kaki = find([](const SourceRow& r) {
        return r.pos1 == "動詞" && r.ctype == "五段・カ行イ音便" && r.cform == "連用形";
    });
    const SourceRow* ta = find([](const SourceRow& r) {
        return r.pos1 == "助動詞" && r.surface == "た" && r.cform == "基本形";
    });
    const SourceRow* masu = find([](const SourceRow& r) {
        return r.pos1 == "助動詞" && r.surface == "ます" && r.cform == "基本形";
    });
    if (!kai || !kaki || !ta || !masu) throw std::runtime_error("orientation check: rows missing");
    for (const SourceRow* r : {kai, kaki}) {
        if (!StartsWith(IdFeature(rightIds, r->rightId), Feature(*r).c_str()))
            throw std::runtime_error("right-id.def does not describe right id " +
                                     std::to_string(r->rightId) + " as the lexicon does");
    }
    for (const SourceRow* r : {ta, masu}) {
        if (!StartsWith(IdFeature(leftIds, r->leftId), Feature(*r).c_str()))
            throw std::runtime_error("left-id.def does not describe left id " +
                                     std::to_string(r->leftId) + " as the lexicon does");
    }
    int votes = 0;
    std::ostringstream text;
    for (auto [front, back] : {std::pair{kai, ta}, std::pair{kaki, masu}}) {
        if (front->rightId >= m.rightSize || back->leftId >= m.leftSize ||
            back->leftId >= m.rightSize || front->rightId >= m.leftSize)
            throw std::runtime_error("orientation check: ids outside the matrix");
        const int asRight = m.At(front->rightId, back->leftId);
        const int asLeft = m.At(back->leftId, front->rightId);
        votes += asRight < asLeft ? 1 : -1;
        text << "(" << front->rightId << " " << back->leftId << ")=" << asRight << " vs ("
             << back->leftId << " " << front->rightId << ")=" << asLeft << "; ";
    }
    if (votes == 0) throw std::runtime_error("orientation check undecided: " + text.str());
    how = text.str() + (votes > 0 ? "first column is the right id" : "first column is the left id");
    return votes > 0;
}

// The least cost of a one-character common noun.
constexpr long kOneCharNounCost = 19;
// The analyser's cost for a noun after another noun of its spelling's record
// block, and for another word after one of its left class there; 6 and 8
// agreed best with the peer on the tuning part of the evaluation set (4 and
// 10 less well).
constexpr long kLaterEntryCost = 6;

// The analyser's bonus for a connection into the class a morph prefers.
constexpr long kScBonus = -11;

// The cost of a connection that the lexicon never makes.
constexpr long kUnpairedCost = 1000;

std::string Line(const char* a) {
    return std::string(a) + "\n";
}

}  // namespace

Output MakeAnalyserData(const std::vector<std::string>& lines, const Matrix& matrixIn,
                        const std::string& leftIds, const std::string& rightIds,
                        const Options& options, Report& report) {
    std::vector<SourceRow> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        ++report.rows;
        SourceRow r;
        if (!ParseRow(line, r)) {
            report.Refuse("line that does not parse", line.substr(0, 40));
            continue;
        }
        rows.push_back(std::move(r));
    }
    Matrix matrix = matrixIn;
    if (!FirstColumnIsRightId(rows, matrixIn, leftIds, rightIds, report.orientation)) {
        // Stored the other way round: transpose.
        matrix.rightSize = matrixIn.leftSize;
        matrix.leftSize = matrixIn.rightSize;
        for (int r = 0; r < matrix.rightSize; ++r)
            for (int l = 0; l < matrix.leftSize; ++l)
                matrix.cells[size_t(r) * matrix.leftSize + l] = int16_t(matrixIn.At(l, r));
    }

    // The cheapest noun of each spelling: a noun far dearer than another
    // of the same spelling is a rarer reading of it.
    std::map<std::string, int> cheapestNoun;
    for (const SourceRow& r : rows) {
        if (r.pos1 != "名詞") continue;
        auto [it, fresh] = cheapestNoun.try_emplace(r.surface, r.cost);
        if (!fresh) it->second = std::min(it->second, r.cost);
    }
    // The cheapest common noun of each spelling: a proper noun dearer than
    // it (中間 as a place name, 日 as the country) is a reading the
    // analyser, which has no cost of its own for a word, would take
    // wherever the proper nouns' class fits better; it is bound (below).
    std::map<std::string, int> cheapestCommonNoun;
    for (const SourceRow& r : rows) {
        if (r.pos1 != "名詞" || r.pos2 == "固有名詞") continue;
        auto [it, fresh] = cheapestCommonNoun.try_emplace(r.surface, r.cost);
        if (!fresh) it->second = std::min(it->second, r.cost);
    }
    // A conjugated form has no class of rarer words: one far dearer than
    // another word of its spelling (同じ as a verb beside the adnominal) is
    // left out.
    // An adverb spelled as a noun suffix and a particle (時に, 後に) would
    // be taken after every noun that the suffix follows: left out.
    std::set<std::string> suffixes, particles;
    for (const SourceRow& r : rows) {
        if (r.pos1 == "名詞" && r.pos2 == "接尾") suffixes.insert(r.surface);
        if (r.pos1 == "助詞") particles.insert(r.surface);
    }
    auto SuffixAndParticle = [&](const std::string& s) {
        for (size_t cut = 2; cut < s.size(); cut += 2)
            if (suffixes.count(s.substr(0, cut)) && particles.count(s.substr(cut))) return true;
        return false;
    };
    // The median lexicon cost of each kind of particle: one far dearer than
    // its kind (って, んで beside と, で) enters through a twin class of the
    // kind's, whose connection costs carry its higher word cost.
    std::map<std::string, int> particleMedian;
    {
        std::map<std::string, std::vector<int>> costs;
        for (const SourceRow& r : rows)
            if (r.pos1 == "助詞") costs[r.pos2].push_back(r.cost);
        for (auto& [kind, c] : costs) {
            std::sort(c.begin(), c.end());
            particleMedian[kind] = c[c.size() / 2];
        }
    }
    std::map<std::string, int> cheapestWord;
    for (const SourceRow& r : rows) {
        auto [it, fresh] = cheapestWord.try_emplace(r.surface, r.cost);
        if (!fresh) it->second = std::min(it->second, r.cost);
    }
    std::vector<MappedEntry> entries;
    std::vector<int> contentCosts;
    for (const SourceRow& r : rows) {
        const size_t before = entries.size();
        // The classical る and り after a 未然形 take modern forms apart
        // (でき|る for できる).
        if (r.pos1 == "助動詞" && (r.ctype == "文語・ル" || r.ctype == "文語・リ")) {
            report.Refuse("classical auxiliary る or り", r.surface);
            continue;
        }
        if (r.pos1 == "副詞" && SuffixAndParticle(r.surface)) {
            report.Refuse("adverb spelled as a suffix and a particle", r.surface);
            continue;
        }
        if ((r.pos1 == "動詞" || r.pos1 == "形容詞") && r.cost - cheapestWord[r.surface] >= kDearFormCost) {
            report.Refuse("conjugated form far dearer than another word of its spelling", r.surface);
            continue;
        }
        // Numerals have no class of rarer words either: the comma as a
        // numeral (、 9558 beside the comma's -2435) took a counter after it
        // (、|次 じ). Such a numeral gets no record; its cost stays in the
        // numerals' class, whose costs the other numerals' readings (三時,
        // 十二月) are balanced on. Runs of digits with their commas and
        // stops are the analyser's own numerals.
        if (r.pos1 == "名詞" && r.pos2 == "数" && r.cost - cheapestWord[r.surface] >= kDearFormCost) {
            if (!MapRow(r, options, entries, report)) continue;
            for (size_t i = before; i < entries.size(); ++i) entries[i].costsOnly = true;
            report.Refuse("numeral far dearer than another word of its spelling", r.surface);
            continue;
        }
        bool boundProperNoun = false;
        if (r.pos1 == "名詞" && r.pos2 == "固有名詞") {
            const auto common = cheapestCommonNoun.find(r.surface);
            boundProperNoun = common != cheapestCommonNoun.end() && r.cost > common->second;
        }
        if (!MapRow(r, options, entries, report)) continue;
        // Such a proper noun keeps only what its sc names, the suffixes of
        // its kind (津 before 市, 一色 before 町): its right class is the one
        // no lexicon id stands for, which costs a connection the lexicon
        // never makes before anything else (中間 before の).
        if (boundProperNoun) {
            for (size_t i = before; i < entries.size(); ++i) {
                entries[i].rc = kBoundStemRc;
                entries[i].rightId = -1;
            }
            report.Simplify("proper noun dearer than a common noun of its spelling: bound to its suffixes",
                            r.surface);
        }
        if (r.pos1 == "名詞" && r.cost - cheapestNoun[r.surface] >= kRarerReadingCost)
            for (size_t i = before; i < entries.size(); ++i)
                if (entries[i].lc == 1) entries[i].lc = 2;
        // A noun in hiragana dearer than a word of another kind spelled
        // alike (なり, ます beside the verb form and the auxiliary) is the
        // rarer reading of the spelling too.
        if (r.pos1 == "名詞" && HiraganaOnly(r.surface) && r.cost > cheapestWord[r.surface])
            for (size_t i = before; i < entries.size(); ++i)
                if (entries[i].lc == 1) entries[i].lc = 2;
        if (r.pos1 == "助詞" && r.cost - particleMedian[r.pos2] >= kRarerParticleCost)
            for (size_t i = before; i < entries.size(); ++i) entries[i].lc = DearParticleLc(entries[i].lc);
        ++report.mappedRows;
        if (r.pos1 == "名詞" && r.pos2 == "一般") contentCosts.push_back(r.cost);
        for (size_t i = before; i < entries.size(); ++i) {
            MappedEntry& e = entries[i];
            if (r.leftId >= 0 && r.leftId < matrix.leftSize) e.contextLeftId = r.leftId;
            if (r.rightId >= 0 && r.rightId < matrix.rightSize) e.contextRightId = r.rightId;
            if ((e.leftId >= matrix.leftSize) || (e.rightId >= matrix.rightSize)) {
                report.Simplify("id outside the matrix: no share in the costs", r.surface);
                e.leftId = e.rightId = -1;
            }
        }
    }
    report.entries = entries.size();

    // Connection costs: for each class pair, the mean of the lexicon's
    // costs over the ids of the entries mapped there, weighted by their
    // number of entries; scaled so that a typical common noun's own cost
    // in the lexicon equals the analyser's connection cost of a content
    // word (60). A cell may go below 0 down to one less than the fixed
    // cost the analyser adds for the words of its back class, so that
    // every connection stays above 0 and no path sum goes negative; a
    // floor at 0 instead would make the costs into the commonest
    // classes (a noun after の) all alike.
    std::map<int, std::map<int, double>> byRc, byLc;
    std::map<int, std::vector<int>> wordCosts;  // by lc: the lexicon's own costs
    std::map<int, double> baseCost;             // by lc: the analyser's fixed part
    std::map<int, int> leastFixed;              // by lc: the least fixed part of its words
    for (const MappedEntry& e : entries) {
        if (e.rightId >= 0) byRc[e.rc][e.rightId] += 1;
        if (e.leftId >= 0) {
            byLc[e.lc][e.leftId] += 1;
            wordCosts[e.lc].push_back(e.cost);
            baseCost[e.lc] += Independent(e.pos) ? 60 : 12;
            auto [f, fresh] = leastFixed.try_emplace(e.lc, 60);
            f->second = std::min(f->second, Independent(e.pos) ? 60 : 12);
        }
    }
    // The sentence ends share the symbols' class 31.
    {
        double symbols = 0;
        for (auto& [id, w] : byRc[31]) symbols += w;
        byRc[31][0] += std::max(1.0, symbols);
        symbols = 0;
        for (auto& [id, w] : byLc[31]) symbols += w;
        byLc[31][0] += std::max(1.0, symbols);
    }
    std::sort(contentCosts.begin(), contentCosts.end());
    const int median = contentCosts.empty() ? 3000 : contentCosts[contentCosts.size() / 2];
    const int scale = std::max(1, int(std::lround(median / 60.0)));
    report.costScale = scale;
    // The analyser has no cost of its own for a word: the lexicon's word
    // cost of the class entered (its entries' median) goes into the
    // connection, less the fixed cost the analyser adds for the word.
    std::map<int, double> wordTerm;
    for (auto& [lc, costs] : wordCosts) {
        std::sort(costs.begin(), costs.end());
        wordTerm[lc] = double(costs[costs.size() / 2]) / scale - baseCost[lc] / costs.size();
    }
    std::map<std::pair<int, int>, long> cells;  // (rc, lc) -> scaled cost
    for (auto& [rc, rights] : byRc) {
        double rightWeight = 0;
        for (auto& [id, w] : rights) rightWeight += w;
        for (auto& [lc, lefts] : byLc) {
            double sum = 0, leftWeight = 0;
            for (auto& [l, wl] : lefts) {
                leftWeight += wl;
                double column = 0;
                for (auto& [r, wr] : rights) column += wr * matrix.At(r, l);
                sum += wl * column;
            }
            const long cost = std::lround(sum / (rightWeight * leftWeight) / scale + wordTerm[lc]);
            // Into the classes of dependent words the floor stays above the
            // sc bonus (-11), so a stem's own ending is never a tie.
            const long floor = leastFixed[lc] <= 12 ? kScBonus + 1 : 1L - leastFixed[lc];
            cells[{rc, lc}] = std::max(floor, cost);
        }
    }
    // Classes no lexicon id stands for on one side (the endings of stems
    // that are never written alone, stems that never end a word): a morph
    // of such a class meets anything but its partner only at a high cost.
    std::set<int> usedLc, usedRc;
    for (const MappedEntry& e : entries) {
        usedLc.insert(e.lc);
        usedRc.insert(e.rc);
    }
    usedLc.insert(31);
    usedRc.insert(31);
    for (int rc : usedRc)
        for (int lc : usedLc)
            if (!byRc.count(rc) || !byLc.count(lc)) cells[{rc, lc}] = kUnpairedCost;
    report.cells = int(cells.size());

    // Records: one per key and codes, its readings by the lexicon's cost.
    struct Group {
        uint8_t category;
        std::map<std::string, int> readings;  // katakana -> lowest cost
        int cost = std::numeric_limits<int>::max();  // the lexicon's, of its cheapest word
    };
    // The readings of a record come from rows of several contexts; they
    // are ordered by the row's cost in a typical context: its own cost and
    // the mean cost of joining it from either side.
    std::vector<double> intoLeft(matrix.leftSize, 0), outOfRight(matrix.rightSize, 0);
    for (int r = 0; r < matrix.rightSize; ++r)
        for (int l = 0; l < matrix.leftSize; ++l) {
            intoLeft[l] += double(matrix.At(r, l)) / matrix.rightSize;
            outOfRight[r] += double(matrix.At(r, l)) / matrix.leftSize;
        }
    std::map<std::tuple<std::string, uint8_t, uint8_t, uint8_t, uint8_t>, Group> groups;
    for (const MappedEntry& e : entries) {
        if (e.costsOnly) continue;
        auto [it, fresh] = groups.try_emplace({e.key, e.lc, e.rc, e.sc, e.pos}, Group{e.category, {}});
        it->second.cost = std::min(it->second.cost, e.cost);
        if (!e.reading.empty()) {
            const int typical = e.cost + int(e.contextLeftId >= 0 ? intoLeft[e.contextLeftId] : 0) +
                                int(e.contextRightId >= 0 ? outOfRight[e.contextRightId] : 0);
            auto [r, added] = it->second.readings.try_emplace(e.reading, typical);
            if (!added) r->second = std::min(r->second, typical);
        }
    }
    // A spelling's records go into its block commonest first, by the
    // lexicon's cost of their cheapest word: the analyser makes a noun
    // after another noun of the block, and another word after one of its
    // left class, dearer by a fixed cost (kLaterEntryCost), so that a word
    // the lexicon rates rarer (何 as a numeral beside the pronoun, 中間 as
    // an adverbial noun) gives way to the commoner one where the context
    // does not choose. (Ordered by how much dearer each is than the median
    // of its class instead, a place name cheap for its class came before
    // the common noun: 一点 いてん.)
    std::vector<std::pair<int, const decltype(groups)::value_type*>> ordered;
    ordered.reserve(groups.size());
    for (const auto& group : groups) ordered.emplace_back(group.second.cost, &group);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        const std::string& ka = std::get<0>(a.second->first);
        const std::string& kb = std::get<0>(b.second->first);
        return ka != kb ? ka < kb : a.first < b.first;
    });
    Output out;
    out.words.reserve(groups.size());
    for (const auto& [order, group] : ordered) {
        const auto& [k, g] = *group;
        const std::string& key = std::get<0>(k);
        std::vector<std::pair<int, std::string>> byCost;
        for (auto& [reading, cost] : g.readings) byCost.emplace_back(cost, reading);
        std::sort(byCost.begin(), byCost.end());
        // Kana words and symbols read as written need no reading.
        const std::string written = ToKatakana(key);
        bool asWritten = true;
        for (auto& [cost, reading] : byCost)
            if (reading != written) asWritten = false;
        std::vector<std::string> packed;
        if (!asWritten) {
            for (auto& [cost, reading] : byCost) {
                std::string p;
                if (PackReading(reading, p)) packed.push_back(p);
                else report.Simplify("reading with a character that has no hiragana", key + "/" + reading);
            }
        }
        size_t dropped = 0;
        std::string app = ReadingData(packed, g.category, &dropped);
        if (dropped) report.Simplify("readings beyond the entry's room", key);
        report.readings += packed.size() - dropped;
        out.words.push_back(Output::Word{key, std::get<1>(k), std::get<2>(k), std::get<3>(k),
                                         std::get<4>(k), std::move(app)});
    }
    report.records = out.words.size();

    // The tables.
    std::set<int> posUsed;
    for (const auto& w : out.words) posUsed.insert(w.pos);
    std::string sym =
        "# The analyser's symbol table, generated from the IPA dictionary source.\n"
        "[内部品詞]\nCOMMON_NOUN 1\nPROPER_NOUN 2\nVERB 3\nADJ 4\nADVERB 5\nSYMBOL 6\n"
        "ADJ_NOUN 8\nADJ_PREFIX 14\nADN_PREFIX 16\nSUFFIX 19\nPARTICLE 20\nCOUNTER 21\nENDING 31\n"
        "[pos]\n";
    std::string pos = "# symbol, internal class, names, sentence-start barred, independent\n";
    std::set<int> named;
    for (const PosRow& p : kFixedPos) {
        sym += std::string(p.symbol) + " " + std::to_string(p.pos) + "\n";
        pos += std::string(p.symbol) + " " + p.major + " " + p.name1 + " " + p.name2 + " " +
               std::to_string(p.barred) + " " + std::to_string(p.independent) + " 0 1\n";
        named.insert(p.pos);
    }
    sym += "NNUM 72\n";
    auto addPos = [&](int code, const std::string& symbol, const char* major, const char* n1,
                      const char* n2, int barred, int independent) {
        if (named.count(code)) return;
        named.insert(code);
        sym += symbol + " " + std::to_string(code) + "\n";
        pos += symbol + " " + major + " " + n1 + " " + n2 + " " + std::to_string(barred) + " " +
               std::to_string(independent) + " 0 1\n";
    };
    for (const VerbClass& v : kVerbClasses) {
        addPos(v.stemPos, std::string("V").append(std::to_string(v.stemPos)), "VERB", "動詞",
               "語幹", 0, 1);
        for (int e = v.firstEnding; e <= v.lastEnding; ++e)
            addPos(e, std::string("E").append(std::to_string(e)), "ENDING", "動詞", "語尾", 1, 0);
    }
    addPos(kOtherVerbs.stemPos, "V" + std::to_string(kOtherVerbs.stemPos), "VERB", "動詞", "語幹", 0, 1);
    for (int e = kOtherVerbs.firstEnding; e <= kOtherVerbs.lastEnding; ++e)
        addPos(e, "E" + std::to_string(e), "ENDING", "動詞", "語尾", 1, 0);
    for (int e = 2; e <= 9; ++e)
        addPos(e, "A" + std::to_string(e), "ENDING", "形容詞", "語尾", 1, 0);
    for (int code : posUsed)
        if (!named.count(code)) throw std::runtime_error("pos without a row: " + std::to_string(code));
    sym += "[lc]\n[rc]\n[sc]\n";
    out.tables["morvel.sym"] = sym;
    out.tables["morvel.pos"] = pos;

    std::string ctb = "128 65\n";
    {
        std::string row;
        for (int lc = 0; lc < 128; ++lc) row += lc ? " 1" : "1";
        row += "\n";
        for (int rc = 0; rc < 65; ++rc) ctb += row;
    }
    out.tables["morvel.ctb"] = ctb;
    out.tables["morvel.sct"] = "# no corrections: every connection is possible\n";
    std::string cct = "# back lc, front rc, cost: the lexicon's connection costs by class\n";
    for (auto& [pair, cost] : cells)
        cct += std::to_string(pair.second) + " " + std::to_string(pair.first) + " " +
               std::to_string(cost) + "\n";
    out.tables["morvel.cct"] = cct;
    std::string ict = "128 65\n";
    {
        std::string row;
        for (int lc = 0; lc < 128; ++lc) row += lc ? " 0" : "0";
        row += "\n";
        for (int rc = 0; rc < 65; ++rc) ict += row;
    }
    out.tables["morvel.ict"] = ict;

    // Spelling-variation rules: katakana spellings of v sounds, and the
    // kana and kanji pairs that are written both ways.
    out.tables["morph"] = Line("ヴァ va") + Line("バ va") + Line("ヴィ vi") + Line("ビ vi") +
                          Line("ヴェ ve") + Line("ベ ve") + Line("ヴォ vo") + Line("ボ vo") +
                          Line("ヴ vu") + Line("ブ vu");
    out.tables["tupple.d"] = Line("ヴァ バ") + Line("ヴィ ビ") + Line("ヴェ ベ") + Line("ヴォ ボ");
    out.tables["ctable"] = Line("3:附 付") + Line("3:蔭 陰") + Line("3:讃 賛");
    out.tables["htable"] = Line("2:ぢ じ") + Line("2:づ ず");
    // One-character words: the analyser's cost for them by internal class
    // is how much dearer the lexicon makes its one-character words than
    // the class as a whole. A suffix after a noun meets the noun's
    // preferred class (sc 81) and so skips the connection table; two thirds of its
    // cost there come back with the one-character suffix cost (not all: the
    // same cost falls on suffixes after words of other classes, which do
    // pay the table; two thirds agreed best with the peer on a sample).
    std::string profile =
        "# The analyser's profile for the dictionary generated from the IPA dictionary source.\n"
        "未登録語コード: UNDEF\n"
        "未登録数詞コード: NNUM\n";
    {
        std::map<std::string, std::vector<int>> all, one;
        for (const MappedEntry& e : entries) {
            if (e.leftId < 0) continue;
            const char* major = MajorOf(e.pos);
            all[major].push_back(e.cost);
            if (e.key.size() == 2) one[major].push_back(e.cost);
        }
        auto median = [](std::vector<int>& v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0 : v[v.size() / 2];
        };
        const std::pair<const char*, const char*> fields[] = {
            {"COMMON_NOUN", "一文字普通名詞コスト"}, {"PROPER_NOUN", "一文字固有名詞コスト"},
            {"ADJ_NOUN", "一文字形容動詞コスト"},    {"SUFFIX", "一文字接尾語コスト"},
            {"COUNTER", "一文字後置助数詞コスト"},   {"ADN_PREFIX", "一文字連体詞的接頭語コスト"},
        };
        for (auto [major, field] : fields) {
            if (one[major].empty()) continue;
            long cost = std::max(0L, std::lround(double(median(one[major]) - median(all[major])) / scale));
            // A one-character noun and a suffix of the same spelling (語, 中,
            // 的, 者) differ in the lexicon by their word costs alone; the
            // noun needs a cost of its own to leave the place to the suffix.
            // 19 agreed best with the peer on the prose sample.
            if (std::string(major) == "COMMON_NOUN") cost = std::max(cost, kOneCharNounCost);
            if (std::string(major) == "SUFFIX" && cells.count({1, 81}))
                cost += std::max(0L, cells[{1, 81}] + 11) * 2 / 3;
            profile += std::string(field) + ": " + std::to_string(cost) + "\n";
        }
    }
    profile += "同表記後続語コスト: " + std::to_string(kLaterEntryCost) + "\n";
    out.tables[kProfileName] = profile;
    return out;
}

std::string UnknownWordCostLines(const std::vector<std::string>& unkLines, int costScale) {
    if (costScale <= 0) return {};
    for (const std::string& line : unkLines) {
        SourceRow r;
        // The definitions' rows lack the reading columns.
        if (!ParseRow(line + ",*,*", r) || r.surface != "KANJI" || r.pos1 != "名詞" || r.pos2 != "一般")
            continue;
        // Unknown kanji runs were cheap beside a split into known words
        // (主鍵 read as nothing where the peer has 主|鍵 しゅかぎ); the lexicon
        // makes an unknown kanji noun about twice as dear as a common one.
        const long cost = std::max(0L, std::lround(double(r.cost) / costScale));
        // A run of letters or katakana is an unknown word too, and the
        // one-character letter and katakana words are what it would split
        // into: they take the rise over the analyser's own unknown-word
        // cost, so that ＮＩＳ is not spelled out letter by letter.
        pavo::Core core;
        long builtin = cost;
        if (pavo::install_builtin_parameters(core) == 0)
            if (const char* v = pavo::get_field_value(core, "未登録語コスト")) builtin = std::atol(v);
        return "未登録語コスト: " + std::to_string(cost) + "\n" +
               "一文字アルファベット語コスト: " + std::to_string(std::max(0L, cost - builtin)) + "\n";
    }
    return {};
}

std::string FormatReport(const Report& r) {
    std::ostringstream out;
    out << "lexicon lines read: " << r.rows << "\n"
        << "lines mapped: " << r.mappedRows << "\n"
        << "entries (stems and endings counted apart): " << r.entries << "\n"
        << "dictionary records: " << r.records << "\n"
        << "readings written: " << r.readings << "\n"
        << "matrix orientation: " << r.orientation << "\n"
        << "connection costs: " << r.cells << " class pairs, lexicon cost / " << r.costScale
        << ", the least cell 1 - the back class's fixed cost (-10 into dependent classes)\n";
    size_t refused = 0;
    for (auto& [reason, n] : r.refused) refused += n;
    out << "lines left out: " << refused << "\n";
    for (auto& [reason, n] : r.refused)
        out << "  " << n << "  " << reason << " (e.g. " << r.examples.at(reason) << ")\n";
    out << "kept with a detail lost:\n";
    for (auto& [reason, n] : r.simplified)
        out << "  " << n << "  " << reason << " (e.g. " << r.examples.at(reason) << ")\n";
    return out.str();
}

std::vector<std::string> ConvertLines(const std::string& eucJp, Report& report) {
    std::vector<std::string> lines;
    iconv_t cd = iconv_open("CP932", "EUC-JP");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no EUC-JP to CP932 converter");
    std::string out;
    size_t start = 0;
    while (start < eucJp.size()) {
        size_t end = eucJp.find('\n', start);
        if (end == std::string::npos) end = eucJp.size();
        std::string line = eucJp.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        out.assign(line.size() * 2 + 8, '\0');
        char* in = line.data();
        size_t inLeft = line.size();
        char* o = out.data();
        size_t outLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            ++report.rows;
            report.Refuse("line with a character that CP932 lacks", "");
            continue;
        }
        lines.emplace_back(out.data(), out.size() - outLeft);
    }
    iconv_close(cd);
    return lines;
}

}  // namespace kelva::data::ipadic
