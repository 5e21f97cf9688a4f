/*
 * Starts and ends a session on a caller's block, and keeps the output buffer its conversions write
 * to. StartSession builds a heap, a context allocated from it, the work buffers and word lists,
 * then starts the engine and names the list file; a failing step releases what was built and
 * leaves a code in startError. SessionOf turns the block back into its context, and SessionError
 * explains a failure. For output, BindOutputBuffer comes first, since AppendOutput and
 * ReserveOutput work on the buffer it selects.
 */
#include "conversion_session.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "htm_conv_app.h"
#include "list_functions.h"
#include "platform/folders.h"
#include "platform/shared_library.h"
#include "qelconv.h"

namespace kelva::htmconv {

namespace {

// Guards the override string below; LibraryFolder returns a copy made under the lock, so a later
// override can't change a caller's result.
std::mutex gFolderMutex;
std::string gLibraryFolderOverride;

size_t Length(const char* text) {
    return text ? std::strlen(text) : 0;
}

// A folder as the session keeps it: given or the system's temporary
// folder, without its trailing "/" (the root stays "/").
char* SessionFolder(SessionHeap& heap, const char* given) {
    std::string folder = given && *given ? std::string(given) : platform::SystemTempFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return HeapCopy(heap, folder.data(), folder.size());
}

bool AllocBuffer(SessionHeap& heap, WorkBuffer& b, size_t size) {
    b.data = static_cast<uint8_t*>(heap.Alloc(size));
    b.used = 0;
    b.capacity = b.data ? size : 0;
    return b.data != nullptr;
}

// A null list is stored as an empty string. The engine's system list carries the check dictionary
// after a tab: systemList "a" with checkDictionary "c" gives "a\tc", while listA keeps plain "a".
bool BuildLists(HtmConvContext& c, const HtmDictSpec* lists) {
    SessionHeap& heap = *c.heap;
    const char* a = lists ? lists->systemList : nullptr;
    const char* b = lists ? lists->userList : nullptr;
    const char* check = lists ? lists->checkDictionary : nullptr;
    const char* list = lists ? lists->listFile : nullptr;
    std::string system = a ? a : "";
    if (check && *check) system += std::string("\t") + check;
    c.systemList = HeapCopy(heap, system.data(), system.size());
    c.userList = HeapCopy(heap, b ? b : "", Length(b));
    c.listA = HeapCopy(heap, a ? a : "", Length(a));
    c.checkDictionary = HeapCopy(heap, check ? check : "", Length(check));
    c.listFile = HeapCopy(heap, list ? list : "", Length(list));
    // An empty but non-null system or user list still counts as given; the check dictionary must
    // also be non-empty.
    c.listFlags = kListAlways | (a ? kListSystemGiven : 0) | (b ? kListUserGiven : 0) |
                  (check && *check ? kListCheckDictionary : 0);
    return c.systemList && c.userList && c.listA && c.checkDictionary && c.listFile;
}

// Everything the session holds, given back; the block is left empty.
void Release(HtmConvHandle* block) {
    auto* c = static_cast<HtmConvContext*>(block->context);
    // The context lies in memory from the session heap, so all work that goes through c has to
    // come before the heap is deleted.
    if (c) ReleaseConversions(*c);
    if (c) ReleaseUrlLists(*c);
    if (c && c->engineStarted) {
        HConvTerm();
        c->engineStarted = 0;
    }
    delete static_cast<SessionHeap*>(block->heap);
    block->context = nullptr;
    block->heap = nullptr;
}

}  // namespace

std::string LibraryFolder() {
    {
        std::lock_guard<std::mutex> guard(gFolderMutex);
        if (!gLibraryFolderOverride.empty()) return gLibraryFolderOverride;
    }
    // The function's own address tells the platform call which loaded file to look for.
    std::string folder = platform::LoadedFileFolder(reinterpret_cast<const void*>(&LibraryFolder));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void OverrideLibraryFolder(std::string_view folder) {
    std::lock_guard<std::mutex> guard(gFolderMutex);
    gLibraryFolderOverride = std::string(folder);
}

namespace {

int StartSteps(HtmConvHandle* block, const char* tempFolder, const char* workFolder,
               const HtmDictSpec* lists) {
    auto* heap = new (std::nothrow) SessionHeap;
    if (!heap) {
        block->startError = HTMCONV_E_MEMORY;
        return 0;
    }
    // Heap and context go into the block as soon as they exist, so that Release finds them after a
    // failure or an exception in a later step.
    block->heap = heap;
    auto* c = static_cast<HtmConvContext*>(heap->Alloc(sizeof(HtmConvContext)));
    if (!c) {
        Release(block);
        block->startError = HTMCONV_E_MEMORY;
        return 0;
    }
    block->context = c;
    c->heap = heap;
    c->readerBuffer = static_cast<uint8_t*>(heap->Alloc(kWorkBufferBytes));
    c->textBuffer = static_cast<uint8_t*>(heap->Alloc(kWorkBufferBytes));
    bool ok = c->readerBuffer && c->textBuffer &&
              AllocBuffer(*heap, c->firstPass, kWorkBufferBytes) &&
              AllocBuffer(*heap, c->tagText, kWorkBufferBytes) && BuildLists(*c, lists);
    if (ok) {
        const std::string folder = LibraryFolder();
        if (HConvInitDictSp(folder.c_str(), c->systemList, c->userList) != 1) {
            const unsigned code = HConvGetError();
            Release(block);
            block->startError = code ? code : HTMCONV_E_MEMORY;
            return 0;
        }
        // Set only after the engine has started, because Release calls HConvTerm on the strength
        // of this flag.
        c->engineStarted = 1;
        c->tempFolder = SessionFolder(*heap, tempFolder);
        c->workFolder = SessionFolder(*heap, workFolder);
        ok = c->tempFolder && c->workFolder;
    }
    if (!ok) {
        Release(block);
        block->startError = HTMCONV_E_MEMORY;
        return 0;
    }
    // The content check's prohibition record: the list file the block
    // names goes into slot 3.
    if (c->listFile && *c->listFile) {
        c->lists = new UrlListSlots;
        // Slots are numbered from 1 in SetListName but from 0 in the array, so slot 3 is path[2].
        // The pointer is shared with listFile, not a second copy.
        c->lists->path[2] = c->listFile;
        if (SetListName(block, *c, 3, c->listFile) != 1) {
            // lastError is inside the context, so it is read before Release destroys it.
            const int code = c->lastError;
            Release(block);
            block->startError = unsigned(code ? code : HTMCONV_E_OTHER);
            return 0;
        }
    }
    CHtmConvApp::Instance().SessionStarted(block);
    return 1;
}

}  // namespace

int StartSession(HtmConvHandle* block, const char* tempFolder, const char* workFolder,
                 const HtmDictSpec* lists) {
    if (!block) return 0;
    // Wipes the block without reading it, so a session still open in it must be ended first or its
    // pointers are lost.
    std::memset(block, 0, sizeof *block);
    try {
        return StartSteps(block, tempFolder, workFolder, lists);
    } catch (...) {
        Release(block);
        block->startError = HTMCONV_E_MEMORY;
        return 0;
    }
}

int EndSession(HtmConvHandle* block) {
    // Release clears the context pointer, so a second call, or one after a failed start, returns
    // 0.
    if (!block || !block->context) return 0;
    Release(block);
    CHtmConvApp::Instance().SessionEnded();
    return 1;
}

// A call-order error comes first and is reported once, then cleared. Next comes the open session's
// last error, which may be 0, and without a session the start error, or the memory error if none
// was stored.
int SessionError(HtmConvHandle* block) {
    if (!block) return HTMCONV_E_MEMORY;
    if (block->callOrder == HTMCONV_E_CALL_ORDER) {
        block->callOrder = 0;
        return HTMCONV_E_CALL_ORDER;
    }
    if (block->context) return static_cast<HtmConvContext*>(block->context)->lastError;
    return block->startError ? int(block->startError) : HTMCONV_E_MEMORY;
}

HtmConvContext* SessionOf(HtmConvHandle* block) {
    if (!block) return nullptr;
    if (!block->heap || !block->context) {
        block->callOrder = HTMCONV_E_CALL_ORDER;
        return nullptr;
    }
    return static_cast<HtmConvContext*>(block->context);
}

// Gives each thread its own buffer, found by thread id and reused from the start with used at 0.
// The table grows from 8 entries to 16, 32 and so on. On failure output stays empty, which
// ReserveOutput reports as a memory error.
bool BindOutputBuffer(HtmConvContext& c) {
    const std::thread::id self = std::this_thread::get_id();
    c.output = WorkBuffer{};
    for (size_t i = 0; i < c.threadBufferCount; ++i) {
        if (c.threadBuffers[i].thread == self) {
            c.output = WorkBuffer{c.threadBuffers[i].buffer, 0, c.threadBuffers[i].capacity};
            return true;
        }
    }
    if (c.threadBufferCount == c.threadBufferCapacity) {
        const size_t more = c.threadBufferCapacity ? c.threadBufferCapacity * 2 : 8;
        auto* table = static_cast<ThreadBuffer*>(
            c.heap->Realloc(c.threadBuffers, more * sizeof(ThreadBuffer)));
        if (!table) return false;
        c.threadBuffers = table;
        c.threadBufferCapacity = more;
    }
    auto* buffer = static_cast<uint8_t*>(c.heap->Alloc(kOutputBufferBytes));
    if (!buffer) return false;
    c.threadBuffers[c.threadBufferCount++] = ThreadBuffer{self, buffer, kOutputBufferBytes};
    c.output = WorkBuffer{buffer, 0, kOutputBufferBytes};
    return true;
}

bool ReserveOutput(HtmConvContext& c, size_t more) {
    WorkBuffer& o = c.output;
    if (!o.data) {
        c.lastError = HTMCONV_E_MEMORY;
        return false;
    }
    if (more <= o.capacity - o.used) return true;
    // Bounds the sum by subtraction, so used + more can't wrap round.
    if (more > SIZE_MAX / 4 - o.used) {
        c.lastError = HTMCONV_E_MEMORY;
        return false;
    }
    // Growth at least doubles, then rounds up to a multiple of kBufferStep: with capacity 100,
    // used 90 and more 20, the need is 110, so 200 is taken and rounded up.
    size_t capacity = o.used + more;
    if (capacity < o.capacity * 2) capacity = o.capacity * 2;
    capacity = (capacity + kBufferStep - 1) / kBufferStep * kBufferStep;
    auto* grown = static_cast<uint8_t*>(c.heap->Realloc(o.data, capacity));
    if (!grown) {
        c.lastError = HTMCONV_E_MEMORY;
        return false;
    }
    // Growing may move the buffer, so the thread's table entry must follow; otherwise the next
    // BindOutputBuffer would hand out the old address.
    const std::thread::id self = std::this_thread::get_id();
    for (size_t i = 0; i < c.threadBufferCount; ++i) {
        if (c.threadBuffers[i].thread == self) {
            c.threadBuffers[i].buffer = grown;
            c.threadBuffers[i].capacity = capacity;
        }
    }
    o.data = grown;
    o.capacity = capacity;
    return true;
}

// The target address is formed after the reserve, which may move the buffer; for the same reason
// data must not point into the output itself. With size 0 data may be null, as nothing is copied.
bool AppendOutput(HtmConvContext& c, const void* data, size_t size) {
    if (!ReserveOutput(c, size)) return false;
    if (size) std::memcpy(c.output.data + c.output.used, data, size);
    c.output.used += size;
    return true;
}

}  // namespace kelva::htmconv
