// The URL list functions of a session's three slots and those on list
// files alone; the exports take the library's lock around the session
// ones.
#pragma once

#include <string>

#include "conversion_session.h"
#include "qelhtm.h"
#include "url_list.h"

namespace kelva::htmconv {

// A session's list slots 1 to 3, their files' paths, and the one walk
// the session's get functions share.
struct UrlListSlots {
    UrlList slot[3];
    std::string path[3];
    UrlListWalk walk;
};

// Closes the slots' guards and frees them (session end).
void ReleaseUrlLists(HtmConvContext& c);

int SetListName(HtmConvHandle* block, HtmConvContext& c, int slot, const char* path);
// Adds (add) or deletes the entry's URL in its slot and writes the file.
int ChangeList(HtmConvHandle* block, HtmConvContext& c, HtmListEntry* entry, bool add);
// The first (first) or the next URL of the slot's walk: 0, 1 to 3 for
// buffers too small, -1 at the end or without a file.
int GetListUrl(HtmConvHandle* block, HtmConvContext& c, HtmListEntry* entry, bool first);

// Whether the page at url is on the slot's list (read again first when
// another process changed it): server and directory by prefix, or with
// exactFolder and an address that names no file, the folder itself. False
// for a slot without a file.
bool PageInSlot(UrlListSlots& lists, int slot, std::string_view url, bool exactFolder);
// Adds the page's address, without extra text, to the slot's list and
// writes it; false when it could not.
bool AddPageToSlot(UrlListSlots& lists, int slot, std::string_view url);

int MergeLists(const char* source, const char* destination);
int ListToText(const char* listPath, const char* textPath);
int ListFromText(const char* textPath, const char* listPath);

}  // namespace kelva::htmconv
