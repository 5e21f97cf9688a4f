// The analysis context behind an LNG_ handle: settings, dictionaries, the
// per-unit arena and the cross-process lock. One analysis at a time runs
// on a context; the lock guards every change of its state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "dictionary_file.h"
#include "lexicon.h"
#include "mora_reader.h"
#include "phrase_table.h"
#include "qd7mlg6.h"
#include "scan_machine.h"
#include "text_preprocessor.h"
#include "unit_arena.h"
#include "user_words.h"

namespace kelva::platform {
class NamedMutex;
class SharedMemory;
}  // namespace kelva::platform

namespace kelva::lgproc {

// Name of the lock that every process of the library shares.
inline constexpr const char* kLanguageMutexName = "KprclhhgnaPprqzjNgrxzyebjNcmzrkcZxomS84Z34";
// Name of the shared block that holds the user-dictionary registry.
inline constexpr const char* kRegistryMappingName =
    "SynthesizeGlobalInformationMappingObjectNameV60L00";
inline constexpr size_t kRegistryMappingSize = 0x100000;

}  // namespace kelva::lgproc

namespace kelva::lgproc {

// A user dictionary the context uses: its registry entry and its own
// user record there, its view of the shared records.
struct UserSlot {
    uint32_t entry = 0;  // 0: empty slot
    uint32_t user = 0;
    std::unique_ptr<kelva::platform::SharedMemory> mapping;
    UserDictionaryView view;
};

}  // namespace kelva::lgproc

struct AnalysisContext {
    AnalysisContext();
    ~AnalysisContext();

    std::atomic<uint8_t> initFlag{0};
    std::atomic<uint8_t> busy{0};
    uint8_t systemDictionaryFlag = 0;
    std::unique_ptr<kelva::platform::NamedMutex> mutex;
    std::unique_ptr<kelva::platform::SharedMemory> registryMapping;
    std::unique_ptr<kelva::lgproc::UnitArena> arena;
    kelva::lgproc::TextPreprocessor preprocessor;
    kelva::lgproc::DictionaryFile systemDictionary;
    std::array<kelva::lgproc::DictionaryFile, LNG_DICTIONARY_SLOTS> extraDictionaries;
    kelva::lgproc::PhraseTable phrases;
    kelva::lgproc::ScanMachine scanMachine;
    kelva::lgproc::MoraBuffer morae;
    kelva::lgproc::Lexicon lexicon;
    // Compiled user dictionaries of the occupied slots (null: empty slot).
    std::array<const kelva::lgproc::UserDictionaryView*, LNG_DICTIONARY_SLOTS> userDictionaries{};
    std::array<kelva::lgproc::UserSlot, LNG_DICTIONARY_SLOTS> userSlots;
    uint32_t contextId = 0;  // names the context in the registry, within its process

    // Settings; read by the getters without the lock.
    std::atomic<uint16_t> numericMode{1};
    std::atomic<uint8_t> signFlag{0};  // 1 for sign mode 2
    std::atomic<uint16_t> separateFlags{0};
    std::atomic<uint8_t> textCommand{1};
    uint8_t textStart = 1;
    int previousMora = -1;
    uint8_t userDictionaryEditFlag = 0;

    // Test seams: called at the start of every unit, a non-zero result
    // stops the analysis with that code; makes the n-th lock from now fail
    // (0 = the next one, negative = none).
    std::function<int()> unitHookForTest;
    int failLockForTest = -1;
    // Called while a user-dictionary edit runs with the lock released.
    std::function<void()> editHookForTest;

    int SignMode() const { return signFlag ? 2 : 1; }
    // Takes the cross-process lock; false when it cannot be had.
    bool Lock();
    void Unlock();
};

// Holds a context's cross-process lock for a scope. The lock belongs to
// the context's mutex, so it may end after the context itself, as long as
// the mutex lives on.
class ContextLock {
  public:
    explicit ContextLock(AnalysisContext& c) : context_(&c), mutex_(c.mutex.get()) {
        held_ = c.Lock();
    }
    ~ContextLock() { Release(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

    explicit operator bool() const { return held_; }
    // Lets the lock go early, for work done without it ...
    void Release();
    // ... and takes it again.
    bool Retake() {
        if (!held_) held_ = context_->Lock();
        return held_;
    }

  private:
    AnalysisContext* context_;
    kelva::platform::NamedMutex* mutex_;
    bool held_ = false;
};

namespace kelva::lgproc {

// The body of the exports; each returns an LNG_ERROR.
int AnalyzeInit(AnalysisContext** handle, LNG_INITPARAM* param);
int AnalyzeEnd(AnalysisContext* context);
int AnalyzeReset(AnalysisContext* context);
int SetSetting(AnalysisContext* context, int which, unsigned value);
int GetSetting(AnalysisContext* context, int which, short* value);

enum Setting { kSettingNumeric, kSettingSign, kSettingSeparate, kSettingTextCommand };

}  // namespace kelva::lgproc
