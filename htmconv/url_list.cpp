/*
 * Keeps a list of URLs as a four-level tree in one vector of fixed-size nodes that name each other
 * by number, counted from 1. Loading copies the nodes out of the file's bytes and then checks
 * every link; a list that fails is emptied and refused, which makes inserting, removing and saving
 * fail from then on. Inserting and removing search one level at a time among siblings, and freed
 * nodes go onto a chain in the same vector, to be used again before the vector grows. Growth can
 * move the nodes, so the code holds numbers, not references, across an allocation.
 */
#include "url_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/file_io.h"

namespace kelva::htmconv {

namespace {

constexpr size_t kHeaderWritten = 68;  // the rest of the header stays as the file has it

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

UrlParts Split(std::string_view url, const char* extra, bool noQuery) {
    UrlParts p;
    // A space stands for "no text" because an item must have a key: NewItem makes no node for an
    // empty one, and Validate rejects a last piece of length 0.
    p.extra = extra && *extra ? extra : " ";
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0 ||
        !std::all_of(url.begin(), url.begin() + std::ptrdiff_t(scheme), IsSchemeChar))
        return p;
    std::string_view rest = url.substr(scheme + 3);
    // npos is the largest size_t, so the minimum is whichever mark comes first, and npos only when
    // both are absent.
    const size_t objectAt = std::min(rest.find('/'), rest.find('?'));
    std::string_view authority = rest.substr(0, objectAt);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // Five digits at most keep std::stoi within int. A colon followed by anything else stays
        // part of the host.
        if (!port.empty() && port.size() <= 5 &&
            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            p.port = std::stoi(std::string(port));
            authority = authority.substr(0, colon);
        }
    }
    if (authority.empty()) return p;
    std::string object = objectAt == std::string_view::npos ? "/" : std::string(rest.substr(objectAt));
    if (object[0] == '?') object.insert(0, "/");
    if (noQuery) object.erase(object.find('?') == std::string::npos ? object.size() : object.find('?'));
    const size_t slash = object.find_last_of("/\\");
    p.host = std::string(authority);
    p.directory = object.substr(0, slash + 1);
    const std::string nameExt = object.substr(slash + 1);
    const size_t dot = nameExt.rfind('.');
    // An empty name becomes a single space, and a name whose only dot comes first gets a space in
    // front: ".x" is kept as " .x".
    const bool noName = nameExt.empty() || dot == 0;
    p.file = noName ? " " + nameExt : nameExt;
    return p;
}

// Writes four 4-byte numbers and 48 key bytes, 64 in all, in the order in which LoadImage reads
// them back.
void PutNode(std::string& out, const UrlListNode& n) {
    platform::AppendLe32(out, n.next);
    platform::AppendLe32(out, n.continues);
    platform::AppendLe32(out, n.child);
    platform::AppendLe32(out, n.length);
    out.append(reinterpret_cast<const char*>(n.key), kListKeyBytes);
}

}  // namespace

UrlParts SplitUrl(std::string_view url, const char* extra) {
    return Split(url, extra, false);
}

UrlParts SplitUrlNoQuery(std::string_view url, const char* extra) {
    return Split(url, extra, true);
}

void UrlList::Clear() {
    path_.clear();
    // 188 zero bytes (256 - 68), so that Image yields a whole header even for a list that was
    // never loaded.
    headerTail_.assign(kListHeaderBytes - kHeaderWritten, '\0');
    first_ = free_ = 0;
    nodes_.clear();
    refused_ = false;
    changed = false;
}

void UrlList::Load(const std::string& path) {
    Clear();
    path_ = path;
    std::error_code ec;
    auto file = platform::ReadWholeFile(path, ec);
    if (!file) {
        // A missing file does not refuse the list, so a later Save can create it. Any other read
        // error does, since the file may hold entries that a Save would replace.
        refused_ = ec.value() != ENOENT;  // there, but unreadable
        return;
    }
    LoadImage(*file);
    path_ = path;
}

void UrlList::LoadImage(std::string_view f) {
    // Clear forgets the path as well, so it is put aside and restored.
    const std::string path = path_;
    Clear();
    path_ = path;
    changed = true;
    if (f.empty()) return;  // nothing there to lose
    auto refuse = [&] {
        nodes_.clear();
        first_ = free_ = 0;
        refused_ = true;
    };
    // The size test has to come first: the tag, the flag byte and the header numbers are read only
    // once a whole header is known to be there.
    if (f.size() < kListHeaderBytes || f.compare(16, 8, kListTag) != 0 || f[1] != 0) return refuse();
    const uint32_t count = platform::LoadLe32(f.data() + 8);
    // Dividing the space avoids a product that could overflow, and bounds the resize below by the
    // real file size. A 384-byte file has room for (384 - 256) / 64 = 2 nodes; bytes beyond the
    // counted nodes are ignored.
    if (count > (f.size() - kListHeaderBytes) / kListNodeBytes) return refuse();  // cut short
    first_ = platform::LoadLe32(f.data() + 4);
    free_ = platform::LoadLe32(f.data() + 12);
    headerTail_ = std::string(f.substr(kHeaderWritten, kListHeaderBytes - kHeaderWritten));
    nodes_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* at = f.data() + kListHeaderBytes + size_t(i) * kListNodeBytes;
        UrlListNode& n = nodes_[i];
        n.next = platform::LoadLe32(at);
        n.continues = platform::LoadLe32(at + 4);
        n.child = platform::LoadLe32(at + 8);
        n.length = platform::LoadLe32(at + 12);
        std::memcpy(n.key, at + 16, kListKeyBytes);
    }
    // Checked only when all nodes are in, because links may point forward as well as back.
    if (!Validate()) refuse();
}

// Every node number in range, every key piece of a sound length, no node
// in two places, no chain that goes round, four levels at most.
bool UrlList::Validate() const {
    const uint32_t count = NodeCount();
    // One table serves both the tree and the free chain, so a node that is in both fails too.
    // Nodes reached by neither do not fail the check.
    std::vector<bool> seen(size_t(count) + 1, false);
    // Claims a node. A second claim fails, and that is also what ends a walk over links that form
    // a ring.
    auto take = [&](uint32_t n) {
        if (n == 0 || n > count || seen[n]) return false;
        seen[n] = true;
        return true;
    };
    // Items of one level and those below them.
    auto siblings = [&](auto& self, uint32_t item, int level) -> bool {
        while (item) {
            uint32_t n = item;
            for (;;) {
                if (!take(n)) return false;
                const UrlListNode& node = nodes_[n - 1];
                // Only an item's first piece may carry the child link; the lookups read it from
                // there alone.
                if (n != item && node.child) return false;
                if (node.continues > 1) return false;
                // Every piece but the last must be full. A 100-byte key is stored as 48, 48 and 4
                // bytes.
                if (node.continues ? node.length != kListKeyBytes
                                   : node.length == 0 || node.length > kListKeyBytes)
                    return false;
                if (!node.continues) break;
                n = node.next;
            }
            const uint32_t child = nodes_[item - 1].child;
            // The level limit also bounds the recursion. A child of 0 is an empty level and passes
            // at once.
            if (level == 4 ? child != 0 : !self(self, child, level + 1)) return false;
            item = nodes_[n - 1].next;
        }
        return true;
    };
    if (!siblings(siblings, first_, 1)) return false;
    // take runs before the step reads next, so an out-of-range number is never followed. Free
    // nodes must have no child, the state in which FreeItem leaves them.
    for (uint32_t n = free_; n; n = nodes_[n - 1].next)
        if (!take(n) || nodes_[n - 1].child) return false;
    return true;
}

bool UrlList::Save() {
    // A list without a path, such as one filled by LoadImage alone, cannot be saved.
    if (refused_ || path_.empty()) return false;
    std::error_code ec;
    return platform::ReplaceFile(path_, Image(), ec) ? (changed = true) : false;
}

std::string UrlList::Image() const {
    // Starts as zeros, so header bytes 24 to 67 are written as 0 whatever the loaded file had
    // there; only the tail appended below is carried over.
    std::string out(kHeaderWritten, '\0');
    platform::StoreLe32(out.data() + 4, first_);
    platform::StoreLe32(out.data() + 8, NodeCount());
    platform::StoreLe32(out.data() + 12, free_);
    std::memcpy(out.data() + 16, kListTag, 8);
    out += headerTail_;
    out.reserve(out.size() + nodes_.size() * kListNodeBytes);
    for (const UrlListNode& n : nodes_) PutNode(out, n);
    return out;
}

std::string UrlList::ItemKey(uint32_t item) const {
    std::string key;
    // The step count ends the loop even if the pieces were linked in a ring. A number that names
    // no node gives an empty key.
    for (uint32_t n = item, steps = 0; Node(n) && steps <= NodeCount(); ++steps) {
        const UrlListNode& node = *Node(n);
        key.append(reinterpret_cast<const char*>(node.key), std::min<size_t>(node.length, kListKeyBytes));
        if (!node.continues) break;
        n = node.next;
    }
    return key;
}

uint32_t UrlList::LastPiece(uint32_t item) const {
    uint32_t n = item;
    for (uint32_t steps = 0; Node(n) && Node(n)->continues && steps <= NodeCount(); ++steps) {
        if (!Node(Node(n)->next)) break;
        n = Node(n)->next;
    }
    return n;
}

// Has to go through the last piece: in the earlier ones next leads to the following piece of the
// same key, not to a sibling.
uint32_t UrlList::NextSibling(uint32_t item) const {
    const UrlListNode* last = Node(LastPiece(item));
    return last ? last->next : 0;
}

// The sibling from first on whose key matches: how 0 exact, 1 by prefix
// (the item's key a prefix of the sought one). previous gets the sibling
// before it.
uint32_t UrlList::FindSibling(uint32_t first, std::string_view key, int how, uint32_t* previous) const {
    // Compares the item's pieces with the key in place: 0 unequal, 1 the
    // item's key is a proper prefix, 2 equal.
    auto compare = [this, key](uint32_t item) {
        size_t at = 0;
        for (uint32_t n = item, steps = 0; Node(n) && steps <= NodeCount(); ++steps) {
            const UrlListNode& node = *Node(n);
            const size_t length = std::min<size_t>(node.length, kListKeyBytes);
            // at never passes key.size(), so the subtraction cannot wrap. Item "/a/" against the
            // key "/a/b/" matches 3 of 5 bytes and so counts as a proper prefix.
            if (key.size() - at < length || key.compare(at, length, reinterpret_cast<const char*>(node.key), length) != 0)
                return 0;
            at += length;
            if (!node.continues) break;
            n = node.next;
        }
        return at == key.size() ? 2 : 1;
    };
    uint32_t before = 0;
    for (uint32_t item = first; Node(item); before = item, item = NextSibling(item)) {
        const int c = compare(item);
        // A prefix search accepts an equal key too, and takes the first match in sibling order,
        // not the longest.
        const bool match = how == 0 ? c == 2 : c != 0;
        if (match) {
            // Set to 0 when the match is the first sibling, and left untouched when nothing
            // matches.
            if (previous) *previous = before;
            return item;
        }
    }
    return 0;
}

bool UrlList::Find(UrlParts& p, int mode) const {
    // Cleared first, so after a failed lookup the numbers that are not 0 show how far it got.
    p.hostItem = p.directoryItem = p.fileItem = p.extraItem = 0;
    const int server = mode == 3 ? 0 : 1;
    p.hostItem = FindSibling(first_, p.host, server, nullptr);
    if (!p.hostItem) return false;
    if (mode == 1) return true;
    const uint32_t dirs = Node(p.hostItem)->child;
    // A listed "/docs/" also covers "/docs/old/".
    if (mode == 2) {
        p.directoryItem = FindSibling(dirs, p.directory, 1, nullptr);
        return p.directoryItem != 0;
    }
    if (mode == 3) {
        p.directoryItem = FindSibling(dirs, p.directory, 0, nullptr);
        if (!p.directoryItem) return false;
        p.fileItem = FindSibling(Node(p.directoryItem)->child, p.file, 0, nullptr);
        if (!p.fileItem) return false;
        p.extraItem = Node(p.fileItem)->child;
        return true;
    }
    if (mode == 4) {
        // The first sibling that matches by prefix decides; it must be the
        // same key.
        p.directoryItem = FindSibling(dirs, p.directory, 1, nullptr);
        // With "/a/" listed ahead of "/a/b/", a lookup of "/a/b/" stops at "/a/" and returns
        // false.
        if (!p.directoryItem || ItemKey(p.directoryItem) != p.directory) return false;
        p.fileItem = FindSibling(Node(p.directoryItem)->child, p.file, 1, nullptr);
        return p.fileItem && ItemKey(p.fileItem) == p.file;
    }
    return false;
}

// Stores the key in as many nodes as it needs and returns the first, or 0 for an empty key. The
// last piece's next stays 0; linking the item into the tree is the caller's task.
uint32_t UrlList::NewItem(std::string_view key) {
    uint32_t first = 0, previous = 0;
    for (size_t at = 0; at < key.size(); at += kListKeyBytes) {
        uint32_t n;
        if (free_) {
            n = free_;
            // The free chain must move on before the node is reset below, which wipes its next.
            free_ = At(n).next;
        } else {
            nodes_.emplace_back();
            n = NodeCount();
        }
        UrlListNode& node = At(n);
        node = UrlListNode{};
        const size_t length = std::min(kListKeyBytes, key.size() - at);
        node.length = uint32_t(length);
        node.continues = at + length < key.size() ? 1 : 0;
        std::memcpy(node.key, key.data() + at, length);
        if (previous) At(previous).next = n;
        else first = n;
        previous = n;
    }
    return first;
}

// Unlinks an item from its level and moves it, with everything below it, to the end of the free
// chain. previous is 0 for the first of its level; then the link to mend is first_ or the parent's
// child.
void UrlList::FreeItem(uint32_t parent, uint32_t previous, uint32_t item, bool topLevel) {
    const uint32_t after = NextSibling(item);
    if (previous) At(LastPiece(previous)).next = after;
    else if (topLevel) first_ = after;
    else At(parent).child = after;
    // Without this cut the siblings that follow would go onto the free chain along with the item.
    At(LastPiece(item)).next = 0;
    auto append = [this](uint32_t chain) {
        if (!free_) {
            free_ = chain;
            return;
        }
        uint32_t tail = free_;
        while (At(tail).next) tail = At(tail).next;
        At(tail).next = chain;
    };
    append(item);
    // A freed item's subtree goes too; each child is taken off its node
    // once it is on the chain, so that the chain never meets itself.
    for (uint32_t n = free_; n; n = At(n).next) {
        // Appending the first child brings its whole level, since next runs through the pieces and
        // on to the siblings. The chain grows while the loop walks it, so deeper levels get their
        // turn.
        if (const uint32_t child = At(n).child) {
            At(n).child = 0;
            append(child);
        }
    }
}

int UrlList::Insert(UrlParts& p, bool save) {
    // Empty parts are turned down because NewItem would return 0 for them, and At has no node 0.
    if (refused_ || p.host.empty() || p.directory.empty() || p.file.empty() || p.extra.empty())
        return kListWriteFailed;
    // Finds or makes the key among the siblings from *first, appended at
    // their end.
    auto findOrAdd = [this](uint32_t parent, std::string_view key) {
        const uint32_t first = parent ? At(parent).child : first_;
        if (const uint32_t found = FindSibling(first, key, 0, nullptr)) return found;
        const uint32_t item = NewItem(key);
        if (!first) {
            if (parent) At(parent).child = item;
            else first_ = item;
        } else {
            uint32_t last = first;
            while (NextSibling(last)) last = NextSibling(last);
            At(LastPiece(last)).next = item;
        }
        return item;
    };
    p.hostItem = findOrAdd(0, p.host);
    p.directoryItem = findOrAdd(p.hostItem, p.directory);
    p.fileItem = findOrAdd(p.directoryItem, p.file);
    // The old text is freed before the new one is stored, so its nodes can be used again at once.
    if (const uint32_t old = At(p.fileItem).child) FreeItem(p.fileItem, 0, old, false);
    p.extraItem = NewItem(p.extra);
    At(p.fileItem).child = p.extraItem;
    // A failed save does not undo the change in memory.
    if (save && !Save()) return kListWriteFailed;
    return kListOk;
}

int UrlList::Remove(UrlParts& p, bool save) {
    if (refused_) return kListWriteFailed;
    if (!Find(p, 3)) return kListOk;
    if (p.extraItem) FreeItem(p.fileItem, 0, p.extraItem, false);
    uint32_t previous = 0;
    // The item is already known; this search is only for the sibling before it, which FreeItem
    // needs to close the gap.
    FindSibling(At(p.directoryItem).child, p.file, 0, &previous);
    FreeItem(p.directoryItem, previous, p.fileItem, false);
    // Levels left empty go as well: removing the only file of a server's only directory takes out
    // all three items. The numbers left in p then name freed nodes.
    if (!At(p.directoryItem).child) {
        FindSibling(At(p.hostItem).child, p.directory, 0, &previous);
        FreeItem(p.hostItem, previous, p.directoryItem, false);
        if (!At(p.hostItem).child) {
            FindSibling(first_, p.host, 0, &previous);
            FreeItem(0, previous, p.hostItem, true);
        }
    }
    if (save && !Save()) return kListWriteFailed;
    return kListOk;
}

bool UrlList::Next(UrlListWalk& w, std::string& url, std::string& extra) const {
    auto childOf = [this](uint32_t item) { return Node(item) ? Node(item)->child : 0u; };
    if (!w.started) {
        w.started = true;
        w.server = first_;
        w.directory = childOf(w.server);
        w.file = childOf(w.directory);
    } else {
        // Steps past the file returned last time. When that gives 0, the loops below go on to the
        // next directory or server.
        w.file = Node(w.file) ? NextSibling(w.file) : 0;
    }
    while (Node(w.server)) {
        while (Node(w.directory)) {
            while (Node(w.file) && !childOf(w.file)) w.file = NextSibling(w.file);
            if (Node(w.file)) {
                const std::string file = ItemKey(w.file);
                url = "http://" + ItemKey(w.server) + ItemKey(w.directory) + (file == " " ? "" : file);
                extra = ItemKey(childOf(w.file));
                if (extra == " ") extra.clear();
                return true;
            }
            w.directory = NextSibling(w.directory);
            w.file = childOf(w.directory);
        }
        w.server = NextSibling(w.server);
        w.directory = childOf(w.server);
        w.file = childOf(w.directory);
    }
    // The server is now 0, so further calls with the same walk keep returning false.
    return false;
}

std::string EmptyUrlListFile() {
    // All numbers are 0, meaning no items, no nodes and no free chain, which LoadImage accepts as
    // a sound empty list.
    std::string file(kListHeaderBytes, '\0');
    std::memcpy(file.data() + 16, kListTag, 8);
    return file;
}

}  // namespace kelva::htmconv
