// Sound out: a wave-out device that plays buffers the caller owns and
// tells a message-core window as each one is done with.
//
// The caller opens a device for a PCM format and a window, prepares each
// header, writes it, and gets MM_WOM_DONE (wParam = the device, lParam =
// the header) posted to the window's thread once the buffer has played or
// was taken back by WaveOutReset. A header stays the caller's: the device
// only borrows it from WaveOutWrite until that notice. WaveOutClose
// answers WAVERR_STILLPLAYING while any written buffer has not come back.
//
// Backends: the user's default ALSA device; a WAV file that collects
// everything played (each buffer done as soon as it is written); and a
// null device that plays nothing but keeps the playing time on the
// message core's clock of the opening thread, so that a test pumping a
// fake clock sees exactly when each buffer would end. Unless a backend is
// chosen (SetWaveOutBackend, or KELVA_WAVE_OUT = "alsa", "null" or
// "wav:<path>"), ALSA is used, and when its device cannot be opened the
// null device stands in and the fallback handler is told once per process.
//
// Use a device from the thread that opened it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/message_core.h"

typedef uint32_t MMRESULT;
typedef struct KelvaWaveOutTag* HWAVEOUT;

// A buffer to play: its fields in the order callers know them.
struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;  // bytes to play, whole sample blocks
    DWORD dwBytesRecorded;
    uintptr_t dwUser;
    DWORD dwFlags;  // WHDR_*
    DWORD dwLoops;
    WAVEHDR* lpNext;
    uintptr_t reserved;
};

inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

// Posted to the device's window for every written buffer.
inline constexpr UINT MM_WOM_DONE = 0x3BD;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

namespace kelva::platform {

enum class WaveOutBackend { Default, Alsa, WavFile, Null };

// Chooses the backend of later opens (Default: the environment, else ALSA
// with the null fallback). For WavFile, path is the file that collects
// the sound of every device opened until the backend changes or
// FinishWaveOutFile; it is written beside its place and renamed there.
void SetWaveOutBackend(WaveOutBackend backend, const std::string& wavPath = {});
// Puts the collected WAV file in place; false with error set when it
// cannot be written (or no file is being collected).
bool FinishWaveOutFile(std::string& error);

// Told once per process, with the reason, when no sound device could be
// opened and the null device plays instead. Empty: the reason goes to
// standard error.
void SetWaveOutFallbackHandler(std::function<void(const std::string& why)> handler);

// Opens a device for format (linear PCM, 8 or 16 bits, 1 or 2 channels)
// whose notices go to window.
MMRESULT WaveOutOpen(HWAVEOUT* device, const WAVEFORMATEX* format, HWND window);
MMRESULT WaveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header);
MMRESULT WaveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header);
// Queues a prepared header behind those written before.
MMRESULT WaveOutWrite(HWAVEOUT device, WAVEHDR* header);
// Stops at once; every buffer not yet done comes back with MM_WOM_DONE.
MMRESULT WaveOutReset(HWAVEOUT device);
// WAVERR_STILLPLAYING while buffers are out; the device is gone after
// MMSYSERR_NOERROR.
MMRESULT WaveOutClose(HWAVEOUT device);

// What a result means, in English for logs; for a failed open also why
// the device refused (the last open's reason on this thread).
std::string WaveOutErrorText(MMRESULT result);
std::string LastWaveOutOpenFailure();

}  // namespace kelva::platform
