// Tuning data of the unit planner: pitch periods per contour index, the
// left-context similarity of vowel classes, the substitution score of one
// phoneme for another and the vowel amplitude model. UNITS.md says how the
// values were chosen.
#pragma once

#include <cstdint>

namespace kelva::synthe {

// Phoneme codes of the voice file by name, and the classes the planner and
// the builders ask about.
namespace phoneme {
inline constexpr uint8_t kSil = 54, kA = 55, kI = 56, kU = 57, kE = 58, kO = 59, kDevI = 60,
                         kDevU = 61, kN = 62, kQ = 63, kR = 64, kRy = 65, kW = 66, kY = 67,
                         kCN = 68, kNy = 69, kM = 70, kMy = 71, kNg = 72, kNgy = 73, kZ = 74,
                         kJ = 75, kB = 76, kBy = 77, kD = 78, kDy = 79, kG = 80, kGy = 81, kF = 82,
                         kHy = 83, kKy = 84, kT = 85, kPy = 86, kH = 87, kS = 88, kSh = 89,
                         kCh = 90, kTs = 91, kK = 92, kP = 93, kEnd = 94;

// The phoneme of a consonant (1 to 30) or vowel (31 to 38, 48) duration record.
inline uint8_t FromConsonant(uint8_t c) {
    return static_cast<uint8_t>(kQ + c);
}

inline bool IsSilence(uint8_t c) {
    return c == kSil || c == kEnd;
}
inline bool IsVowelAO(uint8_t c) {
    return c >= kA && c <= kO;
}
inline bool IsDevoicedVowel(uint8_t c) {
    return c == kDevI || c == kDevU;
}
// a to o, the devoiced vowels and N.
inline bool IsVowelClass(uint8_t c) {
    return c >= kA && c <= kN;
}
inline bool IsPalatalised(uint8_t c) {
    switch (c) {
        case kRy:
        case kNy:
        case kMy:
        case kNgy:
        case kBy:
        case kDy:
        case kGy:
        case kHy:
        case kKy:
        case kPy:
            return true;
        default:
            return false;
    }
}
// Voiceless stops and affricates.
inline bool IsVoicelessStop(uint8_t c) {
    switch (c) {
        case kKy:
        case kT:
        case kPy:
        case kCh:
        case kTs:
        case kK:
        case kP:
            return true;
        default:
            return false;
    }
}
// Voiced phonemes whose recorded periods the prosody score compares.
inline bool IsVoiced(uint8_t c) {
    return IsVowelAO(c) || c == kN || (c >= kR && c <= kNgy);
}
inline bool IsVoicelessFricative(uint8_t c) {
    return IsDevoicedVowel(c) || c == kF || c == kS || c == kSh;
}
}  // namespace phoneme

inline constexpr int kPitchSteps = 168;

// The pitch period in samples at 8000 Hz (voices at 8000 and 16000 Hz) or
// at 11025 Hz (the others) of contour index i (0 to 167): F0 = 44.70 x
// e^(i / 64) Hz.
int PeriodStep(bool family11025, int i);

// Which of the three left-context tables a consonant uses: fricatives,
// voiceless stops and affricates, the rest.
enum class ContextTable { Fricative = 0, Stop = 1, Other = 2 };

// The similarity of the unit's left neighbour u to the target's t, both
// silence, a vowel class or Q (codes 54 to 63).
int ContextSimilarity(ContextTable table, uint8_t t, uint8_t u);

// The score of the unit's phoneme unit standing in for the target's
// phoneme target (codes 54 to 94): 0 when equal, lower the more they
// differ.
int SubstitutionScore(uint8_t unit, uint8_t target);

// The amplitude model of a vowel class: the target amplitude is
// (mean ln F0 - ln base F0) x slope + intercept within the limits.
struct AmplitudeClass {
    double slope, intercept, lower, upper;
};
// Built-in model of a, i, u, e, o, devoiced i, devoiced u, N (codes 55 to
// 62).
AmplitudeClass BuiltInAmplitude(uint8_t code);

}  // namespace kelva::synthe
