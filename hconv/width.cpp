#include "width.h"

#include "platform/cp932.h"

namespace kelva::hconv {

namespace {

// Full-width forms of ASCII 0x20..0x7E, letters keeping their case.
const char kAsciiWide[] =
    "　！＂＃＄％＆＇（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［＼］＾＿"
    "｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～";
static_assert(sizeof(kAsciiWide) == 95 * 2 + 1);

// Full-width forms of the half-width characters 0xA1..0xDF.
const char kKanaWide[] =
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ"
    "タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(sizeof(kKanaWide) == 63 * 2 + 1);

uint16_t WideAt(const char* table, int index) {
    return uint16_t(uint8_t(table[2 * index]) << 8 | uint8_t(table[2 * index + 1]));
}

// ｶ..ﾄ and ﾊ..ﾎ take the voiced mark, ﾊ..ﾎ the semi-voiced one.
uint16_t Voiced(uint8_t kana, uint8_t mark, uint16_t wide) {
    if (mark == 0xDE && ((kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE)))
        return wide + 1;
    if (mark == 0xDF && kana >= 0xCA && kana <= 0xCE) return wide + 2;
    return 0;
}

}  // namespace

uint16_t FullWidthOf(uint8_t b) {
    if (b >= 0x20 && b <= 0x7E) return WideAt(kAsciiWide, b - 0x20);
    if (b >= 0xA1 && b <= 0xDF) return WideAt(kKanaWide, b - 0xA1);
    return 0;
}

void NormaliseWidth(const char* source, size_t size, NormalisedText& out) {
    out.chars = 0;
    if (size > kMaxNormalisedChars) size = kMaxNormalisedChars;
    for (size_t i = 0; i < size && out.chars < kMaxNormalisedChars;) {
        const uint8_t b = uint8_t(source[i]);
        PositionMapEntry& e = out.map[out.chars];
        e = PositionMapEntry{{b, 0}, 0, 1};
        if (platform::IsLeadByte(b) && i + 1 < size) {
            e.source[1] = uint8_t(source[i + 1]);
            e.wide = uint16_t(b << 8 | e.source[1]);
            e.sourceCount = 2;
        } else if (b >= 0x80 && b <= 0xA0) {
            e.wide = 0x8140;  // neither a character nor a lead byte
        } else if (b >= 0xE0) {
            e.wide = 0x8140;  // a lead byte without its trail byte
        } else {
            e.wide = FullWidthOf(b);
            if (b >= 0xB6 && b <= 0xCE && i + 1 < size) {
                const uint8_t mark = uint8_t(source[i + 1]);
                if (uint16_t v = Voiced(b, mark, e.wide)) {
                    e.wide = v;
                    e.source[1] = mark;
                    e.sourceCount = 2;
                }
            }
            if (!e.wide) break;  // a control character ends the text
        }
        out.text[2 * out.chars] = uint8_t(e.wide >> 8);
        out.text[2 * out.chars + 1] = uint8_t(e.wide & 0xFF);
        ++out.chars;
        i += e.sourceCount;
    }
}

}  // namespace kelva::hconv
