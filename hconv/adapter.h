// The analyser adapter: runs the bound analyser over one normalised text
// and keeps its morphs as a chain of compact records for the unit walk.
// Every record lives in storage sized at start for the longest text (one
// morph per character), so an analysis allocates nothing and never runs
// out of room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "analyser_binding.h"
#include "reading_data.h"

namespace kelva::hconv {

inline constexpr size_t kMaxInputChars = 255;

enum MorphFlags : uint8_t {
    kMorphUnknown = 0x01,     // in no dictionary
    kMorphFixedClass = 0x04,  // letters or repetition: category set here
    kMorphUserWord = 0x40,    // reading data written for a user word
    kMorphWordStart = 0x80,
};

struct MorphInfo {
    uint8_t start = 0;   // first character in the input
    uint8_t flags = 0;   // MorphFlags
    uint8_t length = 0;  // characters
    uint8_t category = 0;
    uint8_t codes[3] = {0, 0, 0};
    uint8_t readingLength = 0;
    uint8_t reading[kMaxReadingData];  // the chosen entry's items
};

struct MorphRecord {
    MorphRecord* next = nullptr;
    MorphRecord* prev = nullptr;
    MorphInfo info;
};

struct AnalysisInput {
    size_t chars = 0;
    uint8_t text[kMaxInputChars * 2 + 2];
    uint8_t classes[kMaxInputChars];
    uint16_t CharAt(size_t i) const { return uint16_t(text[2 * i] << 8 | text[2 * i + 1]); }
};

// Codes the analysis reports besides the analyser's own.
inline constexpr unsigned kAdapterFull = 254;
inline constexpr unsigned kAdapterEmptyList = 0x40FD;
inline constexpr unsigned kAdapterMemory = 0x40FE;
inline constexpr unsigned kAdapterBadMorph = 0x40FF;

// The category of an entry without application data, by part-of-speech code.
uint8_t CategoryOfPos(int pos);

// Connection codes of the analyser's dictionaries that the engine tests
// (the scheme is fixed in analyser/CODES.md). A verb stem, and a 一段
// stem standing alone as a whole form (食べ), has left class 15 or 16,
// where an ending has its conjugation class; conjunctive particles (て,
// ば, けれど) have right class 39.
constexpr bool IsVerbStemClass(uint8_t lc) {
    return lc == 15 || lc == 16;
}
inline constexpr uint8_t kConjunctiveParticleRc = 39;

class Adapter {
  public:
    Adapter();

    // Analyses chars double-byte characters (at most 255). Returns 0, or a
    // code: kAdapter*, or the analyser's own status. On failure the chain
    // is empty.
    unsigned Analyze(AnalyzerBinding& binding, const uint8_t* text, size_t chars);

    const AnalysisInput& Input() const { return input_; }
    MorphRecord* Head() const { return head_; }
    size_t Count() const { return count_; }
    // The text is one character written over its whole length.
    bool SingleCharacterText() const { return singleChar_; }

  private:
    unsigned FillInfo(AnalyzerBinding& b, kvo_morph morph, const MorphInfo* prev, MorphInfo& info);
    bool IsRepetition(size_t start, size_t length) const;
    bool FixedReadingApplies(const MorphInfo& info, const MorphInfo* prev) const;
    bool ContextRule(const MorphInfo& info, const MorphInfo* prev) const;
    void Choose(const ReadingEntry* entries, size_t n, const MorphInfo* prev,
                MorphInfo& info) const;
    void Chain(MorphRecord& record);

    AnalysisInput input_;
    std::unique_ptr<MorphRecord[]> records_;
    std::unique_ptr<uint8_t[]> appData_;  // the analyser writes up to 2 + 0x7FFF bytes
    char surface_[514];
    MorphRecord* head_ = nullptr;
    size_t count_ = 0;
    bool singleChar_ = false;
};

}  // namespace kelva::hconv
