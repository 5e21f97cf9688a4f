// Mora durations: every consonant and vowel of a parsed chunk gets a
// length in milliseconds and every pause its length, from tables of the
// voice style scaled by the speech rate, per breath group and per accent
// phrase. The records are the time axis of the pitch contour and of the
// unit planner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "phonetic/mora_items.h"

namespace kelva::synthe {

// The synthesis reads the phonetic string in the phonetic reader's terms.
using namespace kelva::phonetic;

// One record per consonant, vowel, accent-phrase end, pause and chunk end,
// in item order. Consonant records have the code 1 to 30 (255 with value 0
// for a mora without consonant), vowel records 31 to 38 or 48 (a long
// vowel takes the vowel before it); their value is the duration in ms.
// An accent-phrase end (64 to 69) holds the phrase's mora count in second
// and its accent position in value; a pause (80, 81) and the chunk end
// (89 to 95) hold their duration in ms.
struct DurationRecord {
    uint8_t code = 0;
    uint8_t second = 0;
    uint16_t value = 0;
    bool operator==(const DurationRecord&) const = default;
};

using DurationRecords = std::vector<DurationRecord>;

// The durations of items at the speech-rate value (7.0 is the normal rate).
DurationRecords ComputeDurations(const Items& items, double speechRate);

// The length of a pause or chunk end of length units at the speech rate:
// about 10 x length x 7 / speechRate ms.
uint16_t PauseDuration(int length, double speechRate);

inline bool IsConsonantRecord(const DurationRecord& r) {
    return r.code <= 30 || r.code == 255;
}
inline bool IsVowelRecord(const DurationRecord& r) {
    return r.code >= 31 && r.code <= 48;
}

}  // namespace kelva::synthe
