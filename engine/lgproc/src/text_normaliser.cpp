#include "text_normaliser.h"

#include "char_classes.h"
#include "platform/cp932.h"

namespace kelva::lgproc {

namespace {

// Full-width forms of ASCII 0x20..0x7E; lower-case letters become capitals.
const char kAsciiWide[] =
    "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
    "｀ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ｛｜｝￣";
static_assert(sizeof(kAsciiWide) == 95 * 2 + 1);

// Full-width forms of the half-width characters 0xA1..0xDF.
const char kKanaWide[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ"
    "タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(sizeof(kKanaWide) == 63 * 2 + 1);

SjisChar WideOf(const char* table, int index) {
    return MakeChar(uint8_t(table[2 * index]), uint8_t(table[2 * index + 1]));
}

// The voiced (mark 0xDE) or semi-voiced (0xDF) kana of a full-width kana, or 0.
SjisChar Voiced(SjisChar kana, uint8_t mark) {
    const SjisChar ka = 0x834A, to = 0x8367, ha = 0x836E, ho = 0x837A, u = 0x8345;
    if (mark == 0xDE) {
        if (kana == u) return 0x8394;  // ヴ
        if (kana >= ka && kana <= to && kana != 0x8362) return kana + 1;
        if (kana >= ha && kana <= ho && (kana - ha) % 3 == 0) return kana + 1;
    } else if (kana >= ha && kana <= ho && (kana - ha) % 3 == 0) {
        return kana + 2;
    }
    return 0;
}

bool IsValidTrail(uint8_t t) {
    return t >= 0x40 && t <= 0xFC && t != 0x7F;
}

// The unit sign a letter written straight after a number stands for: a
// lower-case g a gram, a lower-case m a metre, L or l a litre (capital G
// and M are no units: 5G, 3M).
SjisChar UnitSignOf(SjisChar letter, bool lowerCase) {
    const SjisChar gram = 0x8763, metre = 0x8762, litre = 0x8767;  // ㌘ ㍍ ㍑
    if (letter == 0x8266 && lowerCase) return gram;
    if (letter == 0x826C && lowerCase) return metre;
    if (letter == 0x826B) return litre;
    return 0;
}

// 100g, 5m, 1.5L: the letter becomes its unit sign, which the dictionaries
// read as the number's counter. A letter that goes on into more letters
// (3LDK, 5mm), a size (3Lサイズ) and a number glued to a word before it
// (A4m) keep their letters.
void ReadUnitLetters(NormalisedUnit& out) {
    std::string& text = out.text;
    const size_t count = text.size() / 2;
    auto at = [&](size_t k) { return k < count ? CharAt(text, 2 * k) : SjisChar(0); };
    for (size_t k = 1; k < count; ++k) {
        const SjisChar sign = UnitSignOf(at(k), out.lowerCase[k]);
        if (!sign || !IsDigit(at(k - 1)) || IsLatinLetter(at(k + 1))) continue;
        if (text.compare(2 * (k + 1), 6, "サイズ") == 0) continue;
        size_t first = k - 1;
        while (first > 0 && (IsDigit(at(first - 1)) || at(first - 1) == ch::kPeriod ||
                             at(first - 1) == ch::kComma))
            --first;
        if (first > 0 && IsLatinLetter(at(first - 1))) continue;
        text[2 * k] = char(sign >> 8);
        text[2 * k + 1] = char(sign & 0xFF);
        out.lowerCase[k] = false;
    }
}

}  // namespace

NormalisedUnit NormaliseUnit(std::string_view unit) {
    NormalisedUnit out;
    out.sourceToText.assign(unit.size(), -1);
    bool afterLineBreak = false;
    for (size_t i = 0; i < unit.size();) {
        const uint8_t b = uint8_t(unit[i]);
        const bool dbcs = kelva::platform::IsLeadByte(b) && i + 1 < unit.size();
        const size_t len = dbcs ? 2 : 1;
        if (b == '\r' || b == '\n') {
            afterLineBreak = true;
            i += len;
            continue;
        }
        const SjisChar c = dbcs ? CharAt(unit, i) : SjisChar(b);
        if (afterLineBreak && (b == ' ' || c == ch::kSpace)) {
            i += len;
            continue;
        }
        afterLineBreak = false;
        SjisChar wide = 0;
        size_t consumed = len;
        if (dbcs) {
            if (IsValidTrail(uint8_t(c & 0xFF))) wide = c;
            if (c >= 0x8281 && c <= 0x829A) wide = c - 0x21;  // ａ..ｚ → Ａ..Ｚ
            if (c == 0xFA57) wide = ch::kQuote;
        } else if (b == '\t') {
            wide = ch::kSpace;
        } else if (b >= 0x20 && b <= 0x7E) {
            wide = WideOf(kAsciiWide, b - 0x20);
        } else if (b >= 0xA1 && b <= 0xDF) {
            wide = WideOf(kKanaWide, b - 0xA1);
            if (b >= 0xA6 && b <= 0xDD && i + 1 < unit.size()) {
                uint8_t mark = uint8_t(unit[i + 1]);
                if (mark == 0xDE || mark == 0xDF) {
                    if (SjisChar v = Voiced(wide, mark)) wide = v;
                    consumed = 2;
                }
            }
        }
        if (wide) {
            out.lowerCase.push_back(dbcs ? IsLowerLetter(c) : b >= 'a' && b <= 'z');
            out.sourceToText[i] = int(out.text.size());
            AppendChar(out.text, wide);
        }
        i += consumed;
    }
    ReadUnitLetters(out);
    return out;
}

}  // namespace kelva::lgproc
