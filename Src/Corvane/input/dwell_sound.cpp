/*
 * Plays wave files on a worker thread that is started by the first request. Requests travel to the
 * worker's window as posted messages, and the device's end notice arrives at the same window, so
 * the device, header and samples are touched by that one thread. Failures travel the other way, to
 * a window of the requesting thread, which writes them to the log. Each posted string is a heap
 * object that belongs to the receiver once posting has succeeded and to the sender when it fails.
 */
#include "dwell_sound.h"

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

#include "foundation/logs.h"
#include "platform/byte_order.h"
#include "platform/file_io.h"
#include "platform/wave_out.h"

namespace kelva::input {

namespace {

constexpr UINT kPlaySoundMessage = WM_USER + 1;  // lParam: a new std::string, the path
constexpr UINT kEndPlayerMessage = WM_USER + 2;
constexpr UINT kSoundTraceMessage = WM_USER + 3;  // lParam: a new std::string, the line

// The format and the samples of a RIFF wave file; false with why set when
// the bytes are none.
bool ParseWaveFile(const std::string& bytes, WAVEFORMATEX& format, size_t& dataAt,
                   size_t& dataBytes, std::string& why) {
    const char* p = bytes.data();
    // Twelve bytes hold "RIFF", a size that is not looked at, and "WAVE"; the chunks follow.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        why = "not a wave file";
        return false;
    }
    bool haveFormat = false;
    // Each chunk starts with a four-letter name and a 32-bit size. The loop condition guarantees
    // those 8 bytes, so the subtraction for the remaining length cannot wrap.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = platform::LoadLe32(p + at + 4);
        const size_t body = at + 8;
        const size_t left = bytes.size() - body;
        if (bytes.compare(at, 4, "fmt ") == 0) {
            // The fields read below take 16 bytes; a longer format chunk is accepted and its extra
            // bytes are ignored.
            if (size < 16 || left < 16) break;
            format = WAVEFORMATEX{};
            format.wFormatTag = platform::LoadLe16(p + body);
            format.nChannels = platform::LoadLe16(p + body + 2);
            format.nSamplesPerSec = platform::LoadLe32(p + body + 4);
            format.nAvgBytesPerSec = platform::LoadLe32(p + body + 8);
            format.nBlockAlign = platform::LoadLe16(p + body + 12);
            format.wBitsPerSample = platform::LoadLe16(p + body + 14);
            haveFormat = true;
        } else if (bytes.compare(at, 4, "data") == 0) {
            if (!haveFormat || format.nBlockAlign == 0) break;
            // A file cut short plays what it holds, in whole sample blocks.
            dataAt = body;
            // With blocks of 4 bytes, a stated size of 1000 and 998 bytes left, 996 are played.
            dataBytes = std::min<size_t>(size, left) / format.nBlockAlign * format.nBlockAlign;
            return true;
        }
        // Tested before moving on, so the next position stays near the end of the file at most and
        // the sum cannot overflow.
        if (size > left) break;
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    why = haveFormat ? "no samples" : "no wave format";
    return false;
}

// The port's thread: at most one sound playing, on a device of its own.
class DwellSoundPlayer {
  public:
    explicit DwellSoundPlayer(HWND reporter) : m_reporter(reporter) {}
    ~DwellSoundPlayer() { Stop(); }

    void Play(HWND window, const std::string& path) {
        // One device handle, header and sample buffer serve all sounds, so the previous sound has
        // to let go of them before they are filled again.
        Stop();
        std::error_code ec;
        std::optional<std::string> bytes = platform::ReadWholeFile(path, ec);
        if (!bytes) return Skip(path, ec.message());
        WAVEFORMATEX format{};
        size_t at = 0, length = 0;
        std::string why;
        if (!ParseWaveFile(*bytes, format, at, length, why)) return Skip(path, why);
        if (MMRESULT code = platform::WaveOutOpen(&m_device, &format, window)) {
            m_device = nullptr;
            std::string reason = platform::LastWaveOutOpenFailure();
            return Skip(path, reason.empty() ? platform::WaveOutErrorText(code) : reason);
        }
        // The device reads the samples after this call has returned, so they and the header live
        // in members and not in locals.
        m_samples = bytes->substr(at, length);
        m_header = WAVEHDR{};
        m_header.lpData = m_samples.data();
        m_header.dwBufferLength = static_cast<DWORD>(m_samples.size());
        MMRESULT code = platform::WaveOutPrepareHeader(m_device, &m_header);
        if (!code) {
            code = platform::WaveOutWrite(m_device, &m_header);
            if (!code) return;
            // Only a header that was prepared is unprepared; when preparing itself failed, the
            // code goes straight to closing the device.
            platform::WaveOutUnprepareHeader(m_device, &m_header);
        }
        Close();
        Skip(path, platform::WaveOutErrorText(code));
    }

    // The device handed the buffer back: the sound is over.
    void Played(HWAVEOUT device) {
        if (device != m_device || !m_device) return;  // one stopped before
        platform::WaveOutUnprepareHeader(m_device, &m_header);
        Close();
    }

    void Stop() {
        if (!m_device) return;
        // The reset makes the device give the buffer back. A buffer still queued could not be
        // unprepared, nor its device closed.
        platform::WaveOutReset(m_device);
        platform::WaveOutUnprepareHeader(m_device, &m_header);
        Close();
    }

  private:
    void Close() {
        platform::WaveOutClose(m_device);
        m_device = nullptr;
        m_samples.clear();
    }

    void Skip(const std::string& path, const std::string& why) {
        auto* line = new std::string("dwell click: " + path + " not played: " + why + "\n");
        if (!platform::PostMessage(m_reporter, kSoundTraceMessage, 0,
                                   reinterpret_cast<LPARAM>(line)))
            delete line;
    }

    HWND m_reporter;
    HWAVEOUT m_device = nullptr;
    WAVEHDR m_header{};
    std::string m_samples;
};

}  // namespace

WaveFileSound::~WaveFileSound() {
    if (m_thread.joinable()) {
        // The end message queues behind sounds already asked for. Joining before the reporter is
        // emptied means that no further line can arrive while the remaining strings are freed.
        platform::PostMessage(m_player, kEndPlayerMessage, 0, 0);
        m_thread.join();
    }
    if (m_reporter) {
        MSG msg;
        while (platform::PeekMessage(&msg, m_reporter, kSoundTraceMessage, kSoundTraceMessage,
                                     platform::PM_REMOVE))
            delete reinterpret_cast<std::string*>(msg.lParam);
        platform::DestroyWindow(m_reporter);
    }
}

void WaveFileSound::Play(const std::string& path) {
    // Created on the calling thread, whose message loop has to deliver the trace lines, and before
    // the worker, which is given the handle when it starts.
    if (!m_reporter) {
        m_reporter = platform::CreateWindow([](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
            if (msg != kSoundTraceMessage) return 0;
            std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(l));
            foundation::TraceLog("%s", line->c_str());
            return 0;
        });
    }
    if (!m_thread.joinable()) {
        std::promise<HWND> ready;
        std::future<HWND> player = ready.get_future();
        m_thread = std::thread([this, &ready] {
            DwellSoundPlayer sound(m_reporter);
            HWND window = platform::CreateWindow(
                [&sound](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
                    if (msg == kPlaySoundMessage) {
                        std::unique_ptr<std::string> path(reinterpret_cast<std::string*>(l));
                        sound.Play(hwnd, *path);
                    } else if (msg == MM_WOM_DONE) {
                        sound.Played(reinterpret_cast<HWAVEOUT>(w));
                    } else if (msg == kEndPlayerMessage) {
                        platform::PostQuitMessage(0);
                    }
                    return 0;
                });
            // Hands over the window or null and so releases the waiting caller. After a null the
            // thread ends but stays joinable, so later requests do not start another.
            ready.set_value(window);
            if (!window) return;
            MSG msg;
            while (platform::GetMessage(&msg)) platform::DispatchMessage(&msg);
            // The device was opened with this window as the receiver of its notices, so the sound
            // is stopped before the window goes.
            sound.Stop();
            platform::DestroyWindow(window);
        });
        m_player = player.get();
    }
    // A copy, because the caller's string may be gone before the worker reads it.
    auto* asked = new std::string(path);
    if (!platform::PostMessage(m_player, kPlaySoundMessage, 0, reinterpret_cast<LPARAM>(asked))) {
        delete asked;
        foundation::TraceLog("dwell click: %s not played: no sound thread\n", path.c_str());
    }
}

}  // namespace kelva::input
