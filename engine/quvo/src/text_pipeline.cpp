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

TextSource* SpeechInstance::makeTextSource(uint32_t id, int phrase, const QUVO_TEXTBUFFER* text) {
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
    return source.release();
}

TextSource* SpeechInstance::takeNext(unsigned kind, bool whole) {
    if (whole) return nullptr;
    {
        std::lock_guard walk(texts_.walkLock());
        auto* node = texts_.first();
        if (!node) return nullptr;
        auto* head = static_cast<TextSource*>(node->item);
        // A phrase's slot texts are never joined with other texts.
        if ((kind && head->kind() != kind) || head->phrase != -1) return nullptr;
    }
    // Only the worker takes texts, so the head is still the same.
    return static_cast<TextSource*>(texts_.pop());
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

bool SpeechInstance::processTextBuffer(TextSource* source) {
    if (source->atEnd()) {
        const uint32_t id = source->id;
        delete source;
        if (!notify(QUVO_NOTIFY_TEXTDONE, static_cast<LPARAM>(id)))
            notify(QUVO_NOTIFY_ERROR, static_cast<LPARAM>(LastErrorSlot::get()));
        return true;
    }
    struct Progress {
        TextSource* source;
        uint64_t count;  // bytes copied into the window, not yet consumed
    };
    std::deque<Progress> work;
    std::optional<Progress> loading;
    unsigned unitMode = (source->unit & kUnitContinue) ? kUnitContinue : kUnitFirst;
    window_.clear();
    current_ = source;
    loading = Progress{source, 0};
    bool whole = source->unit & kUnitWhole;
    int phrase = source->phrase;
    QUVO_CONVERTRESULT result{};
    bool forcedWhole = false;  // a full window without a unit, spoken whole

    // Moves bytes of the loading text into the window; appended gets them.
    auto appendLoading = [&](size_t& appended) {
        size_t n = 0;
        TextSource* s = loading->source;
        if (!window_.append(*s->stream, s->id, s->flags, s->unit, s->size(), &n)) return false;
        appended += n;
        loading->count += n;
        if (s->atEnd()) {
            work.push_back(*loading);
            loading.reset();
        } else if (n == 0) {
            return false;  // a file that stopped giving bytes
        }
        return true;
    };
    auto refill = [&](size_t& appended) {
        while (window_.length() < window_.limit()) {
            if (loading) {
                if (!appendLoading(appended)) return false;
            } else if (phrase == -1) {
                TextSource* next = takeNext(window_.kind() & 0xFF, whole);
                if (!next) break;
                loading = Progress{next, 0};
                whole = next->unit & kUnitWhole;
                phrase = next->phrase;
            } else {
                break;
            }
        }
        return true;
    };
    // Reports the texts whose every byte has been consumed.
    auto consume = [&](uint64_t bytes) {
        while (!work.empty()) {
            Progress& front = work.front();
            const uint64_t take = std::min(bytes, front.count);
            front.count -= take;
            bytes -= take;
            if (front.count > 0) break;
            const uint32_t id = front.source->id;
            delete front.source;
            work.pop_front();
            if (!notify(QUVO_NOTIFY_TEXTDONE, static_cast<LPARAM>(id)))
                notify(QUVO_NOTIFY_ERROR, static_cast<LPARAM>(LastErrorSlot::get()));
        }
        if (bytes && loading) loading->count -= std::min(bytes, loading->count);
    };

    bool ok = true;
    size_t appended = 0;
    // Texts queued behind it join the window before the first pass, so that
    // a sentence split between two texts is read as one.
    ok = appendLoading(appended) && refill(appended);
    while (ok) {
        size_t length = window_.length() - window_.position();
        if (forcedWhole) length = WholeCharacters({window_.text() + window_.position(), length});
        QUVO_TEXTBUFFER record{window_.text() + window_.position(), static_cast<int>(length),
                               static_cast<int>(unitMode), window_.kind()};
        int consumed = 0;
        for (;;) {
            if (QUVO_ERROR code = eventCode()) {
                ok = Fail(code);
                break;
            }
            if (!waitRunnable()) {
                ok = false;
                break;
            }
            if (toPhonetic(&record, &result, &consumed, 0, nullptr, &heap_)) break;
            if (LastErrorSlot::get() != QUVO_ERR_BUSY) {
                ok = false;
                break;
            }
            std::this_thread::yield();
        }
        if (!ok) break;

        if (consumed > 0) {
            TextTrace trace{};
            if (!window_.trace(window_.position(), static_cast<size_t>(consumed), trace)) {
                ok = Fail(kTraceFailed);
                break;
            }
            if (!synthesizeToWaveBuffers(result, trace, phrase)) {
                ok = false;
                break;
            }
            heap_.release(result.result);
            result = QUVO_CONVERTRESULT{};
            if (!window_.seek(consumed, SeekOrigin::Current) || !window_.compact()) {
                ok = false;
                break;
            }
            consume(static_cast<uint64_t>(consumed));
            if (unitMode == kUnitWhole && !forcedWhole) break;
            unitMode = kUnitContinue;
            forcedWhole = false;
            appended = 0;
            ok = refill(appended);
            continue;
        }

        if (unitMode == kUnitWhole && !forcedWhole) break;
        if (forcedWhole || window_.length() == 0) {
            // Nothing at all could be made of a full window: it holds
            // nothing to speak.
            consume(window_.length());
            window_.clear();
            forcedWhole = false;
            unitMode = kUnitContinue;
        } else if (window_.length() >= window_.limit()) {
            // A full window without a unit is spoken whole rather than lost.
            forcedWhole = true;
            unitMode = kUnitWhole;
            continue;
        }
        appended = 0;
        if (!refill(appended)) {
            ok = false;
            break;
        }
        if (appended) continue;
        if (window_.length() == 0) break;
        unitMode = kUnitWhole;
    }

    const QUVO_ERROR code = LastErrorSlot::get();
    current_ = nullptr;
    if (loading) delete loading->source;
    heap_.release(result.result);
    for (Progress& p : work) {
        const uint32_t id = p.source->id;
        delete p.source;
        if (ok && !notify(QUVO_NOTIFY_TEXTDONE, static_cast<LPARAM>(id)))
            notify(QUVO_NOTIFY_ERROR, static_cast<LPARAM>(LastErrorSlot::get()));
    }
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
