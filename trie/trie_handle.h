// The open-index handle and the internal helpers that the trie's modules
// share. Private to the library, the analyser and the tests.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "lattice/arena.h"
#include "platform/byte_order.h"
#include "platform/mapped_file.h"
#include "trie.h"

static_assert(std::endian::native == std::endian::little,
              "elements are kept in memory in their file byte order");

namespace kelva::trie {

class RecordCache;

// Mode numbers, as kept in the header's file mode field.
enum Mode : int16_t { kRead = 1, kUpdate = 3, kMemoryOnly = 5, kTolerant = 9 };

// The element array or the tail: owned memory, or a private view of the
// index file. Growing a view re-maps it; it is never reallocated in place.
class Region {
  public:
    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool Mapped() const { return view_ != nullptr; }

    // Owned and zeroed, with slack zero bytes past its end that Size()
    // leaves out: a walk that trusts its steps may land there.
    bool Allocate(size_t size, size_t slack = 0);
    void Adopt(std::unique_ptr<kelva::platform::MappedView> view, size_t offset, size_t size);
    bool Grow(size_t size);  // zero-fills the added part
    void Release();

  private:
    std::vector<uint8_t> owned_;
    std::unique_ptr<kelva::platform::MappedView> view_;
    size_t viewOffset_ = 0;
    size_t size_ = 0;
    // The start of the bytes, set wherever owned_ or view_ changes: a
    // search reads it without asking which of the two holds them.
    uint8_t* data_ = nullptr;
    void Point() { data_ = view_ ? view_->Data() + viewOffset_ : owned_.data(); }
};

struct BcEntry {
    int32_t base;
    int32_t check;
    uint32_t index;
};

struct TailUndo {
    uint32_t pos;
    std::vector<uint8_t> old;
};

// Header counters that an update may change, saved for its rollback.
struct Counters {
    uint32_t maxUsedIndex, maxUsedTail, xcheckStart, dataCount, unitCount;
};

// The code of every byte value for one-byte keys, as one table read per
// character: kNoStep where a byte has none, which no inner node's base
// plus it can reach inside an element array (bases are at least 1, arrays
// at most 2^32 elements). Made from the code table and the character
// range it names; a search uses it only while those are the ones it was
// made from.
struct ByteSteps {
    static constexpr uint32_t kNoStep = 0xFFFFFFFF;
    const uint16_t* table = nullptr;
    size_t entries = 0;
    uint32_t begin = 0, end = 0;
    uint32_t step[256] = {};
};

// What a search needs to walk an index that was verified when it was
// opened (index_verify.cpp): every step from a node the walk can reach
// lands inside the element array or its zero slack, and every leaf's tail
// entry lies inside the tail, so a walk reads without bounds tests. Made
// only for a read-only index whose arrays the handle owns; type stays 0
// for any other (updated, mapped), whose searches keep testing each step.
struct Verified {
    // The verified walk: index type × 4 + bytes of a key character; 0 while
    // the handle is not verified.
    static constexpr uint32_t Form(uint32_t type, uint32_t cs) { return type << 2 | cs; }
    uint32_t form = 0;
    uint32_t Type() const { return form >> 2; }
    uint32_t CharBytes() const { return form & 3; }
    // The step of a character without a code: one past the largest code,
    // where no node of a verified index has a child.
    uint32_t none = 0;
    // One-byte keys: the code of every byte, none where a byte has none,
    // and the terminator's code for the key's end, whose child is always a
    // leaf. In the width of an address, which a walk adds it to.
    uint64_t step[256] = {};
    // Two-byte keys: the code of every character value, by value; none
    // where a value has none, and for a second byte of 0, which ends the key.
    std::vector<uint32_t> wide;
    // The codes of the terminator and of the values begin.. begin + count
    // - 1, copied so that a search relies on nothing else.
    std::vector<uint16_t> codes;
    uint32_t begin = 0, count = 0;
    // The record blocks as they were verified: bytes of the record count
    // and of one record.
    uint32_t countField = 1;
    size_t recordLength = 0;
};

}  // namespace kelva::trie

struct tp {
    trie_info info{};
    std::vector<uint16_t> index_code_table;
    std::string index_name;
    std::string data_name;
    int16_t mode = 0;
    int16_t fileModeOnDisk = 0;

    std::unique_ptr<kelva::platform::MappedFile> data_file;
    uint32_t data_file_end = 0;
    std::unique_ptr<kelva::platform::MappedFile> index_file;  // kept in mode "r+"

    kelva::trie::Region base_check;    // type 4 elements: {base, check} pairs
    uint64_t bc_pos = 0;               // file position of the element array
    kelva::trie::Region trie;          // type 8 words
    std::vector<uint8_t> check_flags;  // type 8 while updated: 2 in use, 1 used as a base
    kelva::trie::Region tail;
    uint64_t tail_pos = 0;

    bool journaled = false;  // modes "r+" and "wt"
    std::vector<kelva::trie::BcEntry> before, after;
    std::vector<kelva::trie::TailUndo> tailUndo;
    kelva::trie::Counters saved{};

    std::vector<uint8_t> record_work;
    std::unique_ptr<kelva::trie::RecordCache> cache;
    trie_user_def_func user_def_func = nullptr;
    // Where result lists are taken from: the process arena (mem_alloc)
    // unless the handle's owner gives it its own, as an analyser kernel
    // gives its dictionaries the kernel's arena.
    kelva::lattice::AnalysisArena* arena = &kelva::lattice::ProcessArena();

    uint32_t prev_max_index = 0;
    uint32_t prev_max_tail = 0;

    kelva::trie::ByteSteps byte_steps;  // FillByteSteps after the code table is set
    kelva::trie::Verified verified;     // VerifyIndex at a read-only open

    ~tp();
};

namespace kelva::trie {

inline size_t CharSize(const tp* h) {
    return h->info.key_character_type == TWO_BYTE ? 2 : 1;
}
inline size_t Elements(const tp* h) {
    return h->base_check.Size() / 8;
}

// The one reader of both element arrays: field at byte offset of element
// i, elements of Size bytes. The callers bound i (a walk once per search,
// through its view's limit).
template <size_t Size, size_t Offset, class T>
inline T ElementField(const uint8_t* data, size_t i) {
    T v;
    std::memcpy(&v, data + i * Size + Offset, sizeof v);
    return v;
}
inline int32_t Base(const tp* h, uint32_t i) {
    return ElementField<8, 0, int32_t>(h->base_check.Data(), i);
}
inline int32_t Check(const tp* h, uint32_t i) {
    return ElementField<8, 4, int32_t>(h->base_check.Data(), i);
}
inline void PutElement(tp* h, uint32_t i, int32_t base, int32_t check) {
    std::memcpy(h->base_check.Data() + size_t(i) * 8, &base, 4);
    std::memcpy(h->base_check.Data() + size_t(i) * 8 + 4, &check, 4);
}
// The root's check: the highest element index in use.
inline uint32_t HighestUsed(const tp* h) {
    return Elements(h) > 1 ? static_cast<uint32_t>(Check(h, 1)) : 0;
}

inline bool IsClct(const tp* h) {
    return h->info.index_type == TRIE_CLCT;
}
inline uint32_t WordAt(const tp* h, uint32_t i) {
    return ElementField<4, 0, uint32_t>(h->trie.Data(), i);
}
inline void PutWord(tp* h, uint32_t i, uint32_t word, uint8_t flags) {
    std::memcpy(h->trie.Data() + size_t(i) * 4, &word, 4);
    h->check_flags[i] = flags;
}

// The code of a character value, or 0 when it has none (outside
// begin..end, or beyond the code table).
inline uint32_t CodeOf(const tp* h, uint32_t value) {
    if (value < h->info.begin_of_character || value > h->info.end_of_character) return 0;
    uint32_t k = value - h->info.begin_of_character + 1;
    return k < h->index_code_table.size() ? h->index_code_table[k] : 0;
}

// Checks a read-only index that the handle has loaded into its own memory,
// its element array followed by slack zero elements (two more than the
// largest code of its table: SlackElements), and marks it verified.
// False when the index contradicts itself where a search could walk: it is
// then refused. An index that cannot be verified this way (two-byte keys in
// a compressed trie, which no search accepts) is left unmarked.
bool VerifyIndex(tp* h, uint64_t slackElements);
uint64_t SlackElements(const tp* h);

// Makes the byte steps from the handle's code table and character range;
// called wherever a code table is set.
inline void FillByteSteps(tp* h) {
    ByteSteps& b = h->byte_steps;
    b.table = h->index_code_table.data();
    b.entries = h->index_code_table.size();
    b.begin = h->info.begin_of_character;
    b.end = h->info.end_of_character;
    b.step[0] = ByteSteps::kNoStep;
    for (uint32_t v = 1; v < 256; ++v) {
        const uint32_t code = CodeOf(h, v);
        b.step[v] = code ? code : ByteSteps::kNoStep;
    }
}
// The byte steps, or null when the handle's keys are not one-byte or its
// code table or range is not the one they were made from.
inline const uint32_t* CurrentByteSteps(const tp* h) {
    const ByteSteps& b = h->byte_steps;
    if (h->info.key_character_type == TWO_BYTE || b.table != h->index_code_table.data() ||
        b.entries != h->index_code_table.size() || b.begin != h->info.begin_of_character ||
        b.end != h->info.end_of_character)
        return nullptr;
    return b.step;
}

// The one reader of an element array as a search reads it: the array
// fetched once per search, elements of Stride bytes. Checked, an element is
// read only below limit (inside the array and at most the highest in use):
// a walk checks each child's index against limit once, where it finds it,
// and then reads that element freely. On a verified handle (Verified)
// every index a walk computes is inside the array or its zero slack, and
// there is no limit to test.
template <size_t Stride, bool Trusted>
struct ElementArray {
    static constexpr bool kVerified = Trusted;
    const uint8_t* data;
    uint64_t limit;

    ElementArray(const Region& array, uint64_t highest)
        : data(array.Data()), limit(std::min<uint64_t>(highest + 1, array.Size() / Stride)) {}
    explicit ElementArray(const Region& array) : data(array.Data()), limit(0) {}
    // The reader of array; highest() gives its highest element in use,
    // which a verified walk does not ask for.
    template <class Highest>
    static ElementArray Of(const Region& array, Highest highest) {
        if constexpr (Trusted)
            return ElementArray(array);
        else
            return ElementArray(array, highest());
    }
    bool Holds(uint64_t i) const {
        if constexpr (Trusted)
            return true;
        else
            return i < limit;
    }
    template <size_t Offset, class T>
    T Field(size_t i) const {
        return ElementField<Stride, Offset, T>(data, i);
    }
};

// The double array as a walk reads it. A node's base is its element: the
// walk carries it from the step that found the node to the next step.
template <bool Trusted>
struct DoubleArrayView : ElementArray<8, Trusted> {
    // A verified walk carries the base in the width of an address.
    using Element = std::conditional_t<Trusted, int64_t, int32_t>;
    using Array = ElementArray<8, Trusted>;
    using Array::Holds;

    explicit DoubleArrayView(const tp* h)
        : Array(Array::Of(h->base_check, [h] { return HighestUsed(h); })) {}
    int32_t Base(uint32_t i) const { return this->template Field<0, int32_t>(i); }
    Element At(uint32_t i) const { return Base(i); }
    // The child of node s, whose base is b, on code, or 0 when there is none.
    uint32_t ChildOf(uint32_t s, Element b, uint32_t code) const {
        return b > 0 ? ChildOfInner(s, b, code) : 0;
    }
    // The same for an inner node (b > 0), which a walk knows it is at.
    uint32_t ChildOfInner(uint32_t s, Element b, uint32_t code) const {
        return code == 0 ? 0 : ChildOfStep(s, b, code);
    }
    // The same for a step: a code, or ByteSteps::kNoStep, which lands
    // outside the array (checked); on a verified handle a code or the
    // step of no code (Verified::none), which lands on no child of s.
    uint32_t ChildOfStep(uint32_t s, Element b, uint32_t step) const {
        const uint64_t t = uint64_t(b) + step;
        if (!Holds(t)) return 0;
        return this->template Field<4, int32_t>(uint32_t(t)) == static_cast<int32_t>(s)
                   ? static_cast<uint32_t>(t)
                   : 0;
    }
    uint32_t Child(uint32_t s, uint32_t code) const { return ChildOf(s, Base(s), code); }
};
using ElementView = DoubleArrayView<false>;

inline uint32_t Transition(const tp* h, uint32_t s, uint32_t code) {
    return ElementView(h).Child(s, code);
}

// The NUL-terminated string at pos in the tail, or null when it runs past
// the tail's end. len receives its length without the NUL.
const char* TailString(const tp* h, uint32_t pos, size_t* len);
// The record block at pos: its record count and the address of its
// records, checked to lie inside the tail. Null when it does not.
inline size_t CountFieldSize(const tp* h) {
    return h->info.data_number_field_size == 2 ? 2 : 1;
}
inline size_t BlockSize(const tp* h, uint32_t count) {
    const size_t len = h->info.data_length > 0 ? static_cast<size_t>(h->info.data_length) : 0;
    return CountFieldSize(h) + count * len;
}
// Every search that answers with records reads a block: kept inline.
inline const uint8_t* RecordBlock(const tp* h, uint32_t pos, uint32_t* count) {
    const size_t field = CountFieldSize(h);
    const size_t size = h->tail.Size();
    if (uint64_t(pos) + field > size) return nullptr;
    const uint8_t* p = h->tail.Data() + pos;
    *count = field == 2 ? kelva::platform::LoadLe16(p) : p[0];
    if (uint64_t(pos) + BlockSize(h, *count) > size) return nullptr;
    return p;
}

// Journal and write-through (journal.cpp).
void JournalBegin(tp* h);
void SetElement(tp* h, uint32_t index, int32_t base, int32_t check);
// A compressed-trie word and its check flags, journaled.
void SetWord(tp* h, uint32_t index, uint32_t word, uint8_t flags);
void SetHighestUsed(tp* h, uint32_t index);
bool WriteTail(tp* h, uint32_t pos, const void* bytes, size_t size);
bool Commit(tp* h);
void Rollback(tp* h);
bool GrowArray(tp* h, uint64_t needElements);
bool GrowTail(tp* h, uint64_t needBytes);
// Rewrites the whole index file in one atomic step (after a growth).
bool RewriteIndexFile(tp* h);
bool WriteHeaderCounters(tp* h);

// An empty double array with a code table by character value, as the
// builder makes one: for fixtures and new indexes.
bool InitEmptyDoubleArray(tp* h, uint32_t elements, uint32_t tailBytes);
bool InitEmptyClct(tp* h, uint32_t elements, uint32_t tailBytes);
// Builds the check flags of a compressed trie from its words.
bool BuildCheckFlags(tp* h);

void Message(const char* text);

}  // namespace kelva::trie
