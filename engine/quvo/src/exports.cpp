// The exported functions: each turns the call into a call on the library's
// objects and every failure into its QUVO_ERROR. No logic lives here.
#include <cstdlib>
#include <exception>
#include <new>

#include "error_maps.h"
#include "language_engine.h"
#include "last_error.h"
#include "qd7mjt5.h"
#include "qd7mlg6.h"
#include "qd7msy6.h"
#include "qd7mts6.h"
#include "speech_instance.h"
#include "wave_formats.h"

using namespace kelva::quvo;

// C linkage keeps the plain function names that callers link against, and default visibility
// exports them even in a build that hides its symbols.
#define QUVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The failing step's code, or QUVO_ERR_MEMORY / QUVO_ERR_SYSTEM for an
// exception that escaped it.
template <typename F>
QUVO_ERROR Guard(F&& body) {
    // A C caller cannot handle a C++ exception, so none may leave an exported function; the two
    // handlers turn them into codes.
    try {
        // body has to record its error before it returns false, because the slot is read only
        // then. After a success an older error in the slot is ignored.
        return body() ? QUVO_OK : LastErrorSlot::get();
    } catch (const std::bad_alloc&) {
        // This code and the one below are returned without being stored in the slot; a caller that
        // needs them there must store them, as QUVO_createDX does.
        return QUVO_ERR_MEMORY;
    } catch (...) {
        return QUVO_ERR_SYSTEM;
    }
}

// An instance export: null handle -> QUVO_ERR_NOT_READY; otherwise body
// runs on the instance and a failure returns the thread's last error.
template <typename F>
QUVO_ERROR OnInstance(QUVO_HANDLE handle, F&& body) {
    // Checked before From, which needs a real handle. The code is returned directly and the last
    // error stays as it was.
    if (!handle) return QUVO_ERR_NOT_READY;
    return Guard([&] { return body(*SpeechInstance::From(handle)); });
}

// The phrase number passed along with ordinary text; QUVO_addHamekomiBuffer passes the caller's
// number in the same place.
constexpr int kNoPhrase = -1;
constexpr unsigned kHighestDivision = 3;
// The largest 16-bit value; 65535 is accepted and 65536 refused.
constexpr int kHighestFrequency = 0xFFFF;

QUVO_ERROR MapPhonemeResult(int code) {
    switch (code) {
        case PHONEME_CONV_OK:
            return QUVO_OK;
        case PHONEME_CONV_ERR_MEMORY:
            return QUVO_ERR_MEMORY;
        case PHONEME_CONV_ERR_ARGUMENT:
            return QUVO_ERR_ARGUMENT;
        default:
            // All bits set, which is -1 as an unsigned code, for a result that has no case here.
            return 0xFFFFFFFFu;
    }
}

}  // namespace

// Instances.

QUVO_EXPORT QUVO_ERROR QUVO_createDX(QUVO_HANDLE* handle, QUVO_CREATEPARAMDX* param) {
    if (!handle || !param) return QUVO_ERR_ARGUMENT;
    // Declared outside the guarded body, so an instance whose create fails or throws can still be
    // deleted below.
    SpeechInstance* instance = nullptr;
    QUVO_ERROR code = Guard([&] {
        // nothrow covers only the memory. If the constructor throws, the language frees the memory
        // again, instance stays null and Guard supplies the code.
        instance = new (std::nothrow) SpeechInstance;
        if (!instance) return Fail(QUVO_ERR_MEMORY);
        return instance->create(param);
    });
    // *handle is not written on failure, so the caller never gets a handle to a deleted instance.
    // Deleting a null instance does nothing.
    if (code != QUVO_OK) {
        delete instance;
        // Set after the delete, so nothing done in the destructor can leave another code in the
        // slot. It also stores the codes that Guard returns for exceptions.
        LastErrorSlot::set(code);
        return code;
    }
    *handle = instance->handle();
    return QUVO_OK;
}

QUVO_EXPORT QUVO_ERROR QUVO_create(QUVO_HANDLE* handle, QUVO_CREATEPARAM* param) {
    if (!handle || !param) return QUVO_ERR_ARGUMENT;
    // Zeroed first, so fields of the longer structure that the shorter one lacks reach create as 0
    // or null. dx lives only for this call, and a pointer to it must not be kept.
    QUVO_CREATEPARAMDX dx{};
    dx.initFlags = param->initFlags;
    dx.kind = param->kind;
    dx.languageDictionary = param->languageDictionary;
    // Only the pointers are copied; the path strings still belong to the caller.
    for (int i = 0; i < 15; ++i) dx.userDictionaries[i] = param->userDictionaries[i];
    dx.acousticFlags = param->acousticFlags;
    dx.voiceDictionary = param->voiceDictionary;
    dx.format = param->format;
    dx.target = param->target;
    dx.userValue = param->userValue;
    dx.notifyMode = param->notifyMode;
    return QUVO_createDX(handle, &dx);
}

QUVO_EXPORT QUVO_ERROR QUVO_delete(QUVO_HANDLE handle) {
    if (!handle) return QUVO_ERR_NOT_READY;
    SpeechInstance* instance = SpeechInstance::From(handle);
    // close comes first because its result decides whether the instance may be freed at all.
    QUVO_ERROR code = Guard([&] { return instance->close(); });
    // An instance whose worker is still inside it (a delete from its own
    // callback, or a worker that would not end) cannot be freed.
    if (code == QUVO_ERR_BUSY || instance->abandoned()) return code;
    // Any other failure of close still frees the instance, so the handle is dead even though an
    // error is returned. After QUVO_ERR_BUSY it stays valid.
    delete instance;
    return code;
}

QUVO_EXPORT QUVO_ERROR QUVO_getInstance(QUVO_HANDLE handle, int* userValue) {
    if (!handle) return QUVO_ERR_NOT_READY;
    if (!userValue) return QUVO_ERR_ARGUMENT;
    *userValue = SpeechInstance::From(handle)->userValue();
    return QUVO_OK;
}

QUVO_EXPORT QUVO_ERROR QUVO_getDictStatus(QUVO_HANDLE handle, QUVO_DICTSTATUS* status,
                                          unsigned size) {
    if (!handle) return QUVO_ERR_NOT_READY;
    // size is the caller's own idea of the structure. A smaller one is refused before anything is
    // written; a larger one is accepted, and the instance is given only the pointer.
    if (!status || size < sizeof(QUVO_DICTSTATUS)) return QUVO_ERR_ARGUMENT;
    return OnInstance(handle, [&](SpeechInstance& i) { return i.getDictStatus(status); });
}

QUVO_EXPORT unsigned QUVO_getVersion(void) {
    return QUVO_VERSION;
}

// Queues and control.

QUVO_EXPORT QUVO_ERROR QUVO_addTextBuffer(QUVO_HANDLE handle, unsigned id,
                                          const QUVO_TEXTBUFFER* text) {
    return OnInstance(handle, [&](SpeechInstance& i) { return i.addText(id, text, kNoPhrase); });
}

QUVO_EXPORT QUVO_ERROR QUVO_addHamekomiBuffer(QUVO_HANDLE handle, unsigned id, int phrase,
                                              const QUVO_TEXTBUFFER* text) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // Slots have to be phonetic text already; plain text is refused here, before it reaches
        // the queue.
        if (!text || !(text->flags & QUVO_TEXT_PHONETIC)) return Fail(QUVO_ERR_ARGUMENT);
        // The caller's structure is const, so the change below is made on a copy. The copy shares
        // the text pointer.
        QUVO_TEXTBUFFER slots = *text;
        // An empty slot text in memory is allowed. A null pointer or a length of 0 becomes one
        // zero byte with length 1, so addText gets a real pointer and a length above 0.
        if ((slots.flags & QUVO_TEXT_IN_MEMORY) && (!slots.text || slots.length == 0)) {
            // Static, so the pointer stays valid after this function returns, while slots itself
            // does not.
            static const char kEmpty[1] = {'\0'};
            slots.text = kEmpty;
            slots.length = 1;
        }
        return i.addText(id, &slots, phrase);
    });
}

QUVO_EXPORT QUVO_ERROR QUVO_addWaveBuffer(QUVO_HANDLE handle, QUVO_WAVEBUFFER* buffer) {
    return OnInstance(handle, [&](SpeechInstance& i) { return i.addWaveBuffer(buffer); });
}

QUVO_EXPORT QUVO_ERROR QUVO_removeWaveBuffer(QUVO_HANDLE handle, QUVO_WAVEBUFFER** buffer) {
    if (!handle) return QUVO_ERR_NOT_READY;
    // *buffer receives whatever pointer the instance returns, and the result is QUVO_OK whichever
    // pointer that is.
    if (!buffer) return QUVO_ERR_ARGUMENT;
    *buffer = SpeechInstance::From(handle)->removeWaveBuffer();
    return QUVO_OK;
}

QUVO_EXPORT QUVO_ERROR QUVO_removeWaveBufferAll(QUVO_HANDLE handle) {
    if (!handle) return QUVO_ERR_NOT_READY;
    SpeechInstance::From(handle)->removeWaveBufferAll();
    return QUVO_OK;
}

QUVO_EXPORT QUVO_ERROR QUVO_reset(QUVO_HANDLE handle) {
    return OnInstance(handle, [](SpeechInstance& i) { return i.reset(); });
}
QUVO_EXPORT QUVO_ERROR QUVO_stop(QUVO_HANDLE handle) {
    return OnInstance(handle, [](SpeechInstance& i) { return i.stop(); });
}
QUVO_EXPORT QUVO_ERROR QUVO_pause(QUVO_HANDLE handle) {
    return OnInstance(handle, [](SpeechInstance& i) { return i.pause(); });
}
QUVO_EXPORT QUVO_ERROR QUVO_restart(QUVO_HANDLE handle) {
    return OnInstance(handle, [](SpeechInstance& i) { return i.restart(); });
}

// Conversions.

QUVO_EXPORT QUVO_ERROR QUVO_convertToPhoneticString(QUVO_HANDLE handle,
                                                    const QUVO_TEXTBUFFER* text,
                                                    QUVO_CONVERTRESULT* result, int* consumed) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // The same conversion as QUVO_PhonemeConvert, with division 0 and no place for a divided
        // text.
        return i.toPhonetic(text, result, consumed, 0, nullptr, nullptr);
    });
}

QUVO_EXPORT QUVO_ERROR QUVO_PhonemeConvert(QUVO_HANDLE handle, const QUVO_TEXTBUFFER* text,
                                           QUVO_CONVERTRESULT* result, int* consumed,
                                           LNG_DIVIDEDTEXT** divided, int division) {
    // Tested here as well as in OnInstance, so that a null handle is reported ahead of a bad
    // division.
    if (!handle) return QUVO_ERR_NOT_READY;
    // Accepts 0 to 3. The sign is tested first and the cast then compares like with like: -1 fails
    // the first test and 4 the second.
    if (division < 0 || static_cast<unsigned>(division) > kHighestDivision)
        return QUVO_ERR_ARGUMENT;
    // Cleared before the conversion, so a failed one leaves null and not an old pointer. The two
    // early returns above leave it untouched.
    if (divided) *divided = nullptr;
    return OnInstance(handle, [&](SpeechInstance& i) {
        return i.toPhonetic(text, result, consumed, static_cast<unsigned>(division), divided,
                            nullptr);
    });
}

// Needs no handle. The result is in the numbering of the language processing and must be mapped
// before it is returned.
QUVO_EXPORT QUVO_ERROR QUVO_DividedTextFree(LNG_DIVIDEDTEXT* divided) {
    return MapLngError(LNG_DividedTextFree(divided));
}

// Reading modes.

#define QUVO_LANGUAGE_MODE(Name, Method)                                                  \
    QUVO_EXPORT QUVO_ERROR QUVO_get##Name##Mode(QUVO_HANDLE handle, int* mode) {          \
        return OnInstance(handle,                                                         \
                          [&](SpeechInstance& i) { return i.language().get##Method(mode); }); \
    }                                                                                     \
    QUVO_EXPORT QUVO_ERROR QUVO_set##Name##Mode(QUVO_HANDLE handle, int mode) {           \
        return OnInstance(handle,                                                         \
                          [&](SpeechInstance& i) { return i.language().set##Method(mode); }); \
    }
// Expands to QUVO_getNumericMode and QUVO_setNumericMode, which call getNumeric and setNumeric on
// the instance's language engine. A further mode needs such a pair of methods there.
QUVO_LANGUAGE_MODE(Numeric, Numeric)
QUVO_LANGUAGE_MODE(Sign, Sign)
QUVO_LANGUAGE_MODE(Separate, Separate)
QUVO_LANGUAGE_MODE(TextCommand, TextCommand)
#undef QUVO_LANGUAGE_MODE

QUVO_EXPORT QUVO_ERROR QUVO_setAlphabetMode(QUVO_HANDLE handle, int) {
    // Only the handle is checked and the mode is not used. The getter below likewise leaves the
    // caller's int as it was.
    return handle ? QUVO_OK : QUVO_ERR_NOT_READY;
}
QUVO_EXPORT QUVO_ERROR QUVO_getAlphabetMode(QUVO_HANDLE handle, int*) {
    return handle ? QUVO_OK : QUVO_ERR_NOT_READY;
}

// User dictionaries and the lexicon.

QUVO_EXPORT QUVO_ERROR QUVO_changeUserLngDic(QUVO_HANDLE handle, int count, const char** paths,
                                             int* mask) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        return i.language().changeUserDic(count, paths, mask);
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_registWord(QUVO_HANDLE handle, uintptr_t dictionary,
                                       const QUVO_WORD* word) {
    return OnInstance(handle,
                      [&](SpeechInstance& i) { return i.language().registWord(dictionary, word); });
}
QUVO_EXPORT QUVO_ERROR QUVO_eraseWord(QUVO_HANDLE handle, uintptr_t dictionary,
                                      const QUVO_WORD* word) {
    return OnInstance(handle,
                      [&](SpeechInstance& i) { return i.language().eraseWord(dictionary, word); });
}
QUVO_EXPORT QUVO_ERROR QUVO_findWord(QUVO_HANDLE handle, uintptr_t dictionary,
                                     const QUVO_WORD* word, QUVO_WORDLIST** list, int* count) {
    // The list handed back is released with QUVO_freeWordList, which needs no handle.
    return OnInstance(handle, [&](SpeechInstance& i) {
        return i.language().findWord(dictionary, word, list, count);
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_LexiconAdd(QUVO_HANDLE handle, const QUVO_WORD* word) {
    return OnInstance(handle, [&](SpeechInstance& i) { return i.language().lexiconAdd(word); });
}
QUVO_EXPORT QUVO_ERROR QUVO_LexiconDel(QUVO_HANDLE handle, const QUVO_WORD* word) {
    return OnInstance(handle, [&](SpeechInstance& i) { return i.language().lexiconDel(word); });
}
QUVO_EXPORT QUVO_ERROR QUVO_LexiconFind(QUVO_HANDLE handle, const QUVO_WORD* word,
                                        QUVO_WORDLIST** list, int* count) {
    return OnInstance(handle,
                      [&](SpeechInstance& i) { return i.language().lexiconFind(word, list, count); });
}
// This and QUVO_LexiconFree end in the same static function, so a list from either search can go
// to either of them.
QUVO_EXPORT void QUVO_freeWordList(QUVO_WORDLIST* list) {
    LanguageEngine::FreeWordList(list);
}
QUVO_EXPORT void QUVO_LexiconFree(QUVO_WORDLIST* list) {
    LanguageEngine::FreeWordList(list);
}

// Voice parameters.

#define QUVO_VOICE_PARAMETER(Name)                                                        \
    QUVO_EXPORT QUVO_ERROR QUVO_get##Name(QUVO_HANDLE handle, int* value) {               \
        return OnInstance(handle,                                                         \
                          [&](SpeechInstance& i) { return i.synthesis().get##Name(value); }); \
    }                                                                                     \
    QUVO_EXPORT QUVO_ERROR QUVO_set##Name(QUVO_HANDLE handle, int value) {                \
        return OnInstance(handle,                                                         \
                          [&](SpeechInstance& i) { return i.synthesis().set##Name(value); }); \
    }
// Expands to QUVO_getVoiceType and QUVO_setVoiceType, which call the methods of the same name on
// the synthesis. The value is passed on as given, so limits are a matter for the setter there.
QUVO_VOICE_PARAMETER(VoiceType)
QUVO_VOICE_PARAMETER(Speed)
QUVO_VOICE_PARAMETER(SpeedRate)
QUVO_VOICE_PARAMETER(Pitch)
QUVO_VOICE_PARAMETER(Volume)
QUVO_VOICE_PARAMETER(Tone)
QUVO_VOICE_PARAMETER(Emphasis)
QUVO_VOICE_PARAMETER(Intonation)
#undef QUVO_VOICE_PARAMETER

QUVO_EXPORT QUVO_ERROR QUVO_getPitchByFrequency(QUVO_HANDLE handle, int* frequency, int source) {
    if (!handle) return QUVO_ERR_NOT_READY;
    // Handle first, then pointer: when both are null the caller sees QUVO_ERR_NOT_READY. The other
    // checked exports keep this order.
    if (!frequency) return QUVO_ERR_ARGUMENT;
    return OnInstance(handle, [&](SpeechInstance& i) {
        return i.synthesis().getPitchByFrequency(frequency, source);
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_setPitchByFrequency(QUVO_HANDLE handle, int frequency) {
    if (!handle) return QUVO_ERR_NOT_READY;
    // Refused before the synthesis is reached, and without storing the code as the last error.
    if (frequency < 0 || frequency > kHighestFrequency) return QUVO_ERR_ARGUMENT;
    return OnInstance(handle, [&](SpeechInstance& i) {
        return i.synthesis().setPitchByFrequency(frequency);
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_getPitchRange(QUVO_HANDLE handle, int* low, int* high) {
    if (!handle) return QUVO_ERR_NOT_READY;
    if (!low || !high) return QUVO_ERR_ARGUMENT;
    return OnInstance(handle,
                      [&](SpeechInstance& i) { return i.synthesis().getPitchRange(low, high); });
}
QUVO_EXPORT QUVO_ERROR QUVO_ModeGet(QUVO_HANDLE handle, int* mode) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // The synthesis has no mode to ask for until it is initialised; until then the answer is
        // 0. The null test below guards the write made here.
        if (i.synthesis().initialised()) return i.synthesis().modeGet(mode);
        if (!mode) return Fail(QUVO_ERR_ARGUMENT);
        *mode = 0;
        return true;
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_ModeSet(QUVO_HANDLE handle, int mode) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // Before initialisation the left side is true, so the call succeeds and modeSet is not
        // reached; the mode is not kept for later.
        return !i.synthesis().initialised() || i.synthesis().modeSet(mode);
    });
}

// Synchronous PCM generation.

QUVO_EXPORT QUVO_ERROR QUVO_generatePcmStart(QUVO_HANDLE handle, const char* text, int length) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // The 0 and the null start a run without marks, to be continued with QUVO_generatePcm and
        // ended with QUVO_generatePcmStop.
        return i.synthesis().generatePcmStart(text, length, 0, nullptr);
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_PcmGenerateStart(QUVO_HANDLE handle, const char* text, int length,
                                             LNG_DIVIDEDTEXT* marks) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // The 1 starts a run with marks, which belongs with QUVO_PcmGenerate and
        // QUVO_PcmGenerateStop; those pass true where the other pair passes false.
        return i.synthesis().generatePcmStart(text, length, 1, marks);
    });
}
QUVO_EXPORT QUVO_ERROR QUVO_generateHmkPcmStart(QUVO_HANDLE handle, int phrase, const char* slots,
                                                int length) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        return i.synthesis().generateHmkPcmStart(phrase, slots, length);
    });
}

namespace {
// 1 while more follows, 0 at the end, or the error.
QUVO_ERROR Generate(QUVO_HANDLE handle, bool withMarks, char* buffer, int size, int* written,
                    SYT_MARKINFO* marks) {
    // Starts at 0, so a step that succeeds without setting it reads as the end.
    int more = 0;
    QUVO_ERROR code = OnInstance(handle, [&](SpeechInstance& i) {
        return i.synthesis().generatePcmOf(withMarks, buffer, size, written, &more, marks);
    });
    // The result has two meanings: after a successful step it is more, not QUVO_OK as such. A
    // caller therefore loops while it gets 1 and must not take every nonzero value for a failure.
    return code != QUVO_OK ? code : static_cast<QUVO_ERROR>(more);
}
}  // namespace

QUVO_EXPORT QUVO_ERROR QUVO_generatePcm(QUVO_HANDLE handle, char* buffer, int size, int* written) {
    return Generate(handle, false, buffer, size, written, nullptr);
}
QUVO_EXPORT QUVO_ERROR QUVO_PcmGenerate(QUVO_HANDLE handle, char* buffer, int size, int* written,
                                        SYT_MARKINFO* marks) {
    return Generate(handle, true, buffer, size, written, marks);
}
QUVO_EXPORT QUVO_ERROR QUVO_generatePcmStop(QUVO_HANDLE handle) {
    // false has to match the flag that QUVO_generatePcm passes, as true does in the function below
    // for QUVO_PcmGenerate.
    return OnInstance(handle, [](SpeechInstance& i) { return i.synthesis().generatePcmStopOf(false); });
}
QUVO_EXPORT QUVO_ERROR QUVO_PcmGenerateStop(QUVO_HANDLE handle) {
    return OnInstance(handle, [](SpeechInstance& i) { return i.synthesis().generatePcmStopOf(true); });
}
QUVO_EXPORT void QUVO_PcmGenerateFree(SYT_MARKINFO* marks) {
    SYT_PcmGenerateFree(marks);
}
QUVO_EXPORT QUVO_ERROR QUVO_setPhraseDic(QUVO_HANDLE handle, const char* path) {
    return OnInstance(handle, [&](SpeechInstance& i) {
        // Queued texts can carry phrase numbers, so the dictionary is not changed while any are
        // waiting; the caller has to let the queue empty or clear it first.
        if (i.queuedTexts() > 0) return Fail(QUVO_ERR_BUSY);
        return i.synthesis().setPhraseDic(path);
    });
}

QUVO_EXPORT QUVO_ERROR QUVO_getWaveFormat(QUVO_HANDLE handle, WAVEFORMATEX** format) {
    return OnInstance(handle, [&](SpeechInstance& i) { return i.synthesis().getWaveFormat(format); });
}

// Phoneme notation.

QUVO_EXPORT QUVO_ERROR QUVO_PhonemeConvNV2JEITA(const char* phonetic, char** notation) {
    // Needs no instance. The converter has its own result codes, which MapPhonemeResult turns into
    // the library's.
    return MapPhonemeResult(PhonemeConvNV2JEITA(phonetic, notation));
}
QUVO_EXPORT QUVO_ERROR QUVO_PhonemeConvJEITA2NV(const char* notation, char** phonetic) {
    return MapPhonemeResult(PhonemeConvJEITA2NV(notation, phonetic));
}
// Unlike the two conversions, this returns the converter's own result without mapping it, hence
// the int.
QUVO_EXPORT int QUVO_PhonemeConvFree(char* text) {
    return PhonemeConvFree(text);
}

// Wave formats and voice dictionaries.

QUVO_EXPORT QUVO_ERROR QUVO_createWaveFormat(int formatTag, unsigned capability,
                                             WAVEFORMATEX** format) {
    if (!format) return QUVO_ERR_ARGUMENT;
    *format = nullptr;
    // *format is already null at this point, so the caller can tell from it that any later step
    // failed.
    return Guard([&] {
        // Filled on the stack first, so a refused tag or capability returns before anything is
        // allocated.
        WAVEFORMATEX made;
        if (!MakeWaveFormat(formatTag, capability, made)) return false;
        // Allocated with calloc because QUVO_freeWaveFormat releases it with free; the two have to
        // change together.
        auto* block = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
        if (!block) return Fail(QUVO_ERR_MEMORY);
        *block = made;
        *format = block;
        return true;
    });
}

// The caller owns the block from QUVO_createWaveFormat and returns it here. Null is accepted,
// since free ignores it.
QUVO_EXPORT void QUVO_freeWaveFormat(WAVEFORMATEX* format) {
    std::free(format);
}

QUVO_EXPORT QUVO_ERROR QUVO_getWaveDicInfo(const char* path, QUVO_WAVEDICINFO* info) {
    if (!path || !info) return QUVO_ERR_ARGUMENT;
    return Guard([&] { return ReadVoiceHeader(path, *info, nullptr); });
}

QUVO_EXPORT QUVO_ERROR QUVO_getWaveOutCaps(const char* path, int formatTag, int* voiceFlags,
                                           int* capability) {
    if (!path || !voiceFlags || !capability) return QUVO_ERR_ARGUMENT;
    return Guard([&] {
        // The lookup writes an unsigned value, so it goes through a local. *capability is set only
        // on success, while voiceFlags is passed straight through by reference.
        uint32_t caps = 0;
        if (!GetWaveOutCaps(path, formatTag, *voiceFlags, caps)) return false;
        *capability = static_cast<int>(caps);
        return true;
    });
}
