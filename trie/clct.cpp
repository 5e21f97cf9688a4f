// Insertion into the compressed trie with check label (index type 8).
// Every base is used by at most one node, which the check flags keep true:
// bit 1 marks an element in use, bit 0 an element that is some node's base.
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "api.h"
#include "update.h"

namespace kelva::trie {

namespace {

// Adds a key to the compressed trie by changing its words, flag bytes and tail. Insert in
// trie/double_array.cpp walks to where the key leaves the trie and calls AddBranch when no child
// exists there, or SplitTail when the key differs inside a leaf's stored rest. Both get new bases
// from FreeBase, which searches from the shared xcheck_start, and set them through Rebase, which
// keeps the flags in step with the words. A record is in the tail before a leaf word points at it,
// and a false return makes Insert roll the update back.
constexpr uint32_t kLeaf = 0x80000000u;
constexpr uint8_t kInUse = 2, kBase = 1;

// Meant for an inner node, whose word holds the label in the low eight bits and the base above
// them: 0x00012C61 gives base 300 beside label 0x61.
uint32_t Next(const tp* h, uint32_t s) {
    return WordAt(h, s) >> 8;
}
uint8_t Flags(const tp* h, uint32_t i) {
    return h->check_flags[i];
}
void SetFlags(tp* h, uint32_t i, uint8_t flags) {
    SetWord(h, i, WordAt(h, i), flags);
}

}  // namespace

// Moves the base-search start over a filled stretch of the array.
uint32_t ClctSkip(const tp* h, uint32_t p0) {
    // Windows of w elements are searched for zero words, starting at p0 and moving by u, until one
    // has more than s of them. The result is then one window before it if that is still beyond p0:
    // with w = 100, p0 = 1 and the first such window at 301, it is 201. A zero unit is read as 1,
    // since the loop would otherwise stand still.
    const uint64_t w = h->info.base_num, s = h->info.skip_num;
    const uint64_t u = h->info.reset_skip_unit ? h->info.reset_skip_unit : 1;
    const uint64_t m = WordAt(h, 0);
    for (uint64_t p = p0;; p += u) {
        uint64_t free = 0;
        for (uint64_t i = p; i < p + w && i <= m && i < ClctForm::Size(h); ++i)
            if (WordAt(h, static_cast<uint32_t>(i)) == 0) ++free;
        if (free > s) {
            if (p > w && p - w > p0) return static_cast<uint32_t>(p - w);
            return static_cast<uint32_t>(p + w >= m ? m : p + u);
        }
        if (p + w >= m) return static_cast<uint32_t>(p - p0 >= w ? p : m);
    }
}

namespace {

uint32_t FreeBase(tp* h, const std::vector<uint32_t>& codes) {
    trie_info& i = h->info;
    if (codes.empty()) return errno = EIO, 0;
    // The start moves once per reset_xcheck_start_count_unit keys, not at each call: from
    // unit_count 0 and with a unit of 1000, it moves at the first call with a key present and next
    // when data_count passes 1000.
    if (i.data_count != 0 && i.unit_count < i.data_count) {
        i.unit_count += i.reset_xcheck_start_count_unit;
        i.xcheck_start = ClctSkip(h, i.xcheck_start);
    }
    const uint64_t start = std::max<uint32_t>(i.xcheck_start, 1);
    if (start >= i.max_index && !GrowArray(h, start + 2)) return 0;
    for (uint64_t q = start;; ++q) {
        if (q + 2 >= i.max_index && !GrowArray(h, q + 3)) return 0;
        // A child's word holds its label but not its parent, so two nodes sharing a base would see
        // each other's children.
        if (Flags(h, static_cast<uint32_t>(q)) & kBase) continue;
        bool fits = true;
        for (uint32_t c : codes) {
            uint64_t at = q + c;
            if (at + 1 >= i.max_index && !GrowArray(h, at + 2)) return 0;
            if (Flags(h, static_cast<uint32_t>(at)) != 0 ||
                WordAt(h, static_cast<uint32_t>(at)) != 0) {
                fits = false;
                break;
            }
        }
        if (fits) return q > 0xFFFFFF ? (errno = TRIE_E_ARRAY_GROW, 0) : static_cast<uint32_t>(q);
    }
}

// Gives node s the base q: the old base is freed for others.
void Rebase(tp* h, uint32_t s, uint32_t q) {
    // Word and flags are read afresh at each step because old or q may be s itself. A leaf just
    // turned into an inner node has base 0 and nothing to free.
    const uint32_t old = Next(h, s);
    if (old) SetFlags(h, old, Flags(h, old) & ~kBase);
    SetWord(h, s, (WordAt(h, s) & 0xFF) | q << 8, Flags(h, s));
    SetFlags(h, q, Flags(h, q) | kBase);
}

void SetHighest(tp* h, uint32_t t) {
    SetHighestUsed(h, t);
}

bool MakeLeaf(tp* h, uint32_t t, uint32_t label, uint32_t pos) {
    // The tail position has the 23 bits between the label and the leaf bit: position 5 with label
    // 0x61 makes 0x80000561.
    if (pos > 0x7FFFFF) return errno = TRIE_E_TAIL_GROW, false;
    SetWord(h, t, label | kLeaf | pos << 8, Flags(h, t) | kInUse);
    SetHighest(h, t);
    return true;
}

bool AddBranch(tp* h, uint32_t s, size_t i, const Key& key, const uint8_t* record) {
    const bool terminator = i == key.codes.size();
    const uint32_t code = terminator ? Terminator(h) : key.codes[i];
    const uint32_t label = terminator ? 0 : key.values[i] & 0xFF;
    if (!ClctForm::Inner(h, s)) return errno = EIO, false;
    uint64_t t = uint64_t(Next(h, s)) + code;
    if (t > uint64_t(h->info.max_index) + h->index_code_table.size()) return errno = EIO, false;
    if (t + 1 >= h->info.max_index && !GrowArray(h, t + 2)) return false;
    // The slot is taken, and since an element does not tell its parent, s's own children move, not
    // those of the slot's owner.
    if (WordAt(h, static_cast<uint32_t>(t)) != 0) {
        // Move s's children to a base with room for the new one too.
        const uint32_t old = Next(h, s);
        std::vector<uint32_t> codes, moving;
        const size_t last =
            std::min<size_t>(h->index_code_table.size() - 1,
                             size_t(h->info.end_of_character) - h->info.begin_of_character + 1);
        for (size_t k = 0; k <= last; ++k) {
            uint32_t c = h->index_code_table[k];
            uint32_t l = k == 0 ? 0 : (h->info.begin_of_character + uint32_t(k) - 1) & 0xFF;
            if (c && ClctForm::Child(h, s, c, l)) moving.push_back(c);
            if (c && (ClctForm::Child(h, s, c, l) || c == code)) codes.push_back(c);
        }
        uint32_t q = FreeBase(h, codes);
        if (!q) return false;
        Rebase(h, s, q);
        for (uint32_t c : moving) {
            const uint32_t u = old + c, v = q + c;
            const uint8_t flags = Flags(h, u);
            // The base mark belongs to the position, not to the child: it stays on u for the node
            // whose base u is. Grandchildren need no change, as the child's word takes its base
            // along and they hold labels instead of parents.
            SetWord(h, v, WordAt(h, u), (flags & kBase) ? (Flags(h, v) & kBase) | kInUse : flags);
            SetWord(h, u, 0, (flags & kBase) ? kBase : 0);
            SetHighest(h, v);
        }
        t = uint64_t(q) + code;
    }
    const size_t cs = 1;
    const size_t restAt = terminator ? key.bytes : (i + 1) * cs;
    uint32_t pos =
        AppendEntry(h, key.text + restAt, key.bytes - restAt, !terminator, NewBlock(h, record));
    return pos && MakeLeaf(h, static_cast<uint32_t>(t), label, pos);
}

bool SplitTail(tp* h, uint32_t s, size_t i, uint32_t p, const Key& key, const uint8_t* record) {
    size_t len = 0;
    const char* str = TailString(h, p, &len);
    uint32_t count = 0;
    const uint8_t* block =
        str ? RecordBlock(h, p + static_cast<uint32_t>(len) + 1, &count) : nullptr;
    if (!block) return errno = EIO, false;
    const std::string oldRest(str, len);
    const std::vector<uint8_t> savedBlock(block, block + BlockSize(h, count));
    const char* rest = key.text + i;
    const size_t restLen = key.bytes - i;
    size_t n = 0;
    while (n < len && n < restLen && oldRest[n] == rest[n]) ++n;

    const std::vector<uint8_t> newBlock = NewBlock(h, record);
    const size_t newRest = n < restLen ? restLen - n - 1 : 0;
    if (!GrowTail(h, uint64_t(h->info.max_used_tail) + newRest + 1 + newBlock.size())) return false;

    // The leaf keeps its label and becomes an inner node.
    SetWord(h, s, WordAt(h, s) & 0xFF, Flags(h, s));
    // Characters both keys share become a chain of nodes with one child. With stored rest "tle"
    // and new rest "ter", n is 1: 't' gets a node, 'l' and 'e' branch below it, and the tail keeps
    // "e" for the old key and gains "r" for the new one.
    for (size_t j = 0; j < n; ++j) {
        const uint32_t code = key.codes[i + j];
        uint32_t q = FreeBase(h, {code});
        if (!q) return false;
        Rebase(h, s, q);
        SetWord(h, q + code, key.values[i + j] & 0xFF, Flags(h, q + code) | kInUse);
        SetHighest(h, q + code);
        s = q + code;
    }
    const bool rEnds = n == restLen, sEnds = n == len;
    const uint32_t rLabel = rEnds ? 0 : static_cast<unsigned char>(rest[n]);
    const uint32_t sLabel = sEnds ? 0 : static_cast<unsigned char>(oldRest[n]);
    const uint32_t rCode = rEnds ? Terminator(h) : key.codes[i + n];
    const uint32_t sCode = sEnds ? Terminator(h) : CodeOf(h, sLabel);
    if (!sCode || sCode == rCode) return errno = EIO, false;
    uint32_t q = FreeBase(h, {rCode, sCode});
    if (!q) return false;
    Rebase(h, s, q);

    std::vector<uint8_t> entry;
    // The old entry loses at least its shared part, so it fits at p again without growing the
    // tail.
    if (!sEnds) {
        entry.assign(oldRest.begin() + static_cast<long>(n + 1), oldRest.end());
        entry.push_back(0);
    }
    entry.insert(entry.end(), savedBlock.begin(), savedBlock.end());
    if (!WriteTail(h, p, entry.data(), entry.size()) || !MakeLeaf(h, q + sCode, sLabel, p))
        return false;
    const char* after = rEnds ? rest + restLen : rest + n + 1;
    uint32_t pos =
        AppendEntry(h, after, static_cast<size_t>(rest + restLen - after), !rEnds, newBlock);
    return pos && MakeLeaf(h, q + rCode, rLabel, pos);
}

}  // namespace

}  // namespace kelva::trie

using namespace kelva::trie;

// true makes Insert refuse a handle of the other index type; the two functions passed are this
// file's own.
int kelva::trie::api::trie_insert_clct(tp* h, const char* key, const void* record) {
    return Insert(h, key, record, true, AddBranch, SplitTail);
}
