// The hiragana engine's three text forms of one piece of CP932 text (at
// most 254 bytes), through its exports only; the engine's data test and
// the benchmark tool (bench/hconv) share them.
//   hiragana: every word above the grade in its first reading, the rest
//             as written
//   ruby:     every word above the grade as "漢字(かんじ)", its kana
//             outside the brackets
//   roman:    the whole text in roman letters, a blank after each phrase;
//             a phrase without a spelling as written
#pragma once

#include <string>
#include <vector>

#include "qelconv.h"

namespace kelva::bench {

enum class EngineOutput { kHiragana, kRuby, kRoman };

// The roman-letter options the tool and the test use: the second spelling
// (shi, tsu, sha), "m" before b, m and p, long vowels as written.
inline constexpr unsigned char kRomanOptions[8] = {2, 2, 1, 3, 1, 1, 0, 0};

// The roman letters of a word: its hiragana form (grade 0) spelled as one
// kana text, lower case; empty when it has no spelling.
inline std::string RomanOfWord(const std::string& word);

// Appends the form of piece to out; false when the engine fails.
inline bool ConvertPiece(const std::string& piece, EngineOutput form, int grade, std::string& out) {
    if (piece.empty()) return true;
    std::string text = piece;
    HConvPhrase* first = nullptr;
    std::vector<char> buffer(2048);
    if (form == EngineOutput::kRuby) {
        // The marked path with no fixed segment: one record for each word
        // above the grade, cut to its kanji.
        if (HConvConvertEx(text.c_str(), grade, 2, &first) != 1) return false;
        size_t at = 0;
        for (const HConvPhrase* r = first; r; r = r->next) {
            out.append(text, at, r->offset - at);
            out += r->surface;
            if (r->readingCount) out += std::string("(") + r->readings[0] + ")";
            at = r->offset + r->length;
        }
        out.append(text, at, std::string::npos);
        return true;
    }
    const int flags = form == EngineOutput::kRoman ? 3 : 0;
    if (form == EngineOutput::kRoman) grade = 0;  // every kanji word needs its reading
    if (HConvConvert(text.data(), grade, flags, &first) != 1) return false;
    if (form == EngineOutput::kHiragana) {
        int need = HConvGetResultString(first, buffer.data(), int(buffer.size()));
        if (need > 0) {
            buffer.resize(size_t(need));
            need = HConvGetResultString(first, buffer.data(), int(buffer.size()));
        }
        if (need != 0) return false;
        out += buffer.data();
        return true;
    }
    for (HConvPhrase* p = first; p; p = HConvPhraseNext(p)) {
        if (HConvPhraseRome(p, buffer.data(), int(buffer.size())) != 0 &&
            HConvPhraseHyouki(p, buffer.data(), int(buffer.size())) != 0)
            return false;
        out += buffer.data();
        out += ' ';
    }
    return true;
}

inline std::string RomanOfWord(const std::string& word) {
    std::string kana;
    if (!ConvertPiece(word, EngineOutput::kHiragana, 0, kana)) return {};
    char buffer[1024];
    if (HConvGetRomeString(kana.c_str(), 0, buffer, sizeof buffer) != 0) return {};
    return buffer;
}

}  // namespace kelva::bench
