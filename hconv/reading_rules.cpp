/*
 * Answers questions about numerals, counters and place names from constant tables, without any
 * state between calls. The lookups are linear searches for an exact match of the CP932 bytes; they
 * return a pointer to static data, or null, -1 or kNone for a word that is not listed.
 * ClassifyNumeral is the base of the numeral code: NumeralDigits uses it to turn a numeral into
 * full-width digits, and NumeralSplits uses it to look for an order of units that one number
 * cannot have.
 */
#include "reading_rules.h"

#include <iterator>

namespace kelva::hconv {

namespace {

// For a position the value is the power of ten, used as an index into kPowers; for a big unit it
// is the index into kBigUnitKana.
struct NumeralChar {
    const char* character;
    NumeralClass::Kind kind;
    int value;
};

// Variant characters share the value of the usual one, so 壱 counts as 一 and 萬 as 万.
constexpr NumeralChar kNumeralChars[] = {
    {"〇", NumeralClass::kDigit, 0},    {"一", NumeralClass::kDigit, 1},
    {"壱", NumeralClass::kDigit, 1},    {"弐", NumeralClass::kDigit, 2},
    {"二", NumeralClass::kDigit, 2},    {"三", NumeralClass::kDigit, 3},
    {"参", NumeralClass::kDigit, 3},    {"四", NumeralClass::kDigit, 4},
    {"五", NumeralClass::kDigit, 5},    {"伍", NumeralClass::kDigit, 5},
    {"六", NumeralClass::kDigit, 6},    {"七", NumeralClass::kDigit, 7},
    {"八", NumeralClass::kDigit, 8},    {"九", NumeralClass::kDigit, 9},
    {"十", NumeralClass::kPosition, 1}, {"拾", NumeralClass::kPosition, 1},
    {"百", NumeralClass::kPosition, 2}, {"千", NumeralClass::kPosition, 3},
    {"阡", NumeralClass::kPosition, 3}, {"万", NumeralClass::kBig, 1},
    {"萬", NumeralClass::kBig, 1},      {"億", NumeralClass::kBig, 2},
    {"兆", NumeralClass::kBig, 3},      {"京", NumeralClass::kBig, 4},
};

// Indexed by the value of a kBig character, 1 to 4; the empty entry only fills index 0. A new big
// unit needs a row in kNumeralChars and an entry here.
constexpr const char* kBigUnitKana[] = {"", "まん", "おく", "ちょう", "けい"};

// The value column is not meant for arithmetic: 万 carries 1000 as 千 does, and 億, 兆 and 京 carry 2
// as 二 does. NumeralDigits takes its values from kNumeralChars instead. Only 百 has a joining form
// that differs from its reading.
constexpr NumeralRow kKanjiRows[] = {
    {1, "１", "１", "ひと", "一"},
    {2, "２", "２", "ふた", "二"},
    {3, "３", "３", "さん", "三"},
    {4, "４", "４", "よん", "四"},
    {5, "５", "５", "ご", "五"},
    {6, "６", "６", "む", "六"},
    {7, "７", "７", "なな", "七"},
    {8, "８", "８", "はち", "八"},
    {9, "９", "９", "きゅう", "九"},
    {10, "１０", "１０", "じゅう", "十"},
    {100, "ひゃく", "ひゃっ", "ひゃく", "百"},
    {99, "なん", "なん", "なん", "何"},
    {98, "はん", "はん", "はん", "半"},
    {1000, "せん", "せん", "せん", "千"},
    {1000, "まん", "まん", "まん", "万"},
    {2, "おく", "おく", "おく", "億"},
    {2, "ちょう", "ちょう", "ちょう", "兆"},
    {2, "けい", "けい", "けい", "京"},
};

// There is no row for ０, nor one for 〇 above, so a zero has no NumeralRow.
constexpr NumeralRow kDigitRows[] = {
    {1, "１", "１", "ひと", "１"}, {2, "２", "２", "ふた", "２"}, {3, "３", "３", "さん", "３"},
    {4, "４", "４", "よん", "４"}, {5, "５", "５", "ご", "５"},   {6, "６", "６", "む", "６"},
    {7, "７", "７", "なな", "７"}, {8, "８", "８", "はち", "８"}, {9, "９", "９", "きゅう", "９"},
};

// Matching is on the whole counter, so compounds such as 千円 and 百万 need rows of their own beside 千
// and 百. A null form means that the counter has no such sound, while 万 repeats its plain form and
// so reads the same in all three columns.
constexpr SoundChange kSoundChanges[] = {
    {"千", "せん", "ぜん", "せん"},
    {"千円", "せんえん", "ぜんえん", "せんえん"},
    {"千億", "せんおく", "ぜんおく", "せんおく"},
    {"兆", "ちょう", "ちょう", "ちょう"},
    {"京", "けい", "けい", "けい"},
    {"億", "おく", "おく", "おく"},
    {"万", "まん", "まん", "まん"},
    {"把", "わ", "わ", "ぱ"},
    {"派", "は", "ぱ", nullptr},
    {"敗", "はい", nullptr, "ぱい"},
    {"杯", "はい", "ばい", "ぱい"},
    {"拍", "はく", nullptr, "ぱく"},
    {"泊", "はく", nullptr, "ぱく"},
    {"箱", "はこ", nullptr, "ぱこ"},
    {"版", "はん", nullptr, "ぱん"},
    {"犯", "はん", nullptr, "ぱん"},
    {"班", "はん", nullptr, "ぱん"},
    {"匹", "ひき", "びき", "ぴき"},
    {"疋", "ひき", "びき", "ぴき"},
    {"百", "ひゃく", "びゃく", "ぴゃく"},
    {"百万", "ひゃくまん", "びゃくまん", "ぴゃくまん"},
    {"俵", "ひょう", "びょう", "ぴょう"},
    {"票", "ひょう", nullptr, "ぴょう"},
    {"品", "ひん", nullptr, "ぴん"},
    {"幅", "ふく", nullptr, "ぷく"},
    {"服", "ふく", nullptr, "ぷく"},
    {"分", "ふん", nullptr, "ぷん"},
    {"分間", "ふんかん", nullptr, "ぷんかん"},
    {"片", "へん", nullptr, "ぺん"},
    {"編", "へん", nullptr, "ぺん"},
    {"辺", "へん", nullptr, "ぺん"},
    {"歩", "ほ", nullptr, "ぽ"},
    {"包", "ほう", nullptr, "ぽう"},
    {"方", "ほう", nullptr, "ぽう"},
    {"本", "ほん", "ぼん", "ぽん"},
};

struct ClassedCounter {
    const char* counter;
    int bits;
};

// The bits are compared with those of the numeral before the counter. A numeral with only bit 0x4
// meets 冊 (0x5 & 0x4 = 0x4) but not 回 (0x3 & 0x4 = 0). Counters such as 本, 杯 and 匹 are not listed
// here; their forms are in kSoundChanges.
constexpr ClassedCounter kCounterClasses[] = {
    {"さつ", 0x1},   {"そう", 0x1},   {"セット", 0x1},
    {"トン", 0x1},   {"千", 0x1},     {"か月", 0x3},
    {"か国", 0x3},   {"か所", 0x3},   {"か条", 0x3},
    {"か日", 0x3},   {"か年", 0x3},   {"カ月", 0x3},
    {"カ国", 0x3},   {"カ条", 0x3},   {"ケ月", 0x3},
    {"ケ国", 0x3},   {"ケ所", 0x3},   {"ケ条", 0x3},
    {"ヵ月", 0x3},   {"ヵ国", 0x3},   {"ヶ月", 0x3},
    {"ヶ国", 0x3},   {"ヶ所", 0x3},   {"箇条", 0x3},
    {"課", 0x3},     {"画", 0x3},     {"回", 0x3},
    {"回生", 0x3},   {"回戦", 0x3},   {"回転", 0x3},
    {"回目", 0x3},   {"階", 0x3},     {"階建て", 0x3},
    {"角", 0x3},     {"巻", 0x3},     {"貫", 0x3},
    {"間", 0x3},     {"基", 0x3},     {"期", 0x3},
    {"機", 0x3},     {"騎", 0x3},     {"脚", 0x3},
    {"球", 0x3},     {"京", 0x3},     {"局", 0x3},
    {"曲", 0x3},     {"斤", 0x3},     {"斤目", 0x3},
    {"句", 0x3},     {"区", 0x3},     {"件", 0x3},
    {"献", 0x3},     {"県", 0x3},     {"軒", 0x3},
    {"個", 0x3},     {"個所", 0x3},   {"戸", 0x3},
    {"校", 0x3},     {"項", 0x3},     {"刻", 0x3},
    {"国", 0x3},     {"センチ", 0x5}, {"センチメートル", 0x5},
    {"セント", 0x5}, {"才", 0x5},     {"歳", 0x5},
    {"作", 0x5},     {"冊", 0x5},     {"刷", 0x5},
    {"札", 0x5},     {"市", 0x5},     {"指", 0x5},
    {"枝", 0x5},     {"死", 0x5},     {"氏", 0x5},
    {"試合", 0x5},   {"式", 0x5},     {"室", 0x5},
    {"社", 0x5},     {"者", 0x5},     {"勺", 0x5},
    {"尺", 0x5},     {"手", 0x5},     {"種", 0x5},
    {"種類", 0x5},   {"首", 0x5},     {"周", 0x5},
    {"周忌", 0x5},   {"周期", 0x5},   {"周年", 0x5},
    {"週", 0x5},     {"週間", 0x5},   {"週間目", 0x5},
    {"集", 0x5},     {"勝", 0x5},     {"升", 0x5},
    {"小節", 0x5},   {"床", 0x5},     {"章", 0x5},
    {"色", 0x5},     {"食", 0x5},     {"審", 0x5},
    {"親等", 0x5},   {"進数", 0x5},   {"寸", 0x5},
    {"世", 0x5},     {"世紀", 0x5},   {"隻", 0x5},
    {"席", 0x5},     {"石", 0x5},     {"節", 0x5},
    {"戦", 0x5},     {"線", 0x5},     {"選", 0x5},
    {"銭", 0x5},     {"双", 0x5},     {"層", 0x5},
    {"束", 0x5},     {"足", 0x5},     {"体", 0x5},
    {"卓", 0x5},     {"端", 0x5},     {"着", 0x5},
    {"柱", 0x5},     {"丁", 0x5},     {"丁数", 0x5},
    {"丁目", 0x5},   {"兆", 0x5},     {"町", 0x5},
    {"町歩", 0x5},   {"通", 0x5},     {"挺", 0x5},
    {"滴", 0x5},     {"店", 0x5},     {"点", 0x5},
    {"斗", 0x5},     {"党", 0x5},     {"等", 0x5},
    {"等身", 0x5},   {"頭", 0x5},     {"頭身", 0x5},
    {"噸", 0x5},     {"屯", 0x5},     {"反", 0x5},
    {"反歩", 0x5},   {"叟", 0x5},     {"梃", 0x5},
    {"艘", 0x5},
};

// A word with bits 0 is still a native counter, so the row must stay: without it the lookup would
// give -1. 間 is in both class tables, so the order in which a caller asks them decides how it is
// taken.
constexpr ClassedCounter kNativeCounters[] = {
    {"あまり", 0}, {"けた", 0x3}, {"むね", 0},   {"ケタ", 0x3}, {"コマ", 0x3}, {"桶", 0},
    {"株", 0x3},   {"竿", 0x1},   {"缶", 0x3},   {"間", 0x3},   {"旗", 0},     {"筋", 0x1},
    {"串", 0x1},   {"口", 0x3},   {"差し", 0x1}, {"匙", 0x1},   {"皿", 0x1},   {"山", 0},
    {"周り", 0},   {"勝負", 0},   {"場所", 0},   {"振り", 0x1}, {"針", 0x1},   {"盛り", 0},
    {"折", 0},     {"揃い", 0x1}, {"袋", 0x1},   {"樽", 0x1},   {"張り", 0x1}, {"綴り", 0},
    {"坪", 0x1},   {"締め", 0x1}, {"棟", 0x1},   {"鉢", 0x1},   {"瓶", 0x1},   {"部屋", 0x1},
    {"文字", 0},   {"抱え", 0},   {"房", 0x1},   {"幕", 0},     {"役", 0},     {"余", 0},
    {"余り", 0},   {"粒", 0x1},   {"壺", 0x1},   {"棹", 0x1},
};

// Indexed by value - 1, for 1 to 9.
constexpr const char* kTsu[] = {"ひとつ", "ふたつ", "みっつ", "よっつ",  "いつつ",
                                "むっつ", "ななつ", "やっつ", "ここのつ"};
// Starts at 2, so the index is value - 2; the last entry is for 10.
constexpr const char* kDays[] = {"ふつか", "みっか", "よっか",   "いつか", "むいか",
                                 "なのか", "ようか", "ここのか", "とおか"};
// Also starts at 2 but ends at 9, one short of kDays.
constexpr const char* kDaySpans[] = {"ふつかかん", "みっかかん", "よっかかん", "いつかかん",
                                     "むいかかん", "なのかかん", "ようかかん", "ここのかかん"};

struct Named {
    const char* word;
    const char* reading;
};

// Each key is a numeral and one more kanji, four bytes in all.
constexpr Named kNumeralPlaces[] = {
    {"一戸", "いちのへ"}, {"二戸", "にのへ"},   {"三戸", "さんのへ"},   {"四国", "しこく"},
    {"五戸", "ごのへ"},   {"六戸", "ろくのへ"}, {"七戸", "しちのへ"},   {"七尾", "ななお"},
    {"八戸", "はちのへ"}, {"八女", "やめ"},     {"八丈", "はちじょう"}, {"八代", "やつしろ"},
    {"八尾", "やお"},     {"九戸", "くのへ"},   {"九重", "ここのえ"},   {"九段", "くだん"},
    {"十勝", "とかち"},   {"千葉", "ちば"},
};

// These two also begin with a numeral, but NumeralPlaceName does not find them; a caller has to
// ask WholePlaceName.
constexpr Named kWholePlaces[] = {{"三重", "みえ"}, {"千歳", "ちとせ"}};

constexpr Named kWeekdays[] = {{"日", "にち"}, {"月", "げつ"}, {"火", "か"}, {"水", "すい"},
                               {"木", "もく"}, {"金", "きん"}, {"土", "ど"}};

struct Prefecture {
    const char* name;
    int type;
};

// The rows of type 0 are needed too, since they tell a prefecture of that type from a word that is
// none (-1). Names carry their 県, 府, 都 or 道, so 千葉 alone is not found.
constexpr Prefecture kPrefectures[] = {
    {"鳥取県", 1}, {"山口県", 1},   {"広島県", 1},   {"徳島県", 1},   {"沖縄県", 1}, {"宮崎県", 1},
    {"佐賀県", 1}, {"鹿児島県", 1}, {"大分県", 1},   {"北海道", 2},   {"福井県", 2}, {"静岡県", 2},
    {"愛知県", 2}, {"岐阜県", 2},   {"三重県", 2},   {"奈良県", 2},   {"滋賀県", 2}, {"大阪府", 2},
    {"京都府", 2}, {"兵庫県", 2},   {"和歌山県", 2}, {"島根県", 2},   {"岡山県", 2}, {"愛媛県", 2},
    {"香川県", 2}, {"高知県", 2},   {"長崎県", 2},   {"青森県", 0},   {"岩手県", 0}, {"秋田県", 0},
    {"山形県", 0}, {"宮城県", 0},   {"福島県", 0},   {"茨城県", 0},   {"栃木県", 0}, {"群馬県", 0},
    {"埼玉県", 0}, {"山梨県", 0},   {"東京都", 0},   {"神奈川県", 0}, {"千葉県", 0}, {"富山県", 0},
    {"石川県", 0}, {"新潟県", 0},   {"長野県", 0},   {"熊本県", 0},   {"福岡県", 0},
};

// Works for any row type with a word member; the pointer leads into the table itself and stays
// valid for the whole run.
template <typename Row, size_t N>
const Row* FindWord(const Row (&rows)[N], std::string_view word) {
    for (const Row& r : rows)
        if (word == r.word) return &r;
    return nullptr;
}

// The first match wins, and -1 keeps an unlisted counter apart from one listed with bits 0.
template <size_t N>
int FindClass(const ClassedCounter (&rows)[N], std::string_view counter) {
    for (const ClassedCounter& r : rows)
        if (counter == r.counter) return r.bits;
    return -1;
}

// The ten full-width digits have consecutive codes, so adding a digit's value gives its character.
constexpr uint16_t kFullWidthZero = 0x824F;

// The digits come out lowest first and are written back in reverse: 30 is stored as 0, 3 and
// written as 0x8252, 0x824F. The do loop runs once even for 0, which gives ０. An unsigned 64-bit
// value has at most 20 digits, so the buffer is large enough.
void AppendFullWidth(unsigned long long value, std::string& out) {
    char digits[24];
    size_t n = 0;
    do {
        digits[n++] = char(value % 10);
        value /= 10;
    } while (value);
    while (n--) {
        const uint16_t c = uint16_t(kFullWidthZero + digits[n]);
        out.push_back(char(c >> 8));
        out.push_back(char(c & 0xFF));
    }
}

}  // namespace

const char* const kVisitorWords[5] = {"お客様", "お客さま", "訪問", "来校", "入場"};
const char* const kEyesWords[3] = {"気", "注意", "警戒"};

NumeralClass ClassifyNumeral(uint16_t code) {
    if (code >= kFullWidthZero && code <= kFullWidthZero + 9)
        return {NumeralClass::kDigit, code - kFullWidthZero};
    // High byte first, the order in which CP932 text stores a character.
    const char bytes[3] = {char(code >> 8), char(code & 0xFF), 0};
    for (const NumeralChar& c : kNumeralChars)
        if (std::string_view(bytes, 2) == c.character) return {c.kind, c.value};
    return {};
}

// Knows fewer characters than ClassifyNumeral: variants such as 壱, 拾 and 萬 have no row and give
// null.
const NumeralRow* FindNumeralRow(std::string_view character) {
    for (const NumeralRow& r : kKanjiRows)
        if (character == r.character) return &r;
    for (const NumeralRow& r : kDigitRows)
        if (character == r.character) return &r;
    return nullptr;
}

// Works in two passes: the first refuses anything that is no numeral and notes whether units
// occur, the second computes. In 二億三千万, 億 writes ２おく, 千 makes section 3000 and 万 writes ３０００まん. No
// characters at all give true and an empty text. When a number is too long, out may already hold
// its first part, so it is of use only after true.
bool NumeralDigits(const uint16_t* chars, size_t count, std::string& out) {
    out.clear();
    bool units = false;
    for (size_t i = 0; i < count; ++i) {
        const NumeralClass c = ClassifyNumeral(chars[i]);
        if (c.kind == NumeralClass::kNone) return false;
        units = units || c.kind != NumeralClass::kDigit;
    }
    if (!units) {  // digits alone: one for one
        // No value is formed here, so leading zeros stay and the length has no limit: 〇五 gives ０５.
        for (size_t i = 0; i < count; ++i) {
            const uint16_t d = uint16_t(kFullWidthZero + ClassifyNumeral(chars[i]).value);
            out.push_back(char(d >> 8));
            out.push_back(char(d & 0xFF));
        }
        return true;
    }
    // Checking run before it grows keeps it below 10^16, so even run * 1000 stays below 10^19 and
    // fits in 64 bits.
    constexpr unsigned long long kTooLong = 1000000000000000ULL;
    // section is the amount since the last big unit, run the digits since the last unit of either
    // kind.
    unsigned long long section = 0, run = 0;
    bool inRun = false;
    static constexpr unsigned long long kPowers[] = {1, 10, 100, 1000};
    for (size_t i = 0; i < count; ++i) {
        const NumeralClass c = ClassifyNumeral(chars[i]);
        switch (c.kind) {
            case NumeralClass::kDigit:
                if (run >= kTooLong) return false;
                run = run * 10 + unsigned(c.value);
                inRun = true;
                break;
            case NumeralClass::kPosition:
                // A position with no digit before it counts once, so 十 is 10. inRun tells this
                // from a written zero: 〇十 is 0.
                section += (inRun ? run : 1) * kPowers[c.value];
                run = 0;
                inRun = false;
                break;
            case NumeralClass::kBig:
                section += run;
                // A big unit with no amount before it gives its kana alone: 万 becomes まん.
                if (section) AppendFullWidth(section, out);
                out += kBigUnitKana[c.value];
                section = run = 0;
                inRun = false;
                break;
            case NumeralClass::kNone:
                return false;
        }
        if (section >= kTooLong) return false;
    }
    section += run;
    // After 二万 nothing is left to write, and a trailing ０ would change the number. Only when no
    // text exists yet, as for 〇十, is the zero written.
    if (section || out.empty()) AppendFullWidth(section, out);
    return true;
}

// Units must fall in size within a section, and the digits between them must be few enough for one
// number. 二十三 passes, while 十百 splits because 百 is not smaller than the 十 before it.
bool NumeralSplits(const uint16_t* chars, size_t count) {
    size_t digits = 0, run = 0;
    // Both start one above the largest power, so the first unit of either kind is accepted
    // whatever its size.
    int lastPosition = 4, lastBig = 5;
    bool afterPosition = false, afterBig = false;
    uint16_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const NumeralClass c = ClassifyNumeral(chars[i]);
        switch (c.kind) {
            case NumeralClass::kNone:
                return false;
            case NumeralClass::kDigit:
                ++digits;
                ++run;
                // One digit at most may follow a position: 二十三四 splits at 四. The flag stays set
                // past a big unit, so 二十万三四 splits as well, while 二万三四 does not.
                if (afterPosition && run >= 2) return true;
                // Up to four digits may follow a big unit, as in １万２３４５.
                if (afterBig && run >= 5) return true;
                break;
            case NumeralClass::kPosition: {
                // A position takes at most one digit, so 二三百 splits.
                if (c.value >= lastPosition || digits >= 2) return true;
                const bool one = previous == 0x88EA /* 一 */ || previous == 0x88EB /* 壱 */;
                // 一千 is left whole, as its power is 3.
                if (one && c.value <= 2) return true;  // 一十, 一百: two numbers
                lastPosition = c.value;
                digits = run = 0;
                afterPosition = true;
                break;
            }
            case NumeralClass::kBig:
                // Four digits may stand before a big unit and five may not. A big unit at the
                // start splits from what follows it, but one standing alone is left whole.
                if ((i == 0 && count > 1) || c.value >= lastBig || digits >= 5) return true;
                lastBig = c.value;
                // A new section may use the larger positions again, so 二千万三千 stays one number.
                lastPosition = 4;
                digits = run = 0;
                afterBig = true;
                break;
        }
        // Set after the switch, so that a position sees the character just before it.
        previous = chars[i];
    }
    return false;
}

const SoundChange* FindSoundChange(std::string_view counter) {
    for (const SoundChange& s : kSoundChanges)
        if (counter == s.counter) return &s;
    return nullptr;
}

// Test for -1 before masking the result: -1 has all its bits set and would meet every class.
int CounterClass(std::string_view counter) {
    return FindClass(kCounterClasses, counter);
}

int NativeCounterClass(std::string_view counter) {
    return FindClass(kNativeCounters, counter);
}

// Null means that the pair has no special reading, as with 1 and 日, 3 and 人, or 10 and 日間. For 4
// and 日 the index is 2, which gives よっか.
const char* WholeWordReading(int value, std::string_view counter) {
    if (counter == "つ" && value >= 1 && value <= 9) return kTsu[value - 1];
    if (counter == "日" && value >= 2 && value <= 10) return kDays[value - 2];
    if (counter == "日" && value == 20) return "はつか";
    if (counter == "人" && (value == 1 || value == 2)) return value == 1 ? "ひとり" : "ふたり";
    if (counter == "日間" && value >= 2 && value <= 9) return kDaySpans[value - 2];
    return nullptr;
}

const char* NumeralPlaceName(std::string_view two) {
    const Named* n = FindWord(kNumeralPlaces, two);
    return n ? n->reading : nullptr;
}

const char* WholePlaceName(std::string_view word) {
    const Named* n = FindWord(kWholePlaces, word);
    return n ? n->reading : nullptr;
}

const char* WeekdayReading(std::string_view character) {
    const Named* n = FindWord(kWeekdays, character);
    return n ? n->reading : nullptr;
}

int PrefectureType(std::string_view name) {
    for (const Prefecture& p : kPrefectures)
        if (name == p.name) return p.type;
    return -1;
}

}  // namespace kelva::hconv
