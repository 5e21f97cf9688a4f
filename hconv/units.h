// The unit walk: cuts the morph chain into words (units) and builds each
// unit's reading candidates from its morphs' readings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "adapter.h"

namespace kelva::hconv {

inline constexpr size_t kMaxCandidates = 32;
inline constexpr size_t kMaxCandidateBytes = 520;

struct Unit {
    size_t start = 0;   // first character
    size_t length = 0;  // characters
    size_t candidateCount = 0;
    const char* candidates[kMaxCandidates];  // zero-terminated
    bool after9x = false;
    uint8_t category = 0;
    uint8_t codes[3] = {0, 0, 0};
    const MorphInfo* firstMorph = nullptr;
};

// Category classes the unit and phrase rules share.
constexpr bool IsParticleCategory(uint8_t c) {
    return c >= 0x90 && c <= 0x9F;
}
constexpr bool IsPlainCategory(uint8_t c) {
    return (c == 6 || c >= 12) && c != 'D' && c != ']' && c != '^';
}
// Kanji as the reading rules count them (the iteration marks included).
bool IsReadingKanji(uint16_t code);

class UnitWalk {
  public:
    // Also splits the numeral morphs that hold more than one number. With
    // an analyser, a word left without readings is read through its
    // reading lattice.
    void Reset(const Adapter& adapter, size_t candidateLimit, AnalyzerBinding* analyser = nullptr);
    // 1 with the next unit filled, 255 when no morph is left.
    int Next(Unit& unit, int flags);

  private:
    struct Alternative {
        const char* text;
        size_t size;
    };
    bool EndsAfter(const MorphRecord& m, const MorphRecord& n, int flags) const;
    // m's slot; the last morph it covers (a counter read with its numeral).
    MorphRecord* AddSlot(MorphRecord& m);
    MorphRecord* NumberRule(MorphRecord& m);
    bool ContextRule(const MorphRecord& m);
    void AddReadings(const MorphRecord& m);
    void Add(std::string_view text);
    void SplitNumerals();
    void ReadThroughLattice(Unit& unit, uint8_t firstCode);
    std::string_view Surface(const MorphInfo& m) const;
    const char* Store(const char* bytes, size_t size);
    void Enumerate(size_t slot, size_t length, Unit& unit);

    static constexpr size_t kMaxSlots = kMaxInputChars;
    static constexpr size_t kMaxAlternatives = 512;
    const Adapter* adapter_ = nullptr;
    AnalyzerBinding* analyser_ = nullptr;
    MorphRecord* current_ = nullptr;
    size_t candidateLimit_ = kMaxCandidates;
    // Slots of the unit being built: alternatives of each morph.
    size_t slotCount_ = 0;
    size_t slotFirst_[kMaxSlots + 1];
    Alternative alternatives_[kMaxAlternatives];
    size_t alternativeCount_ = 0;
    char pool_[65536];  // alternative texts, then candidate texts
    size_t poolUsed_ = 0;
    char candidate_[kMaxCandidateBytes + 2];
    // The first morph's category and codes when a rule changes them.
    bool recoded_ = false;
    uint8_t recodedCategory_ = 0;
    uint8_t recodedCodes_[3] = {0, 0, 0};
    // Pieces of split numerals, reset at each analysis.
    MorphRecord pieces_[kMaxInputChars];
    size_t pieceCount_ = 0;
    std::string scratch_;
    std::string candidateScratch_;
};

}  // namespace kelva::hconv
