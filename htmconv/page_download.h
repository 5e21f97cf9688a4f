// Pages from a server: one document downloaded over HTTP into a numbered
// file of the temporary folder, redirects followed by hand up to a bound,
// and the fire-and-forget request of a page's counter image.
#pragma once

#include <string>
#include <string_view>

#include "conversion_session.h"
#include "html_pass.h"

namespace kelva::htmconv {

// Redirects followed for one document before the download fails.
inline constexpr int kMaxRedirects = 10;

// Downloads doc.url ("http:" only) into a new "qltNNNNN.tmp" of the
// temporary folder and names it in doc.downloadFile. Redirects change
// doc.url, doc.host and doc.partId; onRedirect (may be null) hears each
// new address. The referer is sent only when it is an "http:" address.
// 0 on success, else the error: 61 for a 404 or a page that is not HTML,
// 63 for a redirect away from "http:", 255 when the transfer failed or
// timed out, 5 for any other status or a file that could not be written.
// A failed download leaves no file behind.
using RedirectHook = void (*)(void* user, const std::string& newUrl);
int FetchPage(HtmConvContext& c, DocEntry& doc, const std::string& referer, std::string_view post,
              unsigned& seed, RedirectHook onRedirect = nullptr, void* user = nullptr);

// Asks for a counter image at address ("http:" only) and discards the
// answer; every failure is ignored. The referer as for FetchPage.
void RequestCounterImage(const std::string& address, const std::string& referer);

// Tests: how long a connection may take and how long a transfer may stall
// before it fails; 0 restores the defaults (10 and 30 seconds).
void SetDownloadTimeouts(long connectMs, long stallMs);

}  // namespace kelva::htmconv
