/*
 * Makes digests and keyword lists of a page with a summariser library that is loaded at run time.
 * ConvertToText first turns the page into text files, one a document; DigestOf then takes each
 * file through Feed, which hands its lines to the summariser, and Compute, which reads keywords
 * and digest back. A session must come from DigestInit and go to DigestTerm, and its summariser
 * objects are reused from one document to the next. Failures collect in the session's lastError or
 * bindingError and end up in gDigestError, which each entry point that does work sets to 0 first.
 */
#include "page_digest.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "conversion_driver.h"
#include "conversion_session.h"
#include "htm_conv_app.h"
#include "platform/file_io.h"
#include "platform/folders.h"
#include "platform/shared_library.h"
#include "user_dic_functions.h"

using kelva::platform::SharedLibrary;

// The session behind the handle: the summariser's objects, the keywords
// and pieces of the last digest, and the text of the last document fed
// (the summariser keeps pointers into it).
struct HtmDigestSession {
    // Refilled by each Compute, so the callers copy the words out before they go on to the next
    // document.
    std::vector<std::string> keywords;
    int lastError = 0;
    SharedLibrary library;
    void* env = nullptr;
    void* generator = nullptr;
    void* document = nullptr;
    void* pieces = nullptr;
    // Must not be resized or freed while the document object may still use its lines; Feed
    // replaces it only after resetting that object.
    std::vector<char> text;
    // The sum of the summariser's own character counts over the fed lines, from which Compute
    // derives the digest's size limits.
    int characters = 0;
    int mode = 0;
    int bindingError = 0;  // the binding's own category, 0 when none
};

namespace kelva::htmconv {

namespace {

constexpr int kDigestInvalid = 4;
constexpr int kDigestMissing = 103;
constexpr int kDigestNoSession = 1;
constexpr int kDigestNoObjects = 3;
constexpr int kDigestWrite = 21;
constexpr int kMaxKeywords = 10;
// These three share the number range of the summariser's own categories, so MapCategory can
// translate a failed binding and a failed call alike.
constexpr int kCategoryMemory = 768;
constexpr int kCategoryNoLibrary = 1024;
constexpr int kCategoryNoFunction = 1280;
constexpr char kSummariserFile[] = "libPLXDGST1.so";

// One code for the whole process, not one a session: a later call on another session or thread
// replaces it.
std::atomic<int> gDigestError{0};

using Handle = void*;

// A function of the summariser, looked up by name now; a missing one
// records the binding's category.
template <typename F>
F Bind(HtmDigestSession& s, const char* name) {
    F f = s.library.Function<F>(name);
    if (!f && !s.bindingError) s.bindingError = kCategoryNoFunction;
    return f;
}

// Category 0 stays 0 here, and SummariserError turns it into 307, the code that unlisted
// categories also get.
int MapCategory(int category) {
    switch (category) {
        case 0:
            return 0;
        case 256:
            return 301;
        case 512:
            return 302;
        case kCategoryMemory:
            return 303;
        case kCategoryNoLibrary:
            return 304;
        case kCategoryNoFunction:
            return 305;
        case 4096:
        case 65536:
            return 306;
        default:
            return 307;
    }
}

// The summariser's error after a failure, as the library's code.
int SummariserError(HtmDigestSession& s) {
    // The binding's category comes first and is cleared as it is taken, so it is reported once: a
    // missing function gives 1280 and so 305. Only without one is the environment asked. If the
    // environment itself could not be made, there is nothing to ask, the category stays 0 and the
    // result is 307.
    int category = s.bindingError;
    s.bindingError = 0;
    if (!category && s.env) {
        auto tell = s.library.Function<int (*)(Handle, Handle, Handle)>(
            "tevo_sum_kit_cenv_tell_last_error");
        category = tell ? tell(s.env, nullptr, nullptr) : kCategoryNoFunction;
    }
    const int code = MapCategory(category);
    return code ? code : 307;  // a failure that reports nothing is still one
}

// Also serves a session that Start left half built, since null handles are skipped. The objects go
// in the reverse order of their making, the environment last, and the library is closed only after
// that because the destroy functions live in it. They are looked up without Bind, so a missing one
// records no error.
void Release(HtmDigestSession& s) {
    s.keywords.clear();
    auto destroy = [&](const char* name, Handle& h) {
        if (!h) return;
        if (auto f = s.library.Function<int (*)(Handle)>(name)) f(h);
        h = nullptr;
    };
    destroy("tevo_sum_kit_dpl_destroy", s.pieces);
    destroy("tevo_sum_kit_doc_destroy", s.document);
    destroy("tevo_sum_kit_dg_terminate", s.generator);
    destroy("tevo_sum_kit_cenv_terminate", s.env);
    s.library.Close();
}

// Builds library, environment, generator and document in that order, as the last two are made from
// the environment. On failure it frees nothing: what exists stays in s for the caller to pass to
// Release.
bool Start(HtmDigestSession& s) {
    const std::string folder = LibraryFolder() + "/";
    if (!s.library.Open(folder + kSummariserFile)) {
        s.bindingError = kCategoryNoLibrary;
        return false;
    }
    auto init = Bind<Handle (*)()>(s, "tevo_sum_kit_cenv_initialize");
    if (!init || !(s.env = init())) return false;
    auto generator = Bind<Handle (*)(Handle, const char*, const char*, int, const char*)>(
        s, s.mode ? "tevo_sum_kit_dg1_initialize_with_vantor_profile"
                  : "tevo_sum_kit_dg_initialize_with_vantor_profile");
    // The analysis and the reset are bound with the generator.
    const bool withGenerator = Bind<Handle>(s, "tevo_sum_kit_dg_analyze_document") &&
                               Bind<Handle>(s, "tevo_sum_kit_dg_reset");
    // The two extra functions are only tested for presence, so that a library without them fails
    // here and not at the first document. Feed and Compute look them up again when they call them.
    if (!generator || !withGenerator) return false;
    const std::string profile = folder + "QEL.prf", dictionary = folder + "QelConv.idx",
                      analyser = folder + "libQelAnlz.so";
    s.generator = generator(s.env, profile.c_str(), dictionary.c_str(), 0, analyser.c_str());
    if (!s.generator) return false;
    auto create = Bind<Handle (*)(Handle)>(s, "tevo_sum_kit_doc_create");
    if (!create || !Bind<Handle>(s, "tevo_sum_kit_doc_append_sentence")) return false;
    s.library.Symbol("tevo_sum_kit_doc_append_sentence_ex");
    s.document = create(s.env);
    return s.document != nullptr;
}

// Adds the keywords of a text as extra keywords; false when it has none.
bool AddKeywordsOf(HtmDigestSession& s, const char* text, int length) {
    auto fromString =
        Bind<Handle (*)(Handle, const char*, int)>(s, "tevo_sum_kit_dg_get_keyword_from_string");
    auto add = Bind<int (*)(Handle, Handle)>(s, "tevo_sum_kit_dg_add_extra_keyword");
    auto destroy = Bind<int (*)(Handle)>(s, "tevo_sum_kit_kwl_destroy");
    if (!fromString || !add || !destroy) return false;
    Handle list = fromString(s.generator, text, length);
    // Without a list the result is false, which makes Feed turn to the document's own pieces.
    if (!list) return false;
    add(s.generator, list);
    // The list is destroyed here whatever add returned; the generator is expected to need it no
    // longer.
    destroy(list);
    return true;
}

// Feeds one document's text file, line by line; 0 or the error.
int Feed(HtmDigestSession& s, const std::string& path, const char* hint) {
    if (path.empty()) return kDigestMissing;
    if (!s.env || !s.generator || !s.document) return kDigestNoObjects;
    // Document and generator still hold the previous page's state, so both are reset before a new
    // line goes in.
    auto docReset = Bind<int (*)(Handle)>(s, "tevo_sum_kit_doc_reset");
    auto dgReset = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dg_reset");
    auto allocation = Bind<int (*)(Handle, int)>(s, "tevo_sum_kit_doc_set_allocation_mode");
    // The three pointers are tested before the first call, so a missing function ends in
    // SummariserError and is never called. These calls report failure by -1.
    if (!docReset || !dgReset || !allocation || docReset(s.document) == -1 ||
        dgReset(s.generator) == -1 || allocation(s.document, 0) == -1)
        return SummariserError(s);
    std::error_code ec;
    const std::optional<std::string> file = platform::ReadWholeFile(path, ec);
    if (!file) return ec == std::errc::not_enough_memory ? HTMCONV_E_MEMORY : kDigestMissing;
    if (file->empty()) return kDigestMissing;
    // One byte more than the file is enough for all lines with their zeros, because each zero
    // takes the place of a line end and only the last line may lack one. "ab\ncd" has 5 bytes, and
    // its lines fill 3 + 3 = 6, the whole buffer. It gets its full size now because growing it
    // later would move lines already appended.
    s.text.assign(file->size() + 1, '\0');
    s.characters = 0;
    auto count = Bind<int (*)(Handle, const char*, int)>(s, "tevo_sum_kit_cenv_count_characters");
    auto append =
        Bind<int (*)(Handle, int, const char*, int, Handle)>(s, "tevo_sum_kit_doc_append_sentence");
    if (!count || !append) return SummariserError(s);
    size_t put = 0;
    for (size_t at = 0; at < file->size();) {
        size_t end = file->find('\n', at);
        if (end == std::string::npos) end = file->size();
        size_t length = end - at;
        // A line holding only a carriage return shrinks to length 0 and is skipped like an empty
        // one.
        if (length && (*file)[at + length - 1] == '\r') --length;
        if (length) {
            char* line = s.text.data() + put;
            std::memcpy(line, file->data() + at, length);
            put += length + 1;  // a zero after each line
            const int n = count(s.env, line, int(length));
            // A count of zero or below adds nothing, so a failed count cannot lower the sum.
            if (n > 0) s.characters += n;
            // Here 0 is the failure value, unlike the -1 of the resets above.
            if (append(s.document, 0, line, int(length), nullptr) == 0) return SummariserError(s);
        }
        at = end + 1;
    }
    // Extra keywords from the hint, else from the document's first pieces.
    if (!AddKeywordsOf(s, hint ? hint : "", -1)) {
        auto dump = Bind<Handle (*)(Handle)>(s, "tevo_sum_kit_doc_dump_docpiece");
        auto eod = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_check_eod");
        auto next = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_next");
        auto current =
            Bind<int (*)(Handle, const char**)>(s, "tevo_sum_kit_dpl_get_current_stringp");
        auto destroy = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_destroy");
        // The list is dumped only when all five functions are there; otherwise it stays null and
        // the document simply gets no extra keywords.
        Handle list = dump && eod && next && current && destroy ? dump(s.document) : nullptr;
        // Looks at no more than three pieces; one without text counts towards the three.
        for (int i = 0; list && i < 3 && !eod(list); ++i, next(list)) {
            const char* text = nullptr;
            const int length = current(list, &text);
            if (length > 0 && text) AddKeywordsOf(s, text, length);
        }
        if (list) destroy(list);
    }
    // Left set, it would be taken for the cause of the next failure, since SummariserError looks
    // at it before it asks the summariser.
    s.bindingError = 0;  // a keyword function missing is no failure of the feed
    return 0;
}

// The digest of the fed document: its size (buffer null) or the bytes
// written; negative on failure with the session's error set.
int Compute(HtmDigestSession& s, int rate, int size, char* buffer, int keywordCount) {
    // DigestOf calls this twice for a document, first without a buffer for the size and then with
    // one. Both calls run the whole analysis again and replace keywords and pieces, so nothing is
    // added twice.
    auto extension = Bind<int (*)(Handle, int)>(s, "tevo_sum_kit_dg_set_extension_mode");
    auto maximum = Bind<int (*)(Handle, int)>(s, "tevo_sum_kit_dg_set_maximum_digest_size");
    auto minimum = Bind<int (*)(Handle, int)>(s, "tevo_sum_kit_dg_set_minimum_digest_size");
    auto analyse = Bind<int (*)(Handle, Handle)>(s, "tevo_sum_kit_dg_analyze_document");
    if (!extension || !maximum || !minimum || !analyse) {
        s.lastError = SummariserError(s);
        return -1;
    }
    extension(s.generator, 0);
    // Rate is a percentage of the fed characters, and the product is formed before the division so
    // that little is lost to rounding. For 2000 characters at rate 30 the maximum is 600 and the
    // minimum 100. ValidRequest's lowest rate of 10 keeps the maximum from falling below the 5
    // percent minimum.
    maximum(s.generator, int(long(rate) * s.characters / 100));
    minimum(s.generator, int(long(s.characters) * 5 / 100));
    const int analysed = analyse(s.generator, s.document);
    if (analysed < 0) {
        s.lastError = SummariserError(s);
        // Negative like the other failures, so DigestOf needs only the sign and finds the code in
        // lastError.
        return analysed;
    }
    // Keywords.
    s.keywords.clear();
    auto extract = Bind<Handle (*)(Handle, int, int)>(s, "tevo_sum_kit_dg_extract_keyword");
    auto kwRewind = Bind<int (*)(Handle)>(s, "tevo_sum_kit_kwl_rewind");
    auto kwNext = Bind<int (*)(Handle)>(s, "tevo_sum_kit_kwl_next");
    auto kwEod = Bind<int (*)(Handle)>(s, "tevo_sum_kit_kwl_check_eod");
    auto kwCurrent = Bind<int (*)(Handle, const char**)>(s, "tevo_sum_kit_kwl_get_current_stringp");
    auto kwDestroy = Bind<int (*)(Handle)>(s, "tevo_sum_kit_kwl_destroy");
    // Keywords are optional: when one of these functions is missing, the digest is still made and
    // the keyword list stays empty.
    if (extract && kwRewind && kwNext && kwEod && kwCurrent && kwDestroy) {
        if (Handle list = extract(s.generator, 2, 1)) {
            // A count outside 0 to 10 becomes 10, while 0 is kept and yields no keywords.
            const int wanted =
                keywordCount < 0 || keywordCount > kMaxKeywords ? kMaxKeywords : keywordCount;
            kwRewind(list);
            while (int(s.keywords.size()) < wanted && !kwEod(list)) {
                const char* word = nullptr;
                // A null word must end the loop, as a string cannot be built from it.
                if (kwCurrent(list, &word) == -1 || !word) break;
                // Stored as a copy, so it outlives the list destroyed below.
                s.keywords.push_back(word);
                kwNext(list);
            }
            kwDestroy(list);
        }
    }
    // Pieces.
    auto pieces = Bind<Handle (*)(Handle, Handle)>(s, "tevo_sum_kit_dg_extract_docpiece");
    auto destroy = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_destroy");
    auto zen2han = Bind<int (*)(Handle, int)>(s, "tevo_sum_kit_dpl_set_zen2han_mode");
    auto marker =
        Bind<int (*)(Handle, const char*, int)>(s, "tevo_sum_kit_dpl_set_boundary_marker");
    auto rewind = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_rewind");
    auto eod = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_check_eod");
    auto next = Bind<int (*)(Handle)>(s, "tevo_sum_kit_dpl_next");
    auto current = Bind<int (*)(Handle, const char**)>(s, "tevo_sum_kit_dpl_get_current_stringp");
    auto dump = Bind<int (*)(Handle, char*, int)>(s, "tevo_sum_kit_dpl_dump_string");
    Bind<Handle>(s, "tevo_sum_kit_dpl_get_current_userdatap");
    auto fail = [&] {
        s.lastError = SummariserError(s);
        return -1;
    };
    if (!pieces || !destroy || !zen2han || !marker || !rewind || !eod || !next || !current || !dump)
        return fail();
    // Frees the pieces of the previous Compute, which stay in the session after it returns; the
    // last ones are left to Release.
    if (s.pieces) destroy(s.pieces);
    s.pieces = pieces(s.generator, s.document);
    if (!s.pieces || zen2han(s.pieces, 1) < 0 || marker(s.pieces, "\n\n", 2) < 0) return fail();
    rewind(s.pieces);
    if (!buffer) {
        int total = 0;
        // With no text pointer the call serves only for the piece's length, and 8 bytes are added
        // to each, more than the 2-byte marker set above. Pieces of 100 and 60 bytes give 108 + 68
        // = 176. Without pieces the total is 0, which DigestOf reports as a missing document.
        for (; !eod(s.pieces); next(s.pieces)) total += current(s.pieces, nullptr) + 8;
        return total;
    }
    const int written = dump(s.pieces, buffer, size);
    // Nothing written counts as a failure too, so a call with a buffer returns either a positive
    // size or a negative value.
    return written > 0 ? written : fail();
}

// The page as text files, one a document, by the library's text mode on
// the current session or a temporary one; 0 or the error.
int ConvertToText(const char* source, std::vector<std::string>& files) {
    CHtmConvApp& app = CHtmConvApp::Instance();
    // Held until the return, so no other thread that takes this lock can start or end a session
    // during the conversion.
    std::lock_guard<std::recursive_mutex> lock(app.Lock());
    HtmConvHandle temporary{};
    HtmConvHandle* block = nullptr;
    // The flag must be tested first because the block stays recorded after its session has ended.
    if (app.SessionFlag()) {
        block = app.CurrentSession();
        if (!block || !block->context) return kDigestNoObjects;
    } else {
        const std::string folder = platform::SystemTempFolder();
        if (folder.empty()) return kDigestNoSession;
        const HtmDictSpec none{};
        if (!StartSession(&temporary, folder.c_str(), folder.c_str(), &none))
            return temporary.startError ? int(temporary.startError) : HTMCONV_E_MEMORY;
        // Pointing at the local block also marks the session as started here; only then is it
        // ended below, while a caller's session stays open.
        block = &temporary;
    }
    int error = 0;
    HtmConvContext* c = SessionOutsideDictionaryWork(block);
    if (!c) {
        error = HTMCONV_E_DICT_WORK;
    } else if (!BindOutputBuffer(*c)) {
        error = HTMCONV_E_MEMORY;
    } else {
        HtmConvOptions o{};
        o.source = source;
        o.grade = 8;
        o.form = 1;
        o.force = 1;
        o.encoding = 0;
        o.inputKind = HTMCONV_INPUT_FILE;
        HtmConvResult result{};
        // The context may belong to the caller's running session, so text mode is switched off
        // again right after the worker, whether it succeeded or not.
        c->textMode = 1;
        c->escapeMode = 0;
        const int ok = ConvWorker(*c, o, nullptr, nullptr, &result);
        c->textMode = 0;
        if (!ok) {
            // A worker that fails without an error still yields a nonzero code, since 0 would tell
            // the caller that the files are ready.
            error = c->lastError ? c->lastError : HTMCONV_E_OTHER;
        } else {
            // The paths are built as strings of their own while the context still exists, because
            // a temporary session ends before the caller uses them.
            for (unsigned i = 0; i < result.documentCount; ++i)
                files.push_back(std::string(c->workFolder) + "/" + result.documents[i]->resultFile);
            if (files.empty()) error = kDigestMissing;
        }
    }
    // Result files stay when the session ends.
    if (block == &temporary) EndSession(&temporary);
    return error;
}

bool ValidRequest(const HtmDigestSession* s, const HtmDigestRequest* r) {
    return s && r && r->source && r->rate >= 10 && r->rate <= 99 && r->keywordCount >= 0 &&
           r->keywordCount <= kMaxKeywords;
}

int FileError(const std::error_code& ec) {
    if (ec == std::errc::no_such_file_or_directory) return kDigestMissing;
    // Running out of file descriptors is reported with the same code as running out of memory.
    if (ec == std::errc::too_many_files_open || ec == std::errc::not_enough_memory)
        return HTMCONV_E_MEMORY;
    return kDigestWrite;
}

// Feeds and computes one document; the digest, or false with the error.
bool DigestOf(HtmDigestSession& s, const HtmDigestRequest& r, const std::string& file,
              std::string& digest, bool& stop) {
    // Tells the caller to give up on the remaining documents; it is set only for HTMCONV_E_MEMORY
    // out of Compute, and other failures cost just this document.
    stop = false;
    const int fed = Feed(s, file, r.keywordHint);
    // Deleted before the result is looked at, so a failed feed leaves no file behind. The later
    // steps work from the session's text buffer.
    platform::DeleteFile(file);
    if (fed) {
        s.lastError = fed;
        return false;
    }
    const int size = Compute(s, r.rate, 0, nullptr, r.keywordCount);
    if (size <= 0) {
        // A size of 0 comes without an error of its own, whereas a negative one has already set
        // lastError.
        if (size == 0) s.lastError = kDigestMissing;
        stop = size < 0 && s.lastError == HTMCONV_E_MEMORY;
        return false;
    }
    // The extra byte is passed on as part of the buffer's size: an estimate of 176 gives a buffer
    // of 177.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    const int written = Compute(s, r.rate, size + 1, buffer.data(), r.keywordCount);
    if (written <= 0) {
        stop = s.lastError == HTMCONV_E_MEMORY;
        return false;
    }
    digest.assign(buffer.data(), size_t(written));
    return true;
}

}  // namespace

void SetDigestError(int code) {
    gDigestError = code;
}

int DigestLastError() {
    // Reading does not clear the code, but freeing a result does, so it has to be read before
    // DigestResultFree is called.
    return gDigestError;
}

HtmDigestSession* DigestInit(int mode) {
    gDigestError = 0;
    if (mode != 0 && mode != 1) {
        gDigestError = kDigestInvalid;
        return nullptr;
    }
    auto* s = new (std::nothrow) HtmDigestSession;
    if (!s) {
        gDigestError = kDigestNoSession;
        return nullptr;
    }
    s->mode = mode;
    if (!Start(*s)) {
        // The code is fetched before Release, which ends the environment and closes the library
        // that SummariserError may have to ask.
        const int code = SummariserError(*s);
        Release(*s);
        delete s;
        gDigestError = code;
        return nullptr;
    }
    return s;
}

int DigestTerm(HtmDigestSession* s) {
    gDigestError = 0;
    if (!s) {
        gDigestError = kDigestInvalid;
        return 0;
    }
    Release(*s);
    delete s;
    return 1;
}

// Returns 1 once the page is converted, even if some or all of its documents failed; the caller
// learns of that only from DigestLastError.
int DigestResultFile(HtmDigestSession* s, const HtmDigestRequest* r, const char* keywordFile,
                     const char* digestFile) {
    gDigestError = 0;
    if (!ValidRequest(s, r) || !keywordFile || !digestFile) {
        gDigestError = kDigestInvalid;
        return 0;
    }
    s->lastError = 0;
    std::vector<std::string> files;
    if (const int error = ConvertToText(r->source, files)) {
        gDigestError = error;
        return 0;
    }
    // Declared outside the loop because the clean-up after it continues from where a break left
    // off.
    size_t i = 0;
    for (; i < files.size(); ++i) {
        if (!platform::PathExists(files[i])) {
            s->lastError = kDigestMissing;
            continue;
        }
        // Three documents get the headings "<Main Frame>", "<Frame1>" and "<Frame2>". A single one
        // gets an empty heading, yet the write is still made because it carries the truncate
        // request for both output files.
        const std::string header = files.size() == 1 ? ""
                                   : i == 0          ? "<Main Frame>\n"
                                                     : "<Frame" + std::to_string(i) + ">\n";
        std::error_code ec;
        const bool truncate = i == 0;
        if (!platform::WriteToFile(digestFile, header, truncate, ec) ||
            !platform::WriteToFile(keywordFile, header, truncate, ec)) {
            s->lastError = FileError(ec);
            ++i;
            break;
        }
        std::string digest;
        bool stop = false;
        if (!DigestOf(*s, *r, files[i], digest, stop)) {
            if (stop) {
                // DigestOf has already deleted this document's file, so the clean-up starts at the
                // next one.
                ++i;
                break;
            }
            continue;
        }
        std::string words;
        for (const std::string& k : s->keywords) words += k + "\n";
        if (!platform::WriteToFile(digestFile, digest + "\n", false, ec) ||
            !platform::WriteToFile(keywordFile, words, false, ec)) {
            s->lastError = FileError(ec);
            ++i;
            break;
        }
    }
    for (; i < files.size(); ++i) platform::DeleteFile(files[i]);
    // Holds the latest failure among the documents; a success after it does not clear it.
    gDigestError = s->lastError;
    return 1;
}

HtmDigestResult* DigestResultMem(HtmDigestSession* s, const HtmDigestRequest* r) {
    gDigestError = 0;
    if (!ValidRequest(s, r)) {
        gDigestError = kDigestInvalid;
        return nullptr;
    }
    s->lastError = 0;
    std::vector<std::string> files;
    if (const int error = ConvertToText(r->source, files)) {
        gDigestError = error;
        return nullptr;
    }
    std::vector<std::string> keywords;
    std::string joined;
    int digests = 0;
    size_t i = 0;
    for (; i < files.size(); ++i) {
        std::string digest;
        bool stop = false;
        if (!DigestOf(*s, *r, files[i], digest, stop)) {
            // Unlike in DigestResultFile, a missing document also ends the loop. The digests
            // gathered before it are still returned.
            if (stop || s->lastError == kDigestMissing) {
                ++i;
                break;
            }
            continue;
        }
        // The keyword limit holds for each document, not for the page: two frames with 10 words
        // each give 20, and repeated words stay.
        keywords.insert(keywords.end(), s->keywords.begin(), s->keywords.end());
        // Counts digests made, not documents tried, so no separator leads the text when the first
        // document failed.
        if (digests++ && files.size() > 1) joined += "\r\n----------\r\n";
        joined += digest;
    }
    for (; i < files.size(); ++i) platform::DeleteFile(files[i]);
    // Zeroed memory lets DigestResultFree take the result at any stage of its making, and calloc
    // matches the free used there.
    auto* result = static_cast<HtmDigestResult*>(std::calloc(1, sizeof(HtmDigestResult)));
    auto copy = [](const std::string& text) {
        // The one byte more stays zero and ends the string.
        auto* out = static_cast<char*>(std::calloc(text.size() + 1, 1));
        if (out) std::memcpy(out, text.data(), text.size());
        return out;
    };
    bool ok = result != nullptr;
    if (ok && !keywords.empty()) {
        result->keywords = static_cast<char**>(std::calloc(keywords.size(), sizeof(char*)));
        ok = result->keywords != nullptr;
        for (size_t k = 0; ok && k < keywords.size(); ++k) {
            ok = (result->keywords[k] = copy(keywords[k])) != nullptr;
            // Raised only after the copy succeeded, so the count covers just the entries that hold
            // a string.
            if (ok) result->keywordCount = int(k + 1);
        }
    }
    // An empty digest is copied as well, so a result that is returned has a digest pointer that is
    // not null.
    if (ok) ok = (result->digest = copy(joined)) != nullptr;
    if (!ok) {
        DigestResultFree(result);
        // Set after DigestResultFree, which overwrites the code itself: with 0, or with
        // kDigestInvalid when result is null.
        gDigestError = HTMCONV_E_MEMORY;
        return nullptr;
    }
    gDigestError = s->lastError;
    return result;
}

int DigestResultFree(HtmDigestResult* result) {
    gDigestError = 0;
    if (!result) {
        gDigestError = kDigestInvalid;
        return 0;
    }
    // keywordCount is the array's only bound, as no null entry ends it; a caller must leave it
    // unchanged.
    for (int k = 0; k < result->keywordCount; ++k) std::free(result->keywords[k]);
    std::free(result->keywords);
    std::free(result->digest);
    std::free(result);
    return 1;
}

}  // namespace kelva::htmconv
