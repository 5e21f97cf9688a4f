// What the phoneme notation shares with the synthesis: the one kana
// spelling it writes for each mora item, and the phoneme names the marks
// mode lines its characters up with. Built once from the mora table,
// read-only, shared by every thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "phonetic/mora_items.h"

namespace kelva::phonetic {

// The name of the phoneme a duration record stands for: silence, pauses
// and chunk ends "Q", vowels "A" to "O", devoiced "i" and "u", consonants
// "r" to "p", moraic nasal "N", geminate "q", long vowel "-". Empty for
// records without a phoneme (accent-phrase ends, a missing consonant).
std::string_view PhonemeName(uint8_t recordCode);

// The phonemes of a mora item: its consonant's name (none for a mora
// without consonant) and its vowel's.
struct MoraPhonemes {
    std::array<std::string_view, 2> names;
    size_t count = 0;
};
MoraPhonemes PhonemesOf(Item mora);

// True when a phoneme of a spelling (spelled) may stand for a phoneme of
// the timeline (spoken): the same name; a long vowel "-" for any vowel
// or the moraic nasal, either way; "I" and "U" for the devoiced "i" and "u", either way.
bool PhonemeMatches(std::string_view spelled, std::string_view spoken);

// The kana spelling (CP932) of a mora item in the notation: the shortest
// kana spelling of the mora table that starts with a full-size kana and
// has no "＆", with "％" after the spelling of its voiced vowel when the
// vowel is devoiced. Empty for an item the table cannot spell.
std::string_view KanaSpelling(Item mora);

// Reading the notation: a small kana that no spelling before it took
// reads as its full size ("ァ" as "ア"); other codes are returned as they
// are.
uint16_t FullSizeKana(uint16_t code);

// True for a doubled roman consonant ("ＫＫ", "ＳＳ", ...), which reads as
// a geminate before the consonant.
bool IsDoubledConsonant(uint16_t code, uint16_t next);

}  // namespace kelva::phonetic
