/*
 * Turns the callbacks of speech instances into recorded notices that a test can wait for, and
 * creates and deletes those instances. A callback carries only an int, so each listener takes a
 * slot in a global table and is found again by its number. Lent buffers go out through
 * QUVO_addWaveBuffer, come back through the callback, are copied and may be lent again. An
 * instance has to go before the listener whose memory it borrows, which the listener's destructor
 * sees to.
 */
#include "speech_fixture.h"

#include <array>
#include <exception>

#include "test_voice.h"
#include "word_list_dictionary.h"

namespace kelva::quvo::testing {

namespace {

std::mutex gSlotsMutex;
std::array<Listener*, 64> gSlots{};

// Negative, too large and unused slots give null, and Callback then returns 0. The lock covers the
// lookup only, so the listener must stay alive while its callback runs.
Listener* Find(int slot) {
    std::lock_guard guard(gSlotsMutex);
    return slot >= 0 && slot < static_cast<int>(gSlots.size()) ? gSlots[slot] : nullptr;
}

}  // namespace

Listener::Listener() {
    std::lock_guard guard(gSlotsMutex);
    // Stays -1 when all 64 slots are taken; such a listener gets no notices.
    slot_ = -1;
    for (size_t i = 0; i < gSlots.size(); ++i) {
        if (!gSlots[i]) {
            gSlots[i] = this;
            slot_ = static_cast<int>(i);
            break;
        }
    }
}

Listener::~Listener() {
    // Runs before the lock is taken: deleting the instance can call back with returned buffers,
    // and Callback locks the same mutex in Find. The slot must also still be filled for those
    // notices to be recorded.
    if (release_) release_();
    std::lock_guard guard(gSlotsMutex);
    if (slot_ >= 0) gSlots[slot_] = nullptr;
}

int Listener::Callback(QUVO_HANDLE, unsigned code, int userValue, LPARAM lParam, LPARAM) {
    Listener* self = Find(userValue);
    if (!self) return 0;
    Notice notice{code, lParam, {}, {}};
    QUVO_WAVEBUFFER* buffer = nullptr;
    if (code == QUVO_NOTIFY_WAVEBUFFER) {
        buffer = reinterpret_cast<QUVO_WAVEBUFFER*>(lParam);
        // Copied before the buffer is lent again, because the instance may then overwrite it.
        notice.buffer = *buffer;
        notice.pcm.assign(buffer->data, buffer->filled);
        ++self->returned;
    }
    if (buffer && buffer->error == 0 && self->relend && self->handle &&
        QUVO_addWaveBuffer(self->handle, buffer) == QUVO_OK)
        ++self->lent;
    // The hook has run by the time the notice can be seen.
    int result = 0;
    // An exception from the hook is held back until the notice is stored and the waiters are
    // woken, then passed on to the caller.
    std::exception_ptr thrown;
    try {
        result = self->hook ? self->hook(code, lParam) : 0;
    } catch (...) {
        thrown = std::current_exception();
    }
    {
        std::lock_guard guard(self->mutex_);
        self->notices_.push_back(std::move(notice));
    }
    self->changed_.notify_all();
    if (thrown) std::rethrow_exception(thrown);
    return result;
}

int Listener::Lend(int n, DWORD size) {
    int accepted = 0;
    for (int i = 0; i < n; ++i) {
        QUVO_WAVEBUFFER* record;
        {
            // Deques keep references to earlier elements valid as they grow, so buffers already
            // lent do not move. The lock is dropped before the buffer is lent, since Callback
            // takes it too.
            std::lock_guard guard(mutex_);
            auto& data = memory_.emplace_back(size);
            record = &records_.emplace_back();
            *record = QUVO_WAVEBUFFER{};
            record->data = data.data();
            record->size = size;
        }
        if (QUVO_addWaveBuffer(handle, record) == QUVO_OK) {
            ++lent;
            ++accepted;
        }
    }
    return accepted;
}

// The predicate runs with mutex_ held, so it must not call Count, Notices or Pcm, which lock it
// again. Each new notice starts a fresh 30 s: one arriving after 29 s allows another 30.
bool Listener::WaitFor(const std::function<bool()>& pred) {
    std::unique_lock guard(mutex_);
    for (;;) {
        const size_t seen = notices_.size();
        if (changed_.wait_for(guard, std::chrono::seconds(30),
                              [&] { return pred() || notices_.size() != seen; })) {
            if (pred()) return true;
        } else {
            return false;
        }
    }
}

// Counts the notices since the listener was made, including those already waited for. To wait for
// a second one, pass 2.
bool Listener::WaitForCode(unsigned code, size_t count) {
    return WaitFor([&] {
        size_t n = 0;
        for (const auto& notice : notices_) n += notice.code == code;
        return n >= count;
    });
}

size_t Listener::Count(unsigned code) {
    std::lock_guard guard(mutex_);
    size_t n = 0;
    for (const auto& notice : notices_) n += notice.code == code;
    return n;
}

std::vector<Notice> Listener::Notices() {
    std::lock_guard guard(mutex_);
    return notices_;
}

std::string Listener::Pcm() {
    std::lock_guard guard(mutex_);
    std::string all;
    for (const auto& notice : notices_) all += notice.pcm;
    return all;
}

void SpeechTest::SetUp() {
    // The standard words with a phrase, as a language dictionary holds.
    auto words = lgproc::wordlist::Standard();
    words.phrases.push_back({{"お", "オ", 0, 80}, {"早う", "ハヨー", 99, 1}});
    dictionary_ = folder_.Write("qd7mlg6.dic", lgproc::wordlist::Build(words));
    voice_ = folder_.Write("voice.dic", synthe::TestVoiceBytes({.sampleRate = 16000}));
}

// Instances deleted earlier, by Delete or by their listener, have left handles_, so none is
// deleted twice.
void SpeechTest::TearDown() {
    for (QUVO_HANDLE handle : handles_) QUVO_delete(handle);
}

QUVO_HANDLE SpeechTest::Create(Listener* listener, unsigned initFlags) {
    QUVO_CREATEPARAMDX param{};
    param.initFlags = initFlags;
    param.languageDictionary = dictionary_.c_str();
    param.voiceDictionary = voice_.c_str();
    if (listener) {
        param.target.callback = &Listener::Callback;
        param.userValue = listener->slot();
        param.notifyMode = QUVO_NOTIFY_CALLBACK;
    }
    QUVO_HANDLE handle = nullptr;
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. A null
    // handle is not recorded for deletion.
    EXPECT_EQ(QUVO_createDX(&handle, &param), QUVO_OK);
    if (listener) listener->handle = handle;
    if (handle) handles_.push_back(handle);
    if (listener && handle) {
        // A listener used for several instances chains their releases, newest first. The erase
        // count is 0 for an instance already deleted, which is then skipped. The fixture is
        // captured by pointer and must outlive the listener.
        listener->release_ = [this, handle, earlier = std::move(listener->release_)] {
            if (std::erase(handles_, handle)) QUVO_delete(handle);
            if (earlier) earlier();
        };
    }
    return handle;
}

QUVO_ERROR SpeechTest::Delete(QUVO_HANDLE handle) {
    std::erase(handles_, handle);
    return QUVO_delete(handle);
}

QUVO_ERROR SpeechTest::Queue(QUVO_HANDLE handle, unsigned id, const std::string& text, int unit,
                             unsigned flags) {
    QUVO_TEXTBUFFER buffer{text.c_str(), static_cast<int>(text.size()), unit, flags};
    return QUVO_addTextBuffer(handle, id, &buffer);
}

std::string Sentences(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "今日は晴れ。明日は雨です。";
    return text;
}

}  // namespace kelva::quvo::testing
