// Collects what is played into one WAV file: every device opened while
// this backend is chosen appends to it, and each buffer is done as soon as
// it is written.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/wav_writer.h"
#include "wave_device.h"

namespace kelva::platform::sound {

namespace {

struct Sink {
    std::mutex mu;
    std::string path;
    std::unique_ptr<WavStream> stream;  // open from the first device on
    WAVEFORMATEX format{};
    std::string failure;  // the first write failure, reported at the end
};

Sink& TheSink() {
    static Sink* sink = new Sink;
    return *sink;
}

class WavFileDevice : public WaveDevice {
  public:
    using WaveDevice::WaveDevice;

    void Write(WAVEHDR* header) override {
        Sink& sink = TheSink();
        {
            std::lock_guard lk(sink.mu);
            std::string error;
            if (sink.stream && sink.failure.empty() &&
                !sink.stream->Append(
                    {reinterpret_cast<const uint8_t*>(header->lpData), header->dwBufferLength},
                    error))
                sink.failure = error;
        }
        Done(header);
    }
    void Reset() override {}  // nothing is ever left playing
};

}  // namespace

void StartWavFile(const std::string& path) {
    // A program that names the file only through its environment never
    // finishes it itself: it is put in place when the program ends.
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        std::atexit([] {
            std::string error;
            bool collecting;
            {
                std::lock_guard lk(TheSink().mu);
                collecting = TheSink().stream != nullptr;
            }
            if (collecting && !FinishWavFile(error))
                std::fprintf(stderr, "The sound could not be written to %s: %s\n",
                             TheSink().path.c_str(), error.c_str());
        });
    });
    Sink& sink = TheSink();
    std::lock_guard lk(sink.mu);
    sink.path = path;
    sink.stream.reset();
    sink.failure.clear();
}

bool FinishWavFile(std::string& error) {
    Sink& sink = TheSink();
    std::lock_guard lk(sink.mu);
    if (!sink.stream) {
        error = "no sound was written to a WAV file";
        return false;
    }
    auto stream = std::move(sink.stream);
    if (!sink.failure.empty()) {
        error = sink.failure;
        return false;
    }
    return stream->Finish(error);
}

WaveDevice* OpenWavFileDevice(HWND window, const WAVEFORMATEX& format, MMRESULT& result,
                              std::string& why) {
    const bool writable = format.nChannels == 1 &&
                          ((format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16) ||
                           (format.wFormatTag == WAVE_FORMAT_MULAW && format.wBitsPerSample == 8));
    Sink& sink = TheSink();
    std::lock_guard lk(sink.mu);
    if (!writable) {
        result = WAVERR_BADFORMAT;
        why = "the WAV file takes 16-bit PCM or mu-law in one channel";
        return nullptr;
    }
    if (!sink.stream) {
        if (sink.path.empty()) {
            result = MMSYSERR_BADDEVICEID;
            why = "no WAV file was named";
            return nullptr;
        }
        auto stream = std::make_unique<WavStream>();
        if (!stream->Open(sink.path, format.nSamplesPerSec, format.wBitsPerSample, why)) {
            result = MMSYSERR_ERROR;
            return nullptr;
        }
        sink.stream = std::move(stream);
        sink.format = format;
    } else if (sink.format.wFormatTag != format.wFormatTag ||
               sink.format.nSamplesPerSec != format.nSamplesPerSec ||
               sink.format.wBitsPerSample != format.wBitsPerSample) {
        result = WAVERR_BADFORMAT;
        why = "the WAV file already holds sound of another format";
        return nullptr;
    }
    return new WavFileDevice(window, format);
}

}  // namespace kelva::platform::sound
