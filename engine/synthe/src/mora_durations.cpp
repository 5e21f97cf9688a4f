#include "mora_durations.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelva::synthe {

namespace {

using namespace consonant;

struct ConsonantVowel {
    std::array<int16_t, 5> consonant;  // before a, i, u, e, o
    std::array<int16_t, 5> vowel;
};

// Consonant and vowel durations per consonant 1 to 30 and vowel. The rows
// of k, t, s, n, m and r are the style's measured rows; the others are
// set beside them by manner: palatalised consonants a little longer than
// their plain ones, voiced stops and nasals short with long vowels,
// fricatives and affricates long with short vowels, so that every mora
// keeps a length near its measured neighbours.
constexpr ConsonantVowel kConsonantVowel[30] = {
    {{18, 24, 24, 21, 19}, {96, 82, 72, 90, 93}},   // r
    {{22, 28, 28, 25, 23}, {94, 80, 70, 88, 91}},   // ry
    {{35, 36, 36, 35, 35}, {88, 76, 66, 84, 86}},   // w
    {{38, 38, 38, 38, 38}, {86, 74, 64, 82, 84}},   // y
    {{43, 44, 42, 45, 39}, {80, 78, 71, 91, 83}},   // n
    {{49, 50, 48, 51, 45}, {76, 74, 67, 87, 79}},   // ny
    {{50, 53, 54, 49, 53}, {83, 74, 67, 77, 86}},   // m
    {{56, 59, 60, 55, 59}, {79, 70, 63, 73, 82}},   // my
    {{47, 48, 46, 49, 43}, {78, 76, 69, 89, 81}},   // nasal g
    {{53, 54, 52, 55, 49}, {74, 72, 65, 85, 77}},   // nasal gy
    {{60, 62, 62, 60, 60}, {78, 72, 60, 74, 72}},   // z
    {{62, 60, 62, 62, 62}, {80, 74, 60, 76, 74}},   // j
    {{48, 50, 48, 48, 48}, {84, 74, 66, 80, 82}},   // b
    {{54, 56, 54, 54, 54}, {80, 70, 62, 76, 78}},   // by
    {{45, 46, 46, 44, 44}, {86, 76, 68, 82, 84}},   // d
    {{51, 52, 52, 50, 50}, {82, 72, 64, 78, 80}},   // dy
    {{46, 48, 46, 46, 46}, {84, 74, 66, 82, 82}},   // g
    {{52, 54, 52, 52, 52}, {80, 70, 62, 78, 78}},   // gy
    {{80, 82, 84, 80, 80}, {70, 66, 46, 68, 64}},   // f
    {{78, 80, 82, 78, 78}, {72, 66, 48, 70, 66}},   // hy
    {{79, 102, 96, 82, 82}, {72, 52, 54, 70, 62}},  // ky
    {{69, 98, 70, 72, 68}, {71, 79, 65, 78, 71}},   // t
    {{75, 80, 78, 74, 74}, {70, 66, 58, 72, 66}},   // py
    {{72, 74, 78, 70, 70}, {76, 70, 50, 74, 68}},   // h
    {{79, 89, 107, 87, 86}, {76, 77, 44, 73, 63}},  // s
    {{85, 95, 113, 93, 92}, {74, 76, 44, 72, 62}},  // sh
    {{86, 88, 90, 86, 86}, {66, 66, 50, 68, 62}},   // ch
    {{92, 94, 96, 92, 92}, {64, 64, 46, 66, 60}},   // ts
    {{73, 96, 90, 76, 76}, {74, 53, 56, 72, 63}},   // k
    {{70, 72, 72, 68, 68}, {72, 70, 60, 76, 70}},   // p
};

struct Devoiced {
    int16_t consonant;
    int16_t vowel;
};

// Before a devoiced i or u the consonant takes three quarters of its
// voiced length and the vowel a short fixed remnant (k: 72 and 40 before
// i, 68 and 42 before u).
constexpr std::array<std::array<Devoiced, 2>, 30> MakeDevoiced() {
    std::array<std::array<Devoiced, 2>, 30> t{};
    for (int c = 0; c < 30; ++c) {
        t[c][0] = {static_cast<int16_t>((3 * kConsonantVowel[c].consonant[1] + 2) / 4), 40};
        t[c][1] = {static_cast<int16_t>((3 * kConsonantVowel[c].consonant[2] + 2) / 4), 42};
    }
    return t;
}
constexpr auto kDevoiced = MakeDevoiced();

// Vowel-only morae by what precedes them (a, i, u, e, o).
constexpr int16_t kFirstVowel[5] = {93, 82, 68, 95, 91};
constexpr int16_t kVowelAfterN[5] = {93, 98, 84, 92, 96};
constexpr int16_t kVowelAfterQ[5] = {83, 90, 86, 89, 93};
constexpr int16_t kVowelAfterVowel[5][5] = {
    {83, 90, 86, 89, 93},  {98, 93, 95, 87, 91}, {89, 90, 89, 89, 92},
    {99, 97, 95, 103, 94}, {92, 92, 90, 92, 81},
};
constexpr int16_t kNasalMs = 93;
constexpr int16_t kGeminateMs = 108;

// At a breath group's start: added to the consonant, or in its place.
struct StartAdjust {
    int16_t add;
    int16_t replace;  // -1: none
};
constexpr StartAdjust kStart[30] = {
    {12, -1}, {12, -1}, {7, -1},  {7, -1},  {-6, -1}, {-6, -1}, {-12, -1}, {-12, -1},
    {11, -1}, {11, -1}, {25, -1}, {11, -1}, {11, -1}, {11, -1}, {11, -1},  {11, -1},
    {11, -1}, {11, -1}, {-7, -1}, {-7, -1}, {0, 80},  {0, 39},  {0, 23},   {-7, -1},
    {8, -1},  {2, -1},  {0, 54},  {0, 65},  {0, 39},  {0, 23},
};

constexpr int16_t kFinalLengthening[5] = {16, 27, 6, 35, 36};
constexpr int16_t kBreathGroupFactor[8] = {165, 163, 159, 152, 147, 144, 143, 142};

constexpr int16_t kConsonantMin[30] = {23, 25, 21, 20, 22, 20, 21, 21, 21, 24, 25, 23, 24, 24, 25,
                                       25, 26, 24, 31, 28, 26, 25, 25, 23, 39, 45, 35, 50, 43, 25};
int ConsonantMax(uint8_t c) {
    switch (c) {
        case kF:
            return 229;
        case kHy:
            return 333;
        case kH:
            return 284;
        case kS:
            return 387;
        case kSh:
            return 395;
        default:
            return 0;
    }
}

int VowelMin(uint8_t v) {
    switch (v) {
        case vowel::kN:
            return 24;
        case vowel::kA:
        case vowel::kU:
        case vowel::kDevoicedU:
        case vowel::kO:
            return 26;
        case vowel::kI:
        case vowel::kDevoicedI:
            return 28;
        case vowel::kE:
            return 25;
        default:
            return 0;
    }
}

// The stops and affricates: a geminate before them has its own length,
// and as the last consonant of a breath group they are held longer.
bool IsClosure(uint8_t c) {
    return c == kKy || c == kT || c == kPy || c == kCh || c == kTs || c == kK || c == kP;
}

int GeminateBefore(uint8_t c) {
    switch (c) {
        case kKy:
        case kK:
            return 102;
        case kT:
            return 107;
        case kPy:
        case kP:
            return 90;
        case kS:
            return 85;
        case kSh:
            return 71;
        case kCh:
            return 46;
        case kTs:
            return 72;
        default:
            return kGeminateMs;
    }
}

// Column a to o of a vowel; devoiced vowels count as their voiced ones.
int VowelColumn(uint8_t v) {
    if (v == vowel::kDevoicedI) return 1;
    if (v == vowel::kDevoicedU) return 2;
    return v - vowel::kA;
}

bool IsPlainVowel(uint8_t v) {
    return v >= vowel::kA && v <= vowel::kO;
}

bool IsBreak(Item i) {
    return IsPause(i) && i.second > 0;
}

struct Mora {
    size_t item;
    uint8_t consonant;
    uint8_t vowel;  // resolved: a long vowel takes the vowel before it
    int c = 0;      // durations in ms
    int v = 0;
};

uint16_t Clamp16(long long v) {
    return static_cast<uint16_t>(std::clamp<long long>(v, 0, 65535));
}

}  // namespace

uint16_t PauseDuration(int length, double speechRate) {
    long long g = std::llround(16384.0 * 7.0 / speechRate);
    return Clamp16((g * length * 40 + 32768) / 65536);
}

DurationRecords ComputeDurations(const Items& items, double speechRate) {
    const double g = 7.0 / speechRate;
    std::vector<Mora> morae;
    std::vector<size_t> moraOfItem(items.size(), SIZE_MAX);

    // Raw durations, in item order.
    uint8_t prevVowel = 0;  // 0: no mora yet in the chunk
    bool groupStart = true;
    for (size_t i = 0; i < items.size(); ++i) {
        Item it = items[i];
        if (IsBreak(it)) groupStart = true;
        if (!IsMora(it)) continue;
        Mora m{i, it.first, it.second};
        if (m.vowel == vowel::kLong) m.vowel = prevVowel ? prevVowel : vowel::kA;
        if (m.consonant == consonant::kNone) {
            if (m.vowel == vowel::kQ) {
                m.v = kGeminateMs;
                for (size_t k = i + 1; k < items.size(); ++k) {
                    if (!IsMora(items[k])) continue;
                    m.v = GeminateBefore(items[k].first);
                    break;
                }
            } else if (m.vowel == vowel::kN) {
                m.v = kNasalMs;
            } else {
                int col = VowelColumn(m.vowel);
                if (prevVowel == 0) {
                    m.v = kFirstVowel[col];
                } else if (prevVowel == vowel::kN) {
                    m.v = kVowelAfterN[col];
                } else if (prevVowel == vowel::kQ) {
                    m.v = kVowelAfterQ[col];
                } else {
                    m.v = kVowelAfterVowel[VowelColumn(prevVowel)][col];
                }
            }
        } else {
            int ci = m.consonant - 1;
            if (IsDevoiced(m.vowel)) {
                const Devoiced& d = kDevoiced[ci][m.vowel == vowel::kDevoicedU];
                m.c = d.consonant;
                m.v = d.vowel;
            } else if (IsPlainVowel(m.vowel)) {
                m.c = kConsonantVowel[ci].consonant[VowelColumn(m.vowel)];
                m.v = kConsonantVowel[ci].vowel[VowelColumn(m.vowel)];
            } else {
                m.c = kConsonantVowel[ci].consonant[0];
                m.v = m.vowel == vowel::kN ? kNasalMs : kGeminateMs;
            }
            if (groupStart)
                m.c = kStart[ci].replace >= 0 ? kStart[ci].replace : m.c + kStart[ci].add;
        }
        groupStart = false;
        // The last mora before a pause or the chunk's end is lengthened.
        for (size_t k = i + 1; k < items.size(); ++k) {
            if (IsAccentEnd(items[k])) continue;
            if (IsBreak(items[k]) || IsChunkEnd(items[k])) {
                if (IsPlainVowel(m.vowel)) m.v += kFinalLengthening[VowelColumn(m.vowel)];
                if (IsClosure(m.consonant)) m.c += 40;
            }
            if (items[k].first == item_code::kEndQuestion) m.v += m.v / 2;
            break;
        }
        prevVowel = m.vowel;
        moraOfItem[i] = morae.size();
        morae.push_back(m);
    }

    // Breath groups: the number of morae up to the next pause of non-zero
    // length or the chunk's end, per mora.
    std::vector<size_t> groupSize(morae.size(), 0);
    for (size_t i = 0, first = 0, count = 0; i <= items.size(); ++i) {
        if (i == items.size() || IsBreak(items[i])) {
            for (size_t m = first; m < first + count; ++m) groupSize[m] = count;
            first += count;
            count = 0;
        } else if (moraOfItem[i] != SIZE_MAX) {
            ++count;
        }
    }

    // Each accent phrase is scaled as a whole towards the style's rhythm.
    size_t phraseFirst = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!IsAccentEnd(items[i])) continue;
        size_t phraseEnd = phraseFirst;
        while (phraseEnd < morae.size() && morae[phraseEnd].item < i) ++phraseEnd;
        long long k = static_cast<long long>(phraseEnd - phraseFirst);
        long long sum = 0;
        for (size_t m = phraseFirst; m < phraseEnd; ++m) sum += morae[m].c + morae[m].v;
        if (k > 0 && sum > 0) {
            size_t n = groupSize[phraseEnd - 1];
            long long e =
                std::llround(16384.0 * g * kBreathGroupFactor[std::min<size_t>(n, 8) - 1] / 124.0);
            if (n == 1) e += (e + 1) / 3;
            unsigned long long f =
                static_cast<unsigned long long>((31 * k * 32768) / sum + 8192) * e / 65536;
            for (size_t m = phraseFirst; m < phraseEnd; ++m) {
                morae[m].c = static_cast<int>((morae[m].c * f + 2048) / 4096);
                morae[m].v = static_cast<int>((morae[m].v * f + 2048) / 4096);
            }
        }
        phraseFirst = phraseEnd;
    }

    // Limits of each consonant and vowel.
    for (Mora& m : morae) {
        if (m.consonant != consonant::kNone) {
            int lo = kConsonantMin[m.consonant - 1];
            int hi = ConsonantMax(m.consonant);
            if (!IsDevoiced(m.vowel)) {
                if (m.c < lo) {
                    m.v -= lo - m.c;
                    m.c = lo;
                }
                if (hi && m.c > hi) {
                    m.v += m.c - hi;
                    m.c = hi;
                }
            } else if (m.c + m.v < lo) {
                m.c = lo - m.v;
            }
        }
        m.v = std::max(m.v, VowelMin(m.vowel));
    }

    DurationRecords records;
    records.reserve(items.size() * 2);
    for (size_t i = 0; i < items.size(); ++i) {
        Item it = items[i];
        if (moraOfItem[i] != SIZE_MAX) {
            const Mora& m = morae[moraOfItem[i]];
            records.push_back({m.consonant, 0, Clamp16(m.c)});
            records.push_back({m.vowel, 0, Clamp16(m.v)});
        } else if (IsAccentEnd(it)) {
            size_t k = 0;
            for (size_t j = i; j-- > 0 && !IsAccentEnd(items[j]) && !IsPause(items[j]);)
                if (moraOfItem[j] != SIZE_MAX) ++k;
            records.push_back({it.first, static_cast<uint8_t>(k), it.second});
        } else if (IsPause(it) || IsChunkEnd(it)) {
            records.push_back({it.first, 0, PauseDuration(it.second, speechRate)});
        }
    }
    return records;
}

}  // namespace kelva::synthe
