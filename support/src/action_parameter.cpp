/*
 * Loads one request from an INI file, checks the values its action needs and then removes the
 * file. A missing key and an unreadable file both end up as empty strings, so they fail the same
 * checks as a blank value. Numbers go through ProfileInt, which has no error result and clamps
 * instead. The getters describe a request only after Read has run.
 */
#include "action_parameter.h"

#include <limits>
#include <system_error>

#include "foundation/ini_text.h"
#include "platform/file_io.h"

namespace kelva::support {

namespace {

constexpr char kSection[] = "ActionParameter";
constexpr size_t kValueLimit = 1023;

}  // namespace

int32_t ProfileInt(const std::string& value) {
    size_t at = 0;
    while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '-' || value[at] == '+')) negative = value[at++] == '-';
    int64_t n = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        n = n * 10 + (value[at] - '0');
        // Stopping once n passes 2147483648 keeps it far from int64_t overflow, however many
        // digits follow. That value itself must get through, because with a minus sign it is the
        // smallest int32_t.
        if (n > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
    }
    if (negative) n = -n;
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(n);
}

bool CActionParameter::Read(const std::string& path, CSupportLog& log) {
    m_path = path;
    std::error_code ec;
    auto content = platform::ReadWholeFile(path, ec);
    const foundation::detail::IniText ini(content ? *content : std::string());
    auto value = [&](const char* key) {
        std::string v = ini.Find(kSection, key).value_or(std::string());
        if (v.size() > kValueLimit) v.resize(kValueLimit);
        return v;
    };
    m_action = value("Action");
    bool ok = true;
    if (IsVersionUp()) {
        m_downloadDir = value("DownloadDir");
        m_size = ProfileInt(value("Size"));
        m_md5 = value("MD5");
        // The chain stops at the first bad value, so one request logs at most one of these errors.
        if (m_downloadDir.empty()) {
            log.Error(kLogNoDownloadDir);
            ok = false;
        } else if (m_size <= 0) {
            log.Error(kLogBadSize);
            ok = false;
        } else if (m_md5.empty()) {
            log.Error(kLogNoMd5);
            ok = false;
        }
    } else if (IsUpdateDictionary()) {
        m_baseUrl = value("BaseURL");
        if (m_baseUrl.empty()) {
            log.Error(kLogNoBaseUrl);
            ok = false;
        }
    } else {
        log.Error(kLogUnknownAction, "ACTION=" + m_action);
        ok = false;
    }
    // A file that does not exist counts as deleted; such a request has already failed above on its
    // empty action.
    const bool deleted = !platform::PathExists(path) || platform::DeleteFile(path);
    if (!deleted)
        log.Error(kLogDeleteFailed, "ファイル名=" + path + ",コード=" + std::to_string(errno));
    return ok && deleted;
}

}  // namespace kelva::support
