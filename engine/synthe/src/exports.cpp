// The library's exports: each turns the call into a call on the instance
// and every failure into its status code.
#include "qd7msy6.h"

#include <new>

#include "phonetic/phonetic_reader.h"
#include "qd7mjt5.h"
#include "synthesis_instance.h"

using namespace kelva::synthe;

// Gives the functions unmangled C names and keeps them visible even when the library is built with
// hidden symbols.
#define SYT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs a call on the instance behind a handle. A null handle gives SYT_ERR_PARAMETER without
// calling f, and any exception becomes SYT_ERR_SYNTHESIS, because none may cross into a C caller.
// Otherwise the result of f is returned unchanged, whether it is a status or a value.
template <typename F>
int Guard(SynthesisInstance* h, F&& f) {
    if (!h) return SYT_ERR_PARAMETER;
    try {
        return f(*h);
    } catch (...) {
        return SYT_ERR_SYNTHESIS;
    }
}

}  // namespace

// Creates an instance, or returns null with the reason in error. voiceFlags must be nonzero and
// both voiceFile and info non-null; if not, the call fails with SYT_ERR_PARAMETER before Create is
// tried.
SYT_EXPORT SynthesisInstance* SYT_syntheInit(const char* voiceFile, int voiceFlags, int use16Bit,
                                             int* error, const char* info) {
    int rc = SYT_ERR_PARAMETER;
    SynthesisInstance* result = nullptr;
    if (voiceFlags != 0 && info && voiceFile) {
        try {
            // The release hands ownership to the caller, who gives the instance back through
            // SYT_syntheEnd.
            result = SynthesisInstance::Create(voiceFile, use16Bit != 0, rc,
                                               VoiceFileRegistry::Process(), nullptr,
                                               {PhonemeConvNV2JEITA, PhonemeConvFree})
                         .release();
        } catch (...) {
            rc = SYT_ERR_SYNTHESIS;
        }
    }
    // The status is optional: a caller that passes no error pointer can still tell failure by the
    // null result.
    if (error) *error = result ? SYT_OK : rc;
    return result;
}

// Destroys the instance, so the handle must not be used in any later call, including a second end.
SYT_EXPORT SYT_ERROR SYT_syntheEnd(SynthesisInstance* handle) {
    if (!handle) return SYT_ERR_PARAMETER;
    delete handle;
    return SYT_OK;
}

// Begins plain generation. The matching generate and stop calls name GenerationState::Plain, which
// sets this family apart from the one with marks.
SYT_EXPORT SYT_ERROR SYT_generatePcmStart(SynthesisInstance* handle, const char* text, int length) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.StartPlain(text, length); });
}

SYT_EXPORT SYT_ERROR SYT_generatePcm(SynthesisInstance* handle, char* buffer, int size,
                                     int* written) {
    // Guard returns early on a null handle and Generate never runs, so the count is cleared here;
    // a caller that ignores the status then sees zero bytes.
    if (!handle && written) *written = 0;
    return Guard(handle, [&](SynthesisInstance& s) {
        return s.Generate(GenerationState::Plain, buffer, size, written, nullptr);
    });
}

SYT_EXPORT SYT_ERROR SYT_generatePcmStop(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Stop(GenerationState::Plain); });
}

// Begins generation with marks; its PCM is drawn and stopped by the calls below that pass
// GenerationState::WithMarks.
SYT_EXPORT SYT_ERROR SYT_PcmGenerateStart(SynthesisInstance* handle, const char* text, int length,
                                          LNG_DIVIDEDTEXT* pieces) {
    return Guard(handle,
                 [&](SynthesisInstance& s) { return s.StartWithMarks(text, length, pieces); });
}

// Works as SYT_generatePcm does but also passes info on for the marks, where the plain call passes
// null.
SYT_EXPORT SYT_ERROR SYT_PcmGenerate(SynthesisInstance* handle, char* buffer, int size,
                                     int* written, SYT_MARKINFO* info) {
    if (!handle && written) *written = 0;
    return Guard(handle, [&](SynthesisInstance& s) {
        return s.Generate(GenerationState::WithMarks, buffer, size, written, info);
    });
}

SYT_EXPORT SYT_ERROR SYT_PcmGenerateStop(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Stop(GenerationState::WithMarks); });
}

// Needs no handle, so mark data can be released independently of an instance; null is ignored.
SYT_EXPORT void SYT_PcmGenerateFree(SYT_MARKINFO* info) {
    if (info) FreeMarkInfo(*info);
}

// Finds the first paragraph and returns the position just after it, with its length in bytes. A
// length of 12 gives text + 12, from which the caller can continue with size reduced by 12. Null
// means a bad argument or no paragraph, and the length is then 0 if its pointer was given.
SYT_EXPORT const char* SYT_getParagraph(const char* text, unsigned* length, unsigned size) {
    if (length) *length = 0;
    if (!text || !length || size == 0) return nullptr;
    // The view takes size as it stands and looks for no terminator, so text must have that many
    // readable bytes.
    size_t n = ParagraphLength(std::string_view(text, size));
    if (n == 0) return nullptr;
    *length = static_cast<unsigned>(n);
    return text + n;
}

SYT_EXPORT SYT_ERROR HMK_setPhraseDic(SynthesisInstance* handle, const char* path) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.SetPhraseDictionary(path); });
}

// Takes the same phrase number and slot text as HMK_generatePcmStart, so a caller can test them
// without starting generation.
SYT_EXPORT SYT_ERROR HMK_checkParam(SynthesisInstance* handle, int phrase, const char* text,
                                    int length) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.CheckPhrase(phrase, text, length); });
}

SYT_EXPORT SYT_ERROR HMK_generatePcmStart(SynthesisInstance* handle, int phrase, const char* text,
                                          int length) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.StartPhrase(phrase, text, length); });
}

// Phrase generation has its own methods on the instance, so no GenerationState is passed; as in
// the other families, the count is cleared for a null handle.
SYT_EXPORT SYT_ERROR HMK_generatePcm(SynthesisInstance* handle, char* buffer, int size,
                                     int* written) {
    if (!handle && written) *written = 0;
    return Guard(handle,
                 [&](SynthesisInstance& s) { return s.GeneratePhrase(buffer, size, written); });
}

SYT_EXPORT SYT_ERROR HMK_generatePcmStop(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.StopPhrase(); });
}

// Like the other setters below, this returns whatever status the settings give for the value.
SYT_EXPORT SYT_ERROR SYT_ModeSet(SynthesisInstance* handle, int mode) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetMode(mode); });
}

SYT_EXPORT SYT_ERROR SYT_ModeGet(SynthesisInstance* handle, int* mode) {
    // The pointer is tested before Guard, since the lambda writes through it. A null pointer or
    // handle gives SYT_ERR_PARAMETER, and the target is written only on success.
    if (!mode) return SYT_ERR_PARAMETER;
    return Guard(handle, [&](SynthesisInstance& s) {
        *mode = s.Settings().Mode();
        return SYT_OK;
    });
}

SYT_EXPORT SYT_ERROR SYT_setVoiceType(SynthesisInstance* handle, int type) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetVoiceType(type); });
}

// The value comes back as the return value, so a null handle's SYT_ERR_PARAMETER arrives by the
// same route as a voice type. The other getters without an output pointer behave alike.
SYT_EXPORT int SYT_getVoiceType(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().VoiceType(); });
}

SYT_EXPORT SYT_ERROR SYT_PitchSet(SynthesisInstance* handle, int pitch) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetPitch(pitch); });
}

SYT_EXPORT SYT_ERROR SYT_PitchGet(SynthesisInstance* handle, int* pitch) {
    if (!pitch) return SYT_ERR_PARAMETER;
    return Guard(handle, [&](SynthesisInstance& s) {
        *pitch = s.Settings().Pitch();
        return SYT_OK;
    });
}

SYT_EXPORT SYT_ERROR SYT_SpeedSet(SynthesisInstance* handle, int speed) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetSpeed(speed); });
}

SYT_EXPORT SYT_ERROR SYT_SpeedGet(SynthesisInstance* handle, int* speed) {
    if (!speed) return SYT_ERR_PARAMETER;
    return Guard(handle, [&](SynthesisInstance& s) {
        *speed = s.Settings().Speed();
        return SYT_OK;
    });
}

SYT_EXPORT SYT_ERROR SYT_setSpeedRate(SynthesisInstance* handle, int rate) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetSpeedRate(rate); });
}

// Returns the rate itself, unlike SYT_SpeedGet, which writes the speed through a pointer and
// returns a status.
SYT_EXPORT int SYT_getSpeedRate(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SpeedRate(); });
}

SYT_EXPORT SYT_ERROR SYT_EmphasisSet(SynthesisInstance* handle, int emphasis) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetEmphasis(emphasis); });
}

SYT_EXPORT int SYT_EmphasisGet(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().Emphasis(); });
}

SYT_EXPORT SYT_ERROR SYT_setIntonation(SynthesisInstance* handle, int intonation) {
    return Guard(handle,
                 [&](SynthesisInstance& s) { return s.Settings().SetIntonation(intonation); });
}

SYT_EXPORT int SYT_getIntonation(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().Intonation(); });
}

SYT_EXPORT SYT_ERROR SYT_setVolume(SynthesisInstance* handle, int volume) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetVolume(volume); });
}

SYT_EXPORT int SYT_getVolume(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().Volume(); });
}

SYT_EXPORT SYT_ERROR SYT_setTone(SynthesisInstance* handle, int tone) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().SetTone(tone); });
}

SYT_EXPORT int SYT_getTone(SynthesisInstance* handle) {
    return Guard(handle, [&](SynthesisInstance& s) { return s.Settings().Tone(); });
}

// The rate comes from the loaded voice rather than the settings, and has no setter here.
SYT_EXPORT SYT_ERROR SYT_getSampleFreq(SynthesisInstance* handle, int* rate) {
    if (!rate) return SYT_ERR_PARAMETER;
    return Guard(handle, [&](SynthesisInstance& s) {
        *rate = static_cast<int>(s.Voice().SampleRate());
        return SYT_OK;
    });
}
