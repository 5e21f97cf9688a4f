/*
 * Runs one voice's speech generation as a pull model: a start call stores the text or phrase, and
 * generate calls fill the caller's buffer. PullLoop serves both kinds, handing out waiting PCM
 * first and then planning and rendering one chunk at a time through the pipeline. Text, with or
 * without marks, is tracked by state_, while a phrase is current when phrase_ is set and state_ is
 * idle; the two exclude each other. They share the plan, the PCM buffer and the settings, so a
 * change of source must empty the first two.
 */
#include "synthesis_instance.h"

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

using namespace kelva::synthe;

namespace {

std::unique_ptr<ChunkPipeline> DefaultPipeline(const VoiceDictionary& voice) {
    return std::make_unique<UnitChunkPipeline>(voice);
}

}  // namespace

// Returns null with the reason in error when a step fails. A voice file fault has its own code;
// running out of memory or failing to build the rest gives the general synthesis error.
std::unique_ptr<SynthesisInstance> SynthesisInstance::Create(std::string_view voiceFile,
                                                             bool use16Bit, int& error,
                                                             VoiceFileRegistry& registry,
                                                             PipelineFactory pipeline,
                                                             NotationFunctions notation) {
    std::unique_ptr<SynthesisInstance> self;
    try {
        self.reset(new SynthesisInstance());
    } catch (const std::bad_alloc&) {
        error = SYT_ERR_SYNTHESIS;
        return nullptr;
    }
    // Anything built so far goes with self when a step fails.
    try {
        self->voice_ = std::make_unique<VoiceDictionary>(voiceFile, registry);
    } catch (const VoiceFileError&) {
        error = SYT_ERR_VOICE_FILE;
        return nullptr;
    } catch (const std::bad_alloc&) {
        error = SYT_ERR_SYNTHESIS;
        return nullptr;
    }
    try {
        self->sampleBits_ = use16Bit ? 16 : 8;
        self->notation_ = notation;
        // The voice must exist by now: the settings take their start values from it, and the
        // pipeline is built on a reference to it.
        self->settings_ = std::make_unique<SynthesisSettings>(self->voice_->VoiceBits());
        self->pipeline_ = (pipeline ? pipeline : DefaultPipeline)(*self->voice_);
        self->pcm_ = std::make_unique<PcmBuffer>(self->sampleBits_);
        // A factory may return null; throwing sends that case through the same error path.
        if (!self->pipeline_) throw std::runtime_error("no pipeline");
    } catch (const std::exception&) {
        error = SYT_ERR_SYNTHESIS;
        return nullptr;
    }
    error = SYT_OK;
    return self;
}

SynthesisInstance::~SynthesisInstance() {
    FreeMarkInfo(markInfo_);
}

// Empties everything that belongs to the current text but leaves state_ and the marks to the
// caller.
void SynthesisInstance::DropText() {
    text_.clear();
    text_.shrink_to_fit();
    readPosition_ = 0;
    textPending_ = false;
    plan_ = ChunkPlan();
    pcm_->Clear();
}

// Checks come first, so that a start that fails leaves the generation in
// progress as it was.
int SynthesisInstance::CommonStart(const char* text, int length) {
    // Length 0 means that the text ends at its terminating zero.
    size_t n = length == 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (n == 0) return SYT_ERR_PARAMETER;
    std::string copy;
    try {
        copy.assign(text, n);
    } catch (const std::bad_alloc&) {
        return SYT_ERR_SYNTHESIS;
    }
    DropText();  // a restart never plays the previous text's PCM
    text_ = std::move(copy);
    textPending_ = true;
    return SYT_OK;
}

int SynthesisInstance::StartPlain(const char* text, int length) {
    if (!text || length < 0) return SYT_ERR_PARAMETER;
    // A plain text may be restarted while it runs; only a text with marks or a current phrase
    // blocks it.
    if (state_ == GenerationState::WithMarks || phrase_) return SYT_ERR_STATE;
    if (length == 0 && text[0] == '\0') return SYT_ERR_PARAMETER;
    int rc = CommonStart(text, length);
    if (rc == SYT_OK) state_ = GenerationState::Plain;
    return rc;
}

int SynthesisInstance::StartWithMarks(const char* text, int length, const LNG_DIVIDEDTEXT* pieces) {
    if (!text || length < 0) return SYT_ERR_PARAMETER;
    if (state_ == GenerationState::Plain || phrase_) return SYT_ERR_STATE;
    if (length == 0 && text[0] == '\0') return SYT_ERR_PARAMETER;
    std::unique_ptr<MarkList> marks;
    try {
        // Built before CommonStart and kept aside, so that a failure here leaves the running
        // generation with its own marks.
        marks = std::make_unique<MarkList>(pieces);
    } catch (const std::exception&) {
        return SYT_ERR_SYNTHESIS;
    }
    int rc = CommonStart(text, length);
    if (rc != SYT_OK) return rc;
    marks_ = std::move(marks);
    // Byte positions are reported from the start of the new text.
    runningOffset_ = 0;
    state_ = GenerationState::WithMarks;
    infoReady_ = false;
    FreeMarkInfo(markInfo_);
    return SYT_OK;
}

int SynthesisInstance::Stop(GenerationState state) {
    if (state_ != state) return SYT_ERR_STATE;
    DropText();
    if (state == GenerationState::WithMarks) marks_.reset();
    state_ = GenerationState::Idle;
    return SYT_OK;
}

// next returns 1 with a chunk in plan_, 0 at the end or an error code. filled counts the bytes
// written even when an error is returned, so the caller can still use them.
int SynthesisInstance::PullLoop(uint8_t* buffer, size_t size, size_t& filled,
                                const std::function<int(std::string_view&)>& next) {
    filled += pcm_->Take(buffer + filled, size - filled);
    if (pcm_->Pending() > 0) return SYT_MORE;
    while (true) {
        // The buffer came out exactly full. The source counts as unfinished until a request for a
        // chunk has failed, so a call after this reply may find nothing left to write.
        if (filled == size) return (phrase_ ? !phraseDone_ : textPending_) ? SYT_MORE : SYT_OK;
        std::string_view chunkText;
        int planned = next(chunkText);
        if (planned <= 0) return planned;
        bool rendered = false;
        try {
            rendered = pipeline_->Render(plan_, *pcm_);
        } catch (const std::exception&) {
        }
        if (!rendered) {
            // PCM of a half-rendered chunk must not reach the next call.
            pcm_->Clear();
            return SYT_ERR_SYNTHESIS;
        }
        // The buffer was drained before the chunk: what is pending is the
        // chunk's PCM.
        if (state_ == GenerationState::WithMarks) ReportChunk(chunkText, pcm_->Pending());
        filled += pcm_->Take(buffer + filled, size - filled);
        if (pcm_->Pending() > 0) return SYT_MORE;
    }
}

// The view handed back points into text_, so it holds only until the text is dropped or replaced.
int SynthesisInstance::NextTextChunk(std::string_view& chunkText) {
    if (!textPending_) return 0;
    std::string_view rest = std::string_view(text_).substr(readPosition_);
    bool planned = false;
    try {
        planned = pipeline_->PlanNextChunk(rest, *settings_, plan_);
    } catch (const std::bad_alloc&) {
        // Running out of memory while planning ends the text.
    }
    if (!planned) {
        textPending_ = false;
        return 0;
    }
    // The read position passes the chunk before it is rendered: a chunk
    // that fails to render is lost, and the next call goes on after it.
    chunkText = rest.substr(0, plan_.chunk.consumed);
    // Uses the length of the cut piece, not consumed itself: substr stops at the end of the text,
    // so the position cannot pass it and the substr above cannot throw.
    readPosition_ += chunkText.size();
    return 1;
}

// The end is remembered in phraseDone_, so later calls do not ask the chunker again. Its other
// non-zero codes go to the caller as they are.
int SynthesisInstance::NextPhraseChunk() {
    if (phraseDone_) return 0;
    PhraseChunk chunk;
    int rc = phrase_->Next(chunk);
    if (rc == phrase_result::kFinished) {
        phraseDone_ = true;
        return 0;
    }
    if (rc != 0) return rc;
    if (!pipeline_->PlanItems(std::move(chunk.items), phrase_->Prosody(chunk), *settings_, plan_))
        return SYT_ERR_SYNTHESIS;
    return 1;
}

// A chunk whose information cannot be reported still moves the marks of
// the chunks after it by its real length.
void SynthesisInstance::ReportChunk(std::string_view chunkText, uint64_t chunkBytes) {
    ChunkPcm pcm{runningOffset_, chunkBytes, pcm_->BytesPerSample()};
    if (ReportPhonemePositions(chunkText, plan_.durations, notation_, pcm, marks_.get(), markInfo_))
        infoReady_ = true;
    runningOffset_ += chunkBytes;
}

// With marks, a call may render several chunks, and markInfo_ gathers their reports until the end
// of the call.
int SynthesisInstance::Generate(GenerationState state, char* buffer, int size, int* written,
                                SYT_MARKINFO* info) {
    if (written) *written = 0;
    if (state_ != state) return SYT_ERR_STATE;
    if (size < 0 || (!buffer && size > 0)) return SYT_ERR_PARAMETER;
    if (state == GenerationState::WithMarks) {
        // What the caller was not handed last time is freed, not leaked.
        infoReady_ = false;
        FreeMarkInfo(markInfo_);
    }
    size_t filled = 0;
    int rc = PullLoop(reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(size), filled,
                      [this](std::string_view& chunkText) { return NextTextChunk(chunkText); });
    if (written) *written = static_cast<int>(filled);
    if (state == GenerationState::WithMarks && rc >= 0 && infoReady_ && info) {
        *info = markInfo_;
        // The caller owns the information now. Clearing our copy keeps the next call or the
        // destructor from freeing it a second time.
        std::memset(&markInfo_, 0, sizeof markInfo_);
        infoReady_ = false;
    }
    return rc;
}

int SynthesisInstance::SetPhraseDictionary(const char* path) {
    if (!path) return SYT_ERR_PARAMETER;
    return LoadPhraseFile(path, phrases_);
}

// Voice commands of the slot texts would change the settings: a check
// reads them on a copy.
int SynthesisInstance::CheckPhrase(int number, const char* text, int length) {
    if (!text || length < 0) return SYT_ERR_PARAMETER;
    if (phrases_.Empty()) return HMK_ERR_NO_TABLE;
    const PhraseEntry* entry = phrases_.Find(static_cast<uint32_t>(number));
    if (!entry) return HMK_ERR_UNKNOWN_PHRASE;
    size_t n = length == 0 ? std::strlen(text) : static_cast<size_t>(length);
    return CheckSlotTexts(*entry, std::string_view(text, n));
}

// Unlike a text start, this gives up a phrase in progress before the new one is built, so a
// failure leaves no phrase at all. An empty text is let through to the chunker.
int SynthesisInstance::StartPhrase(int number, const char* text, int length) {
    if (phrases_.Empty()) return HMK_ERR_NO_TABLE;
    const PhraseEntry* entry = phrases_.Find(static_cast<uint32_t>(number));
    if (!entry) return HMK_ERR_UNKNOWN_PHRASE;
    if (!text || length < 0) return SYT_ERR_PARAMETER;
    if (state_ != GenerationState::Idle) return SYT_ERR_STATE;
    size_t n = length == 0 ? std::strlen(text) : static_cast<size_t>(length);
    StopPhrase();
    DropText();
    // The phrase becomes current only once its first chunk is made.
    int rc = SYT_ERR_SYNTHESIS;
    try {
        phrase_ = std::make_unique<PhraseChunker>(*entry, std::string_view(text, n), *settings_);
        phraseDone_ = false;
        // The first chunk is made here, so that faults in the slot texts show at the start and its
        // PCM waits for GeneratePhrase.
        rc = NextPhraseChunk();
        if (rc == 1) {
            rc = pipeline_->Render(plan_, *pcm_) ? SYT_OK : SYT_ERR_SYNTHESIS;
        } else if (rc == 0) {
            // A phrase without a single chunk is reported as finished and not as started.
            rc = phrase_result::kFinished;
        }
    } catch (const std::exception&) {
        rc = SYT_ERR_SYNTHESIS;
    }
    if (rc != SYT_OK) StopPhrase();
    return rc;
}

// Stricter than Generate: the buffer, a positive size and written are all required.
int SynthesisInstance::GeneratePhrase(char* buffer, int size, int* written) {
    if (written) *written = 0;
    if (!phrase_) return SYT_ERR_NO_PHRASE;
    if (!buffer || size <= 0 || !written) return SYT_ERR_PARAMETER;
    size_t filled = 0;
    int rc = PullLoop(reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(size), filled,
                      [this](std::string_view&) { return NextPhraseChunk(); });
    *written = static_cast<int>(filled);
    return rc;
}

int SynthesisInstance::StopPhrase() {
    // Only a current phrase owns the PCM; without one, the waiting PCM of a text is left alone.
    if (phrase_) pcm_->Clear();
    phrase_.reset();
    plan_ = ChunkPlan();
    phraseDone_ = false;
    return SYT_OK;
}
