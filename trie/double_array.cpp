// The double array (index type 4): searches, insertion and deletion.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api.h"
#include "platform/byte_order.h"
#include "record_cache.h"
#include "record_store.h"
#include "trie_handle.h"
#include "update.h"
#include "walk.h"

namespace kelva::trie {

namespace {

// ---- insertion ----

// Codes of the children of node, terminator first, then by character value.
bool Children(const tp* h, uint32_t node, std::vector<uint32_t>& codes) {
    codes.clear();
    // A positive base marks a node with children. A leaf holds its negated tail position and 0
    // means no base, so neither may be asked for children.
    if (Base(h, node) <= 0) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "unexpected situation  index=%d tp->base_check+index)->base=%d\n",
                      static_cast<int>(node), static_cast<int>(Base(h, node)));
        Message(text);
        errno = EIO;
        return false;
    }
    // Entry 0 of the code table is the terminator and entry k the character begin_of_character + k
    // - 1. With characters 32 to 126 the last entry wanted is therefore 95; the table's own size
    // caps it.
    const size_t last =
        std::min<size_t>(h->index_code_table.size() - 1,
                         size_t(h->info.end_of_character) - h->info.begin_of_character + 1);
    for (size_t k = 0; k <= last; ++k) {
        uint32_t code = h->index_code_table[k];
        if (code && Transition(h, node, code)) codes.push_back(code);
    }
    return true;
}

// The first base from which every code of the list lands on a free element.
uint32_t FreeBase(tp* h, const std::vector<uint32_t>& codes) {
    trie_info& i = h->info;
    if (codes.empty()) {  // a node without children: the index contradicts itself
        errno = EIO;
        return 0;
    }
    // Done once per reset_xcheck_start_count_unit keys, which spares the other calls the scan. The
    // start moves over occupied elements to the first free one, so later searches do not try the
    // filled stretch again.
    if (i.data_count != 0 && i.unit_count < i.data_count) {
        i.unit_count += i.reset_xcheck_start_count_unit;
        while (i.xcheck_start <= HighestUsed(h) && i.xcheck_start < Elements(h) &&
               Check(h, i.xcheck_start) != 0)
            ++i.xcheck_start;
    }
    // The first try puts the first code on start itself: with start 100 and codes 3 and 7, q is 97
    // and elements 100 and 104 are tested. If that base would be below 1, or start is not above
    // the last code, the search begins at start instead. Base 0 is ruled out because it is the
    // failure value.
    const int64_t start = std::max<int64_t>(i.xcheck_start, 1);
    int64_t q = start - codes.front();
    if (q < 1 || start <= codes.back()) q = start;
    for (;; ++q) {
        bool fits = true;
        for (uint32_t c : codes) {
            uint64_t at = uint64_t(q) + c;
            if (at + 1 >= i.max_index && !GrowArray(h, at + 2)) return 0;
            if (Check(h, static_cast<uint32_t>(at)) != 0) {
                fits = false;
                break;
            }
        }
        // A base is stored as a positive int32, because negative values are tail positions.
        if (fits) return q > 0x7FFFFFFF ? (errno = TRIE_E_ARRAY_GROW, 0) : static_cast<uint32_t>(q);
    }
}

// Moves the children of r to a new base that also has room for extra (0:
// none). Returns where the node s now is, or 0 on failure.
uint32_t Relocate(tp* h, uint32_t r, std::vector<uint32_t> codes, uint32_t extra, uint32_t s) {
    const std::vector<uint32_t> moving = codes;
    if (extra) {
        codes.push_back(extra);
        // Keep the list in character order, as the children are listed.
        std::vector<uint32_t> ordered;
        // FreeBase lines up the first code of the list, so the order decides which base is found.
        // The second search leaves out a code the table holds more than once.
        for (uint32_t code : h->index_code_table)
            if (code && std::find(codes.begin(), codes.end(), code) != codes.end() &&
                std::find(ordered.begin(), ordered.end(), code) == ordered.end())
                ordered.push_back(code);
        codes = ordered;
    }
    const int32_t oldBase = Base(h, r);
    // The children still occupy their old elements during the search, so the new places cannot
    // overlap them and the loop below may move one after another.
    uint32_t newBase = FreeBase(h, codes);
    if (!newBase) return 0;
    SetElement(h, r, static_cast<int32_t>(newBase), Check(h, r));
    const uint32_t e = static_cast<uint32_t>(h->index_code_table.size());
    for (uint32_t c : moving) {
        uint32_t u = static_cast<uint32_t>(oldBase) + c;
        uint32_t v = newBase + c;
        int32_t bu = Base(h, u);
        SetElement(h, v, bu, static_cast<int32_t>(r));
        SetHighestUsed(h, v);
        // A moved child with children of its own is named as parent in their check values, which
        // must now say v. They lie within one table width above its base: bu = 200 and e = 97
        // gives 201 to 297.
        if (bu > 0) {
            uint64_t to = std::min<uint64_t>({uint64_t(bu) + e, HighestUsed(h), Elements(h) - 1});
            for (uint64_t w = uint64_t(bu) + 1; w <= to; ++w)
                if (Check(h, static_cast<uint32_t>(w)) == static_cast<int32_t>(u))
                    SetElement(h, static_cast<uint32_t>(w), Base(h, static_cast<uint32_t>(w)),
                               static_cast<int32_t>(v));
        }
        // The node being inserted under may itself be a moved child, and the caller has to go on
        // from its new place.
        if (u == s) s = v;
        SetElement(h, u, 0, 0);
    }
    return s;
}

bool AddBranch(tp* h, uint32_t s, size_t i, const Key& key, const uint8_t* record) {
    const size_t cs = CharSize(h);
    const bool terminator = i == key.codes.size();
    const uint32_t code = terminator ? Terminator(h) : key.codes[i];
    if (Base(h, s) <= 0) return errno = EIO, false;
    uint64_t t = uint64_t(Base(h, s)) + code;
    // Children lie within one code table's width past the array's end.
    if (t > uint64_t(h->info.max_index) + h->index_code_table.size()) return errno = EIO, false;
    if (t >= h->info.max_index && !GrowArray(h, t + 1)) return false;
    // The element belongs to another node o, so one of the two must move its children. If s owned
    // it, the child would exist already, which contradicts the walk that led here; hence EIO.
    if (Check(h, static_cast<uint32_t>(t)) != 0) {
        uint32_t o = static_cast<uint32_t>(Check(h, static_cast<uint32_t>(t)));
        if (o == s || o >= Elements(h)) return errno = EIO, false;
        std::vector<uint32_t> a, b;
        if (!Children(h, s, a) || !Children(h, o, b)) return false;
        // Node 1 keeps its children in either role. Otherwise the shorter move is taken, counting
        // the new child for s: with 2 children against 4, those of s move (3 < 4); with 3 against
        // 4, those of o move.
        if (s == 1)
            s = Relocate(h, o, b, 0, s);
        else if (o == 1 || a.size() + 1 < b.size())
            s = Relocate(h, s, a, code, s);
        else
            s = Relocate(h, o, b, 0, s);
        if (!s) return false;
        t = uint64_t(Base(h, s)) + code;
        if (t >= h->info.max_index && !GrowArray(h, t + 1)) return false;
        if (Check(h, static_cast<uint32_t>(t)) != 0) return errno = EIO, false;
    }
    // restAt is in bytes: for two-byte characters and i = 1 the rest begins at byte 4. At the
    // terminator nothing is left and the entry is the block alone.
    const size_t restAt = terminator ? key.bytes : (i + 1) * cs;
    uint32_t pos =
        AppendEntry(h, key.text + restAt, key.bytes - restAt, !terminator, NewBlock(h, record));
    if (!pos) return false;
    SetElement(h, static_cast<uint32_t>(t), -static_cast<int32_t>(pos), static_cast<int32_t>(s));
    SetHighestUsed(h, static_cast<uint32_t>(t));
    return true;
}

bool SplitTail(tp* h, uint32_t s, size_t i, uint32_t p, const Key& key, const uint8_t* record) {
    const size_t cs = CharSize(h);
    size_t len = 0;
    const char* str = TailString(h, p, &len);
    uint32_t count = 0;
    const uint8_t* block =
        str ? RecordBlock(h, p + static_cast<uint32_t>(len) + 1, &count) : nullptr;
    if (!block || len % cs != 0) return errno = EIO, false;
    // Copied because growing the tail may move it, and the old entry is overwritten below.
    const std::string oldRest(str, len);
    const std::vector<uint8_t> savedBlock(block, block + BlockSize(h, count));
    const char* rest = key.text + i * cs;
    const size_t restLen = key.bytes - i * cs;

    size_t n = 0;
    while (n < len && n < restLen && oldRest[n] == rest[n]) ++n;
    // Cut back to whole characters: with two-byte characters, three equal bytes mean one equal
    // character.
    n -= n % cs;

    // Room for the new key's entry first, so that nothing fails after the
    // old entry has been rewritten.
    const size_t newRest = n < restLen ? restLen - n - cs : 0;
    const std::vector<uint8_t> newBlock = NewBlock(h, record);
    if (!GrowTail(h, uint64_t(h->info.max_used_tail) + newRest + 1 + newBlock.size())) return false;

    // The shared characters become a chain of nodes with one child. Base 0 in a new element is
    // provisional; the next round or the branch below fills it in.
    for (size_t j = 0; j < n / cs; ++j) {
        const uint32_t code = key.codes[i + j];
        uint32_t q = FreeBase(h, {code});
        if (!q) return false;
        SetElement(h, s, static_cast<int32_t>(q), Check(h, s));
        SetElement(h, q + code, 0, static_cast<int32_t>(s));
        SetHighestUsed(h, q + code);
        s = q + code;
    }
    const bool rEnds = n == restLen;
    const bool sEnds = n == len;
    const uint32_t rCode = rEnds ? Terminator(h) : key.codes[i + n / cs];
    uint32_t sValue = sEnds ? 0 : static_cast<unsigned char>(oldRest[n]);
    if (!sEnds && cs == 2) sValue = sValue << 8 | static_cast<unsigned char>(oldRest[n + 1]);
    const uint32_t sCode = sEnds ? Terminator(h) : CodeOf(h, sValue);
    // A zero code means the stored character is not in the code table, and equal codes would put
    // both leaves on one element.
    if (!sCode || sCode == rCode) return errno = EIO, false;
    uint32_t q = FreeBase(h, {rCode, sCode});
    if (!q) return false;
    SetElement(h, s, static_cast<int32_t>(q), Check(h, s));

    // The old key keeps its tail position; its entry shrinks in place.
    std::vector<uint8_t> entry;
    if (!sEnds) {
        entry.assign(oldRest.begin() + static_cast<long>(n + cs), oldRest.end());
        entry.push_back(0);
    }
    entry.insert(entry.end(), savedBlock.begin(), savedBlock.end());
    if (!WriteTail(h, p, entry.data(), entry.size())) return false;
    SetElement(h, q + sCode, -static_cast<int32_t>(p), static_cast<int32_t>(s));
    SetHighestUsed(h, q + sCode);

    const char* after = rEnds ? rest + restLen : rest + n + cs;
    uint32_t pos =
        AppendEntry(h, after, static_cast<size_t>(rest + restLen - after), !rEnds, newBlock);
    if (!pos) return false;
    SetElement(h, q + rCode, -static_cast<int32_t>(pos), static_cast<int32_t>(s));
    SetHighestUsed(h, q + rCode);
    return true;
}

}  // namespace

std::vector<uint8_t> NewBlock(const tp* h, const uint8_t* record) {
    const size_t len = static_cast<size_t>(std::max<int>(h->info.data_length, 0));
    std::vector<uint8_t> block(CountFieldSize(h) + len, 0);
    // The block starts with the record count, here 1. The low byte comes first, so a two-byte
    // field reads 01 00 and setting byte 0 suffices for both widths.
    block[0] = 1;
    std::memcpy(block.data() + CountFieldSize(h), record, len);
    return block;
}

// Appends a tail entry (the string with its NUL when withString, then the
// block) at the first unused position; returns that position or 0.
uint32_t AppendEntry(tp* h, const char* str, size_t len, bool withString,
                     const std::vector<uint8_t>& block) {
    std::vector<uint8_t> entry;
    if (withString) {
        entry.assign(str, str + len);
        entry.push_back(0);
    }
    entry.insert(entry.end(), block.begin(), block.end());
    const uint64_t pos = h->info.max_used_tail;
    // The double array's leaves hold the position as a negated int32, which sets this limit.
    if (pos + entry.size() > 0x7FFFFFFF) {
        errno = TRIE_E_TAIL_GROW;
        return 0;
    }
    if (!GrowTail(h, pos + entry.size()) ||
        !WriteTail(h, static_cast<uint32_t>(pos), entry.data(), entry.size()))
        return 0;
    h->info.max_used_tail = static_cast<uint32_t>(pos + entry.size());
    return static_cast<uint32_t>(pos);
}

// Repoints an existing leaf and leaves its place in the trie alone: the compressed form keeps its
// label, the double array its parent.
void SetLeaf(tp* h, uint32_t leaf, uint32_t pos) {
    if (IsClct(h))
        SetWord(h, leaf, (WordAt(h, leaf) & 0xFF) | 0x80000000u | pos << 8,
                h->check_flags[leaf] | 2);
    else
        SetElement(h, leaf, -static_cast<int32_t>(pos), Check(h, leaf));
}

uint32_t MaxRecords(const tp* h) {
    // The header's maximum counts as far as the count field can hold it: 1000 with a one-byte
    // field becomes 255.
    uint32_t fieldMax = CountFieldSize(h) == 2 ? 65535 : 255;
    return std::min<uint32_t>(h->info.max_data_number, fieldMax);
}

// Index of the stored record equal to record, or -1.
long FindRecord(tp* h, const uint8_t* block, uint32_t count, const uint8_t* record) {
    const size_t len = static_cast<size_t>(std::max<int>(h->info.data_length, 0));
    for (uint32_t k = 0; k < count; ++k)
        if (RecordMatches(h, block + CountFieldSize(h) + k * len, record)) return k;
    return -1;
}

void PutCount(const tp* h, uint8_t* field, uint32_t count) {
    if (CountFieldSize(h) == 2)
        kelva::platform::StoreLe16(field, static_cast<uint16_t>(count));
    else
        field[0] = static_cast<uint8_t>(count);
}

// Adds a record to an existing key: the entry moves to the end of the tail.
bool AddRecord(tp* h, uint32_t leaf, uint32_t blockPos, const Key& key, const uint8_t* given) {
    uint32_t count = 0;
    const uint8_t* block = RecordBlock(h, blockPos, &count);
    // The leaf points at the start of its entry and blockPos at the count field behind the string;
    // for a terminator leaf the two are equal.
    const uint32_t entryPos = IsClct(h) ? ClctForm::TailPos(h, leaf) : DaForm::TailPos(h, leaf);
    if (!block || entryPos > blockPos) return errno = EIO, false;
    // The limit is tested first, so a full key reports TRIE_E_TOO_MANY even for a record it
    // already has.
    if (count >= MaxRecords(h)) return errno = TRIE_E_TOO_MANY, false;
    if (FindRecord(h, block, count, given) >= 0) return errno = TRIE_E_DUPLICATE, false;
    std::vector<uint8_t> inlineRecord;
    if (!MakeInlineRecord(h, key.text, key.bytes, given, inlineRecord)) return false;
    const uint8_t* record = inlineRecord.data();
    const size_t len = static_cast<size_t>(std::max<int>(h->info.data_length, 0));
    const uint8_t* from = h->tail.Data() + entryPos;
    // The string is copied unchanged, then the block with its count raised and the new record at
    // the end. "at" with one 4-byte record and a one-byte count takes 8 bytes; the new entry takes
    // 12, and the leaf no longer refers to the old 8.
    std::vector<uint8_t> entry(from, from + (blockPos - entryPos));
    const size_t at = entry.size();
    entry.insert(entry.end(), block, block + BlockSize(h, count));
    PutCount(h, entry.data() + at, count + 1);
    entry.insert(entry.end(), record, record + len);
    const uint64_t pos = h->info.max_used_tail;
    if (pos + entry.size() > 0x7FFFFFFF) return errno = TRIE_E_TAIL_GROW, false;
    if (!GrowTail(h, pos + entry.size()) ||
        !WriteTail(h, static_cast<uint32_t>(pos), entry.data(), entry.size()))
        return false;
    h->info.max_used_tail = static_cast<uint32_t>(pos + entry.size());
    SetLeaf(h, leaf, static_cast<uint32_t>(pos));
    return true;
}

bool CheckUpdate(tp* h, const char* key, const void* record, Key* parsed) {
    // The handle is tested before anything reads it, and the order of the tests decides which
    // errno a call with several faults gets.
    if (!h || (h->mode != kUpdate && h->mode != kMemoryOnly)) {
        errno = TRIE_E_NOT_UPDATABLE;
        return false;
    }
    if (!CheckKey(h, key, parsed)) return false;
    if (!record) {
        errno = TRIE_E_NULL_RECORD;
        return false;
    }
    return IsClct(h) ? Usable<ClctForm>(h) : Usable<DaForm>(h);
}

bool Finish(tp* h, bool ok) {
    // A failed commit is rolled back like a failed step, so callers treat both as the same
    // failure.
    if (ok && Commit(h)) return true;
    Rollback(h);
    return false;
}

}  // namespace kelva::trie

using namespace kelva::trie;

namespace kelva::trie {

int Insert(tp* h, const char* key, const void* record, bool clct, BranchFn branch, SplitFn split) {
    Key k;
    if (!CheckUpdate(h, key, record, &k)) return 0;
    if (IsClct(h) != clct) return errno = TRIE_E_INDEX_TYPE, 0;
    const auto* given = static_cast<const uint8_t*>(record);
    // Refusals up to here come before JournalBegin and leave nothing to roll back.
    if (!ValidateRecord(h, key, k.bytes, given)) return 0;
    try {
        JournalBegin(h);
        Walk w = clct ? WalkExact<ClctForm>(h, k) : WalkExact<DaForm>(h, k);
        bool ok = false;
        std::vector<uint8_t> inlineRecord;
        // data_count counts keys, not records, so it rises for a new key and stays when AddRecord
        // extends one. w.pos is the start of the leaf's entry for a mismatch, but the start of its
        // block for the two matching kinds.
        switch (w.kind) {
            case Walk::kMissing:
                ok = MakeInlineRecord(h, key, k.bytes, given, inlineRecord) &&
                     branch(h, w.node, w.chars, k, inlineRecord.data());
                if (ok) ++h->info.data_count;
                break;
            case Walk::kTailMismatch:
                ok = MakeInlineRecord(h, key, k.bytes, given, inlineRecord) &&
                     split(h, w.node, w.chars, w.pos, k, inlineRecord.data());
                if (ok) ++h->info.data_count;
                break;
            case Walk::kTerminatorLeaf:
            case Walk::kTailMatch:
                ok = AddRecord(h, w.node, w.pos, k, given);
                break;
            case Walk::kCorrupt:
                errno = EIO;
                break;
        }
        return Finish(h, ok) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        // Rolled back before errno is set, so that nothing done in the rollback can replace the
        // code.
        Rollback(h);
        errno = TRIE_E_ARRAY_GROW;
        return 0;
    }
}

}  // namespace kelva::trie

int kelva::trie::api::trie_insert_da(tp* h, const char* key, const void* record) {
    return Insert(h, key, record, false, AddBranch, SplitTail);
}

int kelva::trie::api::trie_delete(tp* h, const char* key, const void* record) {
    Key k;
    if (!CheckUpdate(h, key, record, &k)) return 0;
    if (!ValidateRecord(h, key, k.bytes, static_cast<const uint8_t*>(record))) return 0;
    try {
        // The lookup serves both index types and runs before the journal begins, since a missing
        // key or record changes nothing.
        Walk w = IsClct(h) ? WalkExact<ClctForm>(h, k) : WalkExact<DaForm>(h, k);
        if (w.kind == Walk::kCorrupt) return errno = EIO, 0;
        if (w.kind != Walk::kTerminatorLeaf && w.kind != Walk::kTailMatch)
            return errno = TRIE_E_NO_KEY, 0;
        uint32_t count = 0;
        const uint8_t* block = RecordBlock(h, w.pos, &count);
        if (!block) return errno = EIO, 0;
        long found = FindRecord(h, block, count, static_cast<const uint8_t*>(record));
        if (found < 0) return errno = TRIE_E_NO_RECORD, 0;
        JournalBegin(h);
        bool ok = true;
        const size_t len = static_cast<size_t>(std::max<int>(h->info.data_length, 0));
        const size_t field = CountFieldSize(h);
        // With its last record the key goes: the leaf is cleared, while its tail bytes and the
        // nodes above stay. In the compressed form bit 0 is kept, because the element may still be
        // another node's base.
        if (count == 1) {
            if (IsClct(h))
                SetWord(h, w.node, 0, h->check_flags[w.node] & 1);
            else
                SetElement(h, w.node, 0, 0);
            if (h->info.data_count > 0) --h->info.data_count;
        } else {
            // With a one-byte count, 4-byte records, a count of 3 and found = 1, bytes 5 to 8 go
            // and 9 bytes remain. The block gets shorter, so it is written back in place and the
            // leaf needs no change.
            std::vector<uint8_t> rest(block, block + BlockSize(h, count));
            rest.erase(rest.begin() + static_cast<long>(field + size_t(found) * len),
                       rest.begin() + static_cast<long>(field + size_t(found + 1) * len));
            PutCount(h, rest.data(), count - 1);
            // The offset is read out of the stored record, so this comes before WriteTail
            // overwrites the block.
            if (h->cache && (h->info.data_position & 2) && len >= 4)
                h->cache->Remove(DataOffset(h, block + field + size_t(found) * len));
            ok = WriteTail(h, w.pos, rest.data(), rest.size());
        }
        return Finish(h, ok) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        Rollback(h);
        errno = ENOMEM;
        return 0;
    }
}
