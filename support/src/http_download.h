// CHttpDownload: one HTTP GET of the support tool over libcurl. Open sends
// the request and takes the answer's status and Content-Length; ToFile or
// ToMemory then read exactly Content-Length bytes in blocks of at most
// 10,240, advancing the progress box and asking it for a cancel after each
// block. Only http and https addresses are fetched, and redirects are not
// followed: the file comes from the address the request names or not at
// all. A server that sends nothing for the stall time is given up.
// Failures are logged with the tool's codes (7, 8, 10, 1). Not thread-safe.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "progress_dialog.h"
#include "support_log.h"

namespace kelva::support {

struct DownloadSettings {
    std::string agent;  // CP932; sent as UTF-8
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds stallTimeout{30000};
};

class CHttpDownload {
  public:
    static constexpr size_t kBlockSize = 10240;

    CHttpDownload(CSupportLog& log, DownloadSettings settings);
    ~CHttpDownload();
    CHttpDownload(const CHttpDownload&) = delete;
    CHttpDownload& operator=(const CHttpDownload&) = delete;

    // Sends the request. False (logged) for an address that cannot be used
    // (7) or a failed request or status other than 200 (8). A missing or
    // unusable Content-Length logs 10 and leaves the length at -1; Open is
    // still true then.
    bool Open(const std::string& url);
    int32_t GetContentLength() const { return m_contentLength; }
    const std::string& GetUrl() const { return m_url; }

    // The body into a new file at path, with its MD5 digest (lower-case
    // hexadecimal); on failure the file is deleted. progress may be null;
    // *cancelled becomes true when the user cancelled.
    bool ToFile(const std::string& path, std::string& digest, CProgressDialog* progress,
                bool* cancelled);
    // The body into memory.
    bool ToMemory(std::string& body, CProgressDialog* progress, bool* cancelled);
    // Ends the request; the length becomes -1. Also done by the destructor.
    void Close();

  private:
    using Sink = std::function<bool(const char*, size_t)>;
    bool ReadBody(const Sink& sink, CProgressDialog* progress, bool* cancelled);
    // One round of the transfer: false when it failed or stalled.
    bool Step();
    void Cancelled(bool* cancelled);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);

    CSupportLog& m_log;
    DownloadSettings m_settings;
    int32_t m_contentLength = -1;
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_url;
    std::string m_lengthText;
    bool m_haveLength = false;
    bool m_headersDone = false;
    bool m_reading = false;
    bool m_done = false;
    std::string m_pending;
    size_t m_pendingAt = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
};

}  // namespace kelva::support
