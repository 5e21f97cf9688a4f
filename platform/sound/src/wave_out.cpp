/*
 * Carries the wave-out calls to whichever backend plays the sound. An open checks the format,
 * picks a backend and files the new device in a shared table under a number, which the caller
 * holds as its handle and later calls look up. The header's flags and the device's count of
 * pending buffers record what is on loan: a write sets them, Done takes them back and posts the
 * notice, and a close is refused until the count is zero. One mutex guards the table and the
 * settings, and is let go before a device plays or resets and before the fallback handler runs.
 */
#include "platform/wave_out.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "wave_device.h"

namespace kelva::platform {

using sound::WaveDevice;

namespace {

struct State {
    std::mutex mu;
    WaveOutBackend backend = WaveOutBackend::Default;
    // Keyed by the handle's number. A handle is never followed as a pointer, so one that is closed
    // or null is simply not found.
    std::map<uintptr_t, std::unique_ptr<WaveDevice>> devices;
    uintptr_t next = 1;  // handles are never reused
    std::function<void(const std::string&)> fallbackHandler;
    bool fallbackTold = false;
};

State& St() {
    // Never deleted, so it can still be used while static objects are destroyed at exit.
    static State* state = new State;
    return *state;
}

thread_local std::string tLastOpenFailure;

// The pointer is used after the lock is let go. That relies on each device being used from one
// thread: a WaveOutClose elsewhere could delete it meanwhile.
WaveDevice* Find(HWAVEOUT device) {
    State& s = St();
    std::lock_guard lk(s.mu);
    auto it = s.devices.find(reinterpret_cast<uintptr_t>(device));
    return it == s.devices.end() ? nullptr : it->second.get();
}

// The backend of the next open, and whether the null device may stand in.
WaveOutBackend Resolve(bool& mayFallBack) {
    State& s = St();
    WaveOutBackend chosen;
    {
        // The lock covers just the copy, because SetWaveOutBackend below takes the same mutex and
        // would deadlock.
        std::lock_guard lk(s.mu);
        chosen = s.backend;
    }
    mayFallBack = false;
    if (chosen != WaveOutBackend::Default) return chosen;
    const char* env = std::getenv("KELVA_WAVE_OUT");
    if (env && std::strcmp(env, "alsa") == 0) return WaveOutBackend::Alsa;
    if (env && std::strcmp(env, "null") == 0) return WaveOutBackend::Null;
    if (env && std::strncmp(env, "wav:", 4) == 0 && env[4]) {
        // Stored as the chosen backend, so that later opens return above and go on appending to
        // the same file instead of starting it anew.
        SetWaveOutBackend(WaveOutBackend::WavFile, env + 4);
        return WaveOutBackend::WavFile;
    }
    mayFallBack = true;
    return WaveOutBackend::Alsa;
}

void TellFallback(const std::string& why) {
    State& s = St();
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lk(s.mu);
        if (s.fallbackTold) return;
        s.fallbackTold = true;
        // Copied to be called without the lock, so a handler may itself call functions that take
        // it.
        handler = s.fallbackHandler;
    }
    if (handler) {
        handler(why);
    } else {
        std::fprintf(stderr, "No sound can be played (%s); speech goes on silently.\n",
                     why.c_str());
    }
}

}  // namespace

namespace sound {

// The flag and the count change before the notice is posted, since its receiver may write the
// header again or close the device at once. WHDR_PREPARED stays set, so a buffer can be written
// again without preparing it.
void WaveDevice::Done(WAVEHDR* header) {
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    --pending_;
    PostMessage(window_, MM_WOM_DONE, reinterpret_cast<WPARAM>(handle_),
                reinterpret_cast<LPARAM>(header));
}

// Zero doubles as the refusal in WaveOutOpen, so the null device never divides by it. 8000 Hz,
// 16-bit mono gives 16000; the largest result, 768000, fits easily.
uint32_t BytesPerSecond(const WAVEFORMATEX& format) {
    const bool linear = format.wFormatTag == WAVE_FORMAT_PCM &&
                        (format.wBitsPerSample == 8 || format.wBitsPerSample == 16);
    const bool muLaw = format.wFormatTag == WAVE_FORMAT_MULAW && format.wBitsPerSample == 8;
    if (!(linear || muLaw) || format.nChannels < 1 || format.nChannels > 2 ||
        format.nSamplesPerSec < 1000 || format.nSamplesPerSec > 192000)
        return 0;
    return format.nSamplesPerSec * format.nChannels * (format.wBitsPerSample / 8u);
}

}  // namespace sound

void SetWaveOutBackend(WaveOutBackend backend, const std::string& wavPath) {
    State& s = St();
    {
        std::lock_guard lk(s.mu);
        s.backend = backend;
    }
    // This begins a new collection: sound gathered earlier and not yet put in place by
    // FinishWaveOutFile is dropped.
    if (backend == WaveOutBackend::WavFile) sound::StartWavFile(wavPath);
}

bool FinishWaveOutFile(std::string& error) {
    return sound::FinishWavFile(error);
}

void SetWaveOutFallbackHandler(std::function<void(const std::string& why)> handler) {
    State& s = St();
    std::lock_guard lk(s.mu);
    s.fallbackHandler = std::move(handler);
}

MMRESULT WaveOutOpen(HWAVEOUT* device, const WAVEFORMATEX* format, HWND window) {
    tLastOpenFailure.clear();
    if (!device || !format) return MMSYSERR_INVALPARAM;
    *device = nullptr;
    if (!IsWindow(window)) return MMSYSERR_INVALPARAM;
    if (!sound::BytesPerSecond(*format)) {
        tLastOpenFailure = "the format is not 8- or 16-bit PCM or mu-law in one or two channels";
        return WAVERR_BADFORMAT;
    }
    bool mayFallBack = false;
    const WaveOutBackend backend = Resolve(mayFallBack);
    MMRESULT result = MMSYSERR_NOERROR;
    std::string why;
    WaveDevice* opened = nullptr;
    switch (backend) {
        case WaveOutBackend::WavFile:
            opened = sound::OpenWavFileDevice(window, *format, result, why);
            break;
        case WaveOutBackend::Null:
            opened = sound::OpenNullDevice(window, *format, result, why);
            break;
        default:
            opened = sound::OpenAlsaDevice(window, *format, result, why);
            if (!opened && mayFallBack) {
                TellFallback(why);
                // When the null device opens, result and why still hold the ALSA failure; they are
                // read only if nothing opened.
                opened = sound::OpenNullDevice(window, *format, result, why);
            }
            break;
    }
    if (!opened) {
        tLastOpenFailure = why;
        return result ? result : MMSYSERR_ERROR;
    }
    State& s = St();
    std::lock_guard lk(s.mu);
    const uintptr_t id = s.next++;
    *device = reinterpret_cast<HWAVEOUT>(id);
    // Set before the caller can write anything, because Done posts this handle with each notice.
    opened->SetHandle(*device);
    s.devices.emplace(id, std::unique_ptr<WaveDevice>(opened));
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header) {
    if (!Find(device)) return MMSYSERR_INVALHANDLE;
    // A null lpData is accepted with a length of zero: such a buffer plays nothing but still
    // brings its notice.
    if (!header || (!header->lpData && header->dwBufferLength)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header) {
    if (!Find(device)) return MMSYSERR_INVALHANDLE;
    if (!header) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOutWrite(HWAVEOUT device, WAVEHDR* header) {
    WaveDevice* d = Find(device);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!header) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Flag and count must be set before the device sees the header, which may be done before Write
    // returns: the WAV backend calls Done inside it, and ALSA's writer thread may be as quick. Set
    // afterwards, WHDR_INQUEUE would stay on a finished buffer.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    d->CountWritten();
    d->Write(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOutReset(HWAVEOUT device) {
    WaveDevice* d = Find(device);
    if (!d) return MMSYSERR_INVALHANDLE;
    // The backends hand back what they hold before Reset returns, so a WaveOutClose right after it
    // can succeed while the notices still wait in the message queue.
    d->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOutClose(HWAVEOUT device) {
    // Declared outside the locked block so that the device is destroyed after the mutex is
    // released: the ALSA device joins its writer thread then, and other calls need not wait for
    // that.
    std::unique_ptr<WaveDevice> closing;
    {
        State& s = St();
        std::lock_guard lk(s.mu);
        auto it = s.devices.find(reinterpret_cast<uintptr_t>(device));
        if (it == s.devices.end()) return MMSYSERR_INVALHANDLE;
        if (it->second->Pending() > 0) return WAVERR_STILLPLAYING;
        closing = std::move(it->second);
        s.devices.erase(it);
    }
    return MMSYSERR_NOERROR;  // the device ends with closing
}

std::string WaveOutErrorText(MMRESULT result) {
    switch (result) {
        case MMSYSERR_NOERROR:
            return "no error";
        case MMSYSERR_BADDEVICEID:
        case MMSYSERR_NODRIVER:
            return "no sound device can be opened";
        case MMSYSERR_INVALHANDLE:
            return "the device is not open";
        case MMSYSERR_NOMEM:
            return "out of memory";
        case MMSYSERR_INVALPARAM:
            return "invalid argument";
        case WAVERR_BADFORMAT:
            return "the device cannot play this format";
        case WAVERR_STILLPLAYING:
            return "buffers are still playing";
        case WAVERR_UNPREPARED:
            return "the buffer was not prepared";
        default:
            return "sound device error";
    }
}

std::string LastWaveOutOpenFailure() {
    return tLastOpenFailure;
}

}  // namespace kelva::platform
