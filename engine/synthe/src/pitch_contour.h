// The pitch contour of a chunk: a base value, a phrase command at the
// start of every breath group, an accent command per accent phrase and a
// final rise or fall, as trapezoids on a log-F0 scale placed on the time
// axis of the duration records and rasterised in 8-ms frames into indices
// of the planner's pitch table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mora_durations.h"

namespace kelva::synthe {

inline constexpr int kFrameMs = 8;
// Log-F0 values are in 1/8192 of the natural log, relative to ln F0 = 3.8;
// index i of the contour stands for F0 = 44.70 x e^(i / 64) Hz.
inline constexpr double kLogF0Origin = 3.8;
inline constexpr double kLogF0Scale = 8192.0;

// A rise from start to peak, a hold to end and a fall to fallEnd, in
// frames; the amplitude in log-F0 units.
struct ShapeCommand {
    int start = 0, peak = 0, end = 0, fallEnd = 0, amplitude = 0;
    bool operator==(const ShapeCommand&) const = default;
};

// A ramp from 0 at start to the amplitude at end, held to the contour's
// end.
struct FinalCommand {
    int start = 0, end = 0, amplitude = 0;
    bool operator==(const FinalCommand&) const = default;
};

struct PitchCommands {
    int frameCount = 0;
    int base = 0;  // log-F0 units
    std::vector<ShapeCommand> accents;
    std::vector<ShapeCommand> phrases;
    std::optional<FinalCommand> final;
};

// The settings a phrase-insertion template gives in place of the rules:
// per accent phrase and per breath group of the chunk, in order. A time
// left out takes the phrase-insertion path's rule value.
struct TemplateAccent {
    double share = 1.0;                               // of the amplitude, 0 to 1
    std::optional<int> onset, rise, endOffset, fall;  // ms
};
struct TemplateGroup {
    std::optional<double> share;  // of the amplitude, 0 to 1; none: the rule's
    std::optional<int> referenceMs;
    std::optional<int> onset, rise, hold, fallLead;  // ms
};
struct TemplateProsody {
    std::vector<TemplateAccent> accents;
    std::vector<TemplateGroup> groups;
};

struct ContourSettings {
    double speechRate = 7.0;                          // 7.0 is the normal rate
    std::optional<double> intonationFactor;           // none: commands switched off
    double baseF0 = 0.0;                              // Hz
    const TemplateProsody* phraseTemplate = nullptr;  // phrase insertion
};

// The base value of an F0: 0 below 44.698 Hz.
int BaseLogF0(double f0);

// The commands of a chunk from its duration records.
PitchCommands MakePitchCommands(const DurationRecords& records, const ContourSettings& settings);

// The log-F0 value of every frame, in log-F0 units above the origin: the
// accent and phrase contours added, not yet rounded to contour steps.
std::vector<int> RasteriseLogF0(const PitchCommands& commands);

// The contour index of every frame (0 to 511; the planner limits it).
std::vector<uint16_t> RasteriseContour(const PitchCommands& commands);
// The contour index of a log-F0 value of RasteriseLogF0.
uint16_t ContourIndex(int logF0);

}  // namespace kelva::synthe
