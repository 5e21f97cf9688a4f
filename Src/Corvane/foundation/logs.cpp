/*
 * Formats time-stamped entries and adds them to the weekday error log or the trace file, working
 * out the path afresh for each entry. The report functions send one text down both ways, error log
 * first; the trace half drops out while the switch is off. The allocation helpers share one
 * routine that ends the process instead of returning null. The switch, the clock and the allocator
 * are process-wide state.
 */
#include "foundation/logs.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "platform/cp932.h"
#include "platform/file_io.h"

namespace kelva::foundation {

namespace {

// Only the switch is atomic. The two functions below are plain objects, so they must not be
// replaced while another thread logs or allocates.
std::atomic<bool> gTraceOn{false};
std::function<std::time_t()> gClock;
std::function<void*(size_t)> gAllocator;

std::time_t Now() {
    return gClock ? gClock() : platform::CurrentTime();
}

std::string TimeStamp(const std::tm& t) {
    char buf[64];
    // tm counts years from 1900 and months from 0, hence the additions: 124 and 2 print as
    // 2024/03.
    std::snprintf(buf, sizeof(buf), "[%04d/%02d/%02d][%02d:%02d:%02d]", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

void LogTagged(const char* kind, const char* id, const char* text) {
    // A null id leaves the brackets empty: "[E]_[]".
    std::string tag = std::string("[") + kind + "]_[" + (id ? id : "") + "]";
    WriteErrorLog(tag.c_str(), text);
}

void* AllocateOrExit(size_t bytes, bool zero) {
    // malloc(0) may return null, which would look like a failure, so one byte is asked for
    // instead. A replaced allocator gets the size unchanged.
    void* p = gAllocator ? gAllocator(bytes) : std::malloc(bytes ? bytes : 1);
    if (!p) OnOutOfMemory(bytes);
    if (zero) std::memset(p, 0, bytes);
    return p;
}

}  // namespace

void LogInfo(const char* id, const char* text) {
    LogTagged("I", id, text);
}
void LogWarning(const char* id, const char* text) {
    LogTagged("W", id, text);
}
void LogError(const char* id, const char* text) {
    LogTagged("E", id, text);
}

void WriteErrorLog(const char* tag, const char* text) {
    const std::time_t now = Now();
    const std::tm today = platform::LocalTime(now);
    // tm_wday runs from 0 for Sunday to 6 for Saturday, so the digit runs from '1' to '7'.
    const char digit = static_cast<char>('1' + today.tm_wday);

    const std::string folder = UserDataFolder() + "LogFiles";
    CreateFolderPath(folder);
    const std::string path = folder + "/ErrLog_" + digit + ".log";

    // The first entry of a date empties the file left from the same weekday
    // of an earlier week; later entries of that date are appended.
    bool truncate = false;
    // The date has to be read before the write below, which renews it. When the path has no
    // status, truncate stays false.
    if (auto status = platform::StatPath(path)) {
        std::tm written = platform::LocalTime(status->modified);
        truncate = written.tm_year != today.tm_year || written.tm_mon != today.tm_mon ||
                   written.tm_mday != today.tm_mday;
    }

    std::string line = TimeStamp(today) + (tag ? tag : "");
    if (text && *text) line += text;
    line += "\r\n";
    std::error_code ec;
    if (!platform::WriteToFile(path, line, truncate, ec)) return;
    SetFileAccess(path, ProgramFolder());
}

void TraceLog(const char* format, ...) {
    if (!gTraceOn) return;
    const std::time_t now = Now();
    const std::string folder = UserDataFolder();
    CreateFolderPath(folder);
    const std::string path = folder + "TraceFile.log";

    char text[512] = {};
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs without its NUL: 511 fits, 512 does not.
    if (n < 0 || static_cast<size_t>(n) >= sizeof(text)) text[0] = '\0';  // did not fit

    std::string entry = TimeStamp(platform::LocalTime(now)) + "[" + UserName() + "]" + text;
    std::error_code ec;
    if (!platform::WriteToFile(path, entry, false, ec)) return;
    SetFileAccess(path, ProgramFolder());
}

void ReportError(const char* id, const char* text) {
    LogError(id, text);
    // The text goes in as an argument, not as the format, so a percent sign in it stays plain
    // text.
    TraceLog("■■■ERR:%s\n", text);
}

void ReportWarning(const char* id, const char* text) {
    LogWarning(id, text);
    TraceLog("■■■WRN:%s\n", text);
}

void ReportInfo(const char* id, const char* text) {
    LogInfo(id, text);
    TraceLog("■■■INF:%s\n", text);
}

void SetTraceSwitch(std::string_view value) {
    gTraceOn = !platform::EqualsNoCase(value, "しない");
}

bool IsTraceOn() {
    return gTraceOn;
}

void FatalDataError(const char* sourceFile, unsigned line, const char* text, size_t) {
    std::string message = std::string(" ファイル ") + (sourceFile ? sourceFile : "") +
                          "::" + std::to_string(line) + " 文字列(" + (text ? text : "") + ")";
    // The Japanese sentence takes the place of the message id, so it stands in the tag's brackets.
    LogError("問題のあるデータを与えられました", message.c_str());
    std::exit(1);
}

void OnOutOfMemory(size_t) {
    // Writes no log entry, as building one would itself need memory. exit runs the handlers and
    // static destructors but does not unwind the callers' local objects.
    std::exit(1);
}

void* GlobalAllocOrExit(UINT flags, size_t bytes) {
    return AllocateOrExit(bytes, (flags & GMEM_ZEROINIT) != 0);
}

void* HeapAllocOrExit(void*, DWORD flags, size_t bytes) {
    return AllocateOrExit(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

namespace detail {

void SetLogClockForTests(std::function<std::time_t()> clock) {
    gClock = std::move(clock);
}
void SetAllocatorForTests(std::function<void*(size_t)> allocator) {
    gAllocator = std::move(allocator);
}

}  // namespace detail

}  // namespace kelva::foundation
