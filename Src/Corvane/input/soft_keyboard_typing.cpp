/*
 * Finds the keys behind a caption, works out the input method mode to type them in, and converts
 * text between full and half width. The first two go together: the table entry found for a caption
 * is what the mode calculation takes. The width conversions decode CP932 to code points, map these
 * one by one or in kana-and-mark pairs, and encode the result. Nothing here keeps state between
 * calls.
 */
#include "soft_keyboard_typing.h"

#include <optional>

#include "platform/cp932.h"
#include "platform/utf8.h"

namespace kelva::input {

namespace {

// Even a three-key kana leaves the fourth slot 0, so a reader of keys[] always meets the end mark.
#define KANA(k1, k2, k3, hira, kata) {{k1, k2, k3, 0}, hira, kata, 0, 0, 0}
// The katakana caption is null here, so it has to be tested before it is compared.
#define MARK(k1, caption, shift, alnum, lock) {{k1, 0, 0, 0}, caption, nullptr, shift, alnum, lock}

// The key codes of a Japanese keyboard beside the letters and digits.
constexpr uint8_t kColonKey = 0xBA, kSemicolonKey = 0xBB, kCommaKey = 0xBC, kMinusKey = 0xBD,
                  kStopKey = 0xBE, kSlashKey = 0xBF, kAtKey = 0xC0, kOpenBracketKey = 0xDB,
                  kCloseBracketKey = 0xDD;

// Ended by an entry whose first key is 0.
constexpr KanaKeyEntry kKanaKeys[] = {
    KANA('A', 0, 0, "あ", "ア"), KANA('I', 0, 0, "い", "イ"), KANA('U', 0, 0, "う", "ウ"),
    KANA('E', 0, 0, "え", "エ"), KANA('O', 0, 0, "お", "オ"),
    KANA('K', 'A', 0, "か", "カ"), KANA('K', 'I', 0, "き", "キ"), KANA('K', 'U', 0, "く", "ク"),
    KANA('K', 'E', 0, "け", "ケ"), KANA('K', 'O', 0, "こ", "コ"),
    KANA('S', 'A', 0, "さ", "サ"), KANA('S', 'I', 0, "し", "シ"), KANA('S', 'U', 0, "す", "ス"),
    KANA('S', 'E', 0, "せ", "セ"), KANA('S', 'O', 0, "そ", "ソ"),
    KANA('T', 'A', 0, "た", "タ"), KANA('T', 'I', 0, "ち", "チ"), KANA('T', 'U', 0, "つ", "ツ"),
    KANA('T', 'E', 0, "て", "テ"), KANA('T', 'O', 0, "と", "ト"),
    KANA('N', 'A', 0, "な", "ナ"), KANA('N', 'I', 0, "に", "ニ"), KANA('N', 'U', 0, "ぬ", "ヌ"),
    KANA('N', 'E', 0, "ね", "ネ"), KANA('N', 'O', 0, "の", "ノ"),
    KANA('H', 'A', 0, "は", "ハ"), KANA('H', 'I', 0, "ひ", "ヒ"), KANA('H', 'U', 0, "ふ", "フ"),
    KANA('H', 'E', 0, "へ", "ヘ"), KANA('H', 'O', 0, "ほ", "ホ"),
    KANA('M', 'A', 0, "ま", "マ"), KANA('M', 'I', 0, "み", "ミ"), KANA('M', 'U', 0, "む", "ム"),
    KANA('M', 'E', 0, "め", "メ"), KANA('M', 'O', 0, "も", "モ"),
    KANA('Y', 'A', 0, "や", "ヤ"), KANA('Y', 'U', 0, "ゆ", "ユ"), KANA('Y', 'O', 0, "よ", "ヨ"),
    KANA('R', 'A', 0, "ら", "ラ"), KANA('R', 'I', 0, "り", "リ"), KANA('R', 'U', 0, "る", "ル"),
    KANA('R', 'E', 0, "れ", "レ"), KANA('R', 'O', 0, "ろ", "ロ"),
    KANA('W', 'A', 0, "わ", "ワ"), KANA('W', 'O', 0, "を", "ヲ"), KANA('N', 'N', 0, "ん", "ン"),
    KANA('L', 'A', 0, "ぁ", "ァ"), KANA('L', 'I', 0, "ぃ", "ィ"), KANA('L', 'U', 0, "ぅ", "ゥ"),
    KANA('L', 'E', 0, "ぇ", "ェ"), KANA('L', 'O', 0, "ぉ", "ォ"),
    KANA('L', 'T', 'U', "っ", "ッ"), KANA('L', 'Y', 'A', "ゃ", "ャ"),
    KANA('L', 'Y', 'U', "ゅ", "ュ"), KANA('L', 'Y', 'O', "ょ", "ョ"),
    MARK(kStopKey, "。", 0, 0, 0), MARK(kAtKey, "゛", 0, 0, 1),
    MARK(kOpenBracketKey, "「", 0, 0, 0), MARK(kMinusKey, "－", 0, 1, 0),
    MARK(kCommaKey, "、", 0, 0, 0), MARK(kOpenBracketKey, "゜", 0, 0, 1),
    MARK(kCloseBracketKey, "」", 0, 0, 0), MARK(kSlashKey, "・", 0, 0, 0),
    MARK('0', "０", 0, 0, 0), MARK('1', "１", 0, 0, 0), MARK('2', "２", 0, 0, 0),
    MARK('3', "３", 0, 0, 0), MARK('4', "４", 0, 0, 0), MARK('5', "５", 0, 0, 0),
    MARK('6', "６", 0, 0, 0), MARK('7', "７", 0, 0, 0), MARK('8', "８", 0, 0, 0),
    MARK('9', "９", 0, 0, 0),
    MARK(kColonKey, "＊", 1, 0, 0), MARK(kSlashKey, "／", 0, 1, 0),
    MARK(kSemicolonKey, "＋", 1, 0, 0), MARK(kStopKey, "．", 0, 1, 0),
    MARK('1', "！", 1, 0, 0), MARK(kMinusKey, "＝", 1, 0, 0),
    MARK(kCommaKey, "，", 0, 1, 0), MARK(kSlashKey, "？", 1, 0, 0),
    {{0, 0, 0, 0}, nullptr, nullptr, 0, 0, 0},
};

#undef KANA
#undef MARK

// Half-width katakana and marks U+FF61-U+FF9F in full width.
constexpr char16_t kFullOfHalf[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};
// The table above is indexed by code minus kHalfFirst and searched backwards for the other
// direction, so its order must follow the half-width codes. Half-width ka, 0xFF76, is entry 21, カ.
constexpr char32_t kHalfFirst = 0xFF61, kHalfVoiced = 0xFF9E, kHalfSemiVoiced = 0xFF9F;
constexpr char32_t kHalfU = 0xFF73, kFullVu = 0x30F4;

// The ranges are ka to to and ha to ho; the na row between them takes no mark. U is left out
// because its voiced form does not directly follow it in Unicode.
bool TakesVoicedMark(char32_t half) {
    return (half >= 0xFF76 && half <= 0xFF84) || (half >= 0xFF8A && half <= 0xFF8E);
}
bool TakesSemiVoicedMark(char32_t half) {
    return half >= 0xFF8A && half <= 0xFF8E;
}

// Gives nothing if the bytes are not valid or a character decodes to length 0, which would
// otherwise keep the loop at the same place for ever.
std::optional<std::u32string> Decode(std::string_view cp932) {
    std::optional<std::string> utf8 = platform::TryToUtf8(cp932);
    if (!utf8) return std::nullopt;
    std::u32string out;
    for (size_t at = 0; at < utf8->size();) {
        const platform::Utf8Char c = platform::DecodeUtf8Char(*utf8, at);
        if (c.length == 0) return std::nullopt;
        out.push_back(c.code);
        at += c.length;
    }
    return out;
}

// All or nothing: if the conversion back fails, the whole result is empty rather than partly
// converted.
std::string Encode(const std::u32string& text) {
    std::string utf8;
    for (char32_t c : text) utf8 += platform::EncodeUtf8(c);
    return platform::TryFromUtf8(utf8).value_or(std::string());
}

}  // namespace

// Compares whole captions, since one key can serve several entries: "１" and "！" both use the key
// '1' and differ in shift. The result points into the constant table, so it stays valid and is not
// to be freed.
const KanaKeyEntry* FindKanaKey(std::string_view caption) {
    // The end entry has null captions, so the loop must stop on its key before comparing them.
    for (const KanaKeyEntry* e = kKanaKeys; e->keys[0] != 0; ++e) {
        if (caption == e->hiragana) return e;
        if (e->katakana && caption == e->katakana) return e;
    }
    return nullptr;
}

uint32_t KanaConversionMode(uint32_t old, const KanaKeyEntry& entry, int inputKind, int kanaKind) {
    // Both bits are cleared first, so a katakana mode left from the last key cannot leak into
    // hiragana. Other bits of old survive.
    uint32_t mode = old & ~(kImeNative | kImeKatakana);
    // Katakana needs the native bit as well as its own. With kana input and katakana chosen, "か"
    // gets both, while "／", being alphanumeric, gets neither.
    if (!entry.alphanumeric && inputKind == 2)
        mode |= kanaKind == 2 ? (kImeNative | kImeKatakana) : kImeNative;
    return mode | kImeFullShape | kImeRoman;
}

std::string ToFullWidth(std::string_view cp932) {
    if (cp932.empty()) return {};
    std::optional<std::u32string> text = Decode(cp932);
    if (!text) return {};
    std::u32string out;
    for (size_t i = 0; i < text->size(); ++i) {
        const char32_t c = (*text)[i];
        if (c == U' ') {
            // The space needs its own case: the shift used for the other ASCII characters would
            // make it 0xFF00, not the ideographic space.
            out.push_back(0x3000);
        } else if (c >= 0x21 && c <= 0x7E) {
            // One fixed distance separates the two ranges: 'A', 0x41, becomes 0xFF21.
            out.push_back(c + 0xFEE0);
        } else if (c >= kHalfFirst && c <= kHalfSemiVoiced) {
            char32_t full = kFullOfHalf[c - kHalfFirst];
            // After the last character this is 0, which matches neither mark.
            const char32_t next = i + 1 < text->size() ? (*text)[i + 1] : 0;
            // A kana and its following mark merge into one character, and the extra ++i skips the
            // mark. U comes first because adding 1 to ウ would give the small ェ.
            if (next == kHalfVoiced && c == kHalfU) {
                full = kFullVu, ++i;
            } else if (next == kHalfVoiced && TakesVoicedMark(c)) {
                full += 1, ++i;
            } else if (next == kHalfSemiVoiced && TakesSemiVoicedMark(c)) {
                // Unicode orders ハ, バ, パ, so the voiced form is one up and the semi-voiced two up.
                // A mark after a kana that cannot take it is kept as a character of its own.
                full += 2, ++i;
            }
            out.push_back(full);
        } else {
            out.push_back(c);
        }
    }
    return Encode(out);
}

std::string ToHalfWidth(std::string_view cp932) {
    if (cp932.empty()) return {};
    std::optional<std::u32string> text = Decode(cp932);
    if (!text) return {};
    auto halfOf = [](char32_t full) -> char32_t {
        for (size_t h = 0; h < std::size(kFullOfHalf); ++h)
            if (kFullOfHalf[h] == full) return kHalfFirst + static_cast<char32_t>(h);
        // 0 serves as "no half-width form", which lets the calls below test the result directly.
        return 0;
    };
    std::u32string out;
    for (char32_t c : *text) {
        if (c == 0x3000) {
            out.push_back(U' ');
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            out.push_back(c - 0xFEE0);
        } else if (c == kFullVu) {
            out += {kHalfU, kHalfVoiced};
        } else if (char32_t h = halfOf(c)) {
            out.push_back(h);
        } else if (char32_t v = halfOf(c - 1); v && TakesVoicedMark(v)) {
            // Undoes the merging, so one character becomes two: ガ, 0x30AC, is one above カ and
            // gives 0xFF76 and the mark. The range check matters because ヰ directly follows ワ,
            // which takes no mark.
            out += {v, kHalfVoiced};
        } else if (char32_t p = halfOf(c - 2); p && TakesSemiVoicedMark(p)) {
            out += {p, kHalfSemiVoiced};
        } else {
            // Hiragana and kanji end here unchanged.
            out.push_back(c);
        }
    }
    return Encode(out);
}

}  // namespace kelva::input
