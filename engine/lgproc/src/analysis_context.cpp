/*
 * Creates, resets and ends analysis contexts and reads or changes their settings. Creation runs
 * under the cross-process mutex: it opens the shared registry, maps the dictionaries, builds the
 * scan machine and hands out the context last, once its ready flag is set. The other entry points
 * first test that flag. Those that change state then take the context's lock and refuse while an
 * analysis is busy, whereas reading a setting takes no lock.
 */
#include "analysis_context.h"

#include <string_view>
#include <system_error>

#include "lng_codes.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "user_slots.h"

// Defined here because the header only forward-declares the mutex and shared memory classes, and
// unique_ptr needs their full types to destroy them.
AnalysisContext::AnalysisContext() = default;
AnalysisContext::~AnalysisContext() = default;

bool AnalysisContext::Lock() {
    // With a count of 2, two calls pass and lower it to 0; the third fails and leaves -1, which
    // turns the seam off.
    if (failLockForTest >= 0 && failLockForTest-- == 0) return false;
    return mutex && kelva::platform::Holds(mutex->Lock());
}

void AnalysisContext::Unlock() {
    if (mutex) mutex->Unlock();
}

void ContextLock::Release() {
    // Unlocks through the stored mutex pointer, not the context, which AnalyzeEnd has already
    // deleted by then. Clearing the flag keeps the destructor from unlocking a second time.
    if (held_ && mutex_) mutex_->Unlock();
    held_ = false;
}

namespace kelva::lgproc {

namespace {

bool Given(const char* path) {
    return path && *path;
}

bool Ready(const AnalysisContext* c) {
    return c && c->initFlag == 1;
}

}  // namespace

int AnalyzeInit(AnalysisContext** handle, LNG_INITPARAM* param) {
    if (!handle || !param) return kLngArgument;
    *handle = nullptr;
    param->resultMask = 0;

    // The mutex goes to the context on success; it is held until the end
    // either way.
    auto mutex = std::make_unique<kelva::platform::NamedMutex>(kLanguageMutexName);
    kelva::platform::NamedMutexLock held(*mutex);
    if (!held.Owns()) return kLngHandle;
    std::error_code ec;
    bool created = false;
    auto mapping = kelva::platform::SharedMemory::Open(kRegistryMappingName, kRegistryMappingSize,
                                                       &created, ec);
    if (!mapping) return kLngHandle;

    UserRegistry registry(mapping->Data(), mapping->Size());
    // A next-free value of 0 counts as a registry not yet set up, even if the block already
    // existed. The mutex held here keeps two processes from initialising it at once.
    if (created || registry.NextFree() == 0) registry.Initialise();

    std::unique_ptr<AnalysisContext> c(new (std::nothrow) AnalysisContext());
    if (c) c->arena = UnitArena::Create();
    if (!c || !c->arena) return kLngMemory;
    c->registryMapping = std::move(mapping);
    static std::atomic<uint32_t> contextIds{0};
    c->contextId = ++contextIds;

    const bool systemGiven = Given(param->systemDictionary);
    if (systemGiven) {
        DictionaryFile& d = c->systemDictionary;
        if (d.Map(param->systemDictionary) && d.CheckHeader() && d.IsSystem()) {
            c->systemDictionaryFlag = 1;
            // No phrase section is no phrases; a section that cannot be
            // read is a failing phrase table.
            if (d.HasPhraseSection() && !c->phrases.Load(d.PhraseSection()))
                param->resultMask |= 1;
        } else {
            d.Unmap();
            param->resultMask |= 1;
        }
    }
    for (int i = 0; i < LNG_DICTIONARY_SLOTS; ++i) {
        if (!Given(param->extraDictionaries[i])) continue;
        DictionaryFile& d = c->extraDictionaries[size_t(i)];
        // A failing extra dictionary does not stop creation; it is unmapped and reported in its
        // own bit, so slot 2 sets bit 18.
        if (!(d.Map(param->extraDictionaries[i]) && d.CheckHeader() && d.IsExtra())) {
            d.Unmap();
            param->resultMask |= 1 << (16 + i);
        }
    }
    bool anyUser = false;
    for (const char* path : param->userDictionaries) anyUser = anyUser || Given(path);
    // Gives user dictionaries back before the context is destroyed; needed on every failure after
    // loading them has begun.
    auto fail = [&](int code) {
        ReleaseUserDictionaries(*c);
        return code;
    };
    if (anyUser) {
        const int r = LoadUserDictionaries(*c, param->userDictionaries, param->resultMask);
        // With a system dictionary given, kLngDictionary from the user dictionaries is tolerated;
        // without one there is nothing left to use, so creation fails.
        if (r == kLngMemory || (r == kLngDictionary && !systemGiven)) return fail(r);
    }
    // A context with user dictionaries only is made, but cannot analyse.
    if ((systemGiven && !c->systemDictionaryFlag) || (!systemGiven && !anyUser))
        return fail(kLngDictionary);
    if (!c->scanMachine.Build()) return fail(kLngMemory);
    c->arena->Reset();
    c->mutex = std::move(mutex);
    c->initFlag = 1;
    *handle = c.release();
    return kLngOk;
}

int AnalyzeEnd(AnalysisContext* c) {
    if (!Ready(c)) return kLngHandle;
    // Outlives the lock, which is let go once the context is gone.
    std::unique_ptr<kelva::platform::NamedMutex> mutex;
    ContextLock lock(*c);
    if (!lock) return kLngHandle;
    if (c->busy) return kLngBusy;
    if (c->userDictionaryEditFlag) return kLngEditing;
    c->initFlag = 0;
    ReleaseUserDictionaries(*c);
    // Moving the owner leaves the mutex at the same address, so the lock's raw pointer stays valid
    // after the delete. Locals are destroyed in reverse order: the lock releases first, then the
    // mutex goes.
    mutex = std::move(c->mutex);
    delete c;
    return kLngOk;
}

int AnalyzeReset(AnalysisContext* c) {
    if (!Ready(c)) return kLngHandle;
    ContextLock lock(*c);
    if (!lock) return kLngHandle;
    if (c->busy) return kLngBusy;
    // These values match the member initialisers of a new context; dictionaries stay loaded.
    c->numericMode = 1;
    c->signFlag = 0;
    c->separateFlags = 0;
    c->textCommand = 1;
    c->previousMora = -1;
    c->textStart = 1;
    return kLngOk;
}

int SetSetting(AnalysisContext* c, int which, unsigned value) {
    if (!Ready(c)) return kLngHandle;
    // The range check comes before the lock, so a bad value gives kLngArgument even while the
    // context is busy.
    bool valid = false;
    switch (which) {
        case kSettingNumeric:
            valid = value >= 1 && value <= 3;
            break;
        case kSettingSign:
            valid = value == 1 || value == 2;
            break;
        case kSettingSeparate:
            valid = value < 256;
            break;
        case kSettingTextCommand:
            valid = value <= 1;
            break;
        default:
            break;
    }
    if (!valid) return kLngArgument;
    ContextLock lock(*c);
    if (!lock) return kLngHandle;
    if (c->busy) return kLngBusy;
    switch (which) {
        case kSettingNumeric:
            c->numericMode = uint16_t(value);
            break;
        case kSettingSign:
            // Stored as a flag: mode 1 becomes 0 and mode 2 becomes 1; GetSetting maps them back.
            c->signFlag = value == 2;
            break;
        case kSettingSeparate:
            c->separateFlags = uint16_t(value);
            break;
        // Only the text command can arrive here, since the first switch rejects unknown settings.
        default:
            c->textCommand = uint8_t(value);
            break;
    }
    return kLngOk;
}

int GetSetting(AnalysisContext* c, int which, short* value) {
    if (!Ready(c)) return kLngHandle;
    if (!value) return kLngArgument;
    switch (which) {
        case kSettingNumeric:
            *value = short(c->numericMode);
            break;
        case kSettingSign:
            *value = short(c->signFlag ? 2 : 1);
            break;
        case kSettingSeparate:
            *value = short(c->separateFlags);
            break;
        default:
            *value = short(c->textCommand ? 1 : 0);
            break;
    }
    return kLngOk;
}

}  // namespace kelva::lgproc
