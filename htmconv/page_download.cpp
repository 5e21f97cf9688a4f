/*
 * Downloads a page with libcurl into a temporary file, one hop at a time. FetchPage creates the
 * file, then loops: check the address, empty the file, run Request, and either stop or move the
 * document to the redirect target. Request hands one Response to both callbacks: OnHeader fills in
 * status, types and location, and OnBody reads them to decide whether bytes are dropped, refused
 * or written. A Response lives for a single hop, while the DocEntry and the file carry over.
 * RequestCounterImage shares the handle setup but keeps nothing.
 */
#include "page_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "ascii_text.h"
#include "conversion_driver.h"
#include "platform/file_io.h"
#include "qelhtm.h"
#include "url_resolution.h"

namespace kelva::htmconv {

namespace {

constexpr long kDefaultConnectMs = 10000;
constexpr long kDefaultStallMs = 30000;
std::atomic<long> gConnectMs{kDefaultConnectMs};
std::atomic<long> gStallMs{kDefaultStallMs};

const char kPageAgent[] = "Mozilla/4.0 (compatible; Trevix)";
const char kCounterAgent[] = "RODaziz";

// Has to run before the first curl_easy_init, so both public request functions call it ahead of
// building an Easy. With call_once, threads arriving together wait until the one initialisation is
// finished.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owns one handle and its header list. libcurl keeps only a pointer to the list, so the object
// must outlive the transfer that uses it.
struct Easy {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~Easy() {
        curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
    bool Add(const std::string& line) {
        curl_slist* next = curl_slist_append(headers, line.c_str());
        // A failed append returns null and leaves the old list intact, so headers is replaced only
        // on success and the destructor can still free what was there.
        if (!next) return false;
        headers = next;
        return true;
    }
};

// Common settings: HTTP only, no automatic redirects, the proxy of the
// environment, bounded connection and stall times.
void SetCommon(CURL* h, const char* agent) {
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs.load());
    // A server that stops sending: under one byte a second for the stall
    // time ends the transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl takes whole seconds here, so the milliseconds are rounded up: 1500 gives (1500 +
    // 999) / 1000 = 2. A result of 0 would switch the stall check off, hence the minimum of 1.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (gStallMs.load() + 999) / 1000));
}

bool RefererUsable(const std::string& referer) {
    return StartsNoCase(referer, "http:");
}

// What the server said about the current response.
struct Response {
    long status = 0;
    std::vector<std::string> contentTypes;
    std::string location;
    bool haveLocation = false;
    int fd = -1;
    bool wrongType = false;
    int writeError = 0;
    bool checked = false;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// libcurl calls this once per header line, and the line is not null-terminated. Any return value
// other than the full byte count would make libcurl abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<Response*>(user);
    const std::string_view line(data, size * count);
    if (StartsNoCase(line, "HTTP/")) {
        // A new response (an interim one comes before the last).
        r.contentTypes.clear();
        r.location.clear();
        r.haveLocation = false;
        r.checked = false;
        const size_t space = line.find(' ');
        // For "HTTP/1.1 302 Found" the space is at 8 and the three characters from 9 give 302. The
        // copy into a string supplies the terminator strtol needs. A line without a space counts
        // as status 0.
        r.status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    } else if (StartsNoCase(line, "Content-Type:")) {
        r.contentTypes.emplace_back(Trim(line.substr(13)));
    } else if (StartsNoCase(line, "Location:")) {
        r.location = std::string(Trim(line.substr(9)));
        r.haveLocation = true;
    }
    return size * count;
}

// Every Content-Type received must contain text/html, so parameters such as a charset do no harm.
// A response without the header passes as HTML.
bool TypesAreHtml(const Response& r) {
    for (const std::string& t : r.contentTypes)
        if (platform::ToUpperAscii(t).find("TEXT/HTML") == std::string::npos) return false;
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& r = *static_cast<Response*>(user);
    const size_t n = size * count;
    // Claiming the bytes as handled lets the transfer end normally, so Request can still report
    // the status and FetchPage can follow the redirect.
    if (r.status != 200) return n;  // the body of a redirect or an error
    if (!r.checked) {
        r.checked = true;
        if (!TypesAreHtml(r)) {
            r.wrongType = true;
            return 0;  // ends the transfer
        }
    }
    // write may take only part of the block, so the loop goes on from done until all n bytes are
    // stored.
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(r.fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            r.writeError = errno == ENOSPC || errno == ENOMEM ? HTMCONV_E_MEMORY : HTMCONV_E_IO;
            return 0;
        }
        done += size_t(w);
    }
    return n;
}

// Host and whether the address can be split at all.
bool HostOf(const std::string& url, std::string& host) {
    CURLU* u = curl_url();
    if (!u) return false;
    char* h = nullptr;
    // host is assigned only when the address parses and has a non-empty host; otherwise the
    // caller's string keeps its old value.
    const bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h && *h;
    if (ok) host = h;
    curl_free(h);
    curl_url_cleanup(u);
    return ok;
}

// One request on the document's current address; fills r.
int Request(DocEntry& doc, const std::string& referer, std::string_view post, Response& r) {
    Easy e;
    if (!e.h) return HTMCONV_E_MEMORY;
    SetCommon(e.h, kPageAgent);
    if ((RefererUsable(referer) && !e.Add("Referer: " + referer)) || !e.Add("Accept: */*") ||
        !e.Add("Connection: Keep-Alive") || !e.Add("Accept-Language: ja") ||
        !e.Add("Accept-Encoding: gzip, deflate"))
        return HTMCONV_E_MEMORY;
    curl_easy_setopt(e.h, CURLOPT_URL, doc.url.c_str());
    // Set only after the last Add, because the list pointer is still null before the first one.
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
    // The stored page is the HTML itself: compressed bodies are decoded.
    curl_easy_setopt(e.h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (!post.empty()) {
        curl_easy_setopt(e.h, CURLOPT_POST, 1L);
        // libcurl does not copy this data, so post must stay valid until the transfer ends. The
        // explicit size is needed because a string_view need not be null-terminated.
        curl_easy_setopt(e.h, CURLOPT_POSTFIELDS, post.data());
        curl_easy_setopt(e.h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(post.size()));
    }
    curl_easy_setopt(e.h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e.h, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e.h, CURLOPT_WRITEDATA, &r);
    const CURLcode rc = curl_easy_perform(e.h);
    // When OnBody returns 0, libcurl reports just a general write error. The two flags are
    // therefore looked at before rc, or both cases would come out as HTMCONV_E_OTHER.
    if (r.wrongType) return HTMCONV_E_NOT_HTML;
    if (r.writeError) return r.writeError;
    if (rc != CURLE_OK) return rc == CURLE_OUT_OF_MEMORY ? HTMCONV_E_MEMORY : HTMCONV_E_OTHER;
    curl_easy_getinfo(e.h, CURLINFO_RESPONSE_CODE, &r.status);
    // An empty page gave no body to look at.
    if (r.status == 200 && !TypesAreHtml(r)) return HTMCONV_E_NOT_HTML;
    return 0;
}

// ftruncate does not move the file offset. Without the seek, a later write could start past the
// end and leave zero bytes at the front of the page.
int RewindFile(int fd) {
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : HTMCONV_E_IO;
}

}  // namespace

// Zero and negative values select the defaults. SetCommon reads the values when a request is set
// up, so a transfer already running keeps its old limits.
void SetDownloadTimeouts(long connectMs, long stallMs) {
    gConnectMs = connectMs > 0 ? connectMs : kDefaultConnectMs;
    gStallMs = stallMs > 0 ? stallMs : kDefaultStallMs;
}

// On failure doc may already hold the address of a later hop, since url, host and partId change as
// redirects are followed; downloadFile is set only on success.
int FetchPage(HtmConvContext& c, DocEntry& doc, const std::string& referer, std::string_view post,
              unsigned& seed, RedirectHook onRedirect, void* user) {
    GlobalInit();
    std::string name;
    int fd = -1;
    if (const int error = CreateNumberedFile(c.tempFolder, "qlt", "tmp", seed, name, fd)) return error;
    const std::string path = std::string(c.tempFolder) + "/" + name;
    int error = 0;
    for (int redirects = 0;; ++redirects) {
        // Tested on each pass, not just the first, so a redirect to "https:" ends here with
        // HTMCONV_E_SOURCE. By then doc.url holds the new address and onRedirect has heard it.
        if (!StartsNoCase(doc.url, "http:")) {
            error = HTMCONV_E_SOURCE;
            break;
        }
        if (!HostOf(doc.url, doc.host)) {
            error = HTMCONV_E_IO;
            break;
        }
        if ((error = RewindFile(fd))) break;
        Response r;
        r.fd = fd;
        if ((error = Request(doc, referer, post, r))) break;
        if (r.status == 200) break;
        if (r.status == 301 || r.status == 302) {
            // redirects counts the hops already followed. Ten are allowed, so the eleventh
            // redirect answer arrives with redirects at 10 and fails.
            if (!r.haveLocation || r.location.empty() || redirects >= kMaxRedirects) {
                error = HTMCONV_E_IO;
                break;
            }
            std::string next;
            if (StartsNoCase(r.location, "http:") || StartsNoCase(r.location, "https:") ||
                r.location.find("://") != std::string::npos) {
                next = r.location;
            } else if (!ResolveUrl(doc.url, r.location, doc.host, next)) {
                error = HTMCONV_E_IO;
                break;
            }
            doc.partId = SplitFragment(next);
            doc.url = next;
            if (onRedirect) onRedirect(user, doc.url);
            continue;
        }
        // 401 asks for a password, which nobody can give here.
        error = r.status == 404 ? HTMCONV_E_NOT_HTML : HTMCONV_E_IO;
        break;
    }
    // close can report a write that failed late, so its result counts as an error, but it never
    // replaces an earlier one.
    if (::close(fd) != 0 && !error) error = HTMCONV_E_IO;
    if (error) {
        platform::DeleteFile(path);
        return error;
    }
    doc.downloadFile = name;
    return 0;
}

// Blocks the caller until the answer has been read or one of the limits from SetCommon ends the
// request.
void RequestCounterImage(const std::string& address, const std::string& referer) {
    if (!StartsNoCase(address, "http:")) return;
    GlobalInit();
    Easy e;
    if (!e.h) return;
    SetCommon(e.h, kCounterAgent);
    if (!e.Add("Accept: */*") || (RefererUsable(referer) && !e.Add("Referer: " + referer))) return;
    curl_easy_setopt(e.h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e.h, CURLOPT_HTTPHEADER, e.headers);
    // Without a write function libcurl would print the body to standard output. The plus sign
    // turns the lambda into a plain function pointer, which the variadic curl_easy_setopt needs.
    curl_easy_setopt(e.h, CURLOPT_WRITEFUNCTION,
                     +[](char*, size_t size, size_t count, void*) { return size * count; });
    curl_easy_perform(e.h);
}

}  // namespace kelva::htmconv
