// Addresses found in a page: relative references made absolute against
// the document's address, the folder part of an address, and whether an
// address names a folder.
#pragma once

#include <string>
#include <string_view>

namespace kelva::htmconv {

// The absolute address of ref in the document at documentUrl; host is the
// document's host when it was downloaded, else empty (a local file). False
// when the reference climbs out of the document's address.
bool ResolveUrl(std::string_view documentUrl, std::string_view ref, std::string_view host,
                std::string& out);

// The folder part of a local path or an "http:"/"file:" address; empty for
// anything else.
std::string BaseFolder(std::string_view address);

// True when the upper-cased address names a folder rather than a page.
bool IsFolderAddress(std::string_view upperAddress);

}  // namespace kelva::htmconv
