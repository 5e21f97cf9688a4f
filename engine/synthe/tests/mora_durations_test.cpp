#include "mora_durations.h"

#include <gtest/gtest.h>

#include <string>

#include "phonetic/chunk_parser.h"
#include "phonetic/phonetic_reader.h"

using namespace kelva::synthe;

namespace {

namespace c = consonant;
namespace v = vowel;
namespace ic = item_code;

constexpr uint8_t kNo = c::kNone;

Items ItemsOf(const std::string& text) {
    Chunk chunk;
    EXPECT_TRUE(ReadChunk(text, chunk));
    Items items = ParseChunk(chunk.codes);
    UndoDevoicing(items);
    return items;
}

DurationRecords Durations(const std::string& text, double rate) {
    return ComputeDurations(ItemsOf(text), rate);
}

std::string Show(const DurationRecords& records) {
    std::string s;
    for (const DurationRecord& r : records) {
        s.append("{").append(std::to_string(r.code)).append(",");
        s.append(std::to_string(r.second)).append(",");
        s.append(std::to_string(r.value)).append("}");
    }
    return s;
}

// The speech-rate values of the slowest speed, the default one (speed 6)
// and the fastest.
constexpr double kSlowest = 4.0, kDefault = 8.75, kFastest = 14.0;

}  // namespace

// Expected values worked out by hand from the tables: raw durations, the
// accent-phrase factor f = ((31 k 32768) / S + 8192) e / 65536 with
// e = round(16384 g T(n) / 124), then the limits.
TEST(MoraDurations, PhoneticStringsAtThreeSpeeds) {
    struct Case {
        std::string text;
        double rate;
        DurationRecords records;
    } cases[] = {
        // k at the chunk's start takes 39 ms, +40 as a final stop; a takes
        // 74 + 16 as a final vowel; a lone mora gets the one-third bonus.
        {"カ。",
         kSlowest,
         {{c::kK, 0, 213}, {v::kA, 0, 242}, {ic::kAccentPlain, 1, 0}, {ic::kEndStop, 0, 1400}}},
        {"カ。",
         kDefault,
         {{c::kK, 0, 97}, {v::kA, 0, 111}, {ic::kAccentPlain, 1, 0}, {ic::kEndStop, 0, 640}}},
        {"カ。",
         kFastest,
         {{c::kK, 0, 61}, {v::kA, 0, 69}, {ic::kAccentPlain, 1, 0}, {ic::kEndStop, 0, 400}}},
        // A first vowel (93) and m + e with the final lengthening of e.
        {"ア’メ、",
         kSlowest,
         {{kNo, 0, 0},
          {v::kA, 0, 211},
          {c::kM, 0, 111},
          {v::kE, 0, 255},
          {ic::kAccentPlain, 2, 1},
          {ic::kEndComma, 0, 525}}},
        {"ア’メ、",
         kDefault,
         {{kNo, 0, 0},
          {v::kA, 0, 97},
          {c::kM, 0, 51},
          {v::kE, 0, 116},
          {ic::kAccentPlain, 2, 1},
          {ic::kEndComma, 0, 240}}},
        {"ア’メ、",
         kFastest,
         {{kNo, 0, 0},
          {v::kA, 0, 60},
          {c::kM, 0, 32},
          {v::kE, 0, 73},
          {ic::kAccentPlain, 2, 1},
          {ic::kEndComma, 0, 150}}},
        // A devoiced i (k: 72 -> start value 39, and 40), a geminate before t
        // (107), two phrases in one breath group of four morae; at the
        // fastest speed the devoiced vowel is raised to its minimum 28.
        {"キ％ッタ　ニ’、",
         kSlowest,
         {{c::kK, 0, 90},
          {v::kDevoicedI, 0, 92},
          {kNo, 0, 0},
          {v::kQ, 0, 246},
          {c::kT, 0, 158},
          {v::kA, 0, 163},
          {ic::kAccentPlain, 3, 0},
          {c::kN, 0, 86},
          {v::kI, 0, 206},
          {ic::kAccentPlain, 1, 1},
          {ic::kEndComma, 0, 525}}},
        {"キ％ッタ　ニ’、",
         kDefault,
         {{c::kK, 0, 41},
          {v::kDevoicedI, 0, 42},
          {kNo, 0, 0},
          {v::kQ, 0, 112},
          {c::kT, 0, 72},
          {v::kA, 0, 75},
          {ic::kAccentPlain, 3, 0},
          {c::kN, 0, 40},
          {v::kI, 0, 94},
          {ic::kAccentPlain, 1, 1},
          {ic::kEndComma, 0, 240}}},
        {"キ％ッタ　ニ’、",
         kFastest,
         {{c::kK, 0, 26},
          {v::kDevoicedI, 0, 28},
          {kNo, 0, 0},
          {v::kQ, 0, 70},
          {c::kT, 0, 45},
          {v::kA, 0, 47},
          {ic::kAccentPlain, 3, 0},
          {c::kN, 0, 25},
          {v::kI, 0, 59},
          {ic::kAccentPlain, 1, 1},
          {ic::kEndComma, 0, 150}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Show(Durations(k.text, k.rate)), Show(k.records)) << k.text << " at " << k.rate;
}

TEST(MoraDurations, PausesFollowTheSpeechRate) {
    struct Case {
        int length;
        double rate;
        uint16_t ms;
    } cases[] = {
        {80, 7.0, 800}, {30, 7.0, 300},  {10, 7.0, 100}, {80, 14.0, 400}, {30, 14.0, 150},
        {10, 14.0, 50}, {80, 4.0, 1400}, {0, 7.0, 0},    {99, 4.0, 1733},
    };
    for (const Case& k : cases) EXPECT_EQ(PauseDuration(k.length, k.rate), k.ms) << k.length;
    // Pauses inside a chunk: "／" is 0 by default, "／／" 10 units.
    DurationRecords r = Durations("カ／タ／／ナ＠２０／ハ。", 7.0);
    std::vector<uint16_t> pauses;
    for (const DurationRecord& d : r)
        if (d.code == ic::kShortPause || d.code == ic::kLongPause) pauses.push_back(d.value);
    EXPECT_EQ(pauses, (std::vector<uint16_t>{0, 100, 200}));
}

// One row per rule of the raw durations, each worked out by hand.
TEST(MoraDurations, TableRules) {
    struct Case {
        std::string text;
        double rate;
        DurationRecords records;
    } cases[] = {
        // A long vowel takes the vowel before it and the vowel-only value
        // after it (a after a: 83, +16 as the last vowel).
        {"カー。",
         7.0,
         {{c::kK, 0, 56},
          {v::kA, 0, 106},
          {kNo, 0, 0},
          {v::kA, 0, 141},
          {ic::kAccentPlain, 2, 0},
          {ic::kEndStop, 0, 800}}},
        // "？" lengthens the last vowel by half before scaling (90 -> 135).
        {"カ？",
         7.0,
         {{c::kK, 0, 111}, {v::kA, 0, 189}, {ic::kAccentPlain, 1, 0}, {ic::kEndQuestion, 0, 800}}},
        // g at the start +11, a geminate before k 102, a long o after o 81.
        {"ガッコー、",
         7.0,
         {{c::kG, 0, 70},
          {v::kA, 0, 103},
          {kNo, 0, 0},
          {v::kQ, 0, 125},
          {c::kK, 0, 93},
          {v::kO, 0, 77},
          {kNo, 0, 0},
          {v::kO, 0, 143},
          {ic::kAccentPlain, 4, 0},
          {ic::kEndComma, 0, 300}}},
        // r scaled to 12 ms is raised to its minimum 23; its vowel gives up
        // the 11 ms.
        {"アラ、",
         14.0,
         {{kNo, 0, 0},
          {v::kA, 0, 65},
          {c::kR, 0, 23},
          {v::kA, 0, 67},
          {ic::kAccentPlain, 2, 0},
          {ic::kEndComma, 0, 150}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Show(Durations(k.text, k.rate)), Show(k.records)) << k.text << " at " << k.rate;
}

// A pause of non-zero length starts a new breath group: the consonant
// after it takes the start value again and the mora before it is final;
// a pause of length 0 does neither.
TEST(MoraDurations, PausesPartBreathGroups) {
    const DurationRecord kPhrase{ic::kAccentPlain, 2, 0};
    EXPECT_EQ(Show(Durations("カカ／カカ。", 7.0)), Show({{c::kK, 0, 47},
                                                          {v::kA, 0, 89},
                                                          {c::kK, 0, 87},
                                                          {v::kA, 0, 89},
                                                          kPhrase,
                                                          {ic::kShortPause, 0, 0},
                                                          {c::kK, 0, 76},
                                                          {v::kA, 0, 77},
                                                          {c::kK, 0, 118},
                                                          {v::kA, 0, 94},
                                                          kPhrase,
                                                          {ic::kEndStop, 0, 800}}));
    EXPECT_EQ(Show(Durations("カカ＠１／カカ。", 7.0)), Show({{c::kK, 0, 46},
                                                              {v::kA, 0, 87},
                                                              {c::kK, 0, 133},
                                                              {v::kA, 0, 106},
                                                              kPhrase,
                                                              {ic::kShortPause, 0, 10},
                                                              {c::kK, 0, 46},
                                                              {v::kA, 0, 87},
                                                              {c::kK, 0, 133},
                                                              {v::kA, 0, 106},
                                                              kPhrase,
                                                              {ic::kEndStop, 0, 800}}));
}
