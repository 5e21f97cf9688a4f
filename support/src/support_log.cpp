/*
 * Turns each entry into one stamped line and appends it by path, keeping no file handle in the
 * object. Numbered codes become text ids first, so both kinds of entry share one format.
 */
#include "support_log.h"

#include <cstdio>
#include <system_error>

#include "platform/file_io.h"

namespace kelva::support {

bool CSupportLog::Restart() {
    if (!platform::PathExists(m_path)) return true;
    return platform::DeleteFile(m_path);
}

void CSupportLog::Write(char level, int code, const std::string& text) {
    char id[32];
    // Code 8 becomes KELVAsupport00008; the tests search the log for this padded form.
    std::snprintf(id, sizeof id, "KELVAsupport%05d", code);
    WriteId(level, id, text);
}

void CSupportLog::WriteId(char level, const std::string& id, const std::string& text) {
    const std::time_t now = m_clock ? m_clock() : platform::CurrentTime();
    const std::tm local = platform::LocalTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y/%m/%d][%H:%M:%S]", &local);
    std::string line = std::string(stamp) + "[" + level + "]_[" + id + "]" + text + "\n";
    std::error_code ec;
    platform::WriteToFile(m_path, line, false, ec);
}

}  // namespace kelva::support
