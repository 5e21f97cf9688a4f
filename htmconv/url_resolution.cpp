/*
 * Works on addresses as plain text, with no file or network access. A reference is resolved by
 * building a base from the document's address, or from the given host plus that address's folder,
 * then cutting the base at a separator and appending what remains of the reference. Two separate
 * helpers cut an address to its folder and judge from its ending and its last marks whether it
 * names one.
 */
#include "url_resolution.h"

#include <algorithm>
#include <cstdlib>

#include "ascii_text.h"
#include "platform/cp932.h"

namespace kelva::htmconv {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

struct SplitUrl {
    std::string scheme;  // "http://" and the like; empty without one
    std::string port;    // empty, or the port's digits
    std::string path;    // from the first "/" after the host, query removed
};

SplitUrl Split(std::string_view url) {
    SplitUrl s;
    size_t at = 0;
    const size_t scheme = url.find("://");
    if (scheme != std::string_view::npos && url.find_first_of("/?#") > scheme) {
        s.scheme = std::string(url.substr(0, scheme + 3));
        at = scheme + 3;
    }
    const size_t pathStart = url.find_first_of("/?#", at);
    std::string_view authority = url.substr(
        at, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - at);
    const size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) s.port = std::string(authority.substr(colon + 1));
    if (pathStart != std::string_view::npos && url[pathStart] == '/') {
        std::string_view path = url.substr(pathStart);
        path = path.substr(0, path.find_first_of("?#"));
        s.path = std::string(path);
    }
    return s;
}

// The base of a downloaded document: its scheme, host, port (unless 80
// or 0) and the folder of its path; levels counts the folders below the
// host's root.
std::string HostBase(std::string_view documentUrl, std::string_view host, size_t& levels,
                     std::string& root) {
    const SplitUrl s = Split(documentUrl);
    root = s.scheme + std::string(host);
    // A port that does not start with a number reads as 0 and is left out like 80.
    const long port = s.port.empty() ? 0 : std::strtol(s.port.c_str(), nullptr, 10);
    if (port != 0 && port != 80) root += ":" + std::to_string(port);
    const std::string folder = s.path.substr(0, s.path.rfind('/') + 1);
    const size_t slashes = size_t(std::count(folder.begin(), folder.end(), '/'));
    // The first slash is the root itself: "/a/b/c.htm" has the folder "/a/b/" with 3 slashes, so 2
    // levels.
    levels = slashes ? slashes - 1 : 0;
    return root + folder;
}

}  // namespace

bool ResolveUrl(std::string_view documentUrl, std::string_view ref, std::string_view host,
                std::string& out) {
    size_t levels = 0;
    std::string root;
    std::string base =
        host.empty() ? std::string(documentUrl) : HostBase(documentUrl, host, levels, root);
    if (ref.substr(0, 2) == "./") ref.remove_prefix(2);

    if (!ref.empty() && ref[0] == '/' && ref.substr(0, 2) != "//") {
        if (!host.empty()) {
            out = root + std::string(ref);
        } else if (base.substr(0, 2) == "\\\\") {
            // Keeps the base up to the backslash after the first name: "\\srv\dir\p.htm" gives
            // "\\srv".
            const size_t share = base.find('\\', 2);
            out = base.substr(0, share) + std::string(ref);
        } else if (base.size() >= 2 && base[1] == ':') {
            out = base.substr(0, 2) + std::string(ref);  // the drive
        } else if (StartsNoCase(base, "file://")) {
            out = base.substr(0, 7) + std::string(ref);
        } else {
            out = std::string(ref);  // a path from the root
        }
        return true;
    }

    // A base without ".htm" is taken for a folder; the added slash keeps its last name from being
    // cut off below.
    if (base.find(".htm") == std::string::npos && !EndsWith(base, "/")) base += '/';
    const size_t separators = size_t(std::count_if(base.begin(), base.end(), IsSeparator));
    size_t steps = 0, rest = 0;
    for (size_t i = 0; i + 3 <= ref.size(); ++i) {
        if (ref.substr(i, 2) == ".." && IsSeparator(ref[i + 2])) {
            ++steps;
            rest = i + 3;
            i += 2;
        }
    }
    const size_t used = std::min(steps, levels);
    const size_t n = separators - used;
    // Happens only for a base without any separator, such as a bare "page.htm".
    if (n == 0) return false;
    size_t cut = 0, seen = 0;
    for (; cut < base.size(); ++cut) {
        if (IsSeparator(base[cut]) && ++seen == n) break;
    }
    out = base.substr(0, cut + 1) + std::string(ref.substr(rest));
    return true;
}

std::string BaseFolder(std::string_view address) {
    if ((address.size() >= 2 && address[1] == ':') || (!address.empty() && address[0] == '/')) {
        const size_t last = address.find_last_of("/\\");
        return std::string(address.substr(0, last + 1));
    }
    if (address.size() >= 6 && (StartsNoCase(address, "http:") || StartsNoCase(address, "file:"))) {
        if (address.find(".htm") == std::string_view::npos) return std::string(address);
        return std::string(address.substr(0, address.rfind('/')));
    }
    return {};
}

bool IsFolderAddress(std::string_view a) {
    static constexpr std::string_view kPages[] = {".HTML", ".HTM", ".IDC",  ".ASP",   ".CGI",
                                                  ".HTP",  ".WRL", ".PHP3", ".SHTML", ".JSP",
                                                  ".CFM",  ".SSI", ".PHP"};
    for (std::string_view e : kPages)
        if (EndsWith(a, e)) return false;
    const auto last = [a](char c) {
        const size_t at = a.rfind(c);
        // -1 sorts before every real position, so a missing mark never outranks a slash.
        return at == std::string_view::npos ? -1L : long(at);
    };
    const long slash = last('/'), hash = last('#'), query = last('?');
    if (slash < 0 && hash < 0 && query < 0) return true;
    return slash > hash && slash > query;
}

}  // namespace kelva::htmconv
