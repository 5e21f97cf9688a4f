// The exported functions: each turns the call into a call on the library's
// objects and every failure into its QUVO_ERROR. No logic lives here.
#include <cstdlib>
#include <exception>
#include <new>

#include "last_error.h"
#include "qd7mts6.h"
#include "wave_formats.h"

using namespace kelva::quvo;

#define QUVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The failing step's code, or QUVO_ERR_MEMORY / QUVO_ERR_SYSTEM for an
// exception that escaped it.
template <typename F>
QUVO_ERROR Guard(F&& body) {
    try {
        return body() ? QUVO_OK : LastErrorSlot::get();
    } catch (const std::bad_alloc&) {
        return QUVO_ERR_MEMORY;
    } catch (...) {
        return QUVO_ERR_SYSTEM;
    }
}

}  // namespace

QUVO_EXPORT QUVO_ERROR QUVO_createWaveFormat(int formatTag, unsigned capability,
                                             WAVEFORMATEX** format) {
    if (!format) return QUVO_ERR_ARGUMENT;
    *format = nullptr;
    return Guard([&] {
        WAVEFORMATEX made;
        if (!MakeWaveFormat(formatTag, capability, made)) return false;
        auto* block = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
        if (!block) return Fail(QUVO_ERR_MEMORY);
        *block = made;
        *format = block;
        return true;
    });
}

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
        uint32_t caps = 0;
        if (!GetWaveOutCaps(path, formatTag, *voiceFlags, caps)) return false;
        *capability = static_cast<int>(caps);
        return true;
    });
}
