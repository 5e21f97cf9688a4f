/*
 * Judges CP932 texts two bytes at a time, gives the message for the outcome, and maps
 * part-of-speech names to list positions and back. The two Check functions return the first fault
 * they meet, which goes to the message function of the same kind of text. The storable check is
 * separate and narrower than CheckReading: it answers only yes or no and has no message here.
 */
#include "user_word_rules.h"

#include <cstdint>

namespace kelva::htmconv {

namespace {

// First bytes of CP932 double-byte characters; 0xA1 to 0xDF are left out because they are
// half-width katakana, single bytes.
bool IsLead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

const char* const kPartOfSpeechNames[kPartOfSpeechCount] = {"一般名詞", "サ変名詞", "形容動詞",
                                                            "地名",     "姓",       "名"};

}  // namespace

TextFault CheckSurface(std::string_view text) {
    if (text.empty()) return TextFault::kEmpty;
    if (text.size() > kMaxSurfaceBytes) return TextFault::kTooLong;
    for (size_t i = 0; i < text.size(); i += 2) {
        // An odd length leaves the last byte without a partner, which counts as a single-byte
        // character.
        if (!IsLead(uint8_t(text[i])) || i + 1 >= text.size()) return TextFault::kSingleByte;
    }
    return TextFault::kNone;
}

TextFault CheckReading(std::string_view text) {
    for (size_t i = 0; i < text.size(); i += 2) {
        const uint8_t lead = uint8_t(text[i]);
        if (!IsLead(lead) || i + 1 >= text.size()) return TextFault::kSingleByte;
        // Tested after the first character, so a half-width start is reported before the length;
        // 66 bytes of hiragana give kTooLong on the first pass.
        if (text.size() > kMaxReadingBytes) return TextFault::kTooLong;
        const uint8_t trail = uint8_t(text[i + 1]);
        const bool mark = lead == 0x81 && (trail == 0x5B || trail == 0x45);  // ー ・
        if (lead != 0x82 && !mark) return TextFault::kReadingCharacter;
    }
    return TextFault::kNone;
}

const char* SurfaceFaultMessage(TextFault fault) {
    switch (fault) {
        case TextFault::kEmpty:
            return "「表記」の省略はできません。";
        case TextFault::kTooLong:
            return "「表記」「置換え語」は２０文字までです。";
        case TextFault::kSingleByte:
            return "半角の文字は使用できません。";
        default:
            return "";
    }
}

const char* ReadingFaultMessage(TextFault fault) {
    switch (fault) {
        case TextFault::kSingleByte:
            return "半角の文字は使用できません。";
        case TextFault::kTooLong:
            return "「読み」「置換え語読み」は３２文字までです。";
        case TextFault::kReadingCharacter:
            return "「読み」では　ひらがな、英数字、中点（・）、長音（ー）　以外の文字は使用できま"
                   "せん。";
        default:
            return "";
    }
}

bool IsStorableEntryReading(std::string_view text) {
    // Keeps text[i + 1] within the text; an empty reading passes.
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const uint8_t lead = uint8_t(text[i]), trail = uint8_t(text[i + 1]);
        const bool hiragana = lead == 0x82 && trail >= 0x9F && trail <= 0xF1;
        const bool mark = lead == 0x81 && (trail == 0x5B || trail == 0x45);
        if (!hiragana && !mark) return false;
    }
    return true;
}

const char* PartOfSpeechNameAt(int index) {
    return index >= 0 && index < kPartOfSpeechCount ? kPartOfSpeechNames[index]
                                                    : kPartOfSpeechNames[0];
}

int PartOfSpeechIndex(std::string_view name) {
    for (int i = 0; i < kPartOfSpeechCount; ++i)
        if (name == kPartOfSpeechNames[i]) return i;
    return 0;
}

}  // namespace kelva::htmconv
