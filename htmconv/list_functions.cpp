// The URL list functions: a session's three list slots, each held as a
// client of its file's guard and read again when another process changed
// the file, and the functions on list files without a session, which hold
// their files as batch users.
#include "list_functions.h"

#include <cstring>

#include "platform/file_io.h"

namespace kelva::htmconv {

namespace {

UrlListSlots* SlotsOf(HtmConvContext& c) {
    if (!c.lists) c.lists = new UrlListSlots;
    return c.lists;
}

bool ValidSlot(int slot) {
    return slot >= 1 && slot <= 3;
}

// Reads the slot's file again when another process changed it; the
// caller holds the guard's lock.
void Refresh(UrlListSlots& s, int slot) {
    UrlList& list = s.slot[slot - 1];
    if (!list.guard.IsUnchanged() || list.Path() != s.path[slot - 1]) list.Load(s.path[slot - 1]);
}

// The slot of an add, delete or walk; null (call-order flag 3) when the
// slot has no file.
UrlListSlots* SlotWithPath(HtmConvHandle* block, HtmConvContext& c, int slot) {
    if (!ValidSlot(slot) || SlotsOf(c)->path[slot - 1].empty()) {
        block->callOrder = HTMCONV_E_CALL_ORDER;
        return nullptr;
    }
    return c.lists;
}

// Fills the caller's buffers with the URL the walk reached: 0, or bit 0
// (URL) and bit 1 (extra text) for a buffer too small, whose size field
// then gets the size needed; -1 at the end.
int FillEntry(HtmConvContext& c, const UrlList& list, UrlListWalk& walk, HtmListEntry& e) {
    std::string url, extra;
    if (!list.Next(walk, url, extra)) {
        c.lastError = 0;
        return -1;
    }
    const size_t needUrl = url.size() + 1, needExtra = extra.size() + 1;
    int result = 0;
    if (!e.url || e.urlSize < needUrl) {
        e.urlSize = unsigned(needUrl);
        result |= 1;
    }
    if (!e.extra || e.extraSize < needExtra) {
        e.extraSize = unsigned(needExtra);
        result |= 2;
    }
    if (result) return result;
    std::memset(e.url, 0, e.urlSize);
    std::memset(e.extra, 0, e.extraSize);
    std::memcpy(e.url, url.data(), url.size());
    std::memcpy(e.extra, extra.data(), extra.size());
    return 0;
}

// Opens the guard as batch user; false when it cannot be held.
bool HoldAsBatch(UrlList& list, const char* path) {
    try {
        list.guard.Open(path, hconv::SharedFileCtl::kBatch);
        return true;
    } catch (hconv::SharedFileCtl::ecode) {
        return false;
    }
}

}  // namespace

void ReleaseUrlLists(HtmConvContext& c) {
    delete c.lists;
    c.lists = nullptr;
}

int SetListName(HtmConvHandle* block, HtmConvContext& c, int slot, const char* path) {
    (void)block;
    if (!ValidSlot(slot)) {
        c.lastError = HTMCONV_E_OTHER;
        return 0;
    }
    UrlListSlots& s = *SlotsOf(c);
    UrlList& list = s.slot[slot - 1];
    if (!path || !*path) {
        if (slot != 3) s.path[slot - 1].clear();
        list.guard.Close();
        list.Clear();
        return 1;
    }
    if (!platform::PathExists(path)) {
        std::error_code ec;
        if (!platform::ReplaceFile(path, EmptyUrlListFile(), ec)) {
            c.lastError = HTMCONV_E_OTHER;
            return 0;
        }
    }
    list.guard.Close();
    try {
        list.guard.Open(path, hconv::SharedFileCtl::kClient);
    } catch (hconv::SharedFileCtl::ecode e) {
        if (e == hconv::SharedFileCtl::kHeldByOtherSide) {
            c.lastError = HTMCONV_E_LIST_HELD;
            return 0;
        }
    }
    list.Clear();
    list.guard.Lock();
    list.Load(path);
    list.guard.Unlock();
    list.guard.Snapshot();
    if (list.Refused()) {
        // Not a list file: left alone, and the slot stays without one.
        list.guard.Close();
        list.Clear();
        if (slot != 3) s.path[slot - 1].clear();
        c.lastError = HTMCONV_E_IO;
        return 0;
    }
    s.path[slot - 1] = path;
    return 1;
}

int ChangeList(HtmConvHandle* block, HtmConvContext& c, HtmListEntry* e, bool add) {
    if (!e) {
        c.lastError = HTMCONV_E_OTHER;
        return 0;
    }
    UrlListSlots* s = SlotWithPath(block, c, e->slot);
    if (!s) return 0;
    UrlList& list = s->slot[e->slot - 1];
    UrlParts parts = SplitUrl(e->url ? e->url : "", add ? e->extra : nullptr);
    if (parts.host.empty()) {
        c.lastError = HTMCONV_E_OTHER;  // no address to list
        return 0;
    }
    list.guard.Lock();
    Refresh(*s, e->slot);
    const int rc = add ? list.Insert(parts, true) : list.Remove(parts, true);
    list.guard.Snapshot();
    list.guard.Unlock();
    if (rc != kListOk) {
        // Memory holds the change the file did not get: read the file
        // again next time.
        list.Clear();
        c.lastError = HTMCONV_E_IO;
        return 0;
    }
    return 1;
}

int GetListUrl(HtmConvHandle* block, HtmConvContext& c, HtmListEntry* e, bool first) {
    if (!e) {
        c.lastError = HTMCONV_E_OTHER;
        return -1;
    }
    UrlListSlots* s = SlotWithPath(block, c, e->slot);
    if (!s) return -1;
    UrlList& list = s->slot[e->slot - 1];
    if (!first) return FillEntry(c, list, s->walk, *e);
    s->walk = UrlListWalk{};
    list.guard.Lock();
    Refresh(*s, e->slot);
    const int result = FillEntry(c, list, s->walk, *e);
    list.guard.Unlock();
    return result;
}

namespace {

// The slot's list, locked and up to date, with the page's address split;
// null for a slot without a file or an address without a server.
UrlList* LockedSlot(UrlListSlots& s, int slot, std::string_view url, UrlParts& parts) {
    if (!ValidSlot(slot) || s.path[slot - 1].empty()) return nullptr;
    parts = SplitUrl(url, nullptr);
    if (parts.host.empty()) return nullptr;
    UrlList& list = s.slot[slot - 1];
    list.guard.Lock();
    Refresh(s, slot);
    return &list;
}

}  // namespace

bool PageInSlot(UrlListSlots& s, int slot, std::string_view url, bool exactFolder) {
    UrlParts parts;
    UrlList* list = LockedSlot(s, slot, url, parts);
    if (!list) return false;
    const bool found = list->Find(parts, exactFolder && parts.file == " " ? 4 : 2);
    list->guard.Unlock();
    return found;
}

bool AddPageToSlot(UrlListSlots& s, int slot, std::string_view url) {
    UrlParts parts;
    UrlList* list = LockedSlot(s, slot, url, parts);
    if (!list) return false;
    const int rc = list->Insert(parts, true);
    list->guard.Snapshot();
    list->guard.Unlock();
    if (rc != kListOk) list->Clear();
    return rc == kListOk;
}

int MergeLists(const char* source, const char* destination) {
    if (!source || !*source || !destination || !*destination) return 0;
    UrlList from, to;
    if (!HoldAsBatch(from, source) || !HoldAsBatch(to, destination)) return 0;
    from.Load(source);
    to.Load(destination);
    if (from.Refused() || to.Refused()) return 0;
    UrlListWalk walk;
    std::string url, extra;
    while (from.Next(walk, url, extra)) {
        UrlParts parts = SplitUrl(url, extra.c_str());
        if (to.Insert(parts, false) != kListOk) return 0;
    }
    return to.Save() ? 1 : 0;
}

int ListToText(const char* listPath, const char* textPath) {
    if (!listPath || !*listPath || !textPath || !*textPath) return 0;
    UrlList list;
    if (!HoldAsBatch(list, listPath)) return 0;
    list.Load(listPath);
    if (list.Refused()) return 0;
    std::string text;
    UrlListWalk walk;
    std::string url, extra;
    while (list.Next(walk, url, extra)) text += url + "," + extra + "\n";
    std::error_code ec;
    return platform::ReplaceFile(textPath, text, ec) ? 1 : 0;
}

int ListFromText(const char* textPath, const char* listPath) {
    if (!textPath || !*textPath || !listPath || !*listPath) return 0;
    std::error_code ec;
    auto text = platform::ReadWholeFile(textPath, ec);
    if (!text) return 0;
    UrlList list;
    if (!HoldAsBatch(list, listPath)) return 0;
    list.Load(listPath);
    if (list.Refused()) return 0;
    const std::string& t = *text;
    for (size_t at = 0; at < t.size();) {
        size_t end = t.find('\n', at);
        if (end == std::string::npos) end = t.size();
        std::string_view line(t.data() + at, end - at);
        at = end + 1;
        const size_t comma = line.find(',');
        const std::string_view url = line.substr(0, std::min(comma, line.find('\r')));
        if (url.empty() || url[0] == '#') continue;
        std::string extra;
        if (comma != std::string_view::npos) {
            const std::string_view rest = line.substr(comma + 1);
            extra = std::string(rest.substr(0, rest.find_first_of(",\r\n")));
        }
        UrlParts parts = SplitUrl(url, extra.c_str());
        if (parts.host.empty()) continue;
        if (list.Insert(parts, false) != kListOk) return 0;
    }
    return list.Save() ? 1 : 0;
}

}  // namespace kelva::htmconv
