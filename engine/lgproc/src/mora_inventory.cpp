/*
 * Holds the fixed table of morae and finds the longest entry at the start of a text. On first use
 * an index is built from the table: the entries as characters, a replacement for each number, and
 * the pairs that mark where the entries of one first character begin. MatchMora asks MoraRunOf for
 * the run of the first character and compares only the entries in it. It returns the number as
 * matched, so a caller that wants the number to store passes it through MoraReplacement. Once
 * built, the index is only read.
 */
#include "mora_inventory.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kelva::lgproc {

namespace {

// The position of an entry is its mora number, which kReplacements and constants such as
// kMoraObstruent (88, "ッ") rely on, so a row put in the middle shifts the numbers after it.
// Entries with the same first character must stay together, and the first characters in ascending
// code order, because the index takes its runs from the table as it stands and does not sort.
// Entries ending in "％" carry a devoiced vowel class; those with "゜" or "＆" carry consonant class
// 9, or 10 when they also hold a small kana.
constexpr Mora kInventory[kMoraCount] = {
    {"ー", 0, Vowel::kLong},            // 0
    {"－", 0, Vowel::kLong},            // 1
    {"ァ", 0, Vowel::kA},               // 2
    {"ア", 0, Vowel::kA},               // 3
    {"ィ", 0, Vowel::kI},               // 4
    {"イ", 0, Vowel::kI},               // 5
    {"ゥ", 0, Vowel::kU},               // 6
    {"ウ", 0, Vowel::kU},               // 7
    {"ウェ", 3, Vowel::kE},             // 8
    {"ウィ", 3, Vowel::kI},             // 9
    {"ウォ", 3, Vowel::kO},             // 10
    {"ェ", 0, Vowel::kE},               // 11
    {"エ", 0, Vowel::kE},               // 12
    {"ォ", 0, Vowel::kO},               // 13
    {"オ", 0, Vowel::kO},               // 14
    {"カ", 29, Vowel::kA},              // 15
    {"カ゜", 9, Vowel::kA},             // 16
    {"ガ", 17, Vowel::kA},              // 17
    {"ガ＆", 9, Vowel::kA},             // 18
    {"キ", 29, Vowel::kI},              // 19
    {"キ゜", 9, Vowel::kI},             // 20
    {"キ゜ェ", 10, Vowel::kE},          // 21
    {"キ゜ャ", 10, Vowel::kA},          // 22
    {"キ゜ュ", 10, Vowel::kU},          // 23
    {"キ゜ョ", 10, Vowel::kO},          // 24
    {"キ％", 29, Vowel::kDevoicedI},    // 25
    {"キェ", 21, Vowel::kE},            // 26
    {"キャ", 21, Vowel::kA},            // 27
    {"キュ", 21, Vowel::kU},            // 28
    {"キョ", 21, Vowel::kO},            // 29
    {"ギ", 17, Vowel::kI},              // 30
    {"ギ＆", 9, Vowel::kI},             // 31
    {"ギェ", 18, Vowel::kE},            // 32
    {"ギェ＆", 10, Vowel::kE},          // 33
    {"ギャ", 18, Vowel::kA},            // 34
    {"ギャ＆", 10, Vowel::kA},          // 35
    {"ギュ", 18, Vowel::kU},            // 36
    {"ギュ＆", 10, Vowel::kU},          // 37
    {"ギョ", 18, Vowel::kO},            // 38
    {"ギョ＆", 10, Vowel::kO},          // 39
    {"ク", 29, Vowel::kU},              // 40
    {"ク゜", 9, Vowel::kU},             // 41
    {"ク％", 29, Vowel::kDevoicedU},    // 42
    {"グ", 17, Vowel::kU},              // 43
    {"グ＆", 9, Vowel::kU},             // 44
    {"ケ", 29, Vowel::kE},              // 45
    {"ケ゜", 9, Vowel::kE},             // 46
    {"ゲ", 17, Vowel::kE},              // 47
    {"ゲ＆", 9, Vowel::kE},             // 48
    {"コ", 29, Vowel::kO},              // 49
    {"コ゜", 9, Vowel::kO},             // 50
    {"ゴ", 17, Vowel::kO},              // 51
    {"ゴ＆", 9, Vowel::kO},             // 52
    {"サ", 25, Vowel::kA},              // 53
    {"ザ", 11, Vowel::kA},              // 54
    {"シ", 26, Vowel::kI},              // 55
    {"シ％", 26, Vowel::kDevoicedI},    // 56
    {"シェ", 26, Vowel::kE},            // 57
    {"シャ", 26, Vowel::kA},            // 58
    {"シュ", 26, Vowel::kU},            // 59
    {"シュ％", 26, Vowel::kDevoicedU},  // 60
    {"ショ", 26, Vowel::kO},            // 61
    {"ジ", 12, Vowel::kI},              // 62
    {"ジェ", 12, Vowel::kE},            // 63
    {"ジャ", 12, Vowel::kA},            // 64
    {"ジュ", 12, Vowel::kU},            // 65
    {"ジョ", 12, Vowel::kO},            // 66
    {"ス", 25, Vowel::kU},              // 67
    {"ス％", 25, Vowel::kDevoicedU},    // 68
    {"ズ", 11, Vowel::kU},              // 69
    {"セ", 25, Vowel::kE},              // 70
    {"ゼ", 11, Vowel::kE},              // 71
    {"ソ", 25, Vowel::kO},              // 72
    {"ゾ", 11, Vowel::kO},              // 73
    {"タ", 22, Vowel::kA},              // 74
    {"ダ", 15, Vowel::kA},              // 75
    {"チ", 27, Vowel::kI},              // 76
    {"チ％", 27, Vowel::kDevoicedI},    // 77
    {"チェ", 27, Vowel::kE},            // 78
    {"チャ", 27, Vowel::kA},            // 79
    {"チュ", 27, Vowel::kU},            // 80
    {"チュ％", 27, Vowel::kDevoicedU},  // 81
    {"チョ", 27, Vowel::kO},            // 82
    {"ヂ", 12, Vowel::kI},              // 83
    {"ヂェ", 12, Vowel::kE},            // 84
    {"ヂャ", 12, Vowel::kA},            // 85
    {"ヂュ", 12, Vowel::kU},            // 86
    {"ヂョ", 12, Vowel::kO},            // 87
    {"ッ", 0, Vowel::kObstruent},       // 88
    {"ツ", 28, Vowel::kU},              // 89
    {"ツ％", 28, Vowel::kDevoicedU},    // 90
    {"ツァ", 28, Vowel::kA},            // 91
    {"ツィ", 28, Vowel::kI},            // 92
    {"ツェ", 28, Vowel::kE},            // 93
    {"ツォ", 28, Vowel::kO},            // 94
    {"ヅ", 11, Vowel::kU},              // 95
    {"テ", 22, Vowel::kE},              // 96
    {"ティ", 22, Vowel::kI},            // 97
    {"テュ", 27, Vowel::kU},            // 98
    {"テュ％", 27, Vowel::kDevoicedU},  // 99
    {"デ", 15, Vowel::kE},              // 100
    {"ディ", 15, Vowel::kI},            // 101
    {"デュ", 16, Vowel::kU},            // 102
    {"ト", 22, Vowel::kO},              // 103
    {"トゥ", 22, Vowel::kU},            // 104
    {"ド", 15, Vowel::kO},              // 105
    {"ドゥ", 15, Vowel::kU},            // 106
    {"ナ", 5, Vowel::kA},               // 107
    {"ニ", 5, Vowel::kI},               // 108
    {"ニェ", 6, Vowel::kE},             // 109
    {"ニャ", 6, Vowel::kA},             // 110
    {"ニュ", 6, Vowel::kU},             // 111
    {"ニョ", 6, Vowel::kO},             // 112
    {"ヌ", 5, Vowel::kU},               // 113
    {"ネ", 5, Vowel::kE},               // 114
    {"ノ", 5, Vowel::kO},               // 115
    {"ハ", 24, Vowel::kA},              // 116
    {"バ", 13, Vowel::kA},              // 117
    {"パ", 30, Vowel::kA},              // 118
    {"ヒ", 24, Vowel::kI},              // 119
    {"ヒ％", 24, Vowel::kDevoicedI},    // 120
    {"ヒェ", 20, Vowel::kE},            // 121
    {"ヒャ", 20, Vowel::kA},            // 122
    {"ヒュ", 20, Vowel::kU},            // 123
    {"ヒョ", 20, Vowel::kO},            // 124
    {"ビ", 13, Vowel::kI},              // 125
    {"ビェ", 14, Vowel::kE},            // 126
    {"ビャ", 14, Vowel::kA},            // 127
    {"ビュ", 14, Vowel::kU},            // 128
    {"ビョ", 14, Vowel::kO},            // 129
    {"ピ", 30, Vowel::kI},              // 130
    {"ピ％", 30, Vowel::kDevoicedI},    // 131
    {"ピェ", 23, Vowel::kE},            // 132
    {"ピャ", 23, Vowel::kA},            // 133
    {"ピュ", 23, Vowel::kU},            // 134
    {"ピョ", 23, Vowel::kO},            // 135
    {"フ", 24, Vowel::kU},              // 136
    {"フ％", 24, Vowel::kDevoicedU},    // 137
    {"ファ", 19, Vowel::kA},            // 138
    {"フィ", 19, Vowel::kI},            // 139
    {"フェ", 19, Vowel::kE},            // 140
    {"フォ", 19, Vowel::kO},            // 141
    {"フュ", 20, Vowel::kU},            // 142
    {"ブ", 13, Vowel::kU},              // 143
    {"プ", 30, Vowel::kU},              // 144
    {"プ％", 30, Vowel::kDevoicedU},    // 145
    {"ヘ", 24, Vowel::kE},              // 146
    {"ベ", 13, Vowel::kE},              // 147
    {"ペ", 30, Vowel::kE},              // 148
    {"ホ", 24, Vowel::kO},              // 149
    {"ボ", 13, Vowel::kO},              // 150
    {"ポ", 30, Vowel::kO},              // 151
    {"マ", 7, Vowel::kA},               // 152
    {"ミ", 7, Vowel::kI},               // 153
    {"ミェ", 8, Vowel::kE},             // 154
    {"ミャ", 8, Vowel::kA},             // 155
    {"ミュ", 8, Vowel::kU},             // 156
    {"ミョ", 8, Vowel::kO},             // 157
    {"ム", 7, Vowel::kU},               // 158
    {"メ", 7, Vowel::kE},               // 159
    {"モ", 7, Vowel::kO},               // 160
    {"ャ", 4, Vowel::kA},               // 161
    {"ヤ", 4, Vowel::kA},               // 162
    {"ュ", 4, Vowel::kU},               // 163
    {"ユ", 4, Vowel::kU},               // 164
    {"ョ", 4, Vowel::kO},               // 165
    {"ヨ", 4, Vowel::kO},               // 166
    {"ラ", 1, Vowel::kA},               // 167
    {"リ", 1, Vowel::kI},               // 168
    {"リェ", 2, Vowel::kE},             // 169
    {"リャ", 2, Vowel::kA},             // 170
    {"リュ", 2, Vowel::kU},             // 171
    {"リョ", 2, Vowel::kO},             // 172
    {"ル", 1, Vowel::kU},               // 173
    {"レ", 1, Vowel::kE},               // 174
    {"ロ", 1, Vowel::kO},               // 175
    {"ヮ", 3, Vowel::kA},               // 176
    {"ワ", 3, Vowel::kA},               // 177
    {"ヲ", 0, Vowel::kO},               // 178
    {"ン", 0, Vowel::kNasal},           // 179
    {"ヴ", 13, Vowel::kU},              // 180
    {"ヴァ", 13, Vowel::kA},            // 181
    {"ヴィ", 13, Vowel::kI},            // 182
    {"ヴェ", 13, Vowel::kE},            // 183
    {"ヴォ", 13, Vowel::kO},            // 184
    {"ヴュ", 14, Vowel::kU},            // 185
    {"ヵ", 29, Vowel::kA},              // 186
    {"ヶ", 29, Vowel::kE},              // 187
};

// Entries that never reach the output: small vowels, the semi-voiced
// velar forms, "テュ", "フュ", small glides, "ヮ", the "ヴ" forms, "ヵ", "ヶ".
constexpr std::pair<int, int> kReplacements[] = {
    {2, 3},     {4, 5},     {6, 7},     {11, 12},   {13, 14},   {16, 18},   {20, 31},   {21, 33},
    {22, 35},   {23, 37},   {24, 39},   {41, 44},   {46, 48},   {50, 52},   {98, 80},   {99, 81},
    {142, 123}, {161, 162}, {163, 164}, {165, 166}, {176, 177}, {180, 143}, {181, 117}, {182, 125},
    {183, 147}, {184, 150}, {185, 128}, {186, 15},  {187, 45},
};

// A first character and the number of the first entry that begins with it. The end of the run is
// not stored: it is the first number of the next pair.
struct IndexPair {
    SjisChar c;
    int first;
};

struct Index {
    std::vector<IndexPair> pairs;  // sorted, closed by {0xFFFF, kMoraCount}
    std::array<std::u16string, kMoraCount> chars;
    std::array<int, kMoraCount> replacement;
    Index() {
        for (int n = 0; n < kMoraCount; ++n) {
            // Kept as characters, not bytes, so that the lengths MatchMora compares and returns
            // count characters: "キ゜ャ" is three.
            chars[n] = ToChars(kInventory[n].text);
            replacement[n] = n;
            // Only a change of first character opens a pair: "シ" opens one at 55, entries 56 to 61
            // add none, and "ジ" opens the next at 62.
            if (pairs.empty() || pairs.back().c != chars[n][0]) pairs.push_back({chars[n][0], n});
        }
        // Gives the last run its end: "ヶ" begins at 187 and its run closes at 188.
        pairs.push_back({0xFFFF, kMoraCount});
        // Must follow the loop, which first maps each entry to itself. No target is itself
        // replaced, so one lookup is enough: 16 "カ゜" becomes 18 "ガ＆", and 18 stays 18.
        for (auto [from, to] : kReplacements) replacement[from] = to;
    }
};

// Built at the first call and shared by later ones; the language makes the initialisation of a
// local static safe when several threads arrive at once.
const Index& TheIndex() {
    static const Index index;
    return index;
}

}  // namespace

// The number is not checked and must lie in 0 to 187, as the numbers from MatchMora and
// MoraReplacement do.
const Mora& MoraAt(int number) {
    return kInventory[number];
}
// Takes the same range as MoraAt. An entry without a replacement comes back unchanged, so the
// caller need not ask first whether there is one.
int MoraReplacement(int number) {
    return TheIndex().replacement[number];
}
// Counts distinct first characters, not entries: the seven entries that begin with "シ" count once.
int MoraIndexSize() {
    return int(TheIndex().pairs.size()) - 1;
}

MoraRun MoraRunOf(SjisChar c) {
    const auto& pairs = TheIndex().pairs;
    // The closing pair is left out of the search, so that a c of 0xFFFF finds no run instead of
    // reaching for a pair past the end.
    auto it = std::lower_bound(pairs.begin(), pairs.end() - 1, c,
                               [](const IndexPair& p, SjisChar v) { return p.c < v; });
    if (it == pairs.end() - 1 || it->c != c) return {};
    // A next pair exists even for the last character, thanks to the closing one. "シ" gives 55 and
    // 62, that is entries 55 to 61.
    return {it->first, (it + 1)->first};
}

std::optional<MoraMatch> MatchMora(std::u16string_view text) {
    // The first character is read next, so an empty text has to leave here.
    if (text.empty()) return std::nullopt;
    MoraRun run = MoraRunOf(text[0]);
    const auto& chars = TheIndex().chars;
    // Longest first, or "シュ％" would already end at "シ". "シュウ" matches nothing at three characters
    // and then "シュ" (59) at two.
    for (size_t len = std::min<size_t>(3, text.size()); len >= 1; --len) {
        // A run is not ordered by length, so it is walked again for each length; an empty run
        // falls through to nullopt.
        for (int n = run.first; n < run.end; ++n)
            if (chars[n] == text.substr(0, len)) return MoraMatch{n, int(len)};
    }
    // Reached only when no entry begins with the character: each run opens with a one-character
    // entry, so length 1 matches otherwise.
    return std::nullopt;
}

}  // namespace kelva::lgproc
