// The page digest: a page converted to plain text by the library's own
// text mode, each document's text fed sentence by sentence to the outside
// summariser (libPLXDGST1.so beside the library, bound by name on use),
// and its digest and keywords written to files or returned in memory.
#pragma once

#include "qelhtm.h"

namespace kelva::htmconv {

HtmDigestSession* DigestInit(int mode);
int DigestTerm(HtmDigestSession* session);
int DigestResultFile(HtmDigestSession* session, const HtmDigestRequest* request,
                     const char* keywordFile, const char* digestFile);
HtmDigestResult* DigestResultMem(HtmDigestSession* session, const HtmDigestRequest* request);
int DigestResultFree(HtmDigestResult* result);
int DigestLastError();
void SetDigestError(int code);

}  // namespace kelva::htmconv
