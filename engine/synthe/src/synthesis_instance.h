// One synthesis instance: a voice, its settings, a chunk pipeline and the
// generation in progress, with the pull loop that hands out PCM chunk by
// chunk. Owned by the caller between creation and end; one thread at a
// time, except for the settings (see SynthesisSettings).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chunk_pipeline.h"
#include "mark_list.h"
#include "pcm_buffer.h"
#include "phoneme_positions.h"
#include "phrase_chunker.h"
#include "phrase_dictionary.h"
#include "qd7msy6.h"
#include "synthesis_settings.h"
#include "voice_dictionary.h"

namespace kelva::synthe {

enum class GenerationState { Idle = 0, Plain = 1, WithMarks = 2 };

// Makes the pipeline of a new instance; tests substitute their own.
using PipelineFactory = std::unique_ptr<ChunkPipeline> (*)(const VoiceDictionary&);

}  // namespace kelva::synthe

struct SynthesisInstance {
  public:
    // Creates an instance on the voice file: null on failure with error set
    // to -5 (memory, or a voice file without a usable voice type) or -10
    // (voice file missing or rejected). notation is what generation with
    // marks converts chunks with; without it every chunk's information is
    // withheld.
    static std::unique_ptr<SynthesisInstance> Create(
        std::string_view voiceFile, bool use16Bit, int& error,
        kelva::synthe::VoiceFileRegistry& registry = kelva::synthe::VoiceFileRegistry::Process(),
        kelva::synthe::PipelineFactory pipeline = nullptr,
        kelva::synthe::NotationFunctions notation = {});
    ~SynthesisInstance();

    int SampleBits() const { return sampleBits_; }
    kelva::synthe::VoiceDictionary& Voice() { return *voice_; }
    kelva::synthe::SynthesisSettings& Settings() { return *settings_; }
    kelva::synthe::GenerationState State() const { return state_; }

    // Starts (or restarts) plain generation; 0, -3, -5 or -12.
    int StartPlain(const char* text, int length);
    // Starts (or restarts) generation with marks; 0, -3, -5 or -12.
    int StartWithMarks(const char* text, int length, const LNG_DIVIDEDTEXT* pieces);
    // Hands out PCM of the generation in state; 1, 0, -3, -5 or -12.
    int Generate(kelva::synthe::GenerationState state, char* buffer, int size, int* written,
                 SYT_MARKINFO* info);
    // Ends the generation in state; 0 or -12.
    int Stop(kelva::synthe::GenerationState state);

    // Phrase insertion (the HMK_ exports; see qd7msy6.h for the codes).
    // A phrase generation runs apart from plain and marks generation: each
    // refuses to start (-12) while the other is in progress.
    int SetPhraseDictionary(const char* path);
    int CheckPhrase(int number, const char* text, int length);
    int StartPhrase(int number, const char* text, int length);
    int GeneratePhrase(char* buffer, int size, int* written);
    int StopPhrase();

    // The record the chunks of the current call report into (marks mode).
    SYT_MARKINFO& MarkInfo() { return markInfo_; }
    void SetInfoReady(bool ready) { infoReady_ = ready; }
    kelva::synthe::MarkList* Marks() { return marks_.get(); }
    // Where the next chunk's PCM starts, in bytes from the start of the text.
    uint64_t RunningOffset() const { return runningOffset_; }

  private:
    SynthesisInstance() = default;
    int CommonStart(const char* text, int length);
    // Hands out pending PCM and renders further chunks while there is
    // room: next plans a chunk into plan_ and returns 1, or 0 when there
    // are no more, or an error code. 1 while PCM remains, 0 at the end.
    int PullLoop(uint8_t* buffer, size_t size, size_t& filled,
                 const std::function<int(std::string_view&)>& next);
    int NextTextChunk(std::string_view& chunkText);
    int NextPhraseChunk();
    void DropText();
    void ReportChunk(std::string_view chunkText, uint64_t chunkBytes);

    int sampleBits_ = 16;
    std::unique_ptr<kelva::synthe::VoiceDictionary> voice_;
    std::unique_ptr<kelva::synthe::SynthesisSettings> settings_;
    std::unique_ptr<kelva::synthe::ChunkPipeline> pipeline_;
    std::unique_ptr<kelva::synthe::PcmBuffer> pcm_;
    std::unique_ptr<kelva::synthe::MarkList> marks_;
    kelva::synthe::ChunkPlan plan_;
    bool textPending_ = false;
    std::string text_;  // the phonetic string being spoken
    size_t readPosition_ = 0;
    kelva::synthe::GenerationState state_ = kelva::synthe::GenerationState::Idle;
    bool infoReady_ = false;
    SYT_MARKINFO markInfo_{};
    kelva::synthe::NotationFunctions notation_;
    kelva::synthe::PhraseDictionary phrases_;
    std::unique_ptr<kelva::synthe::PhraseChunker> phrase_;
    bool phraseDone_ = false;
    uint64_t runningOffset_ = 0;
};
