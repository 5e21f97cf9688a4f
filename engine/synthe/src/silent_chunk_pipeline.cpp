#include "chunk_pipeline.h"
#include "pcm_buffer.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

SilentChunkPipeline::SilentChunkPipeline(const VoiceDictionary& voice) : voice_(voice) {}

bool SilentChunkPipeline::PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                                        ChunkPlan& plan) {
    if (!SynthesizeChunk(text, settings, voice_, plan)) return false;
    plan.silenceSamples = PlannedMilliseconds(plan.durations) * voice_.SampleRate() / 1000;
    return true;
}

bool SilentChunkPipeline::Render(const ChunkPlan& plan, PcmBuffer& out) {
    return out.AppendSilence(plan.silenceSamples);
}

}  // namespace kelva::synthe
