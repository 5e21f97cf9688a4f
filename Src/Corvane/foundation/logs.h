// The program's two logs in the user data folder, and its exits on
// hopeless conditions.
//
// Error log: "LogFiles/ErrLog_<d>.log", one file per weekday (d = '1' for
// Sunday … '7' for Saturday), emptied by the first entry of a new date and
// so reused week after week. One CR LF line per entry:
// "[YYYY/MM/DD][hh:mm:ss]" + "[I]_[id]" / "[W]_[id]" / "[E]_[id]" + text.
//
// Trace log: "TraceFile.log", appended to for ever while the trace switch
// is on: "[YYYY/MM/DD][hh:mm:ss][user]" + the caller's text (callers end
// their formats with "\n").
//
// Message identifiers are an area of three or four capital letters, "_"
// and eight digits ("COMN_20000001"). All texts are CP932. A log that
// cannot be written loses the entry silently. Used from the user-interface
// thread; nothing is locked, so entries of several instances may interleave.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string_view>

#include "platform/win_types.h"

namespace kelva::foundation {

// Error-log entries under a message identifier.
void LogInfo(const char* id, const char* text);
void LogWarning(const char* id, const char* text);
void LogError(const char* id, const char* text);

// Writes one error-log entry with a ready tag ("[E]_[COMN_30000001]").
void WriteErrorLog(const char* tag, const char* text);

// printf-style; writes one trace entry when the trace switch is on. A text
// of 512 bytes or more is left out: only the time and user are written.
void TraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The reporting convention: the error-log entry, then the same text in the
// trace log as "■■■ERR:%s\n", "■■■WRN:%s\n" or "■■■INF:%s\n".
void ReportError(const char* id, const char* text);
void ReportWarning(const char* id, const char* text);
void ReportInfo(const char* id, const char* text);

// Sets the trace switch from the configuration's value: "しない" in any
// letter case turns tracing off, any other text (the empty one too) on.
// Off until set.
void SetTraceSwitch(std::string_view value);
bool IsTraceOn();

// Logs " ファイル <file>::<line> 文字列(<text>)" as an error and ends the
// process with exit code 1. The length is not used: text ends at its NUL.
[[noreturn]] void FatalDataError(const char* sourceFile, unsigned line, const char* text,
                                 size_t length);

// Ends the process with exit code 1; the allocation-failure handler.
[[noreturn]] void OnOutOfMemory(size_t requested);

// Allocation that ends the process through OnOutOfMemory when it fails.
// Free the memory with std::free. GMEM_ZEROINIT and HEAP_ZERO_MEMORY ask
// for zeroed memory; other flags have no meaning here. The heap argument
// is not used.
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
void* GlobalAllocOrExit(UINT flags, size_t bytes);
void* HeapAllocOrExit(void* heap, DWORD flags, size_t bytes);

namespace detail {
// Test hooks: the clock the logs read, and the allocator behind the
// OrExit functions; an empty function restores the real one.
void SetLogClockForTests(std::function<std::time_t()> clock);
void SetAllocatorForTests(std::function<void*(size_t)> allocator);
}  // namespace detail

}  // namespace kelva::foundation
