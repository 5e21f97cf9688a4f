#include "unit_tables.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "voice_file_format.h"

namespace kelva::synthe {

using namespace voice_format;

namespace {

std::array<uint8_t, kPitchSteps> MakePeriods(double rate) {
    std::array<uint8_t, kPitchSteps> out{};
    for (int i = 0; i < kPitchSteps; ++i)
        out[i] = static_cast<uint8_t>(std::lround(rate / (44.70 * std::exp(i / 64.0))));
    return out;
}

// Distance between silence, a, i, u, e, o, devoiced i, devoiced u, N and Q
// (codes 54 to 63): vowels by tongue position (front-back plus height),
// a devoiced vowel one step from its voiced one, N between the vowels, Q
// next to silence, silence and Q far from every voiced class.
constexpr int kVowelDistance[10][10] = {
    // sil a  i  u  e  o  I  U  N  Q
    {0, 4, 4, 4, 4, 4, 3, 3, 4, 1},  // silence
    {4, 0, 3, 3, 2, 2, 4, 4, 2, 4},  // a
    {4, 3, 0, 2, 1, 3, 1, 3, 2, 4},  // i
    {4, 3, 2, 0, 3, 1, 3, 1, 2, 4},  // u
    {4, 2, 1, 3, 0, 2, 2, 4, 2, 4},  // e
    {4, 2, 3, 1, 2, 0, 4, 2, 2, 4},  // o
    {3, 4, 1, 3, 2, 4, 0, 2, 3, 3},  // devoiced i
    {3, 4, 3, 1, 4, 2, 2, 0, 3, 3},  // devoiced u
    {4, 2, 2, 2, 2, 2, 3, 3, 0, 4},  // N
    {1, 4, 4, 4, 4, 4, 3, 3, 4, 0},  // Q
};

// Points lost per step of distance: a fricative hides its left context
// best, a voiced consonant worst (its transitions carry the vowel).
constexpr int kContextWeight[3] = {40, 60, 80};

// Phoneme features for the substitution score.
enum Manner : uint8_t { kPause, kVowel, kNasal, kApproximant, kStop, kFricative, kAffricate };
struct Features {
    Manner manner;
    uint8_t place;  // 0 labial, 1 alveolar, 2 palatal, 3 velar, 4 glottal, 5 uvular
    bool voiced;
    bool palatalised;
};

constexpr Features kFeatures[kCodeCount] = {
    {kPause, 0, false, false},       // silence
    {kVowel, 0, true, false},        // a
    {kVowel, 0, true, false},        // i
    {kVowel, 0, true, false},        // u
    {kVowel, 0, true, false},        // e
    {kVowel, 0, true, false},        // o
    {kVowel, 0, false, false},       // devoiced i
    {kVowel, 0, false, false},       // devoiced u
    {kNasal, 5, true, false},        // N
    {kPause, 0, false, false},       // Q
    {kApproximant, 1, true, false},  // r
    {kApproximant, 1, true, true},   // ry
    {kApproximant, 0, true, false},  // w
    {kApproximant, 2, true, false},  // y
    {kNasal, 1, true, false},        // n
    {kNasal, 1, true, true},         // ny
    {kNasal, 0, true, false},        // m
    {kNasal, 0, true, true},         // my
    {kNasal, 3, true, false},        // nasal g
    {kNasal, 3, true, true},         // nasal gy
    {kFricative, 1, true, false},    // z
    {kAffricate, 2, true, false},    // j
    {kStop, 0, true, false},         // b
    {kStop, 0, true, true},          // by
    {kStop, 1, true, false},         // d
    {kStop, 1, true, true},          // dy
    {kStop, 3, true, false},         // g
    {kStop, 3, true, true},          // gy
    {kFricative, 0, false, false},   // f
    {kFricative, 2, false, true},    // hy
    {kStop, 3, false, true},         // ky
    {kStop, 1, false, false},        // t
    {kStop, 0, false, true},         // py
    {kFricative, 4, false, false},   // h
    {kFricative, 1, false, false},   // s
    {kFricative, 2, false, false},   // sh
    {kAffricate, 2, false, false},   // ch
    {kAffricate, 1, false, false},   // ts
    {kStop, 3, false, false},        // k
    {kStop, 0, false, false},        // p
    {kPause, 0, false, false},       // end
};

constexpr AmplitudeClass kAmplitude[8] = {
    {3414.1, 1650, 1400, 4000},  // a
    {1522.4, 950, 700, 3250},    // i
    {1598.0, 1000, 800, 3000},   // u
    {2552.3, 1200, 1300, 3900},  // e
    {2617.3, 1350, 1500, 4200},  // o
    {800, 100, 200, 500},        // devoiced i
    {800, 100, 100, 400},        // devoiced u
    {1397.7, 1100, 650, 4100},   // N
};

}  // namespace

int PeriodStep(bool family11025, int i) {
    static const auto k8000 = MakePeriods(8000), k11025 = MakePeriods(11025);
    if (i < 0) i = 0;
    if (i >= kPitchSteps) i = kPitchSteps - 1;
    return (family11025 ? k11025 : k8000)[i];
}

int ContextSimilarity(ContextTable table, uint8_t t, uint8_t u) {
    if (t < kSilence || t > kGeminateQ || u < kSilence || u > kGeminateQ)
        throw std::out_of_range("context similarity");
    return 100 -
           kContextWeight[static_cast<int>(table)] * kVowelDistance[t - kSilence][u - kSilence];
}

int SubstitutionScore(uint8_t unit, uint8_t target) {
    if (!IsPhonemeCode(unit) || !IsPhonemeCode(target)) throw std::out_of_range("substitution");
    if (unit == target) return 0;
    const Features& a = kFeatures[unit - kFirstCode];
    const Features& b = kFeatures[target - kFirstCode];
    if (a.manner == kPause && b.manner == kPause) return -10;
    if (a.manner == kVowel && b.manner == kVowel) {
        int d = kVowelDistance[unit - kSilence][target - kSilence];
        return -15 * d - (a.voiced != b.voiced ? 20 : 0);
    }
    int score = 0;
    if (a.manner != b.manner) score -= 60;
    if (a.place != b.place) score -= 20;
    if (a.voiced != b.voiced) score -= 20;
    if (a.palatalised != b.palatalised) score -= 10;
    return score;
}

AmplitudeClass BuiltInAmplitude(uint8_t code) {
    if (code < kVowelA || code > kMoraicN) throw std::out_of_range("amplitude class");
    return kAmplitude[code - kVowelA];
}

}  // namespace kelva::synthe
