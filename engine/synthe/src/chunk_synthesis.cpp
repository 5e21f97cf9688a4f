/*
 * Turns the front of a phonetic text into a chunk plan. Chunks are read and their voice commands
 * applied until one has something to speak; its items then get durations, pitch commands and a
 * frame contour, in that order, since each step reads the one before. Command changes stay in the
 * caller's settings and so carry over to later chunks.
 */
#include "chunk_pipeline.h"
#include "phonetic/chunk_parser.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

double BaseF0(const VoiceDictionary& voice, const SettingsSnapshot& s) {
    if (s.mode == 1) return voice.PitchLevel(3) * s.pitchFactor;
    if (s.pitch < 1 || s.pitch > 5) return 0.0;
    return voice.PitchLevel(s.pitch);
}

uint64_t PlannedMilliseconds(const DurationRecords& durations) {
    uint64_t ms = 0;
    // Accent ends are records without time of their own, so their value is left out of the sum.
    for (const DurationRecord& r : durations)
        if (!IsAccentEnd(Item{r.code, 0})) ms += r.value;
    return ms;
}

bool SynthesizeChunk(std::string_view text, SynthesisSettings& settings,
                     const VoiceDictionary& voice, ChunkPlan& plan) {
    size_t consumed = 0;
    Chunk chunk;
    while (true) {
        if (!ReadChunk(text.substr(consumed), chunk)) return false;
        consumed += chunk.consumed;
        size_t start = ApplyVoiceCommands(chunk.codes, settings);
        if (start < chunk.codes.size()) {
            plan.items = ParseChunk(std::span(chunk.codes).subspan(start));
            break;
        }
    }
    // If a 6-byte chunk of commands precedes a 20-byte spoken one, consumed becomes 26, so a
    // caller that advances by it skips both.
    chunk.consumed = consumed;
    plan.chunk = std::move(chunk);
    PlanProsody(std::move(plan.items), settings, voice, nullptr, plan);
    return true;
}

void PlanProsody(Items items, SynthesisSettings& settings, const VoiceDictionary& voice,
                 const TemplateProsody* prosody, ChunkPlan& plan) {
    plan.items = std::move(items);
    UndoDevoicing(plan.items);
    plan.settings = settings.Snapshot();
    plan.durations = ComputeDurations(plan.items, plan.settings.speechRate);
    ContourSettings contour{plan.settings.speechRate, plan.settings.intonationFactor,
                            BaseF0(voice, plan.settings), prosody};
    plan.pitch = MakePitchCommands(plan.durations, contour);
    plan.logF0 = RasteriseLogF0(plan.pitch);
    plan.contour.resize(plan.logF0.size());
    for (size_t f = 0; f < plan.logF0.size(); ++f) plan.contour[f] = ContourIndex(plan.logF0[f]);
}

}  // namespace kelva::synthe
