/*
 * Converts between the phonetic string and the notation in both directions. Towards the notation,
 * text is read in chunks and parsed into items, and WriteItems spells these out phrase by phrase.
 * Back again, the notation is first split into characters and then matched from left to right
 * against division marks, doubled consonants, morae and single marks. Both directions write morae
 * through KanaSpelling, so different spellings of a mora end in the same kana.
 */
#include "notation_converter.h"

#include <span>
#include <vector>

#include "phonetic/chunk_parser.h"
#include "phonetic/mora_table.h"
#include "phonetic/notation_spelling.h"
#include "phonetic/phonetic_reader.h"

namespace kelva::phoneme {

using namespace kelva::phonetic;
using namespace kelva::phonetic::phonetic_code;

namespace {

constexpr uint16_t kDigit0 = 0xA3B0;  // "０"

// Pause lengths the phonetic string gives without "＠".
int UsualLength(uint8_t code) {
    // A pause code not listed has a usual length of 0, so any other length is written out.
    switch (code) {
        case item_code::kLongPause:
        case item_code::kEndDot:
            return 10;
        case item_code::kEndComma:
            return 30;
        case item_code::kEndStop:
        case item_code::kEndQuestion:
            return 80;
        default:
            return 0;
    }
}

std::string_view EndMark(uint8_t code) {
    switch (code) {
        case item_code::kEndStop:
            return "．";
        case item_code::kEndDot:
            return "！";
        case item_code::kEndQuestion:
            return "？";
        default:
            return "｜";
    }
}

std::string_view AccentMark(uint8_t end) {
    // The angle bit is masked out because WriteItems writes its mark separately, at the start of
    // the phrase.
    switch (end & ~item_code::kAngleBit) {
        case item_code::kAccentStar:
            return "＊";
        case item_code::kAccentQuote:
            return "”";
        default:
            return "’";
    }
}

void AppendLength(std::string& out, uint8_t code, int length) {
    // The usual length stays unwritten: a full stop of 80 gives no digits, one of 20 gives "＠２０"
    // and one of 5 gives "＠５".
    if (length == UsualLength(code)) return;
    static constexpr std::string_view kDigits[10] = {"０", "１", "２", "３", "４",
                                                     "５", "６", "７", "８", "９"};
    out += "＠";
    if (length >= 10) out += kDigits[length / 10 % 10];
    out += kDigits[length % 10];
}

// One chunk's items into notation.
void WriteItems(const Items& items, bool closedByMark, std::string& out) {
    size_t phraseStart = 0;
    bool afterPhrase = false;
    for (size_t i = 0; i < items.size(); ++i) {
        Item it = items[i];
        // Morae wait until the accent end that follows them, because that item decides what stands
        // before the phrase and where its accent mark goes. Each phrase therefore needs an accent
        // end to be written.
        if (IsMora(it)) continue;
        if (IsAccentEnd(it)) {
            // Two phrases in a row need a separator; a pause between them already divides them and
            // clears the flag.
            if (afterPhrase) out += "／";
            if (it.first & item_code::kAngleBit) out += "＜";
            size_t mora = 0;
            for (size_t k = phraseStart; k < i; ++k) {
                if (!IsMora(items[k])) continue;
                out += KanaSpelling(items[k]);
                // The accent item holds the number of the accented mora, counted from 1: with 1,
                // アメ becomes "ア’メ". A 0 matches no mora and leaves the phrase unmarked.
                if (++mora == it.second) out += AccentMark(it.first);
            }
            afterPhrase = true;
        } else if (IsPause(it)) {
            // The length goes before the pause mark it belongs to.
            AppendLength(out, it.first, it.second);
            out += it.first == item_code::kLongPause ? "＿＿" : "＿";
            afterPhrase = false;
        } else if (IsChunkEnd(it)) {
            // A chunk without a closing mark is measured against the comma's usual 30, and only a
            // differing length is written, as in "アメ＠５".
            AppendLength(out, closedByMark ? it.first : item_code::kEndComma, it.second);
            if (closedByMark) out += EndMark(it.first);
        }
        phraseStart = i + 1;
    }
}

// The phonetic string's spelling of one notation character that is not a
// mora; empty when the notation has no such character.
std::string_view PhoneticMark(uint16_t c, std::string_view raw) {
    // "／" separates phrases in the notation but is a pause in the phonetic string. Each character
    // is therefore translated once, on its own; replacing one mark after the other over the whole
    // text would mix them up.
    switch (c) {
        case 0xA1BF:  // "／"
            return "　";
        case 0xA1B2:  // "＿"
            return "／";
        case 0xA1C3:  // "｜"
            return "、";
        case kWidePeriod:
            return "。";
        case 0xA1AA:  // "！"
            return "・";
        case kQuestion:
        case 0xA1C7:  // "’"
        case 0xA1F6:  // "＊"
        case 0xA1C9:  // "”"
        case 0xA1E3:  // "＜"
        case 0xA1F3:  // "％"
        case 0xA1F7:  // "＠"
            return raw;
        default:
            if (c >= kDigit0 && c <= kDigit0 + 9) return raw;
            return {};
    }
}

}  // namespace

std::string ToNotation(std::string_view phonetic) {
    std::string out;
    Chunk chunk;
    while (!phonetic.empty() && ReadChunk(phonetic, chunk)) {
        std::span<const uint16_t> codes(chunk.codes);
        // Voice commands change how the chunk sounds, not what it says.
        size_t first = ReadVoiceCommands(codes, [](char, int) {});
        // The division marks after the sentence mark, in order.
        size_t marksFrom = codes.size();
        while (marksFrom >= 2 && MarkAt(codes, marksFrom - 2)) marksFrom -= 2;
        // A chunk of nothing but voice commands has no items to write.
        if (first < codes.size())
            WriteItems(ParseChunk(codes.subspan(first)), chunk.closedByMark, out);
        for (size_t i = marksFrom; i < codes.size(); i += 2)
            out += codes[i + 1] == kLetterW ? "＄Ｗ" : "＄Ｓ";
        phonetic.remove_prefix(chunk.consumed);
    }
    return out;
}

std::optional<std::string> FromNotation(std::string_view notation) {
    // Both lists share one index: matching uses the codes, while marks that stay the same are
    // copied from the raw bytes.
    std::vector<uint16_t> codes;
    std::vector<std::string_view> raw;
    while (!notation.empty()) {
        PhoneticChar c = ReadPhoneticChar(notation);
        // Nothing consumed means an unreadable character, which also would keep this loop from
        // ending.
        if (c.consumed == 0) return std::nullopt;
        codes.push_back(c.code);
        raw.push_back(notation.substr(0, c.consumed));
        notation.remove_prefix(c.consumed);
    }
    std::string out;
    for (size_t i = 0; i < codes.size();) {
        uint16_t c = codes[i];
        if (uint16_t letter = MarkAt(codes, i)) {
            out += letter == kLetterW ? "＄Ｗ" : "＄Ｓ";
            i += 2;
            continue;
        }
        // Only the first of the two letters is used up here. "ＫＫＡ" writes "ッ" for the first, then
        // the next round reads "ＫＡ" as "カ".
        if (i + 1 < codes.size() && IsDoubledConsonant(c, codes[i + 1])) {
            out += KanaSpelling({consonant::kNone, vowel::kQ});
            ++i;
            continue;
        }
        std::vector<uint16_t> rest(codes.begin() + static_cast<std::ptrdiff_t>(i), codes.end());
        // Only the first character is enlarged: "ァ" alone reads as "ア", while the small "ィ" in
        // "ティ" must stay small to match as one mora. The copy leaves codes unchanged.
        rest[0] = FullSizeKana(rest[0]);
        if (const MoraEntry* e = MoraTable::Get().Match(rest)) {
            std::string_view kana = KanaSpelling(e->item);
            if (kana.empty()) return std::nullopt;
            out += kana;
            i += e->length;
            continue;
        }
        std::string_view mark = PhoneticMark(c, raw[i]);
        // Neither a mora nor a mark: the whole text is refused and what was converted so far is
        // dropped.
        if (mark.empty()) return std::nullopt;
        out += mark;
        ++i;
    }
    return out;
}

}  // namespace kelva::phoneme
