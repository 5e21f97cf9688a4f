#include "chunk_pipeline.h"
#include "pcm_buffer.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

UnitChunkPipeline::UnitChunkPipeline(const VoiceDictionary& voice)
    : voice_(voice), planner_(voice.File()), output_(voice) {}

bool UnitChunkPipeline::PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                                      ChunkPlan& plan) {
    if (!SynthesizeChunk(text, settings, voice_, plan)) return false;
    return PlanUnits(plan);
}

bool UnitChunkPipeline::PlanItems(Items items, const TemplateProsody& prosody,
                                  SynthesisSettings& settings, ChunkPlan& plan) {
    plan.chunk = Chunk();
    PlanProsody(std::move(items), settings, voice_, &prosody, plan);
    return PlanUnits(plan);
}

bool UnitChunkPipeline::PlanUnits(ChunkPlan& plan) {
    plan.result = planner_.Plan(plan.durations, plan.contour, BaseF0(voice_, plan.settings),
                                plan.settings.mode == 1 && plan.settings.emphasis == 1, plan.units,
                                &plan.logF0);
    return plan.result != PlanResult::OutOfMemory;
}

bool UnitChunkPipeline::Render(const ChunkPlan& plan, PcmBuffer& out) {
    // A chunk the planner found no units for is passed over.
    if (plan.result != PlanResult::Planned) return true;
    // A chunk that ends at a pause inside the sentence is followed by more
    // speech; one that ends the sentence by the end code.
    const auto& phonemes = plan.units.phonemes;
    bool continues = !phonemes.empty() && phonemes.back().code != phoneme::kEnd;
    return output_.Assemble(plan.units.commands, plan.settings, out, {true, continues});
}

}  // namespace kelva::synthe
