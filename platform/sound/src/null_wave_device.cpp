// Plays nothing, but takes as long as the sound would: each buffer is done
// when its samples would have ended, on the message core's clock of the
// opening thread (a test's fake clock moves it by hand).
#include <deque>
#include <utility>

#include "wave_device.h"

namespace kelva::platform::sound {

namespace {

constexpr UINT_PTR kPlayTimer = 1;

class NullDevice : public WaveDevice {
  public:
    NullDevice(HWND window, const WAVEFORMATEX& format)
        : WaveDevice(window, format), bytesPerSecond_(BytesPerSecond(format)) {
        // The timer runs on a window of the device's own, so its WM_TIMER never reaches the
        // caller's window.
        timerWindow_ = CreateWindow([this](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
            if (msg == WM_TIMER && wParam == kPlayTimer) Tick();
            return 0;
        });
    }
    ~NullDevice() override { DestroyWindow(timerWindow_); }
    bool ok() const { return timerWindow_ != nullptr; }

    // A buffer starts where the one before it ends, or now when none is playing. At 16000 bytes a
    // second, two 1600-byte buffers written at clock 0 end at 100000 and 200000 microseconds. The
    // length is widened first, because times 1000000 it passes 32 bits from 4295 bytes on.
    void Write(WAVEHDR* header) override {
        const int64_t now = NowUs();
        const int64_t start = playing_.empty() ? std::max(now, lastEndUs_) : lastEndUs_;
        lastEndUs_ = start + static_cast<int64_t>(header->dwBufferLength) * 1000000 /
                                 static_cast<int64_t>(bytesPerSecond_);
        playing_.emplace_back(lastEndUs_, header);
        // Later buffers need no timer yet: Tick arms the next one when it has handed back those
        // due.
        if (playing_.size() == 1) Arm();
    }

    void Reset() override {
        KillTimer(timerWindow_, kPlayTimer);
        auto all = std::move(playing_);
        playing_.clear();
        // The next write then starts at once, not after the sound just dropped.
        lastEndUs_ = NowUs();
        for (auto& [end, header] : all) Done(header);
    }

  private:
    static int64_t NowUs() { return MessageClockNow().count() * 1000; }
    // Rounds up, so that no buffer comes back before its end: 1000 gives 1 ms, 1001 gives 2.
    static int64_t DueMs(int64_t endUs) { return (endUs + 999) / 1000; }

    void Arm() {
        if (playing_.empty()) {
            KillTimer(timerWindow_, kPlayTimer);
            return;
        }
        const int64_t wait = DueMs(playing_.front().first) - MessageClockNow().count();
        // A buffer already due, such as an empty one, still waits 1 ms and comes back through
        // Tick, not from inside Write.
        SetTimer(timerWindow_, kPlayTimer, static_cast<UINT>(std::max<int64_t>(wait, 1)));
    }

    void Tick() {
        const int64_t nowMs = MessageClockNow().count();
        // A late tick may cover several ends, so every buffer due by now goes back, oldest first.
        while (!playing_.empty() && DueMs(playing_.front().first) <= nowMs) {
            WAVEHDR* header = playing_.front().second;
            playing_.pop_front();
            Done(header);
        }
        Arm();
    }

    uint32_t bytesPerSecond_;
    HWND timerWindow_ = nullptr;
    std::deque<std::pair<int64_t, WAVEHDR*>> playing_;  // end in microseconds, header
    int64_t lastEndUs_ = 0;
};

}  // namespace

WaveDevice* OpenNullDevice(HWND window, const WAVEFORMATEX& format, MMRESULT& result,
                           std::string& why) {
    auto* device = new NullDevice(window, format);
    if (!device->ok()) {
        delete device;
        result = MMSYSERR_NOMEM;
        why = "no timer window could be made";
        return nullptr;
    }
    return device;
}

}  // namespace kelva::platform::sound
