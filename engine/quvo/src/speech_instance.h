// The object behind a QUVO_HANDLE: one voice with its language and
// synthesis adapters, a queue of texts, a queue of the caller's lent wave
// buffers, the text window, and (when notifications are wanted) a worker
// thread that speaks the queued texts into the lent buffers.
//
// Thread-safety: any thread may call any operation. Operations that change
// the instance take its API lock (a recursive mutex); the worker takes it
// only without waiting, inside a text conversion, so a caller holding it
// for a stop or reset never waits for the worker in vain. Locks, when
// nested: the API lock, the language adapter's, the synthesis adapter's
// (whose generation lock comes before its own lock). The queues have locks
// of their own.
//
// Handshakes: stop and reset clear the go event and set their own; the
// worker drops its texts, acknowledges, waits for go and acknowledges
// again. Pausing is cooperative: the worker waits at its next safe point
// (before taking a text, before each piece of PCM, before each conversion
// pass) until restart, stop, reset or close.
//
// Every lent buffer comes back exactly once: filled by the worker, or
// unfilled by stop, reset or close with the matching error; buffers taken
// back with removeWaveBuffer/removeWaveBufferAll are not notified.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "file_stream.h"
#include "heap.h"
#include "language_engine.h"
#include "locked_queue.h"
#include "qd7mts6.h"
#include "synthesis_engine.h"
#include "sync_objects.h"
#include "text_stream.h"
#include "thread.h"

namespace kelva::quvo {

inline constexpr uint32_t kWorkerWait = 30000;  // ms for the worker's answers
inline constexpr size_t kQueueCapacity = 64;
inline constexpr uint32_t kHighestTextId = 0xC0000000;
inline constexpr uint32_t kWorkerFailed = 0xEFFFFFFF;

// One queued text: its stream (a copy in memory, or the file read while it
// is spoken), its id, flags, unit and phrase (-1 for an ordinary text).
struct TextSource {
    std::unique_ptr<FileStream> stream;
    uint32_t id = 0;
    unsigned flags = 0;
    unsigned unit = 0;
    int phrase = -1;

    unsigned kind() const { return flags & 0xFF; }
    bool atEnd();
    uint64_t size();
};

class SpeechInstance : public Thread {
  public:
    SpeechInstance();
    ~SpeechInstance() override;

    bool create(QUVO_CREATEPARAMDX* param);
    // Ends the worker, hands back the lent buffers and releases everything.
    // False with QUVO_ERR_FAULT when the worker would not end: the instance
    // must then be left alive (abandoned()).
    bool close();
    bool abandoned() const { return abandoned_; }

    bool addText(uint32_t id, const QUVO_TEXTBUFFER* text, int phrase);
    bool addWaveBuffer(QUVO_WAVEBUFFER* buffer);
    QUVO_WAVEBUFFER* removeWaveBuffer();
    void removeWaveBufferAll();
    bool reset();
    bool stop();
    bool pause();
    bool restart();
    bool getDictStatus(QUVO_DICTSTATUS* status);
    // One conversion step of a text record (the caller's thread or the
    // worker's). result->result goes on heap (the process heap when null).
    bool toPhonetic(const QUVO_TEXTBUFFER* text, QUVO_CONVERTRESULT* result, int* consumed,
                    unsigned division, LNG_DIVIDEDTEXT** divided, Heap* heap);
    // Delivers a notification to the target; false with the last error when
    // it failed (a callback that failed or threw: QUVO_ERR_FAULT).
    bool notify(unsigned code, LPARAM lParam, LPARAM extra = 0);

    int userValue() const { return userValue_; }
    bool hasWorker() const { return worker_; }
    size_t queuedTexts() { return texts_.count(); }
    LanguageEngine& language() { return language_; }
    SynthesisEngine& synthesis() { return synthesis_; }
    QUVO_HANDLE handle() { return reinterpret_cast<QUVO_HANDLE>(this); }
    static SpeechInstance* From(QUVO_HANDLE handle) {
        return reinterpret_cast<SpeechInstance*>(handle);
    }

  protected:
    uint32_t run() override;
    // What a notification does without a target: nothing.
    virtual bool defaultNotify(unsigned code, LPARAM lParam, LPARAM extra);

  private:
    enum class LockForm { Plain, Guarded };
    bool lock(LockForm form, uint32_t ms);
    void unlock() { apiMutex_.release(); }
    bool onWorker();
    void release();
    // The code of the first of terminate, reset and stop that is set, or 0.
    QUVO_ERROR eventCode();
    // Waits while paused; false with the event's code when one is set.
    bool waitRunnable();
    bool handshake(EventHandle& event, QUVO_ERROR bufferError);
    void returnLentBuffers(QUVO_ERROR error);
    void dropTexts();
    bool onHalt(unsigned code);

    // The text pipeline (text_pipeline.cpp): a TextRun speaks one text and
    // those queued behind it that join it in the window.
    friend class TextRun;
    std::unique_ptr<TextSource> makeTextSource(uint32_t id, int phrase,
                                               const QUVO_TEXTBUFFER* text);
    std::unique_ptr<TextSource> takeNext(unsigned kind, bool whole);
    bool processTextBuffer(std::unique_ptr<TextSource> source);
    // QUVO_NOTIFY_TEXTDONE, or QUVO_NOTIFY_ERROR when that cannot be delivered.
    void reportTextDone(uint32_t id);
    bool synthesizeToWaveBuffers(const QUVO_CONVERTRESULT& result, const TextTrace& trace,
                                 int phrase);
    QUVO_WAVEBUFFER* nextWaveBuffer();
    bool waveBufferDone(QUVO_WAVEBUFFER* buffer);

    MutexHandle apiMutex_;
    PrivateHeap heap_;
    EventHandle go_{true, false};
    EventHandle ack_{false, false};
    EventHandle terminate_{true, false};
    EventHandle reset_{true, false};
    EventHandle stop_{true, false};
    LanguageEngine language_;
    SynthesisEngine synthesis_;
    OwningQueue<TextSource> texts_;
    LockedQueue buffers_;
    TextStream window_;
    TextSource* current_ = nullptr;  // worker only
    unsigned notifyMode_ = QUVO_NOTIFY_NONE;
    QUVO_NOTIFYTARGET target_{};
    int userValue_ = 0;
    unsigned messageBase_ = QUVO_MESSAGE_BASE;
    bool paused_ = false;  // under the API lock
    unsigned blockAlign_ = 2;
    bool worker_ = false;
    std::atomic<bool> ready_{false};
    bool abandoned_ = false;
};

}  // namespace kelva::quvo
