/*
 * Runs a speech instance: create() sets up the engines and, if notifications are wanted, a worker
 * thread. Callers queue texts and wave buffers under the API lock, while the worker takes the
 * texts one by one and reports through notify(). Three events (terminate_, reset_, stop_)
 * interrupt both the worker and callers waiting in a guarded lock. For a reset or stop, go_ holds
 * the worker at a gate and ack_ tells the caller how far it has got. close() ends the worker
 * before release() takes apart what it uses.
 */
#include "speech_instance.h"

#include <cstring>
#include <exception>
#include <thread>

#include "last_error.h"
#include "platform/message_core.h"

namespace kelva::quvo {

namespace {

constexpr unsigned kInitLanguage = 1;
constexpr unsigned kInitSynthesis = 2;
constexpr unsigned kLowestMessageBase = 1024;
constexpr unsigned kHighestMessageBase = 31615;
constexpr size_t kPathField = sizeof(QUVO_DICTSTATUS::paths[0]);

// Releases the API lock at the end of a scope.
class Unlocker {
  public:
    explicit Unlocker(MutexHandle& mutex) : mutex_(mutex) {}
    ~Unlocker() { mutex_.release(); }
    Unlocker(const Unlocker&) = delete;
    Unlocker& operator=(const Unlocker&) = delete;

  private:
    MutexHandle& mutex_;
};

// Cuts a path that does not fit to kPathField - 1 bytes, so the terminator always has room.
void CopyPath(char* field, const std::string& path) {
    const size_t n = std::min(path.size(), kPathField - 1);
    std::memcpy(field, path.data(), n);
    field[n] = '\0';
}

}  // namespace

// A missing stream or a failed query counts as the end, so a reading loop stops instead of
// spinning.
bool TextSource::atEnd() {
    uint64_t at = 0, end = 0;
    return !stream || !stream->tell(at) || !stream->size(end) || at >= end;
}

uint64_t TextSource::size() {
    uint64_t end = 0;
    return stream && stream->size(end) ? end : 0;
}

SpeechInstance::SpeechInstance() = default;

SpeechInstance::~SpeechInstance() {
    close();
}

bool SpeechInstance::lock(LockForm form, uint32_t ms) {
    if (form == LockForm::Plain) return apiMutex_.wait(ms) ? true : Fail(QUVO_ERR_BUSY);
    // The guarded form also gives up when an event is set. A callback on the worker that wants the
    // lock while handshake() holds it thus fails instead of blocking the acknowledgement. The
    // order of the array gives the case numbers below.
    KernelHandle* objects[] = {&terminate_, &reset_, &stop_, &apiMutex_};
    switch (WaitForAny(objects, ms)) {
        case 0:
            return Fail(QUVO_ERR_TERMINATED);
        case 1:
            return Fail(QUVO_ERR_RESET);
        case 2:
            return Fail(QUVO_ERR_STOPPED);
        case 3:
            return true;
        default:
            // Both a timeout and a failed wait end up here as busy.
            return Fail(QUVO_ERR_BUSY);
    }
}

bool SpeechInstance::onWorker() {
    return worker_ && std::this_thread::get_id() == id();
}

// When several events are set, termination outranks reset, and reset outranks stop.
QUVO_ERROR SpeechInstance::eventCode() {
    if (terminate_.isSet()) return QUVO_ERR_TERMINATED;
    if (reset_.isSet()) return QUVO_ERR_RESET;
    if (stop_.isSet()) return QUVO_ERR_STOPPED;
    return QUVO_OK;
}

bool SpeechInstance::waitRunnable() {
    KernelHandle* objects[] = {&terminate_, &reset_, &stop_, &runGate()};
    if (WaitForAny(objects, kInfinite) == 3) return true;
    // The code is read back from the events; if the one that ended the wait has been cleared
    // meanwhile, the failure becomes QUVO_ERR_SYSTEM.
    const QUVO_ERROR code = eventCode();
    return Fail(code ? code : QUVO_ERR_SYSTEM);
}

bool SpeechInstance::create(QUVO_CREATEPARAMDX* param) {
    if (!param) return Fail(QUVO_ERR_ARGUMENT);
    // The defaults are written into the caller's structure, so the caller can read there what was
    // used.
    if (param->initFlags == 0) param->initFlags = kInitLanguage | kInitSynthesis;
    current_ = nullptr;
    auto failed = [this] {
        // Read before release() and stored again after it, so that the cleanup cannot replace the
        // reason for the failure.
        const QUVO_ERROR code = LastErrorSlot::get();
        release();
        LastErrorSlot::set(code);
        return false;
    };

    heap_.create();
    go_.reset();
    ack_.reset();
    terminate_.reset();
    reset_.reset();
    stop_.reset();
    texts_.create(kQueueCapacity);
    buffers_.create(kQueueCapacity);
    if (!window_.init(heap_, kTextWindowSize)) return failed();

    if (param->initFlags & kInitLanguage) {
        if (!language_.init(param->languageDictionary, param->kind, LNG_DICTIONARY_SLOTS,
                            param->userDictionaries, LNG_DICTIONARY_SLOTS,
                            param->extraDictionaries, &param->resultMask))
            return failed();
    }
    if (param->initFlags & kInitSynthesis) {
        if (param->acousticFlags == 0) param->acousticFlags = 3;
        if (!synthesis_.init(param->voiceDictionary, static_cast<int>(param->acousticFlags),
                             param->format))
            return failed();
    }
    // Catches flags that name neither engine: a value of 4 passes both blocks above without
    // initialising anything.
    if (!language_.initialised() && !synthesis_.initialised()) {
        Fail(QUVO_ERR_ARGUMENT);
        return failed();
    }
    const unsigned mode = param->notifyMode;
    if (mode != QUVO_NOTIFY_NONE && !param->target.callback && !param->target.window) {
        Fail(QUVO_ERR_ARGUMENT);
        return failed();
    }
    // Must be set before the thread starts, because run() waits on it before acknowledging.
    go_.set();

    userValue_ = param->userValue;
    if (mode == QUVO_NOTIFY_NONE) {
        notifyMode_ = QUVO_NOTIFY_NONE;
    } else if (mode & QUVO_NOTIFY_CALLBACK) {
        notifyMode_ = QUVO_NOTIFY_CALLBACK;
        target_.callback = param->target.callback;
    } else if (mode & QUVO_NOTIFY_WINDOW) {
        const unsigned base = param->messageBase ? param->messageBase : QUVO_MESSAGE_BASE;
        if (base < kLowestMessageBase || base > kHighestMessageBase) {
            Fail(QUVO_ERR_ARGUMENT);
            return failed();
        }
        notifyMode_ = QUVO_NOTIFY_WINDOW;
        target_.window = param->target.window;
        messageBase_ = base;
    } else {
        Fail(QUVO_ERR_ARGUMENT);
        return failed();
    }

    if (synthesis_.initialised()) {
        WAVEFORMATEX* format = nullptr;
        if (!synthesis_.getWaveFormat(&format)) return failed();
        // A block size of 0 becomes 1, so that addWaveBuffer() always has a usable lower limit.
        blockAlign_ = format->nBlockAlign ? format->nBlockAlign : 1;
        ProcessHeap().release(format);
    }
    ready_ = true;
    // Without notifications there is no worker, and operations that need one answer
    // QUVO_ERR_NOT_READY.
    if (notifyMode_ == QUVO_NOTIFY_NONE) return true;

    ack_.reset();
    if (!start()) return failed();
    // The thread acknowledges once it runs; a thread that ended instead
    // never will.
    KernelHandle* objects[] = {&ack_, this};
    if (WaitForAny(objects, kInfinite) != 0) {
        Fail(QUVO_ERR_RESOURCE);
        return failed();
    }
    // Set only once the thread has acknowledged; onWorker() and the queueing calls rely on it. The
    // ready notification below is sent from the creating thread, not the worker.
    worker_ = true;
    notify(QUVO_NOTIFY_READY, 0);
    return true;
}

bool SpeechInstance::close() {
    // Before the lock: a caller holding it may be waiting for this worker.
    if (onWorker()) return Fail(QUVO_ERR_BUSY);
    // The plain form ignores the events, so one that is set cannot keep the instance from closing.
    if (!lock(LockForm::Plain, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    // Closing twice is harmless: the destructor calls this again after an explicit close.
    if (!ready_) return true;
    if (worker_) {
        notify(QUVO_NOTIFY_CLOSING, 0);
        // A suspended worker could not react to terminate_, and the wait below would run out.
        if (paused_) {
            resume();
            paused_ = false;
        }
        terminate_.set();
        if (!wait(kWorkerWait)) {
            // Nothing ends a thread from outside: the instance stays, with
            // everything the worker may still touch.
            abandoned_ = true;
            return Fail(QUVO_ERR_FAULT);
        }
        // Has to come before release(), which empties the queue without telling the caller about
        // its buffers.
        returnLentBuffers(QUVO_ERR_TERMINATED);
        // Cleared only after the thread has ended; left set, it would make later guarded locks
        // fail.
        terminate_.reset();
        worker_ = false;
    } else {
        terminate_.pulse();
    }
    release();
    return true;
}

// Also runs after a create() that failed halfway, so each step must cope with parts that were
// never set up. The window and both queues are emptied before the private heap closes.
void SpeechInstance::release() {
    synthesis_.end();
    language_.end();
    dropTexts();
    current_ = nullptr;
    window_.init(ProcessHeap(), kTextWindowSize);  // gives its block back to the private heap
    texts_.clear();
    buffers_.clear();
    heap_.close();
    go_.reset();
    ack_.reset();
    reset_.reset();
    stop_.reset();
    notifyMode_ = QUVO_NOTIFY_NONE;
    target_ = QUVO_NOTIFYTARGET{};
    messageBase_ = QUVO_MESSAGE_BASE;
    paused_ = false;
    ready_ = false;
}

void SpeechInstance::dropTexts() {
    while (texts_.pop()) {
    }
}

// Hands back each queued buffer with no data and the given error. The notification comes from the
// thread that closes, resets or stops. The loop may end at the first null because addWaveBuffer()
// lets none in.
void SpeechInstance::returnLentBuffers(QUVO_ERROR error) {
    while (auto* buffer = static_cast<QUVO_WAVEBUFFER*>(buffers_.pop())) {
        buffer->filled = 0;
        buffer->error = error;
        notify(QUVO_NOTIFY_WAVEBUFFER, reinterpret_cast<LPARAM>(buffer));
    }
}

bool SpeechInstance::addText(uint32_t id, const QUVO_TEXTBUFFER* text, int phrase) {
    if (!text || id > kHighestTextId || !(text->unit & 0xF)) return Fail(QUVO_ERR_ARGUMENT);
    if (!lock(LockForm::Guarded, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    if (!worker_) return Fail(QUVO_ERR_NOT_READY);
    // Checked before a source is built for nothing; the push applies the queue's own capacity as
    // well.
    if (texts_.count() >= kQueueCapacity) return Fail(QUVO_ERR_QUEUE_FULL);
    if (!synthesis_.initialised()) return Fail(QUVO_ERR_NOT_READY);
    if ((text->flags & QUVO_TEXT_PLAIN) && !language_.initialised())
        return Fail(QUVO_ERR_NOT_READY);
    // A phrase of -1 means plain synthesis without phrase insertion. Slots are checked here only
    // if the text is in memory.
    if (phrase != -1 && (text->flags & QUVO_TEXT_IN_MEMORY) &&
        !synthesis_.checkHmkParam(phrase, text->text, text->length))
        return false;
    auto source = makeTextSource(id, phrase, text);
    return source && texts_.push(std::move(source));
}

bool SpeechInstance::addWaveBuffer(QUVO_WAVEBUFFER* buffer) {
    if (!buffer || !buffer->data || buffer->size == 0) return Fail(QUVO_ERR_ARGUMENT);
    if (!lock(LockForm::Guarded, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    if (!worker_ || !synthesis_.initialised()) return Fail(QUVO_ERR_NOT_READY);
    // The buffer must hold at least one whole block: with a blockAlign_ of 4, a size of 3 is
    // refused. Only its address is queued, so the caller must keep it alive until it comes back.
    if (buffer->size < blockAlign_) return Fail(QUVO_ERR_ARGUMENT);
    return buffers_.push(buffer);
}

// Takes no API lock, as the queue's own mutex is enough for a single pop.
QUVO_WAVEBUFFER* SpeechInstance::removeWaveBuffer() {
    return static_cast<QUVO_WAVEBUFFER*>(buffers_.pop());
}

void SpeechInstance::removeWaveBufferAll() {
    while (buffers_.pop()) {
    }
}

// Halts the worker in two steps. The first acknowledgement says that it has dropped its texts and
// is waiting at go_; only then are buffers returned and engines reset. The second says that it has
// passed the gate again. The API lock is held throughout.
bool SpeechInstance::handshake(EventHandle& event, QUVO_ERROR bufferError) {
    const bool isReset = &event == &reset_;
    if (!lock(LockForm::Guarded, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    auto resetEngines = [this] {
        bool ok = true;
        if (language_.initialised()) ok = language_.reset();
        // The call stands left of && so that synthesis is reset even if the language engine
        // failed.
        if (synthesis_.initialised()) ok = synthesis_.reapplyParameters() && ok;
        return ok;
    };
    if (!worker_) {
        // With no worker to halt, a reset acts on the engines directly, while a stop has nothing
        // to do and is refused.
        if (isReset && ready_) return resetEngines();
        return Fail(QUVO_ERR_NOT_READY);
    }
    if (onWorker()) return Fail(QUVO_ERR_BUSY);
    if (paused_) {
        resume();
        paused_ = false;
    }
    go_.reset();
    ack_.reset();  // an acknowledgement that came too late for an earlier wait
    event.set();
    if (!ack_.wait(kWorkerWait)) {
        // After a timeout the event is withdrawn and the gate reopened, so a worker that arrives
        // late is not left waiting.
        event.reset();
        go_.set();
        return false;
    }
    returnLentBuffers(bufferError);
    bool ok = true;
    QUVO_ERROR code = QUVO_OK;
    if (isReset && !resetEngines()) {
        ok = false;
        code = LastErrorSlot::get();
    }
    // The event must be cleared before the gate opens; otherwise the worker would find it still
    // set on its next turn and halt again.
    event.reset();
    go_.set();
    if (!ack_.wait(kWorkerWait)) return false;
    return ok ? true : Fail(code);
}

bool SpeechInstance::reset() {
    return handshake(reset_, QUVO_ERR_RESET);
}

bool SpeechInstance::stop() {
    return handshake(stop_, QUVO_ERR_STOPPED);
}

bool SpeechInstance::pause() {
    if (!lock(LockForm::Guarded, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    if (!worker_) return Fail(QUVO_ERR_NOT_READY);
    if (onWorker()) return Fail(QUVO_ERR_BUSY);
    // A second pause succeeds without suspending again, so one restart() is enough.
    if (!paused_) {
        suspend();
        paused_ = true;
    }
    return true;
}

bool SpeechInstance::restart() {
    if (!lock(LockForm::Guarded, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    if (!worker_) return Fail(QUVO_ERR_NOT_READY);
    if (onWorker()) return Fail(QUVO_ERR_BUSY);
    if (paused_) {
        resume();
        paused_ = false;
    }
    return true;
}

bool SpeechInstance::getDictStatus(QUVO_DICTSTATUS* status) {
    if (!status) return Fail(QUVO_ERR_ARGUMENT);
    if (!lock(LockForm::Guarded, kInfinite)) return false;
    Unlocker unlock(apiMutex_);
    if (!language_.initialised() || !synthesis_.initialised()) return Fail(QUVO_ERR_ARGUMENT);
    std::memset(status, 0, sizeof *status);
    CopyPath(status->paths[0], synthesis_.voicePath());
    CopyPath(status->paths[1], language_.dictionaryPath());
    const auto& users = language_.userPaths();
    // Slots 0 and 1 are taken, so user path 0 goes to slot 2 and path 14 to slot 16; further paths
    // are left out.
    for (size_t i = 0; i < users.size() && i + 2 < 17; ++i) CopyPath(status->paths[i + 2], users[i]);
    return true;
}

bool SpeechInstance::defaultNotify(unsigned, LPARAM, LPARAM) {
    return true;
}

// In callback mode a non-zero result or an exception becomes QUVO_ERR_FAULT, so nothing thrown
// there unwinds the worker. A window message carries no extra value.
bool SpeechInstance::notify(unsigned code, LPARAM lParam, LPARAM extra) {
    switch (notifyMode_) {
        case QUVO_NOTIFY_CALLBACK:
            try {
                if (target_.callback(handle(), code, userValue_, lParam, extra) != 0)
                    return Fail(QUVO_ERR_FAULT);
            } catch (...) {
                return Fail(QUVO_ERR_FAULT);
            }
            return true;
        case QUVO_NOTIFY_WINDOW:
            // A window that is gone drops the message; posting never waits.
            platform::PostMessage(target_.window, messageBase_ + code,
                                  reinterpret_cast<WPARAM>(handle()), lParam);
            return true;
        default:
            return defaultNotify(code, lParam, extra);
    }
}

uint32_t SpeechInstance::run() {
    if (!go_.wait(kInfinite)) return kWorkerFailed;
    // This first acknowledgement is the one create() waits for.
    ack_.set();
    for (;;) {
        KernelHandle* objects[] = {&terminate_, &reset_, &stop_, &texts_.notEmpty()};
        if (WaitForAny(objects, kInfinite) < 0) {
            LastErrorSlot::set(QUVO_ERR_SYSTEM);
            return kWorkerFailed;
        }
        // The events are read again in order of rank rather than trusting the index. Lent buffers
        // stay queued here, for close() to return once the thread has ended.
        if (terminate_.isSet()) {
            current_ = nullptr;
            window_.clear();
            dropTexts();
            LastErrorSlot::set(QUVO_OK);
            return 0;
        }
        if (reset_.isSet()) {
            onHalt(QUVO_NOTIFY_RESET);
            continue;
        }
        if (stop_.isSet()) {
            onHalt(QUVO_NOTIFY_STOP);
            continue;
        }
        if (!waitRunnable()) continue;  // the event is handled on the next turn
        auto source = texts_.pop();
        if (!source) continue;
        if (!processTextBuffer(std::move(source))) {
            const QUVO_ERROR code = LastErrorSlot::get();
            // A text cut short by an event is no error to report; the next turn handles the event
            // itself.
            if (code == QUVO_ERR_TERMINATED || code == QUVO_ERR_STOPPED || code == QUVO_ERR_RESET)
                continue;
            notify(QUVO_NOTIFY_ERROR, static_cast<LPARAM>(code));
        }
    }
}

// The worker's side of handshake(): it lets go of its text, acknowledges, and waits until the
// caller reopens the gate.
bool SpeechInstance::onHalt(unsigned code) {
    current_ = nullptr;
    window_.clear();
    dropTexts();
    ack_.set();
    go_.wait(kInfinite);
    // Sent before the notification, so a slow callback does not hold up the caller of reset() or
    // stop().
    ack_.set();
    // A callback that fails here is its own affair: the worker goes on.
    return notify(code, 0);
}

}  // namespace kelva::quvo
