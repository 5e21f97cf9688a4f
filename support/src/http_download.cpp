/*
 * Fetches one HTTP resource at a time with libcurl's multi interface, driven from the calling
 * thread so that a progress window stays responsive. Open sends the request and stops once the
 * headers are in, which lets a caller look at the length before taking the body. ToFile and
 * ToMemory then run ReadBody, which lets the paused body flow and hands it on in blocks. Step
 * moves the transfer forward for both phases, while the curl callbacks record headers, body bytes
 * and the time of last activity in the object. Close resets all of this and runs at the start of
 * each Open.
 */
#include "http_download.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "support_files.h"

namespace kelva::support {

namespace {

constexpr int kPollMs = 20;

// curl_global_init should run once before other curl calls; call_once keeps that true when several
// objects are constructed, even from different threads.
void CurlStartOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The content length as the text's leading number; -1 unless it is above
// 0 and fits the 32-bit length.
int32_t ParseContentLength(const std::string& text) {
    // strtoll reports overflow through errno but does not clear it on success, so an older ERANGE
    // would spoil a good number. Text after the digits is ignored: "12abc" gives 12, while
    // "5000000000" exceeds 2147483647 and gives -1.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || n <= 0 || n > std::numeric_limits<int32_t>::max())
        return -1;
    return static_cast<int32_t>(n);
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

CHttpDownload::CHttpDownload(CSupportLog& log, DownloadSettings settings)
    : m_log(log), m_settings(std::move(settings)) {
    CurlStartOnce();
}

CHttpDownload::~CHttpDownload() {
    Close();
}

void CHttpDownload::Close() {
    // The easy handle leaves the multi handle before either is destroyed, and the header list is
    // freed last because curl keeps using it by pointer. Null handles are skipped, so closing
    // twice or after a partly failed Open works.
    if (m_multi && m_easy) curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_multi) curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_headers);
    m_easy = nullptr;
    m_multi = nullptr;
    m_headers = nullptr;
    m_contentLength = -1;
    m_pending.clear();
    m_pendingAt = 0;
    m_headersDone = m_reading = m_done = m_haveLength = false;
}

// Called by curl with one complete header line at a time. Returning any count other than the bytes
// received would abort the transfer.
size_t CHttpDownload::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<CHttpDownload*>(self);
    std::string_view line(data, size * count);
    d->m_lastActivity = std::chrono::steady_clock::now();
    if (StartsNoCase(line, "HTTP/")) {
        // A new response (after an interim one) starts from nothing.
        d->m_haveLength = false;
        d->m_lengthText.clear();
    } else if (StartsNoCase(line, "Content-Length:")) {
        std::string_view value = line.substr(15);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.remove_suffix(1);
        d->m_lengthText = std::string(value);
        d->m_haveLength = true;
    } else if (line == "\r\n" || line == "\n") {
        long status = 0;
        curl_easy_getinfo(d->m_easy, CURLINFO_RESPONSE_CODE, &status);
        // An interim 1xx response also ends with a blank line, so only a final status lets Open
        // stop waiting.
        if (status >= 200) d->m_headersDone = true;
    }
    return size * count;
}

size_t CHttpDownload::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<CHttpDownload*>(self);
    // Until a reader asks for the body, the transfer waits with it.
    if (!d->m_reading) return CURL_WRITEFUNC_PAUSE;
    d->m_pending.append(data, size * count);
    d->m_lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

// Returns false when curl fails or nothing has arrived for stallTimeout, true otherwise.
// Completion is noted in m_done whether the transfer succeeded or not; callers judge the outcome
// by the headers and the byte count.
bool CHttpDownload::Step() {
    int running = 0;
    if (curl_multi_perform(m_multi, &running) != CURLM_OK) return false;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
            m_done = true;
        }
    }
    // Returning here keeps a finished transfer from being taken for a stalled one.
    if (m_done) return true;
    // The short wait avoids a busy loop yet returns often enough for ReadBody to serve the window.
    curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    return std::chrono::steady_clock::now() - m_lastActivity < m_settings.stallTimeout;
}

bool CHttpDownload::Open(const std::string& url) {
    Close();
    m_url = url;
    // Only an absolute http or https address with a host is fetched.
    bool usable = false;
    if (CURLU* parsed = curl_url()) {
        // Both start as null so that they can be freed even when parsing stops early.
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            usable = (platform::EqualsNoCase(scheme, "http") ||
                      platform::EqualsNoCase(scheme, "https")) &&
                     host[0] != '\0';
        curl_free(scheme);
        curl_free(host);
        curl_url_cleanup(parsed);
    }
    // The explicit length 3 keeps the NUL in the search set. The check needs the whole
    // std::string, since c_str() would end at an embedded NUL and curl would see a shorter
    // address.
    if (!usable || url.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        m_log.Error(kLogBadUrl, "URL=" + url);
        return false;
    }
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    const std::string agent = platform::TryToUtf8(m_settings.agent).value_or("Kelvasupport");
    m_headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    if (m_headers) m_headers = curl_slist_append(m_headers, "Pragma: no-cache");
    if (!m_multi || !m_easy || !m_headers) {
        m_log.Error(kLogHttpFailed, "URL=" + url);
        Close();
        return false;
    }
    curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer fails the status check below.
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeout.count()));
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CHttpDownload::OnHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CHttpDownload::OnBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(m_multi, m_easy);
    m_lastActivity = std::chrono::steady_clock::now();
    // The loop also ends on m_done without headers, as when the connection is refused.
    bool alive = true;
    while (alive && !m_headersDone && !m_done) alive = Step();
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    // A body cut short shows when it is read.
    if (!m_headersDone || status != 200) {
        m_log.Error(kLogHttpFailed, "URL=" + url);
        Close();
        return false;
    }
    // A missing or unusable length is logged, yet Open still succeeds with -1, leaving the
    // decision to the caller. ReadBody refuses such a transfer.
    m_contentLength = m_haveLength ? ParseContentLength(m_lengthText) : -1;
    if (m_contentLength < 0) m_log.Error(kLogNoContentLength, "URL=" + url);
    return true;
}

void CHttpDownload::Cancelled(bool* cancelled) {
    if (cancelled) *cancelled = true;
    m_log.Error(kLogCancelled, "キャンセルされました");
}

// Passes exactly m_contentLength bytes to the sink, or returns false. With a length of 10 and a
// connection that ends after 6, the sink can get those 6 bytes, then the next round finds nothing
// with 4 remaining and fails. A sink may therefore have consumed data before a failure.
bool CHttpDownload::ReadBody(const Sink& sink, CProgressDialog* progress, bool* cancelled) {
    if (!m_easy || m_contentLength < 0) {
        m_log.Error(kLogHttpFailed, "URL=" + m_url);
        return false;
    }
    // Must be set before the transfer is resumed, or OnBody would pause it again. The activity
    // clock restarts too, so time spent between Open and reading does not count as a stall.
    m_reading = true;
    m_lastActivity = std::chrono::steady_clock::now();
    curl_easy_pause(m_easy, CURLPAUSE_CONT);
    int64_t remaining = m_contentLength;
    for (;;) {
        const size_t want = size_t(std::min<int64_t>(remaining, kBlockSize));
        bool alive = true;
        while (alive && m_pending.size() - m_pendingAt < want && !m_done) {
            alive = Step();
            // A cancel is heard while the server keeps the box waiting too.
            if (progress) {
                progress->PumpOne();
                if (progress->HasUserCancelled()) {
                    Cancelled(cancelled);
                    return false;
                }
            }
        }
        // May be less than a full block when the transfer has ended or stalled; what did arrive is
        // still delivered. It is also 0 once nothing remains, which is the successful exit.
        const size_t n = std::min(want, m_pending.size() - m_pendingAt);
        if (n == 0) {
            if (remaining >= 1) {
                m_log.Error(kLogHttpFailed, "URL=" + m_url);
                return false;
            }
            return true;
        }
        if (!sink(m_pending.data() + m_pendingAt, n)) return false;
        m_pendingAt += n;
        // The buffer is emptied only when fully consumed, so leftover bytes need not be moved
        // after each block.
        if (m_pendingAt == m_pending.size()) {
            m_pending.clear();
            m_pendingAt = 0;
        }
        if (progress) {
            if (!progress->Advance(int64_t(n))) return false;
            if (progress->HasUserCancelled()) {
                Cancelled(cancelled);
                return false;
            }
            progress->PumpOne();
        }
        remaining -= int64_t(n);
    }
}

// Writes and hashes each block in one pass, so the digest covers the same bytes as the file. The
// digest is filled only on success; on failure it is empty and the file at path is deleted.
bool CHttpDownload::ToFile(const std::string& path, std::string& digest, CProgressDialog* progress,
                           bool* cancelled) {
    digest.clear();
    CMd5Hash hash(m_log);
    CFileWriter file(m_log);
    bool ok = hash.Begin() && file.Open(path);
    ok = ok && ReadBody([&](const char* data,
                            size_t n) { return file.Write(data, n) && hash.Update(data, n); },
                        progress, cancelled);
    ok = ok && hash.Final(digest);
    // End and Close stand before "&& ok" so that they run after an earlier failure as well, and
    // their own failure still counts.
    ok = hash.End() && ok;
    ok = file.Close() && ok;
    if (!ok) {
        digest.clear();
        DeleteFileLogged(path, true, m_log);
    }
    return ok;
}

bool CHttpDownload::ToMemory(std::string& body, CProgressDialog* progress, bool* cancelled) {
    body.clear();
    if (m_contentLength > 0) body.reserve(size_t(m_contentLength));
    const bool ok = ReadBody(
        [&](const char* data, size_t n) {
            body.append(data, n);
            return true;
        },
        progress, cancelled);
    // Swapping with an empty string releases the reserved memory, which clear() need not do.
    if (!ok) std::string().swap(body);
    return ok;
}

}  // namespace kelva::support
