// The builder's code table and the conversion of its tree of cells into a
// double array or a compressed trie with check label.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <functional>

#include "index_builder.h"
#include "platform/byte_order.h"
#include "platform/stdio_stream.h"

namespace kelva::trie::builder {

namespace {

// Turns the builder's tree of cells into the flat arrays of a trie index. MakeCodeTable must run
// first: it gives the key terminator and each character a nonzero code, and leaves in the handle
// the table size and search start that Convert reads. Convert estimates the array sizes, then
// Work::List walks the tree depth-first, placing each sibling list at a base where all its codes
// hit free elements and appending each leaf's records to the tail. The working arrays are copied
// into the handle only once the whole tree has been placed.
constexpr uint32_t kSmallModelMax = 0x7FFFFE;
// A compressed trie word keeps the character in bits 0 to 7, a base or tail position in bits 8 to
// 30 and this flag in bit 31. That leaves 23 bits for positions, which is why both the array and
// the tail are held to kSmallModelMax.
constexpr uint32_t kLeafBit = 0x80000000u;

// The ctype functions accept only unsigned char values, so the caller tests c < 0x80 before
// calling.
bool SeededOneByte(uint32_t c) {
    return std::isalnum(int(c)) || std::ispunct(int(c)) || std::isspace(int(c)) ||
           std::isblank(int(c));
}

// Fills codes from a file: a 72-byte header whose last four bytes are the little-endian entry
// count, then one 16-bit code per entry, terminator first.
bool ReadCodeTableFile(KTTree& t, const Settings& s, std::vector<uint16_t>& codes) {
    std::FILE* f = kelva::platform::OpenStream(s.codeTableFile, "rb");
    if (!f) {
        Say("cannot open %s[code table file]\n", s.codeTableFile.c_str());
        return false;
    }
    unsigned char head[72];
    bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
    const uint32_t count = ok ? kelva::platform::LoadLe32(&head[68]) : 0;
    // The table must cover exactly this key range, the terminator and begin to end inclusive,
    // since Code finds an entry by its distance from begin.
    if (ok && count != t.end - t.begin + 2) {
        Say("elnum mismatch\n");
        std::fclose(f);
        return false;
    }
    std::vector<unsigned char> raw(size_t(count) * 2);
    ok = ok && std::fread(raw.data(), 1, raw.size(), f) == raw.size();
    std::fclose(f);
    if (!ok) {
        Say("cannot read %s[code table file]\n", s.codeTableFile.c_str());
        return false;
    }
    // Every code must be distinct and within the table, or keys would collide.
    std::vector<bool> seen(count + 1);
    codes.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t code = kelva::platform::LoadLe16(&raw[2 * i]);
        if (code == 0 || code > count || seen[code]) {
            Say("code table %s: bad code %d at entry %d\n", s.codeTableFile.c_str(), int(code),
                int(i));
            return false;
        }
        seen[code] = true;
        codes[i] = code;
    }
    return true;
}

// One bit per element that is taken, to find the next free element a word
// at a time: the base searches would otherwise step over long runs of
// taken elements one by one.
class Occupancy {
  public:
    void Resize(uint32_t n) { bits_.resize(n / 64 + 1, 0); }
    void Set(uint32_t i) { bits_[i / 64] |= uint64_t(1) << (i % 64); }
    // The first element at or after i that is not taken (possibly past
    // the end of the array).
    uint32_t NextFree(uint32_t i) const {
        // Masks off the bits below i in the first word, then goes on by whole words. With elements
        // 0 to 2 taken, NextFree(1) gives 3. The result can lie past the array, so callers grow
        // the array before they touch the element.
        size_t w = i / 64;
        if (w >= bits_.size()) return i;
        uint64_t free = ~bits_[w] & (~uint64_t(0) << (i % 64));
        while (!free) {
            if (++w == bits_.size()) return uint32_t(w * 64);
            free = ~bits_[w];
        }
        return uint32_t(w * 64 + std::countr_zero(free));
    }

  private:
    std::vector<uint64_t> bits_;
};

// Working arrays of one conversion.
struct Work {
    Work(KTTree& tree, const Settings& settings, tp* handle) : t(tree), s(settings), h(handle) {}
    KTTree& t;
    const Settings& s;
    tp* h;
    uint32_t e = 0;                    // code table entries
    uint32_t n = 0;                    // elements allocated
    std::vector<int32_t> base, check;  // double array
    std::vector<uint32_t> word;        // compressed trie
    std::vector<uint8_t> flags;        // compressed trie: bit 1 in use, bit 0 used as a base
    std::vector<uint32_t> codes;       // ListCodes
    // The list whose codes are cached; 0 means none, as cell id 0 ends a list.
    uint32_t codesOf = 0;
    Occupancy taken;  // check != 0 (double array), flags != 0 (compressed trie)
    std::vector<uint8_t> tail;
    // Starts at 1 so that no entry has position 0, which TailEntry returns for failure and which,
    // negated in a double array, could not mark a leaf.
    uint32_t usedTail = 1;
    // Where the base searches begin. It moves forward as the array fills, so that later lists do
    // not search the crowded front again.
    uint32_t start = 0;
    uint32_t unitCount = 0;
    uint32_t dataCount = 0;
    uint32_t highest = 0;

    uint32_t Code(uint16_t c) const {
        return c == 0 ? h->index_code_table[0] : h->index_code_table[c - t.begin + 1];
    }

    bool GrowArray() {
        // Added in 64 bits so that the limit is tested before narrowing. One step may not be
        // enough for a large code, hence the callers loop.
        const uint64_t grown = uint64_t(n) + s.allocUnit;
        if (s.indexType == TRIE_CLCT && grown > kSmallModelMax) {
            Say("max_size_over\n");
            return false;
        }
        n = static_cast<uint32_t>(grown);
        taken.Resize(n);
        if (s.indexType == TRIE_CLCT) {
            word.resize(n);
            flags.resize(n);
        } else {
            base.resize(n);
            check.resize(n);
        }
        return true;
    }

    // Appends a leaf's tail entry; its position, or 0 on failure.
    uint32_t TailEntry(const Cell& c) {
        const size_t length = size_t(s.dataLength);
        if (length == 0 || c.records.size() % length != 0) {
            Say("??? data size %d tp->trie_info.data_length %d\n", int(c.records.size()),
                s.dataLength);
            return 0;
        }
        const size_t count = c.records.size() / length;
        if (count > s.maxDataNumber) {
            Say("too many record for one key %d\n", int(count));
            Say("max %d over\n", int(s.maxDataNumber));
            return 0;
        }
        // An entry is the rest of the key with a closing zero, if there is one, then the record
        // count, then the records. Tail "ab", a one-byte count and one 4-byte record need 3 + 1 +
        // 4 = 8 bytes, so an entry at 1 moves usedTail to 9.
        const size_t need =
            (c.hasTail ? c.tail.size() + 1 : 0) + s.countFieldSize + c.records.size();
        while (usedTail + need > tail.size()) {
            if (s.indexType == TRIE_CLCT && tail.size() + s.allocUnit > kSmallModelMax) {
                Say("too large tail size for SMALL_MODEL\n");
                return 0;
            }
            tail.resize(tail.size() + s.allocUnit);
        }
        const uint32_t pos = usedTail;
        // Taken only after the resizing above, which may move the buffer.
        uint8_t* p = tail.data() + pos;
        if (c.hasTail) {
            std::memcpy(p, c.tail.data(), c.tail.size());
            // The closing zero is not written: bytes beyond usedTail are still zero from the
            // allocation.
            p += c.tail.size() + 1;
        }
        if (s.countFieldSize == 2) {
            kelva::platform::StoreLe16(p, uint16_t(count));
            p += 2;
        } else {
            *p++ = uint8_t(count);
        }
        std::memcpy(p, c.records.data(), c.records.size());
        usedTail += static_cast<uint32_t>(need);
        return pos;
    }

    void Progress() {
        if (!s.quiet) Say("%d data pass\r", int(dataCount));
    }

    void Timed() {
        if (s.speed) t.convertTimes.push_back(SecondsNow());
    }

    // Double array: places the list under parent and converts it depth-first.
    // Places the list of cells under parent and converts it depth-first:
    // each leaf gets its tail entry, each inner cell its own list.
    bool List(uint32_t first, uint32_t parent) {
        const bool clct = s.indexType == TRIE_CLCT;
        for (uint32_t id = first; id; id = t.cell[id].sibling) {
            // NextFree rounds up to a multiple of 64 when everything is taken, so the result is
            // held to n. With n = 100 and all taken it gives 128, and start becomes 100.
            if (!clct) start = std::min(taken.NextFree(start), std::max(start, n));
            if (dataCount > unitCount) {
                unitCount += clct ? s.buildBase : 1000;
                if (clct) start = Skip(start);
                if (!clct || dataCount % 1000 == 0) Progress();
            }
            // The first cell places the whole list, so every sibling has its element before any
            // subtree below it claims space.
            if (id == first && !(clct ? PlaceCLCT(first, parent) : PlaceDA(first, parent))) {
                Say(clct ? "x_check_for_create_sg() error\n" : "x_check_for_create() error\n");
                return false;
            }
            Cell& c = t.cell[id];
            if (c.child) {
                if (!List(c.child, c.element)) return false;
                continue;
            }
            uint32_t pos = TailEntry(c);
            if (!pos) {
                Say("set_string_for_create() error\n");
                return false;
            }
            // The character byte is already in the word and must be kept: 0x61 with tail position
            // 5 becomes 0x80000561. In a double array a negative base marks the leaf instead.
            if (clct)
                word[c.element] |= kLeafBit | pos << 8;
            else
                base[c.element] = -int32_t(pos);
            ++dataCount;
            Timed();
        }
        return true;
    }

    // The codes of a list's cells, gathered once so that the base search
    // does not walk the cells again for every candidate.
    const std::vector<uint32_t>& ListCodes(uint32_t first) {
        if (codesOf != first) {
            codes.clear();
            for (uint32_t id = first; id; id = t.cell[id].sibling)
                codes.push_back(Code(t.cell[id].character));
            codesOf = first;
        }
        return codes;
    }

    // Finds the smallest base, from start on, at which every child's element is free, then claims
    // those elements by writing the parent's index into check. The root keeps base 1, set by
    // Convert. Bases and codes are at least 1, so no child lands on element 0 or on the root at 1.
    bool PlaceDA(uint32_t first, uint32_t parent) {
        uint32_t q = 1;
        if (parent != 1) {
            const uint32_t firstCode = Code(t.cell[first].character);
            // Aims the first child at start itself.
            q = start > firstCode ? start - firstCode : start;
            if (q < 1) q = start;
            // Each clash moves the base just far enough to free the clashing child, then all
            // children are tested again. With base 290, codes 10 and 25, and 315 to 319 taken, the
            // base becomes 320 - 25 = 295 and 305 and 320 are tested.
            for (uint32_t clash = firstCode;;) {
                // No base below the clashing child's next free place can fit.
                q = std::max(q, taken.NextFree(q + clash) - clash);
                clash = 0;
                for (uint32_t code : ListCodes(first)) {
                    while (q + code >= n - 1)
                        if (!GrowArray()) return false;
                    if (check[q + code] != 0) {
                        clash = code;
                        break;
                    }
                }
                // Codes are never 0, so 0 can stand for no clash.
                if (!clash) break;
            }
            base[parent] = int32_t(q);
        }
        ++t.listsPlaced;
        for (uint32_t id = first; id; id = t.cell[id].sibling) {
            const uint32_t x = q + Code(t.cell[id].character);
            while (x >= n - 1)
                if (!GrowArray()) return false;
            check[x] = int32_t(parent);
            taken.Set(x);
            t.cell[id].element = x;
            highest = std::max(highest, x);
        }
        return true;
    }

    // The skip rule: moves the base search start past crowded windows.
    uint32_t Skip(uint32_t p0) const {
        // Slides a window of buildBase words from p0 until one has more than buildSkip free words.
        // It then goes back one window if that is still beyond p0, so some space before the find
        // stays usable. With a window of 1000 and p0 = 5000, a find at 6500 returns 5500.
        const uint32_t w = s.buildBase, m = word[0];
        uint32_t p = p0;
        for (;;) {
            uint32_t freeWords = 0;
            for (uint32_t i = p; i < p + w && i <= m && i < n; ++i) freeWords += word[i] == 0;
            if (freeWords > s.buildSkip) {
                if (p >= w && p - w > p0) return p - w;
                if (p + w >= m) return m;
                return p + s.buildResetSkip;
            }
            if (p + w < m) {
                // A step of at least 1 keeps the loop moving when buildResetSkip is 0.
                p += std::max<uint32_t>(s.buildResetSkip, 1);
                continue;
            }
            return p - p0 >= w ? p : m;
        }
    }

    // Works like PlaceDA, but a word records only its character and not its parent. Two nodes with
    // the same base would accept each other's children, so each base is used once and marked in
    // flags.
    bool PlaceCLCT(uint32_t first, uint32_t parent) {
        uint32_t q = 1;
        if (parent != 1) {
            const uint32_t firstCode = Code(t.cell[first].character);
            // Signed 64-bit arithmetic keeps the test right when start is smaller than the table
            // size plus the code.
            q = int64_t(start) - e - firstCode > 2 ? start - firstCode : start;
            for (uint32_t clash = firstCode;;) {
                q = std::max(q, taken.NextFree(q + clash) - clash);
                while (q >= n - 1)
                    if (!GrowArray()) return false;
                if (flags[q] & 1) {  // already some node's base
                    ++q;
                    clash = firstCode;
                    continue;
                }
                clash = 0;
                for (uint32_t code : ListCodes(first)) {
                    while (q + code >= n - 1)
                        if (!GrowArray()) return false;
                    // Any flag rules the element out for a child, even if it is only a base. The
                    // base itself may fall on an element that holds a child.
                    if (flags[q + code] != 0) {
                        clash = code;
                        break;
                    }
                }
                if (!clash) break;
            }
            word[parent] |= q << 8;
        }
        flags[q] |= 1;
        taken.Set(q);
        ++t.listsPlaced;
        for (uint32_t id = first; id; id = t.cell[id].sibling) {
            const uint32_t x = q + Code(t.cell[id].character);
            while (x >= n - 1)
                if (!GrowArray()) return false;
            word[x] = t.cell[id].character & 0xFF;
            flags[x] |= 2;
            taken.Set(x);
            t.cell[id].element = x;
            // Word 0 is no node; it holds the highest index used, which Skip reads as its limit.
            word[0] = std::max(word[0], x);
        }
        return true;
    }
};

}  // namespace

// Type 3 numbers the entries in order, type 4 reads them from a file, and any other type ranks
// them by frequency so that common characters get the smallest codes. Entry 0 is the terminator
// and entry i is character begin + i - 1.
bool MakeCodeTable(KTTree& t, const Settings& s, tp* h) {
    const uint32_t range = t.end - t.begin;
    const uint32_t count = range + 2;    // the terminator and every character
    std::vector<uint16_t> codes(count);  // [0] terminator, [i] character begin + i - 1
    t.highestFrequentCode = 0;
    if (s.codeTableType == 3) {
        for (uint32_t i = 0; i < count; ++i) codes[i] = uint16_t(i + 1);
    } else if (s.codeTableType == 4) {
        if (!ReadCodeTableFile(t, s, codes)) return false;
    } else {
        std::vector<Frequency> f(count);
        f[0] = {0, t.terminatorFrequency + 1, 0};
        const bool ascii = t.keyCharType == ONE_BYTE && t.end < 0x80;
        const bool oneByte = t.keyCharType == ONE_BYTE && t.end < 0x100;
        const bool euc = t.keyCharType == TWO_BYTE && t.begin == 0xA1A1 && t.end == 0xF4A4;
        for (uint32_t i = 1; i < count; ++i) {
            const uint32_t c = t.begin + i - 1;
            // The seed ranks likely characters that no key used ahead of unlikely ones, with codes
            // still given to all.
            uint32_t seed = 0;
            if (ascii || oneByte) {
                seed = (c < 0x80 && SeededOneByte(c)) || (!ascii && c >= 0xA1 && c <= 0xFE);
            } else if (euc) {
                seed = (c >= 0xA1A1 && c <= 0xA8C0) || (c >= 0xB0A0 && c <= 0xCFD3) ||
                       (c >= 0xD0A1 && c <= 0xF4A4);
            } else {
                seed = 1;
            }
            f[i] = {c, t.frequency[c] + seed, 0};
        }
        std::vector<uint32_t> order(count);
        for (uint32_t i = 0; i < count; ++i) order[i] = i;
        // Counts of 4 for the terminator, 6 for 'a' and 1 for 'b' give the codes 2, 1 and 3. Equal
        // counts go by character value, so the same input gives the same table.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (f[a].count != f[b].count) return f[a].count > f[b].count;
            return f[a].character < f[b].character;
        });
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t i = order[k];
            codes[i] = uint16_t(k + 1);
            if (i != 0 && f[i].count > 1)
                t.highestFrequentCode = std::max(t.highestFrequentCode, k + 1);
        }
    }
    // Rounded up to an even number of 16-bit entries; the added entry stays 0.
    const uint32_t e = count + (count & 1);
    t.codes.assign(e, 0);
    std::copy(codes.begin(), codes.end(), t.codes.begin());
    h->index_code_table = t.codes;
    FillByteSteps(h);
    h->info.conv_table_elements = int32_t(e);
    h->info.conv_table_type = int16_t(s.codeTableType);
    if (t.keyCharType == ONE_BYTE)
        h->info.xcheck_start = range + 3;
    else if (s.codeTableType == 2)
        h->info.xcheck_start = t.highestFrequentCode + 5;
    else if (s.codeTableType == 3)
        h->info.xcheck_start = range + 6;
    else
        h->info.xcheck_start = count + 3;
    return true;
}

// Returns false after a message when a limit is passed or a list cannot be placed, with the handle
// not yet changed. If the final allocation fails, the info fields have already been updated.
bool Convert(KTTree& t, const Settings& s, tp* h) {
    Work w(t, s, h);
    trie_info& info = h->info;
    w.e = uint32_t(info.conv_table_elements);
    // Allows 10 elements for every 7 cells, as the lists do not pack perfectly: 7000 cells ask for
    // 10000 elements plus the fixed parts. GrowArray adds more if this falls short.
    const uint64_t n = uint64_t(t.end - t.begin) + t.cells * 10 / 7 + 5 + s.allocUnit;
    w.n = n < w.e ? w.e + 4 : uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu));
    const bool clct = s.indexType == TRIE_CLCT;
    if (clct && w.n >= kSmallModelMax + 1) {
        Say("too large index size for SMALL_MODEL\n");
        return false;
    }
    // Only an estimate; TailEntry extends the tail when it runs out.
    const uint64_t tailSize = uint64_t(s.allocUnit) +
                              (t.keyCharType == TWO_BYTE ? 2 : 1) * t.cellsWithData + t.dataBytes +
                              t.tailBytes;
    if (clct && tailSize > kSmallModelMax) {
        Say("too large tail size for SMALL_MODEL\n");
        return false;
    }
    // Covers the first allocation only. A bad_alloc from later growth passes to the caller.
    try {
        w.tail.assign(size_t(tailSize), 0);
        if (clct) {
            w.word.assign(w.n, 0);
            w.flags.assign(w.n, 0);
        } else {
            w.base.assign(w.n, 0);
            w.check.assign(w.n, 0);
        }
    } catch (const std::bad_alloc&) {
        Say(clct ? "malloc() error for TRIE\n" : "malloc() error for base\n");
        return false;
    }
    w.taken.Resize(w.n);
    w.start = info.xcheck_start;
    w.unitCount = info.unit_count;
    bool ok;
    if (clct) {
        // The root's children lie at 1 + code, so e + 1 is the furthest they can reach.
        w.word[0] = w.e + 1;
        // The root's base, 1, shifted into bits 8 and up.
        w.word[1] = 0x100;
        if (!s.quiet) Say("convert KTTree -> compressed trie with check label\n");
        ok = !t.rootFirst || w.List(t.rootFirst, 1);
        if (!ok) Say("error in kt2single_new()\n");
        if (ok && !s.quiet) Say("convert KTTree -> compressed trie with check label done\n");
        w.highest = w.word[0];
    } else {
        w.base[1] = 1;
        w.highest = w.e + 1;
        if (!s.quiet) Say("convert KTTree -> Double array\n");
        ok = !t.rootFirst || w.List(t.rootFirst, 1);
        if (!ok) Say("error in kt2double_new()\n");
        if (ok && !s.quiet) Say("convert KTTree -> Double array done\n");
        // The root has no parent, so its check holds the highest index used. It is set after List,
        // when that index is final.
        w.check[1] = int32_t(w.highest);
    }
    if (!ok) return false;

    info.max_index = w.n;
    info.max_used_index = w.highest;
    info.max_tail = uint32_t(w.tail.size());
    info.max_used_tail = w.usedTail;
    // The search start and unit count came from info and go back as the conversion left them.
    info.xcheck_start = w.start;
    info.data_count = w.dataCount;
    info.unit_count = w.unitCount;
    Region& array = clct ? h->trie : h->base_check;
    if (!array.Allocate(size_t(w.n) * (clct ? 4 : 8)) || !h->tail.Allocate(w.tail.size())) {
        Say(clct ? "malloc() error for TRIE\n" : "malloc() error for base\n");
        return false;
    }
    if (clct) {
        std::memcpy(array.Data(), w.word.data(), size_t(w.n) * 4);
    } else {
        for (uint32_t i = 0; i < w.n; ++i) PutElement(h, i, w.base[i], w.check[i]);
    }
    std::memcpy(h->tail.Data(), w.tail.data(), w.tail.size());
    // File layout: the info block, the code table at 2 bytes an entry, the array at 4 or 8 bytes
    // an element, then the tail.
    h->bc_pos = TRIE_INFO_SIZE + 2 * uint64_t(w.e);
    h->tail_pos = h->bc_pos + uint64_t(w.n) * (clct ? 4 : 8);
    return true;
}

}  // namespace kelva::trie::builder
