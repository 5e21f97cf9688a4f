// Text spoken through the speech interface library as the browser speaks
// it: one instance with notifications, two lent buffers of 44,100 bytes,
// texts queued. Two figures, one run:
//   first buffer: from queueing a sentence to its first filled buffer
//     coming back (median and largest over the sentences and repetitions);
//   real-time factor: a long text (the sentences joined, REPEAT times)
//     from queueing to its end, wall-clock and process CPU seconds per
//     second of speech.
//   taskset -c 7 build/bench/speech_interface build/dist/VOFILE/qd7mlg6.dic
//     build/dist/VOFILE/voxa01.dic bench/voice/sentences_text.txt [REPETITIONS] [REPEAT]
// (one command line)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "qd7mts6.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts all threads of the process, so synthesis work is included whichever thread does it.
double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Takes a copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// What the callback saw, for the main thread.
struct Listener {
    // Guards the results that Notify writes and Speak waits for. The handle is read without it:
    // main sets it before any buffer or text is queued.
    std::mutex mutex;
    std::condition_variable changed;
    QUVO_HANDLE handle = nullptr;
    // Has a meaning for the current text only while gotBuffer is true; it is not cleared between
    // texts.
    Clock::time_point firstBuffer;
    bool gotBuffer = false;
    bool done = false;
    QUVO_ERROR error = 0;
    uint64_t bytes = 0;
} gListener;

// The meaning of lParam depends on the code: a buffer pointer for a returned buffer, an error code
// for an error. The time is taken before the lock, so waiting for the mutex does not lengthen the
// measured delay.
int Notify(QUVO_HANDLE, unsigned code, int, LPARAM lParam, LPARAM) {
    const auto now = Clock::now();
    QUVO_WAVEBUFFER* buffer = nullptr;
    {
        std::lock_guard guard(gListener.mutex);
        if (code == QUVO_NOTIFY_WAVEBUFFER) {
            buffer = reinterpret_cast<QUVO_WAVEBUFFER*>(lParam);
            // A buffer that comes back empty does not stop the clock; the first one holding sound
            // does.
            if (!gListener.gotBuffer && buffer->filled) {
                gListener.gotBuffer = true;
                gListener.firstBuffer = now;
            }
            gListener.bytes += buffer->filled;
        } else if (code == QUVO_NOTIFY_TEXTDONE) {
            gListener.done = true;
        } else if (code == QUVO_NOTIFY_ERROR) {
            gListener.error = static_cast<QUVO_ERROR>(lParam);
            // An error also counts as the end, otherwise Speak would wait forever for a text that
            // will not finish.
            gListener.done = true;
        }
    }
    gListener.changed.notify_all();
    // Lends the buffer again, unless it came back with an error. This comes after its byte count
    // is taken, since it may be filled anew at once, and outside the lock, since a notification
    // made from within the call would block on the mutex.
    if (buffer && buffer->error == 0) QUVO_addWaveBuffer(gListener.handle, buffer);
    return 0;
}

// Queues a text and waits for its end; the time to its first buffer.
bool Speak(const std::string& text, unsigned id, double& firstMs, uint64_t& bytes) {
    {
        std::lock_guard guard(gListener.mutex);
        // Cleared before the text is queued. Done afterwards, it could wipe out a notification
        // that had already arrived, and the wait below would not end.
        gListener.gotBuffer = gListener.done = false;
        gListener.bytes = 0;
    }
    // Points at the caller's string, which stays in place because this function waits for the end
    // of the text.
    QUVO_TEXTBUFFER queued{text.c_str(), static_cast<int>(text.size()), 4,
                           QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PLAIN};
    // The clock starts before the queueing call, so the time spent inside that call belongs to the
    // delay.
    const auto start = Clock::now();
    if (QUVO_addTextBuffer(gListener.handle, id, &queued) != QUVO_OK) return false;
    std::unique_lock guard(gListener.mutex);
    // The condition is tested before sleeping and after each wake-up, so an end that came early is
    // not missed and a wake-up for a mere buffer does not end the wait.
    gListener.changed.wait(guard, [] { return gListener.done; });
    firstMs = std::chrono::duration<double, std::milli>(gListener.firstBuffer - start).count();
    bytes = gListener.bytes;
    // False also when the text ended without a filled buffer, in which case firstMs means nothing.
    return gListener.error == 0 && gListener.gotBuffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LANGUAGE.dic VOICE.dic SENTENCES.txt [REPETITIONS] [REPEAT]\n",
                     argv[0]);
        return 2;
    }
    const int repetitions = argc > 4 ? std::atoi(argv[4]) : 5;
    const int repeat = argc > 5 ? std::atoi(argv[5]) : 10;
    std::vector<std::string> sentences;
    std::ifstream in(argv[3]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) sentences.push_back(kelva::platform::FromUtf8(line));

    QUVO_CREATEPARAM param{};
    param.languageDictionary = argv[1];
    param.voiceDictionary = argv[2];
    param.target.callback = &Notify;
    param.notifyMode = QUVO_NOTIFY_CALLBACK;
    if (QUVO_ERROR code = QUVO_create(&gListener.handle, &param)) {
        std::fprintf(stderr, "cannot create the instance: 0x%X\n", code);
        return 1;
    }
    WAVEFORMATEX* format = nullptr;
    QUVO_getWaveFormat(gListener.handle, &format);
    // Turns byte counts into seconds of speech: at 44,100 bytes per second, 88,200 bytes are 2 s.
    // It is copied out before the format is freed.
    const double bytesPerSecond = format->nAvgBytesPerSec;
    QUVO_freeWaveFormat(format);
    // One block holds both buffers, at offsets 0 and 44,100. It must not be resized later, because
    // the instance keeps pointers into it.
    std::vector<char> memory(2 * 44100);
    QUVO_WAVEBUFFER buffers[2] = {};
    for (int i = 0; i < 2; ++i) {
        buffers[i].data = memory.data() + i * 44100;
        buffers[i].size = 44100;
        // Both buffers are lent before the first text; from then on Notify keeps them going round.
        QUVO_addWaveBuffer(gListener.handle, &buffers[i]);
    }

    std::vector<double> first;
    // Runs on through both measurements, so no two texts share a number.
    unsigned id = 1;
    for (int r = 0; r < repetitions; ++r) {
        for (const std::string& s : sentences) {
            double ms = 0;
            uint64_t bytes = 0;
            if (!Speak(s, id++, ms, bytes)) {
                std::fprintf(stderr, "a sentence failed (0x%X)\n", gListener.error);
                return 1;
            }
            first.push_back(ms);
        }
    }
    // Joined without separators, so the text goes in as a single call: 20 sentences with a repeat
    // of 10 make 200 in a row.
    std::string longText;
    for (int i = 0; i < repeat; ++i)
        for (const std::string& s : sentences) longText += s;
    std::vector<double> wallRtf, cpuRtf;
    double audio = 0;
    for (int r = 0; r < repetitions; ++r) {
        double ms = 0;
        uint64_t bytes = 0;
        const auto start = Clock::now();
        const double cpu = ProcessCpu();
        if (!Speak(longText, id++, ms, bytes)) return 1;
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Length of the speech made, from its bytes. Both factors divide by it: 2 s of work for 20
        // s of speech gives 0.1, and below 1 is faster than real time. The value printed at the
        // end is that of the last repetition.
        audio = bytes / bytesPerSecond;
        wallRtf.push_back(wall / audio);
        cpuRtf.push_back((ProcessCpu() - cpu) / audio);
    }
    QUVO_delete(gListener.handle);
    std::printf("first filled buffer after queueing: median %.1f ms, largest %.1f ms (%zu texts)\n",
                Median(first), *std::max_element(first.begin(), first.end()), first.size());
    std::printf("long text: %zu bytes, %.1f s of speech; real-time factor %.4f wall, %.4f CPU "
                "(medians of %d)\n",
                longText.size(), audio, Median(wallRtf), Median(cpuRtf), repetitions);
    return 0;
}
