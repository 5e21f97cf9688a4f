// URL list files: web addresses with a short extra text each, kept as a
// four-level tree (server, directory, file, extra text) of 64-byte nodes
// after a 256-byte header, so that a lookup tells quickly whether a page,
// or a page in a listed directory, is on the list.
//
// File layout (numbers unsigned 32-bit little-endian):
//   header  0: 0; 1: further header blocks (0); 4: first server item;
//           8: node count; 12: first free node; 16: "listctl0"; rest 0
//   node n at 256 + (n - 1) * 64: next, continues, child, length, 48 key
//           bytes. A key longer than 48 bytes goes on in the node named by
//           next (continues 1); the last piece's next is the next sibling.
// Node number 0 means none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared_guard.h"

namespace kelva::htmconv {

inline constexpr size_t kListHeaderBytes = 256;
inline constexpr size_t kListNodeBytes = 64;
inline constexpr size_t kListKeyBytes = 48;
inline constexpr char kListTag[] = "listctl0";

struct UrlListNode {
    uint32_t next = 0;
    uint32_t continues = 0;
    uint32_t child = 0;
    uint32_t length = 0;
    uint8_t key[kListKeyBytes] = {};
};

// A URL split for the tree, with the item found or made at each level.
struct UrlParts {
    std::string host, directory, file, extra;
    uint32_t hostItem = 0, directoryItem = 0, fileItem = 0, extraItem = 0;
    int port = 0;
};

// Results of insert and remove.
inline constexpr int kListOk = 0;
inline constexpr int kListCannotOpen = 1;
inline constexpr int kListWriteFailed = 3;

// Where a walk over the list stands; zero-filled before the first step.
struct UrlListWalk {
    uint32_t server = 0, directory = 0, file = 0;
    bool started = false;
};

class UrlList {
  public:
    // Empties the list and forgets its path.
    void Clear();
    // Empties the list and reads the file at path into it. A missing file
    // leaves it empty; a file that is not a sound list file (wrong tag,
    // node numbers out of range, chains that meet or go round) leaves it
    // empty and refused: nothing is ever written over it.
    void Load(const std::string& path);
    // The same on the bytes of a file, keeping the path.
    void LoadImage(std::string_view bytes);
    // The bytes the list's file gets.
    std::string Image() const;
    // Writes the list over its file as a whole (a crash leaves the old or
    // the new file); bytes 68 to 255 of the old header stay. False when the
    // file is refused or cannot be written.
    bool Save();

    bool Refused() const { return refused_; }
    const std::string& Path() const { return path_; }
    uint32_t NodeCount() const { return uint32_t(nodes_.size()); }
    uint32_t FirstServer() const { return first_; }
    uint32_t FirstFree() const { return free_; }
    const UrlListNode* Node(uint32_t n) const { return n && n <= nodes_.size() ? &nodes_[n - 1] : nullptr; }

    // The key of an item, its pieces joined.
    std::string ItemKey(uint32_t item) const;
    // The last piece of an item, the number that holds its sibling link.
    uint32_t LastPiece(uint32_t item) const;
    uint32_t NextSibling(uint32_t item) const;

    // Looks the parts up by mode (1 server, 2 server and directory by
    // prefix, 3 all exactly, 4 server by prefix and directory and file
    // equal), filling the item numbers level by level.
    bool Find(UrlParts& parts, int mode) const;
    // Adds the URL (its extra text replacing any earlier one) and, with
    // save, writes the file.
    int Insert(UrlParts& parts, bool save);
    // Takes the URL off the list (fine when it is not on it) and, with
    // save, writes the file.
    int Remove(UrlParts& parts, bool save);
    // One step of the walk: the next URL ("http://", server, directory,
    // file) and its extra text, single spaces given back empty. False at
    // the end.
    bool Next(UrlListWalk& walk, std::string& url, std::string& extra) const;

    // Changed since it was emptied; set by loading and by saving.
    bool changed = false;
    hconv::SharedFileCtl guard;

  private:
    UrlListNode& At(uint32_t n) { return nodes_[n - 1]; }
    uint32_t NewItem(std::string_view key);
    void FreeItem(uint32_t parent, uint32_t previous, uint32_t item, bool topLevel);
    void SetFirstServer(uint32_t n);
    bool Validate() const;
    uint32_t FindSibling(uint32_t first, std::string_view key, int how, uint32_t* previous) const;
    uint32_t FirstWithChild(uint32_t item) const;

    std::string path_;
    std::string headerTail_;  // bytes 68 to 255 of the file's header
    uint32_t first_ = 0, free_ = 0;
    std::vector<UrlListNode> nodes_;
    bool refused_ = false;
};

// The bytes of a new, empty list file: the header alone.
std::string EmptyUrlListFile();

// Splits a URL ("scheme://server[:port]/path") into the tree's parts: the
// server, the path's directory with its slashes, the file (a single space
// when the path names none) and the extra text (a single space when null
// or empty). A text that is no URL gives an empty host.
UrlParts SplitUrl(std::string_view url, const char* extra);
// The same with the path cut before its first "?".
UrlParts SplitUrlNoQuery(std::string_view url, const char* extra);

}  // namespace kelva::htmconv
