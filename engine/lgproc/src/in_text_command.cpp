/*
 * Recognises a command written between "＜" and "＞" at the start of a text and returns its type,
 * length and contents. ParseCommand checks the opening "＜" and tries one parser after another,
 * each reading from position 1. A parser answers nullopt both for another command's keyword and
 * for a malformed command of its own, so text that none accepts is no command.
 */
#include "in_text_command.h"

#include "char_classes.h"
#include "unit_rules.h"

namespace kelva::lgproc {

namespace {

// min and max are inclusive, and the value is a single digit.
struct VoiceCommand {
    const char* keyword;
    int type;
    int min;
    int max;
};

// ParseVoice gives up once a keyword has matched and the rest does not fit. No keyword here begins
// with another one; if one is added that does, the longer must come first.
const VoiceCommand kVoiceCommands[] = {
    {"男声", kCommandMale, 1, 5},         {"女声", kCommandFemale, 1, 5},
    {"速さ", kCommandSpeed, 0, 9},        {"音量", kCommandVolume, 0, 9},
    {"音質", kCommandQuality, 0, 1},      {"抑揚", kCommandIntonation, 0, 3},
    {"速度表", kCommandSpeedTable, 0, 9},
};

// Moves pos past the literal only on success. pos must not exceed the text's size, or substr
// throws; the parsers start at 1, which holds because ParseCommand has refused empty text.
bool StartsWith(std::u16string_view text, const char* literal, size_t& pos) {
    std::u16string chars = ToChars(literal);
    if (text.substr(pos, chars.size()) != chars) return false;
    pos += chars.size();
    return true;
}

// False beyond the end, so callers may test the position after the last character.
bool At(std::u16string_view text, size_t pos, SjisChar c) {
    return pos < text.size() && text[pos] == c;
}

std::optional<InTextCommand> ParseVoice(std::u16string_view text) {
    for (const auto& v : kVoiceCommands) {
        size_t pos = 1;
        if (!StartsWith(text, v.keyword, pos)) continue;
        // For "＜速さ５＞" pos is 3 here: the digit stands at 3, "＞" at 4, and the length becomes 5.
        if (pos + 1 >= text.size() || !IsDigit(text[pos]) || text[pos + 1] != ch::kGreater)
            return std::nullopt;
        int value = text[pos] - ch::kDigitZero;
        if (value < v.min || value > v.max) return std::nullopt;
        InTextCommand c;
        c.type = v.type;
        c.value = value;
        c.length = pos + 2;
        return c;
    }
    return std::nullopt;
}

std::optional<InTextCommand> ParseDigitReading(std::u16string_view text) {
    for (auto [keyword, type] :
         {std::pair{"棒読み", kCommandDigits}, std::pair{"桁読み", kCommandPlaceValues}}) {
        size_t pos = 1;
        if (!StartsWith(text, keyword, pos) || !At(text, pos, ch::kColon)) continue;
        size_t first = ++pos;
        // A run longer than the limit stops short of "＞" and so fails the test after the loop.
        while (pos < text.size() && pos - first < size_t(kDigitCommandMaxChars) &&
               (IsLetter(text[pos]) || IsDigit(text[pos]) || text[pos] == ch::kHyphen))
            ++pos;
        if (pos == first || !At(text, pos, ch::kGreater)) return std::nullopt;
        InTextCommand c;
        c.type = type;
        c.surface = std::u16string(text.substr(first, pos - first));
        c.length = pos + 1;
        return c;
    }
    return std::nullopt;
}

// The command counts only when a sentence end follows it. With flags 0 all four marks will do;
// otherwise the mark's own flag must be set.
std::optional<InTextCommand> ParseNoPause(std::u16string_view text, unsigned flags) {
    size_t pos = 1;
    if (!StartsWith(text, "ポーズなし", pos) || !At(text, pos, ch::kGreater)) return std::nullopt;
    ++pos;
    if (pos >= text.size()) return std::nullopt;
    const SjisChar next = text[pos];
    const bool fits = (next == ch::kKuten && (flags == 0 || (flags & kSeparateKuten))) ||
                      (next == ch::kPeriod && (flags == 0 || (flags & kSeparatePeriod))) ||
                      (next == ch::kQuestion && (flags == 0 || (flags & kSeparateQuestion))) ||
                      (next == ch::kExclamation && (flags == 0 || (flags & kSeparateExclamation)));
    if (!fits) return std::nullopt;
    InTextCommand c;
    c.type = kCommandNoPause;
    // Ends after "＞": the sentence end was only looked at and stays in the text.
    c.length = pos;
    return c;
}

// In "＜発音：東京：トーキョー＞" the surface starts at 4 with length 2, the reading at 7 with length 5, and
// the command is 13 characters long.
std::optional<InTextCommand> ParsePronunciation(std::u16string_view text) {
    size_t pos = 1;
    if (!StartsWith(text, "発音", pos) || !At(text, pos, ch::kColon)) return std::nullopt;
    size_t surfaceStart = ++pos;
    while (pos < text.size() && text[pos] != ch::kColon && text[pos] != ch::kGreater) ++pos;
    size_t surfaceLength = pos - surfaceStart;
    // The surface cannot contain "：" or "＞", as either ends it; ending at "＞" means there is no
    // reading, and the command is refused.
    if (surfaceLength < 1 || surfaceLength > 127 || !At(text, pos, ch::kColon)) return std::nullopt;
    size_t readingStart = ++pos;
    while (pos < text.size() && text[pos] != ch::kGreater) ++pos;
    size_t readingLength = pos - readingStart;
    if (readingLength < 1 || readingLength > 32 || !At(text, pos, ch::kGreater))
        return std::nullopt;
    std::u16string_view reading = text.substr(readingStart, readingLength);
    if (!IsValidCommandReading(reading)) return std::nullopt;
    InTextCommand c;
    c.type = kCommandPronunciation;
    c.surface = std::u16string(text.substr(surfaceStart, surfaceLength));
    c.reading = std::u16string(reading);
    c.length = pos + 1;
    return c;
}

}  // namespace

// Splits the reading at "＿" and checks each group on its own.
bool IsValidCommandReading(std::u16string_view reading) {
    // One "＿" may close the reading.
    if (!reading.empty() && reading.back() == ch::kUnderscore) reading.remove_suffix(1);
    if (reading.empty()) return false;
    size_t groupStart = 0;
    // The bound is inclusive so that a "＿" still at the end yields an empty group and is refused:
    // "ア＿" passes, "ア＿＿" does not.
    while (groupStart <= reading.size()) {
        size_t end = reading.find(ch::kUnderscore, groupStart);
        if (end == std::u16string_view::npos) end = reading.size();
        std::u16string_view group = reading.substr(groupStart, end - groupStart);
        if (group.empty() || group[0] == ch::kLongVowel || group[0] == ch::kSmallTsu ||
            !IsKatakana(group[0]))
            return false;
        bool accent = false;
        for (size_t i = 1; i < group.size(); ++i) {
            SjisChar c = group[i];
            if (c == ch::kApostrophe) {
                // One accent mark is allowed in each group, not in the whole reading.
                if (accent) return false;
                accent = true;
            } else if (c == ch::kLongVowel) {
                // "ー" cannot lengthen "ッ", whether at the start of a group or inside it.
                if (group[i - 1] == ch::kSmallTsu) return false;
            } else if (!IsKatakana(c)) {
                return false;
            }
        }
        if (end == reading.size()) break;
        groupStart = end + 1;
    }
    return true;
}

std::optional<InTextCommand> ParseCommand(std::u16string_view text, unsigned separateFlags) {
    if (text.empty() || text[0] != ch::kLess) return std::nullopt;
    // The order of the parsers does not affect the result, since their keywords all differ.
    if (auto c = ParseVoice(text)) return c;
    if (auto c = ParseDigitReading(text)) return c;
    if (auto c = ParseNoPause(text, separateFlags)) return c;
    return ParsePronunciation(text);
}

// The codes are Shift JIS full-width capitals, which run on from 0x8260 for "Ａ": "Ｓ" is 18 places
// further, 0x8272. Types that are not voice commands give 0.
SjisChar VoiceCommandLetter(int type) {
    switch (type) {
        case kCommandMale:
            return 0x826C;  // Ｍ
        case kCommandFemale:
            return 0x8265;  // Ｆ
        case kCommandSpeed:
            return 0x8272;  // Ｓ
        case kCommandVolume:
            return 0x8275;  // Ｖ
        case kCommandQuality:
            return 0x8273;  // Ｔ
        case kCommandIntonation:
            return 0x8268;  // Ｉ
        case kCommandSpeedTable:
            return 0x826B;  // Ｌ
        default:
            return 0;
    }
}

}  // namespace kelva::lgproc
