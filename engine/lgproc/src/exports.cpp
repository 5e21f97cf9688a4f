// The LNG_ exports: each turns the call into a call on the context and
// every failure into its status code.
#include <cstdlib>
#include <new>

#include "analysis_context.h"
#include "analyzer.h"
#include "lng_codes.h"
#include "qd7mlg6.h"
#include "text_division.h"
#include "word_editing.h"

// C linkage keeps the names unmangled, and default visibility exports them even when the library
// is built with hidden symbols.
#define LNG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs the body of an export and turns exceptions into status codes, because none may cross into a
// C caller. The lambdas capture by reference, which is sound because f is called before Guard
// returns. Their return type is deduced, so every return inside one lambda must have the same
// type.
template <typename F>
LNG_ERROR Guard(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        // Running out of memory keeps its own code; any other exception is reported as kLngHandle
        // by the handler below.
        return kelva::lgproc::kLngMemory;
    } catch (...) {
        return kelva::lgproc::kLngHandle;
    }
}

}  // namespace

LNG_EXPORT LNG_ERROR LNG_analyzeInit(AnalysisContext** handle, LNG_INITPARAM* param) {
    return Guard([&] { return kelva::lgproc::AnalyzeInit(handle, param); });
}

LNG_EXPORT LNG_ERROR LNG_analyzeEnd(AnalysisContext* handle) {
    return Guard([&] { return kelva::lgproc::AnalyzeEnd(handle); });
}

LNG_EXPORT LNG_ERROR LNG_analyzeReset(AnalysisContext* handle) {
    return Guard([&] { return kelva::lgproc::AnalyzeReset(handle); });
}

// The handle is tested before the parameters, so a call with both null reports kLngHandle.
LNG_EXPORT LNG_ERROR LNG_analyze(AnalysisContext* handle, LNG_ANALYZEPARAM* param) {
    return Guard([&] {
        if (!handle) return kelva::lgproc::kLngHandle;
        if (!param) return kelva::lgproc::kLngArgument;
        return kelva::lgproc::AnalyzeText(handle, param, 0, false, nullptr, nullptr);
    });
}

// division may be 0 to 3; being unsigned, a negative number from the caller becomes large and is
// refused too. divided is passed on without a test, unlike the dump pointer of LNG_analyzeWithDPR.
LNG_EXPORT LNG_ERROR LNG_analyzeEx(AnalysisContext* handle, LNG_ANALYZEPARAM* param,
                                   unsigned int division, LNG_DIVIDEDTEXT** divided) {
    return Guard([&] {
        if (!handle) return kelva::lgproc::kLngHandle;
        if (!param || division > 3) return kelva::lgproc::kLngArgument;
        return kelva::lgproc::AnalyzeText(handle, param, division, true, divided, nullptr);
    });
}

// Runs the same analysis call as LNG_analyze, with division 0, but hands over dump as the last
// argument and therefore insists on it.
LNG_EXPORT LNG_ERROR LNG_analyzeWithDPR(AnalysisContext* handle, LNG_ANALYZEPARAM* param,
                                        char** dump) {
    return Guard([&] {
        if (!handle) return kelva::lgproc::kLngHandle;
        if (!param || !dump) return kelva::lgproc::kLngArgument;
        return kelva::lgproc::AnalyzeText(handle, param, 0, false, nullptr, dump);
    });
}

// The dump must come from malloc or its relatives. std::free accepts null, so a null dump also
// returns kLngOk.
LNG_EXPORT LNG_ERROR LNG_DpResultFree(char* dump) {
    std::free(dump);
    return kelva::lgproc::kLngOk;
}

LNG_EXPORT LNG_ERROR LNG_DividedTextFree(LNG_DIVIDEDTEXT* chain) {
    kelva::lgproc::FreeDividedTextChain(chain);
    return kelva::lgproc::kLngOk;
}

LNG_EXPORT LNG_ERROR LNG_findAnalyzeUnit(AnalysisContext* handle, LNG_ANALYZEPARAM* param,
                                         short* length) {
    return Guard([&] { return kelva::lgproc::FindAnalyzeUnit(handle, param, length); });
}

// Defines a setter and a getter from one name: LNG_SETTING(Numeric, kSettingNumeric) yields
// LNG_setNumeric and LNG_getNumeric. The setter takes an unsigned short, while the getter writes
// through a signed short pointer.
#define LNG_SETTING(name, which)                                                             \
    LNG_EXPORT LNG_ERROR LNG_set##name(AnalysisContext* handle, unsigned short value) {      \
        return Guard(                                                                        \
            [&] { return kelva::lgproc::SetSetting(handle, kelva::lgproc::which, value); }); \
    }                                                                                        \
    LNG_EXPORT LNG_ERROR LNG_get##name(AnalysisContext* handle, short* value) {              \
        return Guard(                                                                        \
            [&] { return kelva::lgproc::GetSetting(handle, kelva::lgproc::which, value); }); \
    }

LNG_SETTING(Numeric, kSettingNumeric)
LNG_SETTING(Sign, kSettingSign)
LNG_SETTING(Separate, kSettingSeparate)
LNG_SETTING(TextCommand, kSettingTextCommand)

#define LNG_WORD_EXPORT(name, body)                                           \
    LNG_EXPORT LNG_ERROR name(AnalysisContext* handle, LNG_WORDPARAM* word) { \
        return Guard([&] { return kelva::lgproc::body(handle, word); });      \
    }

LNG_WORD_EXPORT(LNG_registWord, RegistWord)
LNG_WORD_EXPORT(LNG_eraseWord, EraseWord)
LNG_WORD_EXPORT(LNG_pickupWord, PickupWord)
LNG_WORD_EXPORT(LNG_LexiconAdd, LexiconAdd)
LNG_WORD_EXPORT(LNG_LexiconDel, LexiconDelete)
LNG_WORD_EXPORT(LNG_LexiconFind, LexiconFind)

LNG_EXPORT LNG_ERROR LNG_changeUsrDic(AnalysisContext* handle, LNG_INITPARAM* param) {
    // Takes the same parameter structure as LNG_analyzeInit, but an existing context instead of
    // the address of a handle.
    return Guard([&] { return kelva::lgproc::ChangeUserDictionaries(handle, param); });
}

// Lexicon results are released with free(); this only checks its arguments.
LNG_EXPORT LNG_ERROR LNG_LexiconFree(AnalysisContext* handle, LNG_WORDRECORD* records) {
    // A null handle gives kLngArgument here, not kLngHandle as in the analyze calls. Guard is not
    // needed, as comparing pointers cannot throw.
    return handle && records ? kelva::lgproc::kLngOk : kelva::lgproc::kLngArgument;
}
