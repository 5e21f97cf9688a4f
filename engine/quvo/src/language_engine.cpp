/*
 * Wraps the LNG_ calls of the language processing in a class that owns one analysis handle, checks
 * arguments and turns return codes into the library's last error. init opens the handle and sets
 * the state bits that analyze, changeUserDic and the dictionary word calls require; end closes it
 * and clears them. The lexicon and mode calls skip that check and pass the handle as it is.
 * Methods hold lock_ while they use the handle. Results made by the processing are copied to a
 * library heap, and the originals are released with free.
 */
#include "language_engine.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "error_maps.h"
#include "file_stream.h"
#include "last_error.h"
#include "platform/file_io.h"

namespace kelva::quvo {

namespace {

constexpr int kStateAnalysis = 1;
constexpr int kStateDictionaries = 2;
constexpr int kStateReady = kStateAnalysis | kStateDictionaries;
constexpr int kSlots = LNG_DICTIONARY_SLOTS;
// Bit 31 is left out, so a result mask with only that bit set doesn't count as a dictionary
// failure.
constexpr int kDictionaryFailureBits = 0x7FFFFFFF;  // bits 0 to 30
constexpr int kNotReadyInAnalysis = -4;
constexpr unsigned kResultFlags = QUVO_TEXT_IN_MEMORY | QUVO_TEXT_PHONETIC;
constexpr int kHighestWordType = 16;
constexpr int kUnknownWordType = 0xFFFF;

// Blocks of the language processing's own, released as its header says.
struct FreeWithFree {
    void operator()(void* p) const { std::free(p); }
};

// Copies of the paths up to the first null or empty one.
std::vector<std::string> KeptPaths(int count, const char* const* paths) {
    std::vector<std::string> kept;
    if (!paths) return kept;
    // The same limit of kSlots applies in init, so no path is kept that was not also passed on. A
    // negative count keeps nothing.
    for (int i = 0; i < count && i < kSlots; ++i) {
        if (!paths[i] || !*paths[i]) break;
        kept.emplace_back(paths[i]);
    }
    return kept;
}

bool IsFile(const char* path) {
    if (!path || !*path) return false;
    auto status = platform::StatPath(path);
    return status && status->isRegular;
}

}  // namespace

LanguageEngine::~LanguageEngine() {
    end();
}

// For calls where 0 alone means success; any other code is mapped and recorded as the last error.
bool LanguageEngine::status(int code) {
    return code == 0 ? true : Fail(MapLngError(code));
}

// Starts over with new dictionaries. The old handle is closed before the arguments are looked at,
// so even a bad kind leaves the engine ended. The path pointers are lent to LNG_analyzeInit for
// the call, and the engine keeps its own copies only once everything has succeeded.
bool LanguageEngine::init(const char* dictionary, int kind, int userCount, const char* const* users,
                          int extraCount, const char* const* extras, int* mask) {
    MutexLock guard(lock_);
    if (!guard) return false;
    // end takes lock_ again while it is held here, so the lock must let the same thread in twice.
    end();
    auto failed = [this] {
        end();
        return false;
    };
    LNG_INITPARAM param{};
    param.systemDictionary = dictionary;
    if (users && userCount > 0) {
        for (int i = 0; i < userCount && i < kSlots; ++i) param.userDictionaries[i] = users[i];
    }
    if (extras && extraCount > 0) {
        for (int i = 0; i < extraCount && i < kSlots; ++i) param.extraDictionaries[i] = extras[i];
    }
    // The two numberings differ: 0 and 1 become 2, and 2 becomes 1.
    if (kind == 0 || kind == 1) {
        param.kind = 2;
    } else if (kind == 2) {
        param.kind = 1;
    } else {
        return Fail(QUVO_ERR_ARGUMENT);
    }
    // Checked before the processing is started, so a missing system dictionary is reported as bit
    // 0 of the mask without opening a handle.
    if (!IsFile(dictionary)) {
        if (mask) *mask = 1;
        return Fail(QUVO_ERR_LNG_DICTIONARY);
    }
    int code = LNG_analyzeInit(&handle_, &param);
    if (code < 0) {
        // Cleared so that end, called through failed, doesn't close a handle that was never
        // opened.
        handle_ = nullptr;
        Fail(MapLngError(code));
        return failed();
    }
    state_ = kStateReady;
    if (mask) *mask = param.resultMask;
    // The start can succeed while a dictionary failed to load. One set bit is enough to close the
    // engine again; the caller still gets the mask to see which one.
    if (param.resultMask & kDictionaryFailureBits) {
        Fail(QUVO_ERR_LNG_DICTIONARY);
        return failed();
    }
    dictionary_ = dictionary;
    users_ = KeptPaths(userCount, users);
    extras_ = KeptPaths(extraCount, extras);
    return true;
}

// May be called at any time, also twice: without a handle it only clears the state and the kept
// paths.
void LanguageEngine::end() {
    MutexLock guard(lock_);
    if (handle_) LNG_analyzeEnd(handle_);
    handle_ = nullptr;
    state_ = 0;
    dictionary_.clear();
    users_.clear();
    extras_.clear();
}

bool LanguageEngine::reset() {
    MutexLock guard(lock_);
    return guard && status(LNG_analyzeReset(handle_));
}

// The extra zero-filled byte ends the string, so text needs no terminator. Heap::allocate doesn't
// set the last error itself, hence the Fail here.
char* LanguageEngine::copyString(const char* text, size_t length, Heap& heap) {
    auto* copy = static_cast<char*>(heap.allocate(length + 1, true));
    if (!copy) {
        Fail(QUVO_ERR_MEMORY);
        return nullptr;
    }
    if (length) std::memcpy(copy, text, length);
    return copy;
}

// Analyzes one piece of text, taken from memory or from the file that text->text names, and copies
// the phonetic result to heap, or to the process heap when heap is null. *consumed tells the
// caller where to continue. *result is reset only once the text has been obtained, so earlier
// failures leave it untouched.
bool LanguageEngine::analyze(const QUVO_TEXTBUFFER* text, QUVO_CONVERTRESULT* result, int* consumed,
                             unsigned division, LNG_DIVIDEDTEXT** divided, Heap* heap) {
    MutexLock guard(lock_);
    if (!guard) return false;
    if (!(state_ & kStateAnalysis)) return Fail(QUVO_ERR_NOT_READY);
    if (!text || !result || !consumed || !text->text || !(text->flags & QUVO_TEXT_PLAIN))
        return Fail(QUVO_ERR_ARGUMENT);

    std::unique_ptr<char, FreeWithFree> fileText;
    const char* start = text->text;
    size_t length = 0;
    // Tested before the memory flag, so a text with both flags is read as a file.
    if (text->flags & QUVO_TEXT_IN_FILE) {
        FileStream file;
        if (!file.open(text->text, kStreamRead | kStreamShareRead)) return false;
        uint64_t size = 0;
        if (!file.size(size)) return Fail(QUVO_ERR_READ);
        // Keeps the length, which is size + 1, within an int for *consumed: the largest size let
        // through is 0x7FFFFFFE, giving 0x7FFFFFFF.
        if (size >= 0x7FFFFFFF) return Fail(QUVO_ERR_MEMORY);
        fileText.reset(static_cast<char*>(std::calloc(size + 1, 1)));
        if (!fileText) return Fail(QUVO_ERR_MEMORY);
        size_t got = 0;
        // A short read means the file shrank after it was measured, and counts as a failure.
        if (!file.read(fileText.get(), size, &got) || got != size) return Fail(QUVO_ERR_READ);
        start = fileText.get();
        length = size + 1;  // with its terminating zero
    } else if (text->flags & QUVO_TEXT_IN_MEMORY) {
        if (text->length < 0) return Fail(QUVO_ERR_ARGUMENT);
        length = static_cast<size_t>(text->length);
    } else {
        return Fail(QUVO_ERR_ARGUMENT);
    }

    *result = QUVO_CONVERTRESULT{};
    // Only text in memory can get here with length 0, since an empty file still counts its
    // terminating zero. This success comes before the check of unit.
    if (length == 0) {
        result->flags = kResultFlags;
        *consumed = 0;
        return true;
    }
    unsigned short unitMode;
    // The highest bit wins: a unit of 5 (4 and 1) is taken as LNG_UNIT_WHOLE_END.
    if (text->unit & 4) {
        unitMode = LNG_UNIT_WHOLE_END;
    } else if (text->unit & 2) {
        unitMode = LNG_UNIT_CONTINUE;
    } else if (text->unit & 1) {
        unitMode = LNG_UNIT_FIRST;
    } else {
        return Fail(QUVO_ERR_ARGUMENT);
    }
    std::unique_ptr<char, FreeWithFree> terminated;
    // The processing gets no length, only a pointer, so text without a final zero is copied to a
    // block that has one. Offsets in the copy equal those in the caller's text.
    if (start[length - 1] != '\0') {
        terminated.reset(static_cast<char*>(std::calloc(length + 1, 1)));
        if (!terminated) return Fail(QUVO_ERR_MEMORY);
        std::memcpy(terminated.get(), start, length);
        start = terminated.get();
    }

    LNG_ANALYZEPARAM param{};
    param.text = start;
    param.unitMode = unitMode;
    int code = LNG_analyzeEx(handle_, &param, division, divided);
    // Owned at once, so the block is freed on every return below, including the errors.
    std::unique_ptr<char, FreeWithFree> phonetic(param.result);
    // Handled apart from MapLngError, so that this code is reported as not ready when it comes
    // from an analysis.
    if (code == kNotReadyInAnalysis) return Fail(QUVO_ERR_NOT_READY);
    if (code != 0) return Fail(MapLngError(code));

    // With no result for a unit that has bit 4, the whole text counts as used, wherever param.text
    // stands. Otherwise the distance param.text has moved is the count: from offset 0 to 12 gives
    // 12.
    if (!param.result && (text->unit & 4))
        *consumed = static_cast<int>(length);
    else
        *consumed = static_cast<int>(param.text - start);
    if (param.result) {
        // A negative length is taken as 0 and yields an empty string.
        const size_t resultLength = param.resultLength > 0 ? param.resultLength : 0;
        char* copy = copyString(param.result, resultLength, heap ? *heap : ProcessHeap());
        if (!copy) return false;
        result->result = copy;
        result->length = static_cast<int>(resultLength);
        result->reserved = 0;
        result->flags = kResultFlags;
    }
    return true;
}

// Replaces the user dictionaries of a running engine. A true return doesn't mean that each one was
// loaded: the caller has to look at *mask. When the call itself fails, users_ keeps the former
// list.
bool LanguageEngine::changeUserDic(int count, const char* const* paths, int* mask) {
    MutexLock guard(lock_);
    if (!guard) return false;
    if (!(state_ & kStateDictionaries)) return Fail(QUVO_ERR_NOT_READY);
    if (count < 0 || count > kSlots || (count > 0 && !paths) || !mask)
        return Fail(QUVO_ERR_ARGUMENT);
    std::vector<std::string> copies;
    copies.reserve(count);
    // Null paths become empty strings, so each path keeps its slot number.
    for (int i = 0; i < count; ++i) copies.emplace_back(paths[i] ? paths[i] : "");
    LNG_INITPARAM param{};
    // Pointers are taken only after the last copy is in place, since a vector that grows moves its
    // strings, and c_str() may change with them.
    for (int i = 0; i < count; ++i) param.userDictionaries[i] = copies[i].c_str();
    if (!status(LNG_changeUsrDic(handle_, &param))) return false;
    *mask = param.resultMask;
    users_.clear();
    for (int i = 0; i < count; ++i) {
        // Bit 0 belongs to the system dictionary, so user dictionary i has bit 1 + i: slot 0 is
        // tested with 2, slot 2 with 8. Only loaded, non-empty paths are kept.
        if (!copies[i].empty() && !(param.resultMask & (1 << (1 + i))))
            users_.push_back(std::move(copies[i]));
    }
    return true;
}

// Fills param with pointers borrowed from word, which must stay valid until the LNG_ call returns.
// The range check comes before the cast to short, so no type is cut to a wrong value.
bool LanguageEngine::wordParam(uintptr_t dictionary, const QUVO_WORD* word, LNG_WORDPARAM& param) {
    if (word->type < 0 || word->type > kHighestWordType) return Fail(QUVO_ERR_WORD_TYPE);
    param = LNG_WORDPARAM{};
    param.dictionary = dictionary;
    param.surface = word->surface;
    param.reading = word->reading;
    param.type = static_cast<short>(word->type);
    return true;
}

// Shared body of the calls that change one word; call selects the operation. needsState marks the
// dictionary calls, which also need a nonzero dictionary, while the lexicon calls pass 0.
bool LanguageEngine::editWord(int (*call)(AnalysisContext*, LNG_WORDPARAM*), uintptr_t dictionary,
                              const QUVO_WORD* word, bool needsState) {
    MutexLock guard(lock_);
    if (!guard) return false;
    if (needsState && !(state_ & kStateDictionaries)) return Fail(QUVO_ERR_NOT_READY);
    if ((needsState && dictionary == 0) || !word) return Fail(QUVO_ERR_ARGUMENT);
    LNG_WORDPARAM param;
    return wordParam(dictionary, word, param) && status(call(handle_, &param));
}

// Shared body of the searches: turns the array of records into a linked list in the same order.
// *list and *count are written only on success, and the caller releases the list with
// FreeWordList. No match gives a null list and a count of 0.
bool LanguageEngine::listWords(int (*call)(AnalysisContext*, LNG_WORDPARAM*), uintptr_t dictionary,
                               const QUVO_WORD* word, QUVO_WORDLIST** list, int* count,
                               bool needsState) {
    MutexLock guard(lock_);
    if (!guard) return false;
    if (needsState && !(state_ & kStateDictionaries)) return Fail(QUVO_ERR_NOT_READY);
    if (!word || !list || !count) return Fail(QUVO_ERR_ARGUMENT);
    LNG_WORDPARAM param;
    if (!wordParam(dictionary, word, param)) return false;
    int code = call(handle_, &param);
    // Taken over before the code is checked, so records are freed on failure too.
    std::unique_ptr<LNG_WORDRECORD, FreeWithFree> records(param.records);
    if (!status(code)) return false;

    QUVO_WORDLIST* head = nullptr;
    QUVO_WORDLIST** tail = &head;
    Heap& heap = ProcessHeap();
    for (int i = 0; i < param.count && records; ++i) {
        const LNG_WORDRECORD& r = records.get()[i];
        // Zero-filled, and linked before its strings are copied, so FreeWordList can release a
        // half-built node: its missing strings and next are null.
        auto* node = static_cast<QUVO_WORDLIST*>(heap.allocate(sizeof(QUVO_WORDLIST), true));
        if (!node) {
            FreeWordList(head);
            return Fail(QUVO_ERR_MEMORY);
        }
        *tail = node;
        tail = &node->next;
        // The size of the field bounds the search, as a full field may have no terminating zero.
        node->surface = copyString(r.surface, strnlen(r.surface, sizeof r.surface), heap);
        node->reading = node->surface
                            ? copyString(r.reading, strnlen(r.reading, sizeof r.reading), heap)
                            : nullptr;
        if (!node->reading) {
            FreeWordList(head);
            return false;
        }
        node->type = r.type >= 0 && r.type <= kHighestWordType ? r.type : kUnknownWordType;
    }
    *list = head;
    *count = head ? param.count : 0;
    return true;
}

// Uses the process heap because listWords allocates nodes and strings there. next is read before
// its node is released.
void LanguageEngine::FreeWordList(QUVO_WORDLIST* list) {
    Heap& heap = ProcessHeap();
    while (list) {
        QUVO_WORDLIST* next = list->next;
        heap.release(list->surface);
        heap.release(list->reading);
        heap.release(list);
        list = next;
    }
}

bool LanguageEngine::registWord(uintptr_t dictionary, const QUVO_WORD* word) {
    return editWord(LNG_registWord, dictionary, word, true);
}
bool LanguageEngine::eraseWord(uintptr_t dictionary, const QUVO_WORD* word) {
    return editWord(LNG_eraseWord, dictionary, word, true);
}
bool LanguageEngine::findWord(uintptr_t dictionary, const QUVO_WORD* word, QUVO_WORDLIST** list,
                              int* count) {
    return listWords(LNG_pickupWord, dictionary, word, list, count, true);
}
bool LanguageEngine::lexiconAdd(const QUVO_WORD* word) {
    return editWord(LNG_LexiconAdd, 0, word, false);
}
bool LanguageEngine::lexiconDel(const QUVO_WORD* word) {
    return editWord(LNG_LexiconDel, 0, word, false);
}
bool LanguageEngine::lexiconFind(const QUVO_WORD* word, QUVO_WORDLIST** list, int* count) {
    return listWords(LNG_LexiconFind, 0, word, list, count, false);
}

// Fetches the raw setting into value; out is only checked for null, and the caller translates
// value into it.
bool LanguageEngine::readMode(int (*get)(AnalysisContext*, short*), short& value, int* out) {
    if (!out) return Fail(QUVO_ERR_ARGUMENT);
    MutexLock guard(lock_);
    return guard && status(get(handle_, &value));
}

bool LanguageEngine::writeMode(int (*set)(AnalysisContext*, unsigned short), int value) {
    MutexLock guard(lock_);
    return guard && status(set(handle_, static_cast<unsigned short>(value)));
}

// Reverses setNumeric: the processing's 3 is the caller's 4, while 1 and 2 are the same on both
// sides.
bool LanguageEngine::getNumeric(int* mode) {
    short value = 0;
    if (!readMode(LNG_getNumeric, value, mode)) return false;
    switch (value) {
        case 1:
            *mode = 1;
            return true;
        case 2:
            *mode = 2;
            return true;
        case 3:
            *mode = 4;
            return true;
        default:
            return Fail(QUVO_ERR_LNG_OTHER);
    }
}

// Mode 0 selects the same setting as 1, so getNumeric later reports 1.
bool LanguageEngine::setNumeric(int mode) {
    switch (mode) {
        case 0:
        case 1:
            return writeMode(LNG_setNumeric, 1);
        case 2:
            return writeMode(LNG_setNumeric, 2);
        case 4:
            return writeMode(LNG_setNumeric, 3);
        default:
            return Fail(QUVO_ERR_ARGUMENT);
    }
}

// The two sides number this setting the other way round: 1 is read as 2, and 2 as 1. setSign swaps
// them back.
bool LanguageEngine::getSign(int* mode) {
    short value = 0;
    if (!readMode(LNG_getSign, value, mode)) return false;
    switch (value) {
        case 1:
            *mode = 2;
            return true;
        case 2:
            *mode = 1;
            return true;
        default:
            return Fail(QUVO_ERR_LNG_OTHER);
    }
}

bool LanguageEngine::setSign(int mode) {
    switch (mode) {
        case 0:
        case 2:
            return writeMode(LNG_setSign, 1);
        case 1:
            return writeMode(LNG_setSign, 2);
        default:
            return Fail(QUVO_ERR_ARGUMENT);
    }
}

// 0 is reported as 1; otherwise the low byte moves up one bit, making room for that 1. A stored 3
// is read as 6.
bool LanguageEngine::getSeparate(int* mode) {
    short value = 0;
    if (!readMode(LNG_getSeparate, value, mode)) return false;
    *mode = value == 0 ? 1 : (static_cast<unsigned short>(value) & 0xFF) << 1;
    return true;
}

bool LanguageEngine::setSeparate(int mode) {
    if (mode == 0 || mode == 1) return writeMode(LNG_setSeparate, 0);
    // Bit 0 stands alone as mode 1, so it can't be combined with others: 6 is stored as 3, 7 is
    // refused, and 510 is the highest mode, stored as 255.
    if (mode < 0 || mode >= 512 || (mode & 1)) return Fail(QUVO_ERR_ARGUMENT);
    return writeMode(LNG_setSeparate, mode >> 1);
}

bool LanguageEngine::getTextCommand(int* mode) {
    short value = 0;
    if (!readMode(LNG_getTextCommand, value, mode)) return false;
    *mode = value == 1 ? 2 : 1;
    return true;
}

// Mode 0 acts as 2. Stored values are 1 for mode 2 and 0 for mode 1, which getTextCommand turns
// back.
bool LanguageEngine::setTextCommand(int mode) {
    switch (mode) {
        case 0:
        case 2:
            return writeMode(LNG_setTextCommand, 1);
        case 1:
            return writeMode(LNG_setTextCommand, 0);
        default:
            return Fail(QUVO_ERR_ARGUMENT);
    }
}

}  // namespace kelva::quvo
