// Plays through the user's default ALSA device (which goes through the
// desktop's sound server where one runs). A writer thread of the device
// makes every ALSA call: it feeds the written buffers in order and hands
// each back once its last sample has left the speaker, by the device's
// delay; a reset is carried out there too, so no call ever races another.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "wave_device.h"

namespace kelva::platform::sound {

namespace {

constexpr unsigned kLatencyUs = 200000;
constexpr int kWaitMs = 10;

// ALSA reports its own failures on standard error; the caller is told
// through the result instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaDevice : public WaveDevice {
  public:
    AlsaDevice(HWND window, const WAVEFORMATEX& format, snd_pcm_t* pcm)
        : WaveDevice(window, format),
          pcm_(pcm),
          frameBytes_(format.nChannels * (format.wBitsPerSample / 8u)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~AlsaDevice() override {
        {
            std::lock_guard lk(mu_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
        snd_pcm_close(pcm_);
    }

    void Write(WAVEHDR* header) override {
        {
            std::lock_guard lk(mu_);
            queued_.push_back(header);
        }
        cv_.notify_all();
    }

    void Reset() override {
        std::unique_lock lk(mu_);
        resetAsked_ = true;
        cv_.notify_all();
        resetDone_.wait(lk, [&] { return !resetAsked_; });
    }

  private:
    // Every header whose samples have all played goes back; after an
    // underrun or a failure, everything written has.
    void HandBackPlayed(std::unique_lock<std::mutex>& lk, bool all) {
        snd_pcm_sframes_t delay = 0;
        if (!all && snd_pcm_delay(pcm_, &delay) < 0) all = true;
        const uint64_t played = all ? written_ : written_ - std::min<uint64_t>(delay, written_);
        while (!played_.empty() && (all || played_.front().first <= played)) {
            WAVEHDR* header = played_.front().second;
            played_.pop_front();
            lk.unlock();
            Done(header);
            lk.lock();
        }
    }

    void Run() {
        std::unique_lock lk(mu_);
        while (!quit_) {
            if (resetAsked_) {
                snd_pcm_drop(pcm_);
                snd_pcm_prepare(pcm_);
                offset_ = 0;
                for (WAVEHDR* h : queued_) played_.emplace_back(0, h);
                queued_.clear();
                HandBackPlayed(lk, true);
                resetAsked_ = false;
                resetDone_.notify_all();
                continue;
            }
            if (!queued_.empty()) {
                WAVEHDR* header = queued_.front();
                const snd_pcm_uframes_t frames = header->dwBufferLength / frameBytes_;
                snd_pcm_sframes_t n = 0;
                if (offset_ < frames) {
                    lk.unlock();
                    n = snd_pcm_writei(pcm_, header->lpData + offset_ * frameBytes_,
                                       frames - offset_);
                    lk.lock();
                }
                if (n == -EAGAIN) {
                    lk.unlock();
                    snd_pcm_wait(pcm_, kWaitMs);
                    lk.lock();
                } else if (n < 0) {
                    // An underrun means what was written has played; any
                    // other failure ends this buffer rather than hang.
                    const bool recovered = snd_pcm_recover(pcm_, static_cast<int>(n), 1) == 0;
                    HandBackPlayed(lk, true);
                    if (!recovered) {
                        queued_.pop_front();
                        offset_ = 0;
                        played_.emplace_back(written_, header);
                        HandBackPlayed(lk, true);
                    }
                } else {
                    offset_ += static_cast<snd_pcm_uframes_t>(n);
                    written_ += static_cast<uint64_t>(n);
                    if (offset_ >= frames) {
                        queued_.pop_front();
                        offset_ = 0;
                        played_.emplace_back(written_, header);
                    }
                }
                HandBackPlayed(lk, false);
                continue;
            }
            if (!played_.empty()) {
                // Less than the start threshold written and nothing more
                // to come: play what is there.
                if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
                HandBackPlayed(lk, false);
                cv_.wait_for(lk, std::chrono::milliseconds(kWaitMs));
                continue;
            }
            cv_.wait(lk);
        }
    }

    snd_pcm_t* pcm_;
    const unsigned frameBytes_;
    std::mutex mu_;
    std::condition_variable cv_, resetDone_;
    std::deque<WAVEHDR*> queued_;                       // not fully written yet
    std::deque<std::pair<uint64_t, WAVEHDR*>> played_;  // written; frame count at its end
    snd_pcm_uframes_t offset_ = 0;                      // frames of the front one written
    uint64_t written_ = 0;
    bool quit_ = false, resetAsked_ = false;
    std::thread thread_;
};

snd_pcm_format_t AlsaFormat(const WAVEFORMATEX& format) {
    if (format.wFormatTag == WAVE_FORMAT_MULAW) return SND_PCM_FORMAT_MU_LAW;
    return format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

}  // namespace

WaveDevice* OpenAlsaDevice(HWND window, const WAVEFORMATEX& format, MMRESULT& result,
                           std::string& why) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&QuietAlsa); });
    // KELVA_ALSA_DEVICE names another device (ALSA's "null" lets the
    // tests run this backend on a machine without sound).
    const char* name = std::getenv("KELVA_ALSA_DEVICE");
    if (!name || !*name) name = "default";
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        result = MMSYSERR_NODRIVER;
        why = std::string("the ALSA sound device \"") + name +
              "\" cannot be opened: " + snd_strerror(err);
        return nullptr;
    }
    err = snd_pcm_set_params(pcm, AlsaFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED,
                             format.nChannels, format.nSamplesPerSec, 1, kLatencyUs);
    if (err < 0) {
        snd_pcm_close(pcm);
        result = WAVERR_BADFORMAT;
        why = std::string("the ALSA sound device \"") + name +
              "\" refuses the format: " + snd_strerror(err);
        return nullptr;
    }
    return new AlsaDevice(window, format, pcm);
}

}  // namespace kelva::platform::sound
