// One conversion session: its context, allocated from the session's own
// heap, the start and end of a session on the caller's block, the last
// error, and each calling thread's output buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>
#include <type_traits>

#include "qelhtm.h"
#include "session_heap.h"

namespace kelva::htmconv {

inline constexpr size_t kWorkBufferBytes = 8192;
inline constexpr size_t kOutputBufferBytes = 4096;
inline constexpr size_t kBufferStep = 8192;

// Dictionary list flags.
inline constexpr uint32_t kListAlways = 1;
inline constexpr uint32_t kListSystemGiven = 2;
inline constexpr uint32_t kListUserGiven = 4;
inline constexpr uint32_t kListCheckDictionary = 8;

// A thread's output buffer, kept until the session ends.
struct ThreadBuffer {
    std::thread::id thread;
    uint8_t* buffer;
    size_t capacity;
};

// A growable buffer of the session heap.
struct WorkBuffer {
    uint8_t* data;
    size_t used;
    size_t capacity;
};

struct DocTable;
struct UrlListSlots;
class ContentCheck;

// Everything a session keeps between and during calls. Lives in zero-filled
// heap memory, so it holds only plain fields; texts and buffers are blocks
// of the same heap.
struct HtmConvContext {
    char* tempFolder;  // without a trailing "/"
    char* workFolder;

    // The decoded options of the current call.
    uint8_t grade;
    uint8_t form;
    uint8_t engineEncoding;
    uint8_t inputKind;
    uint8_t previousEngineEncoding;  // of the previous file conversion

    int32_t lastError;
    uint32_t escapeMode;
    uint32_t textMode;
    uint32_t engineStarted;

    // Dictionary lists of the start.
    char* systemList;  // list A, then TAB and the check dictionary when given
    char* userList;    // list B
    char* listA;
    char* checkDictionary;
    char* listFile;  // the URL list file of list type 3
    uint32_t listFlags;

    SessionHeap* heap;

    uint8_t* readerBuffer;  // kWorkBufferBytes
    uint8_t* textBuffer;    // kWorkBufferBytes
    WorkBuffer firstPass;
    size_t renderPosition;
    WorkBuffer tagText;

    // The calling thread's output buffer, bound at every call.
    WorkBuffer output;

    // Memory input of the current call.
    const char* memoryText;
    size_t memoryLength;

    // Roman letters: on for the current call, and the caller's five bytes.
    uint32_t romeOn;
    HtmRomeOptions rome;
    uint8_t romeState;  // of the previous conversion: 1 without, 2 with

    // The documents of the last conversion (owned; see html_pass.h).
    DocTable* documents;
    // The check settings were given at the last conversion.
    uint32_t lastHadCheck;
    // The URL list slots (owned; see list_functions.h).
    UrlListSlots* lists;
    // The content check of the last conversion (owned).
    ContentCheck* check;

    ThreadBuffer* threadBuffers;
    size_t threadBufferCount;
    size_t threadBufferCapacity;
};
static_assert(std::is_trivially_destructible_v<HtmConvContext>);

// Frees what the conversions of a session keep outside its heap.
void ReleaseConversions(HtmConvContext& context);

// Starts a session on the block; 1 or 0 (the reason in the block).
int StartSession(HtmConvHandle* block, const char* tempFolder, const char* workFolder,
                 const HtmDictSpec* lists);
// Ends the block's session; 0 when it had none.
int EndSession(HtmConvHandle* block);
// The value HtmConvGetError reports (and clears the call-order flag).
int SessionError(HtmConvHandle* block);

// The session of the block for a session function; without one the
// block's call-order flag is set and the result is null.
HtmConvContext* SessionOf(HtmConvHandle* block);

// Makes the calling thread's buffer the context's output buffer (made on
// its first call) and empties it. Without memory for a new one the output
// buffer stays unbound (null) and false is returned.
bool BindOutputBuffer(HtmConvContext& context);
// Room for at least `more` further bytes in the output buffer; grows it in
// steps of 8192 bytes, at least doubling. False (last error 2) when memory
// runs out.
bool ReserveOutput(HtmConvContext& context, size_t more);
bool AppendOutput(HtmConvContext& context, const void* data, size_t size);

// The folder of the library's own file, without a trailing "/".
std::string LibraryFolder();
// Tests: the library folder to use instead; empty restores the real one.
void OverrideLibraryFolder(std::string_view folder);

}  // namespace kelva::htmconv
