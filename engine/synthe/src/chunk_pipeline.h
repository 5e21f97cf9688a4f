// The per-chunk work of the synthesis behind one interface: planning reads
// the next chunk of the phonetic string and decides what it sounds like;
// rendering turns the plan into samples. The pull loop drives it one chunk
// at a time. One pipeline per instance, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mora_durations.h"
#include "phonetic/mora_items.h"
#include "phonetic/phonetic_reader.h"
#include "pitch_contour.h"
#include "synthesis_settings.h"
#include "unit_planner.h"
#include "waveform_output.h"

namespace kelva::synthe {

// The synthesis reads the phonetic string in the phonetic reader's terms.
using namespace kelva::phonetic;

class PcmBuffer;
class VoiceDictionary;

// What planning hands to rendering for one chunk.
struct ChunkPlan {
    Chunk chunk;                // the chunk's codes and the bytes of text it used
    SettingsSnapshot settings;  // after the chunk's voice commands
    Items items;
    DurationRecords durations;
    PitchCommands pitch;
    std::vector<int> logF0;         // log-F0 per 8-ms frame, before rounding
    std::vector<uint16_t> contour;  // pitch index per 8-ms frame
    PlanResult result = PlanResult::NoPlan;
    UnitPlan units;  // the chosen units and their commands
};

// Plans the next chunk at the start of text: reads it, applies its voice
// commands to settings, parses it into items and gives them durations and
// a pitch contour. Chunks that hold nothing but commands are passed over
// (their bytes count in plan.chunk.consumed). False when the text is
// finished.
bool SynthesizeChunk(std::string_view text, SynthesisSettings& settings,
                     const VoiceDictionary& voice, ChunkPlan& plan);

// Gives items (a chunk already parsed, or prepared by a phrase template)
// their durations and pitch contour, with the settings as they are now;
// prosody, when given, holds a template's settings.
void PlanProsody(Items items, SynthesisSettings& settings, const VoiceDictionary& voice,
                 const TemplateProsody* prosody, ChunkPlan& plan);

// The base F0 in Hz of the settings: mode 0 speaks at one of the voice's
// five pitch levels, mode 1 scales the middle one; 0 for a level out of range.
double BaseF0(const VoiceDictionary& voice, const SettingsSnapshot& settings);

// The chunk's planned length in ms: its morae, pauses and end.
uint64_t PlannedMilliseconds(const DurationRecords& durations);

class ChunkPipeline {
  public:
    virtual ~ChunkPipeline() = default;

    // Plans the next chunk at the start of text. False when the text is
    // finished (also when planning ran out of memory: the text ends then).
    virtual bool PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                               ChunkPlan& plan) = 0;
    // Plans a chunk of prepared items (phrase insertion). False when
    // planning ran out of memory, or for a pipeline that plans text only.
    virtual bool PlanItems(Items items, const TemplateProsody& prosody, SynthesisSettings& settings,
                           ChunkPlan& plan) {
        (void)items, (void)prosody, (void)settings, (void)plan;
        return false;
    }
    // Renders a planned chunk into out (which it appends to). False on
    // failure; the chunk's PCM is then lost.
    virtual bool Render(const ChunkPlan& plan, PcmBuffer& out) = 0;
};

// The pipeline of the synthesis: it plans each chunk fully, units
// included, and plays the units' commands through the waveform stage. A
// chunk the planner finds no units for is passed over; lack of memory ends
// the text.
class UnitChunkPipeline : public ChunkPipeline {
  public:
    // Throws std::bad_alloc.
    explicit UnitChunkPipeline(const VoiceDictionary& voice);

    bool PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                       ChunkPlan& plan) override;
    bool PlanItems(Items items, const TemplateProsody& prosody, SynthesisSettings& settings,
                   ChunkPlan& plan) override;
    bool Render(const ChunkPlan& plan, PcmBuffer& out) override;

  private:
    bool PlanUnits(ChunkPlan& plan);

    const VoiceDictionary& voice_;
    UnitPlanner planner_;
    WaveformOutput output_;
};

}  // namespace kelva::synthe
