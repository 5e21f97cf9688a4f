/*
 * Plans every chunk in full, first the text and prosody stages and then the unit planner, but
 * renders silence of the planned length in place of speech.
 */
#include "chunk_pipeline.h"
#include "pcm_buffer.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

SilentChunkPipeline::SilentChunkPipeline(const VoiceDictionary& voice)
    : voice_(voice), planner_(voice.File()) {}

bool SilentChunkPipeline::PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                                        ChunkPlan& plan) {
    if (!SynthesizeChunk(text, settings, voice_, plan)) return false;
    plan.result = planner_.Plan(plan.durations, plan.contour, BaseF0(voice_, plan.settings),
                                plan.settings.mode == 1 && plan.settings.emphasis == 1, plan.units);
    if (plan.result == PlanResult::OutOfMemory) return false;
    // 250 ms at 16000 samples per second give 4000 samples. Any result but Planned gives none, and
    // the chunk still counts as planned, so the text goes on.
    plan.silenceSamples = plan.result == PlanResult::Planned
                              ? PlannedMilliseconds(plan.durations) * voice_.SampleRate() / 1000
                              : 0;
    return true;
}

bool SilentChunkPipeline::Render(const ChunkPlan& plan, PcmBuffer& out) {
    return out.AppendSilence(plan.silenceSamples);
}

}  // namespace kelva::synthe
