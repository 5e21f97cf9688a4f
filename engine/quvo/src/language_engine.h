// A speech instance's bridge to the language processing: owns one
// analysis context, turns this library's records and mode values into
// the language processing's, copies results into memory the caller frees,
// and reports the language processing's codes as QUVO_ERRORs.
//
// Thread-safety: every operation takes the adapter's lock (a recursive
// mutex), so the calls of one instance never overlap. Operations return
// true, or false with the thread's last error set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "heap.h"
#include "qd7mlg6.h"
#include "qd7mts6.h"
#include "sync_objects.h"

namespace kelva::quvo {

class LanguageEngine : public HeapObject {
  public:
    LanguageEngine() = default;
    ~LanguageEngine() override;

    // kind 0 or 1: the language processing's kind 2; kind 2: its kind 1.
    // *mask (may be null) gets the language processing's result mask: bit
    // 0 the language dictionary, 1+i user dictionary i, 16+i extra
    // dictionary i failed. Any failed dictionary fails the call.
    virtual bool init(const char* dictionary, int kind, int userCount, const char* const* users,
                      int extraCount, const char* const* extras, int* mask);
    // One conversion step of text into a phonetic string. result->result
    // is allocated on heap (the process heap when null) and freed by the
    // caller there. *divided (when asked for) is freed with
    // LNG_DividedTextFree.
    virtual bool analyze(const QUVO_TEXTBUFFER* text, QUVO_CONVERTRESULT* result, int* consumed,
                         unsigned division, LNG_DIVIDEDTEXT** divided, Heap* heap);
    virtual bool changeUserDic(int count, const char* const* paths, int* mask);
    virtual bool registWord(uintptr_t dictionary, const QUVO_WORD* word);
    virtual bool eraseWord(uintptr_t dictionary, const QUVO_WORD* word);
    // *list is freed with FreeWordList; null when nothing matched.
    virtual bool findWord(uintptr_t dictionary, const QUVO_WORD* word, QUVO_WORDLIST** list,
                          int* count);
    virtual bool lexiconAdd(const QUVO_WORD* word);
    virtual bool lexiconDel(const QUVO_WORD* word);
    virtual bool lexiconFind(const QUVO_WORD* word, QUVO_WORDLIST** list, int* count);

    // Reading modes in this library's values.
    bool getNumeric(int* mode);
    bool setNumeric(int mode);
    bool getSign(int* mode);
    bool setSign(int mode);
    bool getSeparate(int* mode);
    bool setSeparate(int mode);
    bool getTextCommand(int* mode);
    bool setTextCommand(int mode);
    // The reading modes return to the language processing's defaults.
    bool reset();
    void end();

    bool initialised() const { return state_ != 0; }
    const std::string& dictionaryPath() const { return dictionary_; }
    const std::vector<std::string>& userPaths() const { return users_; }
    const std::vector<std::string>& extraPaths() const { return extras_; }
    MutexHandle& lock() { return lock_; }
    // The analysis context, for calls made under lock().
    AnalysisContext* context() const { return handle_; }

    static void FreeWordList(QUVO_WORDLIST* list);

  private:
    bool status(int code);
    bool wordParam(uintptr_t dictionary, const QUVO_WORD* word, LNG_WORDPARAM& param);
    bool editWord(int (*call)(AnalysisContext*, LNG_WORDPARAM*), uintptr_t dictionary,
                  const QUVO_WORD* word, bool needsState);
    bool listWords(int (*call)(AnalysisContext*, LNG_WORDPARAM*), uintptr_t dictionary,
                   const QUVO_WORD* word, QUVO_WORDLIST** list, int* count, bool needsState);
    bool readMode(int (*get)(AnalysisContext*, short*), short& value, int* out);
    bool writeMode(int (*set)(AnalysisContext*, unsigned short), int value);
    char* copyString(const char* text, size_t length, Heap& heap);

    AnalysisContext* handle_ = nullptr;
    MutexHandle lock_;
    int state_ = 0;  // 3 initialised: bit 0 analysis, bit 1 dictionary operations
    std::string dictionary_;
    std::vector<std::string> users_;
    std::vector<std::string> extras_;
};

}  // namespace kelva::quvo
