// One open wave-out device, whatever plays it.
#pragma once

#include <atomic>
#include <string>

#include "platform/wave_out.h"

namespace kelva::platform::sound {

class WaveDevice {
  public:
    WaveDevice(HWND window, const WAVEFORMATEX& format) : window_(window), format_(format) {}
    virtual ~WaveDevice() = default;
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;

    void SetHandle(HWAVEOUT handle) { handle_ = handle; }
    // Starts playing a header queued behind the others; it comes back
    // through Done.
    virtual void Write(WAVEHDR* header) = 0;
    // Gives every header not yet done back through Done, in order.
    virtual void Reset() = 0;
    int Pending() const { return pending_.load(); }
    void CountWritten() { ++pending_; }

  protected:
    // Hands a header back: marks it done and posts MM_WOM_DONE. Any thread.
    void Done(WAVEHDR* header);
    const WAVEFORMATEX& format() const { return format_; }

  private:
    HWND window_;
    WAVEFORMATEX format_;
    HWAVEOUT handle_ = nullptr;
    std::atomic<int> pending_{0};
};

// The backends' constructors: null with why set when the device cannot
// be opened (result says how).
WaveDevice* OpenNullDevice(HWND window, const WAVEFORMATEX& format, MMRESULT& result,
                           std::string& why);
WaveDevice* OpenAlsaDevice(HWND window, const WAVEFORMATEX& format, MMRESULT& result,
                           std::string& why);
WaveDevice* OpenWavFileDevice(HWND window, const WAVEFORMATEX& format, MMRESULT& result,
                              std::string& why);

// The file the WAV backend collects into.
void StartWavFile(const std::string& path);
bool FinishWavFile(std::string& error);

// Bytes per second of a format the backends accept (0 when it is none).
uint32_t BytesPerSecond(const WAVEFORMATEX& format);

}  // namespace kelva::platform::sound
