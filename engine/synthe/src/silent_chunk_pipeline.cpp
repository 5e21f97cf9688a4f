#include <cmath>

#include "chunk_pipeline.h"
#include "pcm_buffer.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

SilentChunkPipeline::SilentChunkPipeline(const VoiceDictionary& voice)
    : sampleRate_(voice.SampleRate()) {}

bool SilentChunkPipeline::PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                                        ChunkPlan& plan) {
    if (!ReadChunk(text, plan.chunk)) return false;
    plan.settings = settings.Snapshot();
    // Durations scale with 7 / speech rate, as spoken chunks will.
    double ms = kMillisecondsPerCode * plan.chunk.codes.size() * 7.0 / plan.settings.speechRate;
    plan.silenceSamples = static_cast<uint64_t>(std::llround(ms * sampleRate_ / 1000.0));
    return true;
}

bool SilentChunkPipeline::Render(const ChunkPlan& plan, PcmBuffer& out) {
    return out.AppendSilence(plan.silenceSamples);
}

}  // namespace kelva::synthe
