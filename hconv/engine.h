// The engine's process-wide state: the reference-counted start and end,
// the analyser binding and session, the filter dictionary, the per-thread
// result areas, the last error and the lock around conversions.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "adapter.h"
#include "analyser_binding.h"
#include "filter_dictionary.h"
#include "qelconv.h"
#include "shared_guard.h"
#include "thread_areas.h"
#include "units.h"
#include "width.h"

namespace kelva::hconv {

// The result area: the text pool, then the records. A record holds its
// fixed fields and 16 reading pointers, more when it has more candidates.
inline constexpr size_t kTextPoolBytes = 32768;
inline constexpr size_t kMaxRecords = 256;
inline constexpr size_t kRecordFixedBytes = offsetof(HConvPhrase, readings);
inline constexpr size_t kStandardRecordBytes = kRecordFixedBytes + 16 * sizeof(char*);
inline constexpr size_t kRecordAreaBytes = kMaxRecords * kStandardRecordBytes;
// 256-byte copies of the word attribute records of marked-text results.
inline constexpr size_t kAttributeBytes = 256;
inline constexpr size_t kAttributePoolBytes = kMaxRecords * kAttributeBytes;
inline constexpr size_t kAreaBytes = kTextPoolBytes + kRecordAreaBytes + kAttributePoolBytes;
inline constexpr size_t kMaxPlainBytes = 254;

// The bytes a record with n candidates takes.
constexpr size_t RecordBytes(size_t n) {
    return n > 16 ? kRecordFixedBytes + n * sizeof(char*) : kStandardRecordBytes;
}

// The first record of the next phrase after the one starting at record
// (null at the end); options is the thread's option block.
HConvPhrase* PhraseWalk(HConvPhrase* record, const uint8_t* options);

class Engine {
  public:
    static Engine& Instance();

    // systemList/userList both null: the default lists.
    int Start(const char* folder, const char* systemList, const char* userList);
    void Term();
    void StopDic();
    int ReStartDic(const char* systemList, const char* userList, int includeSystem);
    unsigned GetError() const;
    void SetEnv(int value);
    int Convert(char* text, int grade, int flags, HConvPhrase** first);
    // Marked text (flags must hold 2).
    int ConvertEx(const char* marked, int grade, int flags, HConvPhrase** first);

    // The phrase accessors and roman letters, on the calling thread's
    // records and options. Each takes the conversion lock.
    HConvPhrase* PhraseNext(HConvPhrase* record);
    int PhraseGradeMax(HConvPhrase* record);
    int PhraseHyouki(HConvPhrase* record, char* buffer, int size);
    int PhraseRome(HConvPhrase* record, char* buffer, int size);
    int GetRomeString(const char* kana, int capitals, char* buffer, int size);
    int GetResultString(HConvPhrase* first, char* buffer, int size);
    int SetRomeOptions(const uint8_t* bytes, size_t count);
    int SelectFilterDic(uint8_t flags);
    int GetStringGrade(const char* text) const;

    // Keeps the code for HConvGetError.
    void SetError(unsigned code);

    // The user dictionaries: the guard shared with the other processes
    // that use them, and the word operations.
    int StartShared(const char* folder, const char* systemList, const char* userList);
    // Takes the guard and reloads the user dictionaries when another
    // process changed them since this one last looked. The guard is held
    // until the hold ends.
    class DictionaryHold {
      public:
        explicit DictionaryHold(Engine& e) : e_(e) { e_.SyncDictionary(); }
        ~DictionaryHold() { e_.guard_.Unlock(); }
        DictionaryHold(const DictionaryHold&) = delete;
        DictionaryHold& operator=(const DictionaryHold&) = delete;

      private:
        Engine& e_;
    };
    void SyncDictionary();
    int DicProc(int operation, const char* word, const char* reading, const char* posName,
                const uint8_t codes[3], const uint8_t* attributes, int attributeLength);
    int DicReload(const char* userList);
    int CreateDict(const char* path);
    int DumpDict(const char* path, kvo_match_callback callback);
    SharedFileCtl& Guard() { return guard_; }
    unsigned ReloadCount() const { return reloads_; }

    // For tests.
    unsigned ReferenceCount() const { return refCount_; }
    ThreadAreas& Areas() { return areas_; }
    const std::string& LoadError() const;
    bool SessionStarted() const;

  private:
    struct Work {
        AnalyzerBinding binding;
        Adapter adapter;
        UnitWalk units;
        NormalisedText normalised;
    };

    Engine() : areas_(kAreaBytes) {}
    unsigned StartSession(const char* systemList, const char* userList, bool includeSystem);
    void StopSession();
    void Release();
    // Normalises and analyses the text; false (with the error set, none
    // for an empty text) when there is nothing to walk.
    bool Analyse(const char* text, size_t size);
    int ConvertPlain(ThreadArea& area, char* text, int grade, int flags, HConvPhrase** first);
    // kind 0: HConvConvert (text cut in place when too long), 1:
    // HConvConvertEx (text only read).
    int ConvertCall(int kind, char* text, int grade, int flags, HConvPhrase** first);
    int ConvertMarked(ThreadArea& area, const char* marked, int grade, int flags, int kind,
                      HConvPhrase** first);
    // The calling thread's area under the lock, or null with error 2.
    ThreadArea* LockedArea();
    int UnitLevel(const Unit& unit, int grade) const;

    unsigned refCount_ = 0;
    unsigned savedError_ = 0;
    bool control_ = false;  // the control block exists
    uint16_t lastError_ = 0;
    std::string folder_;
    std::string userListCopy_;
    FilterDictionary filter_;
    uint8_t env_[2] = {0, 0};
    std::mutex convertMutex_;
    std::unique_ptr<Work> work_;
    std::string loadError_;
    ThreadAreas areas_;
    SharedFileCtl guard_;
    std::string reloadList_;  // the user list the session started with
    unsigned reloads_ = 0;    // user-dictionary reloads, for tests
};

}  // namespace kelva::hconv
