// The library's exports: each turns the call into a call on the session
// and every failure into its result and last error.
#include "conversion_session.h"
#include "qelhtm.h"

using namespace kelva::htmconv;

namespace {

// An exception that escaped: the block is left without a session.
template <typename F>
int Guarded(HtmConvHandle* block, F f) {
    try {
        return f();
    } catch (...) {
        if (block && !block->context) block->startError = HTMCONV_E_MEMORY;
        return 0;
    }
}

}  // namespace

extern "C" {

int HtmConvInit(HtmConvHandle* block, const char* tempFolder, const char* workFolder) {
    return Guarded(block, [&] { return StartSession(block, tempFolder, workFolder, nullptr); });
}

int HtmConvInitDictSp(HtmConvHandle* block, const char* tempFolder, const char* workFolder,
                      const HtmDictSpec* spec) {
    return Guarded(block, [&] { return StartSession(block, tempFolder, workFolder, spec); });
}

int HtmConvTerm(HtmConvHandle* block) {
    return Guarded(block, [&] { return EndSession(block); });
}

int HtmConvGetError(HtmConvHandle* block) {
    return SessionError(block);
}

}  // extern "C"
