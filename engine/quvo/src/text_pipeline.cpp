// The text pipeline of a speech instance: queued texts of one kind are
// read through the 512-byte window, the language processing (or, for
// phonetic strings, the paragraph cut) consumes whole units from its
// front, each consumed piece is spoken into the lent wave buffers and
// traced back to its text, and a text is reported done once every byte of
// it has been consumed.
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>
#include <thread>

#include "file_mapping.h"
#include "last_error.h"
#include "memory_stream.h"
#include "platform/cp932.h"
#include "speech_instance.h"

namespace kelva::quvo {

namespace {

constexpr unsigned kUnitFirst = 1;
constexpr unsigned kUnitContinue = 2;
constexpr unsigned kUnitWhole = 4;
constexpr unsigned kMemoryLow = 0x1000000, kMemoryHigh = 0x1FFFFFF;
constexpr unsigned kFileLow = 0x2000000, kFileHigh = 0x2FFFFFF;
constexpr QUVO_ERROR kTraceFailed = 0xFFFFFFFF;

// The length of the window's bytes without a double-byte character cut in
// two at its end.
size_t WholeCharacters(std::string_view bytes) {
    size_t at = 0, last = 0;
    while (at < bytes.size()) {
        last = at;
        at = platform::NextChar(bytes, at);
    }
    if (!bytes.empty() && last == bytes.size() - 1 && platform::IsLeadByte(bytes[last]))
        return last;
    return bytes.size();
}

}  // namespace

std::unique_ptr<TextSource> SpeechInstance::makeTextSource(uint32_t id, int phrase,
                                                           const QUVO_TEXTBUFFER* text) {
    auto source = std::make_unique<TextSource>();
    if (text->flags & QUVO_TEXT_IN_MEMORY) {
        if (text->length < 0 || (!text->text && text->length > 0)) {
            Fail(QUVO_ERR_ARGUMENT);
            return nullptr;
        }
        auto stream = std::make_unique<MemoryStream>();
        stream->init(heap_);
        if (text->length > 0 && !stream->write(text->text, static_cast<size_t>(text->length)))
            return nullptr;
        source->stream = std::move(stream);
    } else if (text->flags & QUVO_TEXT_IN_FILE) {
        if (!text->text) {
            Fail(QUVO_ERR_ARGUMENT);
            return nullptr;
        }
        auto stream = std::make_unique<FileStream>();
        if (!stream->open(text->text, kStreamRead | kStreamShareRead)) return nullptr;
        source->stream = std::move(stream);
    } else {
        Fail(QUVO_ERR_ARGUMENT);
        return nullptr;
    }
    if (!source->stream->seek(0, SeekOrigin::Begin)) return nullptr;
    source->id = id;
    source->flags = text->flags;
    source->unit = text->unit;
    source->phrase = phrase;
    return source;
}

std::unique_ptr<TextSource> SpeechInstance::takeNext(unsigned kind, bool whole) {
    if (whole) return nullptr;
    // A phrase's slot texts are never joined with other texts.
    return texts_.popIf([kind](const TextSource& head) {
        return (!kind || head.kind() == kind) && head.phrase == -1;
    });
}

bool SpeechInstance::toPhonetic(const QUVO_TEXTBUFFER* text, QUVO_CONVERTRESULT* result,
                                int* consumed, unsigned division, LNG_DIVIDEDTEXT** divided,
                                Heap* heap) {
    if (!text || !result || !consumed) return Fail(QUVO_ERR_ARGUMENT);
    const unsigned flags = text->flags;
    const bool inMemory = flags >= kMemoryLow && flags <= kMemoryHigh;
    const bool inFile = flags >= kFileLow && flags <= kFileHigh;
    const unsigned kind = flags & 0xFF;
    if ((!inMemory && !inFile) || (kind != QUVO_TEXT_PLAIN && kind != QUVO_TEXT_PHONETIC))
        return Fail(QUVO_ERR_ARGUMENT);
    *result = QUVO_CONVERTRESULT{};
    *consumed = 0;
    if (!text->text) return Fail(QUVO_ERR_ARGUMENT);
    if (!lock(LockForm::Guarded, 0)) return false;
    struct Unlock {
        MutexHandle& m;
        ~Unlock() { m.release(); }
    } unlock{apiMutex_};

    if (kind == QUVO_TEXT_PLAIN)
        return language_.analyze(text, result, consumed, division, divided, heap);

    FileMapping mapping;
    const char* start = text->text;
    size_t size = 0;
    if (inFile) {
        if (!mapping.create(text->text, FileMapping::Access::ReadOnly)) {
            return Fail(LastErrorSlot::get() == QUVO_ERR_RESOURCE ? QUVO_ERR_RESOURCE
                                                                   : QUVO_ERR_OPEN);
        }
        start = reinterpret_cast<const char*>(mapping.bytes().data());
        size = mapping.bytes().size();
    } else {
        if (text->length < 0) return Fail(QUVO_ERR_ARGUMENT);
        size = static_cast<size_t>(text->length);
    }
    if (size > INT_MAX) return Fail(QUVO_ERR_ARGUMENT);
    size_t piece = size;
    if (!(text->unit & kUnitWhole)) {
        unsigned length = 0;
        if (!synthesis_.getParagraph(start, &length, static_cast<unsigned>(size)) || length == 0)
            return true;
        piece = length;
    }
    if (piece == 0) return true;
    Heap& into = heap ? *heap : ProcessHeap();
    auto* copy = static_cast<char*>(into.allocate(piece + 1, true));
    if (!copy) return Fail(QUVO_ERR_MEMORY);
    std::memcpy(copy, start, piece);
    *result = QUVO_CONVERTRESULT{copy, static_cast<int>(piece), 0, flags};
    *consumed = static_cast<int>(piece);
    return true;
}

void SpeechInstance::reportTextDone(uint32_t id) {
    if (!notify(QUVO_NOTIFY_TEXTDONE, static_cast<LPARAM>(id)))
        notify(QUVO_NOTIFY_ERROR, static_cast<LPARAM>(LastErrorSlot::get()));
}

// One pass of the pipeline: the first text and the texts queued behind it
// go through the window; each piece the conversion consumes from the
// window's front is spoken, and a text is done once all of it has been
// consumed.
class TextRun {
  public:
    TextRun(SpeechInstance& speech, std::unique_ptr<TextSource> first)
        : speech_(speech), window_(speech.window_) {
        unitMode_ = (first->unit & kUnitContinue) ? kUnitContinue : kUnitFirst;
        whole_ = first->unit & kUnitWhole;
        phrase_ = first->phrase;
        window_.clear();
        speech_.current_ = first.get();
        loading_ = Progress{std::move(first), 0};
    }
    ~TextRun() {
        speech_.current_ = nullptr;
        speech_.heap_.release(result_.result);
    }

    // Speaks until the texts are consumed; false with the last error.
    bool speak() {
        size_t appended = 0;
        // Texts queued behind the first join the window before the first
        // pass, so that a sentence split between two texts is read as one.
        if (!appendLoading(appended) || !refill(appended)) return false;
        for (;;) {
            int consumed = 0;
            if (!convertWindow(consumed)) return false;
            Next next = consumed > 0 ? afterSpoken(consumed) : afterNothingConsumed();
            if (next != Next::Convert) return next == Next::Done;
        }
    }

    // The texts consumed to their end by the last pass are reported done
    // (when it went well); the rest is dropped.
    void finish(bool ok) {
        for (Progress& p : inWindow_)
            if (ok) speech_.reportTextDone(p.source->id);
        inWindow_.clear();
    }

  private:
    struct Progress {
        std::unique_ptr<TextSource> source;
        uint64_t count;  // bytes copied into the window, not yet consumed
    };
    enum class Next { Convert, Done, Failed };

    // Moves bytes of the loading text into the window; appended gets them.
    bool appendLoading(size_t& appended) {
        size_t n = 0;
        TextSource& s = *loading_->source;
        if (!window_.append(*s.stream, s.id, s.flags, s.unit, s.size(), &n)) return false;
        appended += n;
        loading_->count += n;
        if (s.atEnd()) {
            inWindow_.push_back(std::move(*loading_));
            loading_.reset();
        } else if (n == 0) {
            return false;  // a file that stopped giving bytes
        }
        return true;
    }

    // Fills the window from the loading text and the texts that may join it.
    bool refill(size_t& appended) {
        while (window_.length() < window_.limit()) {
            if (loading_) {
                if (!appendLoading(appended)) return false;
            } else if (phrase_ == -1) {
                auto next = speech_.takeNext(window_.kind() & 0xFF, whole_);
                if (!next) break;
                whole_ = next->unit & kUnitWhole;
                phrase_ = next->phrase;
                loading_ = Progress{std::move(next), 0};
            } else {
                break;
            }
        }
        return true;
    }

    // Counts consumed bytes off the texts and reports those used up.
    void consume(uint64_t bytes) {
        while (!inWindow_.empty()) {
            Progress& front = inWindow_.front();
            const uint64_t take = std::min(bytes, front.count);
            front.count -= take;
            bytes -= take;
            if (front.count > 0) break;
            const uint32_t id = front.source->id;
            inWindow_.pop_front();
            speech_.reportTextDone(id);
        }
        if (bytes && loading_) loading_->count -= std::min(bytes, loading_->count);
    }

    // One conversion of the window's front, retried while the language
    // processing is busy with a caller's conversion.
    bool convertWindow(int& consumed) {
        speech_.heap_.release(result_.result);
        result_ = QUVO_CONVERTRESULT{};
        size_t length = window_.length() - window_.position();
        if (forcedWhole_) length = WholeCharacters({window_.text() + window_.position(), length});
        QUVO_TEXTBUFFER record{window_.text() + window_.position(), static_cast<int>(length),
                               static_cast<int>(unitMode_), window_.kind()};
        for (;;) {
            if (QUVO_ERROR code = speech_.eventCode()) return Fail(code);
            if (!speech_.waitRunnable()) return false;
            if (speech_.toPhonetic(&record, &result_, &consumed, 0, nullptr, &speech_.heap_))
                return true;
            if (LastErrorSlot::get() != QUVO_ERR_BUSY) return false;
            std::this_thread::yield();
        }
    }

    // Speaks the converted piece, traced back to its text, and drops it
    // from the window.
    Next afterSpoken(int consumed) {
        TextTrace trace{};
        if (!window_.trace(window_.position(), static_cast<size_t>(consumed), trace)) {
            Fail(kTraceFailed);
            return Next::Failed;
        }
        if (!speech_.synthesizeToWaveBuffers(result_, trace, phrase_)) return Next::Failed;
        speech_.heap_.release(result_.result);
        result_ = QUVO_CONVERTRESULT{};
        if (!window_.seek(consumed, SeekOrigin::Current) || !window_.compact()) return Next::Failed;
        consume(static_cast<uint64_t>(consumed));
        if (unitMode_ == kUnitWhole && !forcedWhole_) return Next::Done;
        unitMode_ = kUnitContinue;
        forcedWhole_ = false;
        size_t appended = 0;
        return refill(appended) ? Next::Convert : Next::Failed;
    }

    // Nothing could be consumed: more text, a full window spoken whole, or
    // the end.
    Next afterNothingConsumed() {
        if (unitMode_ == kUnitWhole && !forcedWhole_) return Next::Done;
        if (forcedWhole_ || window_.length() == 0) {
            // Nothing at all could be made of a full window: it holds
            // nothing to speak.
            consume(window_.length());
            window_.clear();
            forcedWhole_ = false;
            unitMode_ = kUnitContinue;
        } else if (window_.length() >= window_.limit()) {
            // A full window without a unit is spoken whole rather than lost.
            forcedWhole_ = true;
            unitMode_ = kUnitWhole;
            return Next::Convert;
        }
        size_t appended = 0;
        if (!refill(appended)) return Next::Failed;
        if (appended) return Next::Convert;
        if (window_.length() == 0) return Next::Done;
        // No more text will come: the rest is one last unit.
        unitMode_ = kUnitWhole;
        return Next::Convert;
    }

    SpeechInstance& speech_;
    TextStream& window_;
    std::deque<Progress> inWindow_;    // wholly in the window, not yet wholly consumed
    std::optional<Progress> loading_;  // being moved into the window
    unsigned unitMode_;
    bool whole_;
    int phrase_;
    bool forcedWhole_ = false;  // a full window without a unit, spoken whole
    QUVO_CONVERTRESULT result_{};
};

bool SpeechInstance::processTextBuffer(std::unique_ptr<TextSource> source) {
    if (source->atEnd()) {
        reportTextDone(source->id);
        return true;
    }
    TextRun run(*this, std::move(source));
    const bool ok = run.speak();
    const QUVO_ERROR code = LastErrorSlot::get();
    run.finish(ok);
    return ok ? true : Fail(code);
}

QUVO_WAVEBUFFER* SpeechInstance::nextWaveBuffer() {
    for (;;) {
        KernelHandle* objects[] = {&terminate_, &reset_, &stop_, &buffers_.notEmpty()};
        const int taken = WaitForAny(objects, kInfinite);
        if (taken == 3) {
            if (auto* buffer = static_cast<QUVO_WAVEBUFFER*>(buffers_.pop())) return buffer;
            continue;  // taken back by the caller meanwhile
        }
        const QUVO_ERROR code = eventCode();
        Fail(code ? code : QUVO_ERR_SYSTEM);
        return nullptr;
    }
}

bool SpeechInstance::waveBufferDone(QUVO_WAVEBUFFER* buffer) {
    if (notify(QUVO_NOTIFY_WAVEBUFFER, reinterpret_cast<LPARAM>(buffer))) return true;
    // The buffer was handed back all the same; the failure is reported.
    notify(QUVO_NOTIFY_ERROR, static_cast<LPARAM>(LastErrorSlot::get()));
    return false;
}

bool SpeechInstance::synthesizeToWaveBuffers(const QUVO_CONVERTRESULT& result,
                                             const TextTrace& trace, int phrase) {
    if (!result.result || result.length <= 0) return true;
    MutexHandle& generating = synthesis_.generationLock();
    while (!generating.wait(0)) {
        if (QUVO_ERROR code = eventCode()) return Fail(code);
        std::this_thread::yield();
    }
    const bool started =
        phrase == -1 ? synthesis_.generatePcmStart(result.result, result.length, 0, nullptr)
                     : synthesis_.generateHmkPcmStart(phrase, result.result, result.length);
    if (!started) {
        const QUVO_ERROR code = LastErrorSlot::get();
        generating.release();
        return Fail(code);
    }
    bool ok = true;
    QUVO_WAVEBUFFER* held = nullptr;
    if (QUVO_ERROR code = eventCode()) {
        ok = Fail(code);
    } else {
        DWORD first = QUVO_WAVE_FIRST;
        for (;;) {
            QUVO_WAVEBUFFER* buffer = nextWaveBuffer();
            if (!buffer) {
                ok = false;
                break;
            }
            buffer->filled = 0;
            buffer->error = 0;
            buffer->textId = trace.id;
            buffer->offset = trace.offset;
            buffer->length = trace.length;
            buffer->flags = first;
            int written = 0, more = 0;
            const int size = static_cast<int>(std::min<DWORD>(
                buffer->size / blockAlign_ * blockAlign_, static_cast<DWORD>(INT_MAX)));
            if (!waitRunnable() ||
                !synthesis_.generatePcm(buffer->data, size, &written, &more, nullptr)) {
                held = buffer;
                ok = false;
                break;
            }
            buffer->filled += static_cast<DWORD>(written);
            buffer->flags |= more ? QUVO_WAVE_MORE : QUVO_WAVE_LAST;
            waveBufferDone(buffer);
            std::this_thread::yield();
            if (!more) break;
            if (QUVO_ERROR code = eventCode()) {
                ok = Fail(code);
                break;
            }
            first = QUVO_WAVE_CONTINUED;
        }
    }
    const QUVO_ERROR code = LastErrorSlot::get();
    synthesis_.generatePcmStop();
    if (held) {
        held->error = code;
        waveBufferDone(held);
    }
    generating.release();
    return ok ? true : Fail(code);
}

}  // namespace kelva::quvo
