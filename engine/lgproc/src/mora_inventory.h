// The mora inventory: every syllable the phonetic string may hold, with
// the consonant and vowel classes the nasal and devoicing rules test.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sjis_char.h"

namespace kelva::lgproc {

enum class Vowel : uint8_t {
    kA,
    kI,
    kU,
    kE,
    kO,
    kDevoicedI,
    kDevoicedU,
    kObstruent,
    kLong,
    kNasal
};

struct Mora {
    const char* text;   // one to three characters
    uint8_t consonant;  // 0..30
    Vowel vowel;
};

constexpr int kMoraCount = 188;
constexpr int kMoraLongVowel = 0;
constexpr int kMoraLongHyphen = 1;
constexpr int kMoraObstruent = 88;

const Mora& MoraAt(int number);
// The entry that replaces a matched entry before it is stored (the entry
// itself when it has no replacement).
int MoraReplacement(int number);
// The first-character index: the run of entries [first, end) that begin
// with c; empty when none does.
struct MoraRun {
    int first = 0;
    int end = 0;
};
MoraRun MoraRunOf(SjisChar c);
// Number of pairs in the first-character index, without the closing one.
int MoraIndexSize();

// Longest entry of c's run that matches the characters at the start of
// text (three, then two, then one character), with its length in
// characters; nullopt when none does.
struct MoraMatch {
    int number;
    int length;
};
std::optional<MoraMatch> MatchMora(std::u16string_view text);

}  // namespace kelva::lgproc
