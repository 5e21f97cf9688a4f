// The LNG_ exports: each turns the call into a call on the context and
// every failure into its status code.
#include <cstdlib>
#include <new>

#include "analysis_context.h"
#include "analyzer.h"
#include "lng_codes.h"
#include "qd7mlg6.h"

#define LNG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <typename F>
LNG_ERROR Guard(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return lgproc::kLngMemory;
    } catch (...) {
        return lgproc::kLngHandle;
    }
}

}  // namespace

LNG_EXPORT LNG_ERROR LNG_analyzeInit(AnalysisContext** handle, LNG_INITPARAM* param) {
    return Guard([&] { return lgproc::AnalyzeInit(handle, param); });
}

LNG_EXPORT LNG_ERROR LNG_analyzeEnd(AnalysisContext* handle) {
    return Guard([&] { return lgproc::AnalyzeEnd(handle); });
}

LNG_EXPORT LNG_ERROR LNG_analyzeReset(AnalysisContext* handle) {
    return Guard([&] { return lgproc::AnalyzeReset(handle); });
}

LNG_EXPORT LNG_ERROR LNG_analyze(AnalysisContext* handle, LNG_ANALYZEPARAM* param) {
    return Guard([&] {
        if (!handle) return lgproc::kLngHandle;
        if (!param) return lgproc::kLngArgument;
        return lgproc::AnalyzeText(handle, param, 0, false, nullptr, nullptr);
    });
}

LNG_EXPORT LNG_ERROR LNG_analyzeEx(AnalysisContext* handle, LNG_ANALYZEPARAM* param,
                                   unsigned int division, LNG_DIVIDEDTEXT** divided) {
    return Guard([&] {
        if (!handle) return lgproc::kLngHandle;
        if (!param || division > 3) return lgproc::kLngArgument;
        return lgproc::AnalyzeText(handle, param, division, true, divided, nullptr);
    });
}

LNG_EXPORT LNG_ERROR LNG_analyzeWithDPR(AnalysisContext* handle, LNG_ANALYZEPARAM* param,
                                        char** dump) {
    return Guard([&] {
        if (!handle) return lgproc::kLngHandle;
        if (!param || !dump) return lgproc::kLngArgument;
        return lgproc::AnalyzeText(handle, param, 0, false, nullptr, dump);
    });
}

LNG_EXPORT LNG_ERROR LNG_DpResultFree(char* dump) {
    std::free(dump);
    return lgproc::kLngOk;
}

LNG_EXPORT LNG_ERROR LNG_DividedTextFree(LNG_DIVIDEDTEXT* chain) {
    while (chain) {
        LNG_DIVIDEDTEXT* next = chain->next;
        std::free(chain->text);
        std::free(chain);
        chain = next;
    }
    return lgproc::kLngOk;
}

LNG_EXPORT LNG_ERROR LNG_findAnalyzeUnit(AnalysisContext* handle, LNG_ANALYZEPARAM* param,
                                         short* length) {
    return Guard([&] { return lgproc::FindAnalyzeUnit(handle, param, length); });
}

#define LNG_SETTING(name, which)                                                        \
    LNG_EXPORT LNG_ERROR LNG_set##name(AnalysisContext* handle, unsigned short value) { \
        return Guard([&] { return lgproc::SetSetting(handle, lgproc::which, value); }); \
    }                                                                                   \
    LNG_EXPORT LNG_ERROR LNG_get##name(AnalysisContext* handle, short* value) {         \
        return Guard([&] { return lgproc::GetSetting(handle, lgproc::which, value); }); \
    }

LNG_SETTING(Numeric, kSettingNumeric)
LNG_SETTING(Sign, kSettingSign)
LNG_SETTING(Separate, kSettingSeparate)
LNG_SETTING(TextCommand, kSettingTextCommand)
