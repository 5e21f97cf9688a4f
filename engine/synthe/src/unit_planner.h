// Unit selection: for each chunk, which recorded units of the voice speak
// which phonemes, at which pitch periods. The chunk's phonemes are looked
// up in the voice's context index, the candidates scored against the
// target's context, pitch and lengths, the best chain of units found by
// dynamic programming, and the unit builders write the chosen segments as
// commands shaped to the planned lengths and pitch.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "mora_durations.h"
#include "synthesis_settings.h"
#include "unit_commands.h"
#include "unit_tables.h"
#include "voice_units.h"

namespace kelva::synthe {

class VoiceFile;

inline constexpr size_t kMaxPlannedPhonemes = 258;
inline constexpr int kMaxFramesPerPhoneme = 256;
inline constexpr size_t kMaxPathUnits = 256;

// The recorded segment that speaks (part of) a phoneme.
struct ChosenSegment {
    int unit = -1;  // -1: none (silence, or a phoneme no unit could speak)
    int segment = -1;
    Segment recording;
    uint16_t amplitude = 0;  // the segment's recorded amplitude
    double ratio = 1.0;      // target amplitude / recorded amplitude, at most 5
};

struct PlannedPhoneme {
    uint8_t code = 0;                   // phoneme code of the voice file
    uint32_t length = 0;                // target length in samples
    int firstFrame = 0, lastFrame = 0;  // 8-ms frames, lastFrame exclusive
    float stretch = 1.0f;
    ChosenSegment first;
    std::optional<ChosenSegment> second;  // when split over two units
    uint8_t kind = 0;                     // the builder's segment kind
    bool matchesPhoneme = false, matchesLeft = false;
    bool leadingTransition = false, trailingTransition = false;
    // Written as silence framed by zero-amplitude periods: silences, the
    // end, Q before a vowel, N or a voiceless stop, and phonemes no unit
    // could speak (silenced).
    bool asSilence = false;
    bool silenced = false;
    bool leftOut = false;  // a Q whose time goes to the next phoneme
    uint64_t built = 0;    // samples its commands last
};

struct UnitPlan {
    std::vector<PlannedPhoneme> phonemes;
    std::vector<int> frameF0;  // target F0 per frame, Hz
    // The same unrounded, for the periods the builders lay down: the pitch
    // passes smoothly from one frame to the next instead of in table steps.
    std::vector<double> smoothF0;
    UnitCommandStream commands;
};

enum class PlanResult { Planned, NoPlan, OutOfMemory };

class UnitPlanner {
  public:
    // Takes the voice's tables. Throws std::bad_alloc.
    explicit UnitPlanner(const VoiceFile& voice);

    // Plans a chunk from its duration records and contour indices (one per
    // 8-ms frame) at the base F0 in Hz (0: none) and the emphasis setting.
    // logF0, when given, holds the contour's values before rounding to
    // indices (RasteriseLogF0), for the pitch of the periods.
    PlanResult Plan(const DurationRecords& durations, const std::vector<uint16_t>& contour,
                    double baseF0, bool emphasis, UnitPlan& plan,
                    const std::vector<int>* logF0 = nullptr) const;

    uint32_t SampleRate() const { return rate_; }

  private:
    struct Candidate;
    void BuildPhonemes(const DurationRecords& durations, UnitPlan& plan) const;
    bool FrameF0(const std::vector<uint16_t>& contour, const std::vector<int>* logF0,
                 UnitPlan& plan) const;
    std::vector<Candidate> FindCandidates(const UnitPlan& plan) const;
    void ScanList(const UnitPlan& plan, size_t j, uint16_t list, bool fallback,
                  std::vector<Candidate>& out) const;
    // Candidates that speak phoneme p alone; false when the voice has none.
    bool AddStandIns(const UnitPlan& plan, int p, std::vector<Candidate>& out) const;
    // In target order, for the path search.
    static void Order(std::vector<Candidate>& candidates);
    int Prosody(const UnitPlan& plan, const Candidate& c) const;
    std::optional<std::vector<Candidate>> BestPath(const UnitPlan& plan,
                                                   const std::vector<Candidate>& candidates) const;
    void ReadSegments(const std::vector<Candidate>& path, UnitPlan& plan) const;
    void SetAmplitudes(double baseF0, bool emphasis, UnitPlan& plan) const;

    const VoiceFile& voice_;
    uint32_t rate_;
    std::array<AmplitudeClass, 8> amplitude_;  // a, i, u, e, o, devoiced i and u, N
};

}  // namespace kelva::synthe
