// The library's exports: each turns the call into a call on the session
// and every failure into its result and last error.
#include <cstring>
#include <mutex>

#include "conversion_driver.h"
#include "content_check.h"
#include "conversion_session.h"
#include "htm_conv_app.h"
#include "list_functions.h"
#include "page_digest.h"
#include "qelhtm.h"
#include "user_dic_functions.h"

using namespace kelva::htmconv;

namespace {

// An exception that escaped: the block is left without a session.
template <typename F>
int Guarded(HtmConvHandle* block, F f) {
    // The result is 0 for any exception. startError is set when the block has no session, as there
    // is then no lastError to write; with a session the last error stays as f left it.
    try {
        return f();
    } catch (...) {
        if (block && !block->context) block->startError = HTMCONV_E_MEMORY;
        return 0;
    }
}

// A session function of the URL lists under the library's lock.
template <typename F>
int OnSession(HtmConvHandle* block, int failure, F f) {
    // failure is the result both when the block has no session and when f throws: 0 for the calls
    // that report success as 1, -1 for the two that read URLs from a list.
    try {
        // The lock is taken before the session is looked up and held while f runs, so other
        // exports that take it cannot change the context meanwhile. The mutex is recursive: the
        // same thread may take it again further down.
        std::lock_guard<std::recursive_mutex> guard(CHtmConvApp::Instance().Lock());
        HtmConvContext* c = SessionOf(block);
        if (!c) return failure;
        return f(*c);
    } catch (...) {
        return failure;
    }
}

// For calls without a conversion block: an exception has nowhere to leave its reason and just
// becomes 0.
template <typename F>
int Plain(F f) {
    try {
        return f();
    } catch (...) {
        return 0;
    }
}

}  // namespace

extern "C" {

int HtmConvInit(HtmConvHandle* block, const char* tempFolder, const char* workFolder) {
    // Runs before the start is tried, so the last source is forgotten even when StartSession
    // fails.
    ForgetLastSource();
    return Guarded(block, [&] { return StartSession(block, tempFolder, workFolder, nullptr); });
}

int HtmConvInitDictSp(HtmConvHandle* block, const char* tempFolder, const char* workFolder,
                      const HtmDictSpec* lists) {
    ForgetLastSource();
    return Guarded(block, [&] { return StartSession(block, tempFolder, workFolder, lists); });
}

int HtmConvTerm(HtmConvHandle* block) {
    ForgetLastSource();
    return Guarded(block, [&] { return EndSession(block); });
}

int HtmConvGetError(HtmConvHandle* block) {
    // SessionError also clears the call-order flag, so a second call need not report the same
    // value.
    return SessionError(block);
}

namespace {

int ConvertFile(HtmConvHandle* block, const HtmConvOptions* options,
                const HtmCheckSettings* check, const HtmRomeOptions* rome, HtmConvResult* result,
                bool escape) {
    return Guarded(block, [&] {
        // The lock covers the whole conversion because the output buffer, the modes and the last
        // error are fields of one context that the session's threads share.
        std::lock_guard<std::recursive_mutex> guard(CHtmConvApp::Instance().Lock());
        HtmConvContext* c = SessionOutsideDictionaryWork(block);
        if (!c) return 0;
        if (!options || !result) {
            c->lastError = HTMCONV_E_OTHER;
            return 0;
        }
        // Must come before ConvWorker: it makes this thread's buffer the output buffer and empties
        // it, whichever thread converted last.
        if (!BindOutputBuffer(*c)) {
            c->lastError = HTMCONV_E_MEMORY;
            return 0;
        }
        c->escapeMode = escape ? 1 : 0;
        c->textMode = 0;
        if (options->inputKind == HTMCONV_INPUT_OFF && !check) {
            c->lastError = HTMCONV_E_NO_CHECK;
            return 0;
        }
        // The input kind is overwritten in a copy, so the caller's options stay as they were. An
        // input kind of off that came with check settings goes on as a file from here.
        HtmConvOptions file = *options;
        file.inputKind = HTMCONV_INPUT_FILE;
        const int ok = ConvWorker(*c, file, check, rome, result);
        c->previousEngineEncoding = c->engineEncoding;
        c->escapeMode = 0;
        return ok;
    });
}

}  // namespace

int HtmConvFileEx(HtmConvHandle* block, const HtmConvOptions* options,
                  const HtmCheckSettings* check, const HtmRomeOptions* rome,
                  HtmConvResult* result) {
    return ConvertFile(block, options, check, rome, result, false);
}

// Turns any encoding but 3 away before a conversion starts. Null options go on to ConvertFile,
// which answers them with HTMCONV_E_OTHER once the session is found.
int HtmConvFileEsc(HtmConvHandle* block, const HtmConvOptions* options,
                   const HtmCheckSettings* check, const HtmRomeOptions* rome,
                   HtmConvResult* result) {
    // Fixed readings are written as marks of Shift-JIS text only.
    if (options && options->encoding != 3) {
        return Guarded(block, [&] {
            HtmConvContext* c = SessionOf(block);
            if (c) c->lastError = HTMCONV_E_ESC_ENCODING;
            return 0;
        });
    }
    return ConvertFile(block, options, check, rome, result, true);
}

int HtmConvFile(HtmConvHandle* block, const HtmConvOptions* options, HtmConvResult* result) {
    return HtmConvFileEx(block, options, nullptr, nullptr, result);
}

int HtmConvMemory(HtmConvHandle* block, const HtmMemInput* input, const HtmCheckSettings* check,
                  const HtmRomeOptions* rome, HtmMemOutput* output) {
    return Guarded(block, [&] {
        std::lock_guard<std::recursive_mutex> guard(CHtmConvApp::Instance().Lock());
        HtmConvContext* c = SessionOutsideDictionaryWork(block);
        if (!c) return 0;
        // Null text is accepted with length 0, as an empty page; with any other length it is an
        // error.
        if (!input || !output || (!input->text && input->length)) {
            c->lastError = HTMCONV_E_OTHER;
            return 0;
        }
        if (!BindOutputBuffer(*c)) {
            c->lastError = HTMCONV_E_MEMORY;
            return 0;
        }
        c->escapeMode = c->textMode = 0;
        if (input->validity == 255 && !check) {
            c->lastError = HTMCONV_E_NO_CHECK;
            return 0;
        }
        HtmConvOptions options{};
        options.grade = input->grade;
        options.form = input->form;
        options.encoding = input->encoding;
        options.force = 1;
        options.inputKind = HTMCONV_INPUT_MEMORY;
        c->memoryText = input->text;
        c->memoryLength = input->length;
        const int ok = ConvWorker(*c, options, check, rome, nullptr);
        // The caller's text is borrowed for this call; clearing the pointer keeps the session from
        // holding it afterwards.
        c->memoryText = nullptr;
        c->memoryLength = 0;
        if (!ok) return 0;
        // The result is the session's own buffer for this thread, not a copy: the caller must not
        // free it, and the thread's next conversion in this session empties it. It lasts no longer
        // than the session.
        output->buffer = reinterpret_cast<char*>(c->output.data);
        output->length = unsigned(c->output.used);
        return 1;
    });
}

int HtmGetCheckResult(HtmConvHandle* block, HtmCheckResult* result) {
    return OnSession(block, 0, [&](HtmConvContext& c) {
        if (!result) {
            c.lastError = HTMCONV_E_OTHER;
            return 0;
        }
        *result = HtmCheckResult{};
        // Without a check from the last conversion the zeros stand, and the call still returns 1.
        if (c.check) {
            result->documentCount = unsigned(c.check->Documents().size());
            result->check = c.check->ResultBits();
        }
        return 1;
    });
}

int HtmGetDocDetail(HtmConvHandle* block, unsigned index, HtmDocDetail* detail) {
    return OnSession(block, 0, [&](HtmConvContext& c) {
        // Indexes run from 0 to the document count less 1; with no content check any index is
        // refused.
        if (!detail || !c.check || index >= c.check->Documents().size()) {
            c.lastError = HTMCONV_E_OTHER;
            return 0;
        }
        const DocCheck& d = c.check->Documents()[index];
        *detail = HtmDocDetail{};
        // Points into the check's own document, so it lasts no longer than that entry; a caller
        // who needs the URL later must copy it.
        detail->url = d.url.c_str();
        detail->check = d.bits;
        detail->sentenceCount = d.sentenceCount;
        detail->wordTotal = d.wordTotal;
        detail->watchedSentences = d.watchedSentences;
        detail->harmfulTotal = d.harmfulTotal;
        // The rows are copied byte for byte, so the caller's table must have the same size as the
        // check's; a change of size in one of them alone stops the build.
        static_assert(sizeof detail->stats == sizeof d.stats.rows);
        std::memcpy(detail->stats, d.stats.rows, sizeof detail->stats);
        detail->wordCount = unsigned(d.words.size());
        std::memcpy(detail->status, d.status, sizeof detail->status);
        detail->dummyLabel = d.dummyLabel ? 1 : 0;
        detail->ratingDetails = d.ratingDetails;
        return 1;
    });
}

int HtmSetListName(HtmConvHandle* block, int slot, const char* path) {
    return OnSession(block, 0, [&](HtmConvContext& c) { return SetListName(block, c, slot, path); });
}

int HtmListAddURL(HtmConvHandle* block, HtmListEntry* entry) {
    return OnSession(block, 0, [&](HtmConvContext& c) { return ChangeList(block, c, entry, true); });
}

int HtmListDeleteURL(HtmConvHandle* block, HtmListEntry* entry) {
    return OnSession(block, 0, [&](HtmConvContext& c) { return ChangeList(block, c, entry, false); });
}

int HtmListGetFirstURL(HtmConvHandle* block, HtmListEntry* entry) {
    // Reports failure as -1, not 0, for a missing session and for an exception too.
    return OnSession(block, -1, [&](HtmConvContext& c) { return GetListUrl(block, c, entry, true); });
}

int HtmListGetNextURL(HtmConvHandle* block, HtmListEntry* entry) {
    return OnSession(block, -1, [&](HtmConvContext& c) { return GetListUrl(block, c, entry, false); });
}

int HtmListMerge(const char* source, const char* destination) {
    return Plain([&] { return MergeLists(source, destination); });
}

int HtmListToText(const char* list, const char* text) {
    return Plain([&] { return ListToText(list, text); });
}

int HtmListFromText(const char* text, const char* list) {
    return Plain([&] { return ListFromText(text, list); });
}

int HtmDicManage(HtmConvHandle* block, const char* dictionary) {
    // Takes no lock here and hands on the block itself. The last argument is the sole difference
    // from HtmDicManageEx, which passes 1.
    return Guarded(block, [&] { return DicManage(block, dictionary, 0); });
}

int HtmDicManageEx(HtmConvHandle* block, const char* dictionary) {
    return Guarded(block, [&] { return DicManage(block, dictionary, 1); });
}

int HtmDicWordAdd(HtmConvHandle* block, const char* dictionary, const char* word) {
    return Guarded(block, [&] { return DicWordAdd(block, dictionary, word, false); });
}

int HtmDicWordAddEx(HtmConvHandle* block, const char* dictionary, const char* word) {
    return Guarded(block, [&] { return DicWordAdd(block, dictionary, word, true); });
}

int HtmDicToFile(const char* dictionary, const char* textFile) {
    return Plain([&] { return DicToFile(dictionary, textFile); });
}

int HtmDicFromFile(const char* textFile, const char* dictionary) {
    return Plain([&] { return DicFromFile(textFile, dictionary); });
}

HtmDigestSession* HtmDigestInit(int mode) {
    // Digest calls keep their error apart from the conversion block: an exception leaves
    // HTMCONV_E_MEMORY as the digest error, and the result is null.
    try {
        return DigestInit(mode);
    } catch (...) {
        SetDigestError(HTMCONV_E_MEMORY);
        return nullptr;
    }
}

int HtmDigestTerm(HtmDigestSession* session) {
    return Plain([&] { return DigestTerm(session); });
}

int HtmDigestGetError(void) {
    return DigestLastError();
}

int HtmDigestResultFile(HtmDigestSession* session, const HtmDigestRequest* request,
                        const char* keywordFile, const char* digestFile) {
    try {
        return DigestResultFile(session, request, keywordFile, digestFile);
    } catch (...) {
        SetDigestError(HTMCONV_E_MEMORY);
        return 0;
    }
}

HtmDigestResult* HtmDigestResultMem(HtmDigestSession* session, const HtmDigestRequest* request) {
    try {
        return DigestResultMem(session, request);
    } catch (...) {
        SetDigestError(HTMCONV_E_MEMORY);
        return nullptr;
    }
}

int HtmDigestResultFree(HtmDigestResult* result) {
    return Plain([&] { return DigestResultFree(result); });
}

}  // extern "C"
