// The engine's exports: each turns the call into a call on the engine and
// every failure into its result and last error.
#include <type_traits>

#include "engine.h"
#include "qelconv.h"
#include "user_word_data.h"

using kelva::hconv::Engine;

namespace {

// Runs f and turns an exception into -1, so that none crosses the C interface. Wrappers that test
// r < 0 take any negative result as such a failure, so the engine calls behind them must keep
// their own results at 0 or above.
template <typename F>
int Guarded(F f) {
    try {
        return f();
    } catch (...) {
        return -1;
    }
}

// An unexpected exception: the catch-all code.
int Failed() {
    Engine::Instance().SetError(HCONV_E_OTHER);
    return 0;
}

}  // namespace

extern "C" {

int HConvInit(const char* folder) {
    // Null for both lists selects the folder's default dictionaries; an empty string would not,
    // since the list builder tests for null.
    int r = Guarded([&] { return Engine::Instance().Start(folder, nullptr, nullptr); });
    return r < 0 ? Failed() : r;
}

int HConvInitDictSp(const char* folder, const char* systemList, const char* userList) {
    int r = Guarded([&] { return Engine::Instance().StartShared(folder, systemList, userList); });
    return r < 0 ? Failed() : r;
}

void HConvTerm(void) {
    // The lambda returns 1 because Guarded needs an int. The result is dropped, so an exception
    // here reaches neither the caller nor the last error.
    Guarded([] {
        Engine::Instance().Term();
        return 1;
    });
}

void HConvStopDic(void) {
    Guarded([] {
        Engine::Instance().StopDic();
        return 1;
    });
}

// Returns 1 at once while a session runs, so HConvStopDic must come first for new lists to take
// effect.
int HConvReStartDic(const char* systemList, const char* userList, int includeSystem) {
    int r =
        Guarded([&] { return Engine::Instance().ReStartDic(systemList, userList, includeSystem); });
    return r < 0 ? Failed() : r;
}

// Reads the code without clearing it, so a repeated call gives the same value until something sets
// another.
unsigned HConvGetError(void) {
    return Engine::Instance().GetError();
}

void HConvSetEnv(int value) {
    Engine::Instance().SetEnv(value);
}

int HConvConvert(char* text, int grade, int flags, HConvPhrase** first) {
    int r = Guarded([&] { return Engine::Instance().Convert(text, grade, flags, first); });
    return r < 0 ? Failed() : r;
}

int HConvConvertEx(const char* marked, int grade, int flags, HConvPhrase** first) {
    int r = Guarded([&] { return Engine::Instance().ConvertEx(marked, grade, flags, first); });
    return r < 0 ? Failed() : r;
}

// The result is a pointer, which Guarded cannot carry, so this call catches for itself; an
// exception gives null and no error is set for it.
HConvPhrase* HConvPhraseNext(HConvPhrase* record) {
    try {
        return Engine::Instance().PhraseNext(record);
    } catch (...) {
        return nullptr;
    }
}

// This call and the text calls after it hand Guarded's -1 straight to the caller instead of going
// through Failed, so an exception sets no last error.
int HConvPhraseGradeMax(HConvPhrase* record) {
    return Guarded([&] { return Engine::Instance().PhraseGradeMax(record); });
}

int HConvPhraseHyouki(HConvPhrase* record, char* buffer, int size) {
    return Guarded([&] { return Engine::Instance().PhraseHyouki(record, buffer, size); });
}

int HConvPhraseRome(HConvPhrase* record, char* buffer, int size) {
    return Guarded([&] { return Engine::Instance().PhraseRome(record, buffer, size); });
}

int HConvGetRomeString(const char* kana, int capitals, char* buffer, int size) {
    return Guarded([&] { return Engine::Instance().GetRomeString(kana, capitals, buffer, size); });
}

int HConvGetResultString(HConvPhrase* first, char* buffer, int size) {
    return Guarded([&] { return Engine::Instance().GetResultString(first, buffer, size); });
}

// The count passed is 8 here and 4 in HConvSetRomeEnv, so the caller's block must hold at least
// that many bytes. Null and an exception both give 0.
int HConvPhraseRomeEnv(const unsigned char* options) {
    if (!options) return 0;
    int r = Guarded([&] { return Engine::Instance().SetRomeOptions(options, 8); });
    return r < 0 ? 0 : r;
}

int HConvSetRomeEnv(const unsigned char* options) {
    if (!options) return 0;
    int r = Guarded([&] { return Engine::Instance().SetRomeOptions(options, 4); });
    return r < 0 ? 0 : r;
}

int HConvSelectFilterDic(unsigned char flags) {
    int r = Guarded([&] { return Engine::Instance().SelectFilterDic(flags); });
    return r < 0 ? Failed() : r;
}

int HConvGetStringGrade(const char* text) {
    int r = Guarded([&] { return Engine::Instance().GetStringGrade(text); });
    // An exception gives 0, the same as a null text or one without kanji.
    return r < 0 ? 0 : r;
}

// User dictionaries.

static_assert(std::is_same_v<HConvDumpCallback, kvo_match_callback>);

int HConvDicProc(int operation, const char* word, const char* reading, const char* posName,
                 unsigned char lc, unsigned char rc, unsigned char sc,
                 const unsigned char* attributes, int attributeLength) {
    // The codes travel as one array in the order lc, rc, sc, which lives only for this call.
    const unsigned char codes[3] = {lc, rc, sc};
    int r = Guarded([&] {
        return Engine::Instance().DicProc(operation, word, reading, posName, codes, attributes,
                                          attributeLength);
    });
    return r < 0 ? Failed() : r;
}

// Does not go through the engine, so it can be called before HConvInit; null counts as not
// reserved.
int HConvDicCheckReserve(const char* path) {
    return path && kelva::hconv::IsReservedDictionaryName(path) ? 1 : 0;
}

int HConvCreateDict(const char* path) {
    int r = Guarded([&] { return Engine::Instance().CreateDict(path); });
    return r < 0 ? Failed() : r;
}

const char* HConvGetHinshiString(unsigned char lc, unsigned char rc, unsigned char sc) {
    return kelva::hconv::PartOfSpeechName(lc, rc, sc);
}

int HConvDicReload(const char* userList) {
    int r = Guarded([&] { return Engine::Instance().DicReload(userList); });
    return r < 0 ? Failed() : r;
}

int HConvDumpDict(const char* path, HConvDumpCallback callback) {
    // The callback can be passed on without a cast because the type check above holds both
    // declarations equal.
    int r = Guarded([&] { return Engine::Instance().DumpDict(path, callback); });
    return r < 0 ? Failed() : r;
}

}  // extern "C"
