// The support tool's log, "LogFiles/Kelvasupport.log" in the user data
// folder: one LF line per entry, "[%Y/%m/%d][%H:%M:%S][E]_[code]text",
// the code "KELVAsupport%05d" or a signed-data message id. Each line is
// appended on its own (open, write, close); a line that cannot be written
// is lost. Texts are CP932. Not thread-safe.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace kelva::support {

// The tool's log codes.
enum LogCode : int {
    kLogCancelled = 1,
    kLogUnknownAction = 2,
    kLogNoDownloadDir = 3,
    kLogBadSize = 4,
    kLogNoMd5 = 5,
    kLogNoBaseUrl = 6,
    kLogBadUrl = 7,
    kLogHttpFailed = 8,
    kLogNoContentLength = 10,
    kLogHashData = 11,
    kLogHashContext = 12,
    kLogHashCreate = 13,
    kLogHashRead = 14,
    kLogHashDestroy = 15,
    kLogHashRelease = 16,
    kLogDigestDiffers = 17,
    kLogTooLarge = 18,
    kLogSizeDiffers = 19,
    kLogCreateFailed = 20,
    kLogNotDiskFile = 21,
    kLogWriteFailed = 22,
    kLogCloseFailed = 23,
    kLogDeleteFailed = 24,
    kLogMoveFailed = 25,
    kLogMainProgramNotStarted = 27,
    kLogInstallerNotStarted = 29,
    kLogProgressCreate = 30,
    kLogProgressCall = 31,
    kLogAlreadyRunning = 32,
    kLogMutexRelease = 33,
    kLogNoInstallFolder = 34,
    kLogSignature = 35,
    kLogStartFailed = 39,
};

class CSupportLog {
  public:
    explicit CSupportLog(std::string path) : m_path(std::move(path)) {}

    const std::string& Path() const { return m_path; }
    // Deletes the log of the last run; false when it exists and cannot be
    // deleted.
    bool Restart();

    // One entry at level 'E', 'W' or 'I'.
    void Write(char level, int code, const std::string& text = std::string());
    void WriteId(char level, const std::string& id, const std::string& text);
    void Error(int code, const std::string& text = std::string()) { Write('E', code, text); }

    // Tests read the time from a clock of their own.
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

  private:
    std::string m_path;
    std::function<std::time_t()> m_clock;
};

}  // namespace kelva::support
