// The per-chunk work of the synthesis behind one interface: planning reads
// the next chunk of the phonetic string and decides what it sounds like;
// rendering turns the plan into samples. The pull loop drives it one chunk
// at a time. One pipeline per instance, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "phonetic_reader.h"
#include "synthesis_settings.h"

namespace kelva::synthe {

class PcmBuffer;
class VoiceDictionary;

// What planning hands to rendering for one chunk.
struct ChunkPlan {
    Chunk chunk;  // the chunk's codes and the bytes of text it used
    SettingsSnapshot settings;
    uint64_t silenceSamples = 0;  // length of the chunk while it is rendered as silence
};

class ChunkPipeline {
  public:
    virtual ~ChunkPipeline() = default;

    // Plans the next chunk at the start of text. False when the text is
    // finished (also when planning ran out of memory: the text ends then).
    virtual bool PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                               ChunkPlan& plan) = 0;
    // Renders a planned chunk into out (which it appends to). False on
    // failure; the chunk's PCM is then lost.
    virtual bool Render(const ChunkPlan& plan, PcmBuffer& out) = 0;
};

// The pipeline until the stages that shape speech exist: it cuts the text
// into its real chunks and renders each as silence of a nominal length,
// 100 ms per code at the normal speech rate.
class SilentChunkPipeline : public ChunkPipeline {
  public:
    explicit SilentChunkPipeline(const VoiceDictionary& voice);

    bool PlanNextChunk(std::string_view text, SynthesisSettings& settings,
                       ChunkPlan& plan) override;
    bool Render(const ChunkPlan& plan, PcmBuffer& out) override;

    static constexpr double kMillisecondsPerCode = 100.0;

  private:
    uint32_t sampleRate_;
};

}  // namespace kelva::synthe
