// The update journal, write-through of changes and growth of the element
// array and the tail.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#include "api.h"
#include "trie_handle.h"

namespace kelva::trie {

namespace {

// File positions are 32-bit in the header; keep every size below that.
constexpr uint64_t kMaxFileSpan = 0x7FFFFFFFu;
// A compressed trie's words hold 23-bit tail positions.
constexpr uint64_t kSmallModelMax = 8388606;

// The error itself is not needed, only whether the write held; each call
// keeps its own, so two threads updating two handles share nothing.
bool WriteAt(tp* h, uint64_t pos, const void* bytes, size_t size) {
    std::error_code ignored;
    return h->index_file->WriteAt(pos, bytes, size, ignored);
}

// Writes one element as the file holds it: a base/check pair, or a word.
bool WriteEntry(tp* h, const BcEntry& e) {
    // A journal entry serves both layouts. For a compressed trie, base carries the whole 4-byte
    // word and check carries its flags, which are not written here.
    if (IsClct(h)) {
        uint32_t word = static_cast<uint32_t>(e.base);
        return WriteAt(h, h->bc_pos + uint64_t(e.index) * 4, &word, 4);
    }
    int32_t pair[2] = {e.base, e.check};
    return WriteAt(h, h->bc_pos + uint64_t(e.index) * 8, pair, 8);
}

// True when single file positions may be patched. Once realloc_flag is set, the positions in
// memory may have moved away from those in the file, and a patch could land on unrelated bytes.
bool WritesThrough(const tp* h) {
    return h->mode == kUpdate && h->index_file && h->info.realloc_flag == 0;
}

}  // namespace

namespace {
void ToStandardError(const char* text) {
    std::fputs(text, stderr);
}
// Atomic so that one thread may swap the sink while another reports. The relaxed load in Message
// gets a whole pointer, old or new, but orders no other memory.
std::atomic<trie_message_sink> gSink{ToStandardError};
}  // namespace

void Message(const char* text) {
    gSink.load(std::memory_order_relaxed)(text);
}

// The buffer gets size + slack zero bytes, but size_ leaves the slack out, so tests against the
// region's size do not count it. When memory runs out the region ends with size 0 and the old view
// is already gone.
bool Region::Allocate(size_t size, size_t slack) {
    view_.reset();
    viewOffset_ = 0;
    try {
        owned_.assign(size + slack, 0);
    } catch (const std::bad_alloc&) {
        size_ = 0;
        Point();
        return false;
    }
    size_ = size;
    Point();
    return true;
}

// Takes ownership of the view. The region's own bytes start at offset inside it, which Grow needs
// later to work out how long the whole view must become.
void Region::Adopt(std::unique_ptr<kelva::platform::MappedView> view, size_t offset, size_t size) {
    owned_.clear();
    owned_.shrink_to_fit();
    view_ = std::move(view);
    viewOffset_ = offset;
    size_ = size;
    Point();
}

// Never shrinks: a size at or below the present one succeeds without change. On failure size_
// keeps its old value. Owned storage becomes exactly size bytes, so slack from Allocate is not
// carried over.
bool Region::Grow(size_t size) {
    if (size <= size_) return true;
    if (view_) {
        std::error_code ec;
        const bool grown = view_->Grow(viewOffset_ + size, ec);
        Point();
        if (!grown) return false;
        // Bytes of the old view past our part belong to the file, not to us.
        std::memset(view_->Data() + viewOffset_ + size_, 0, size - size_);
    } else {
        try {
            owned_.resize(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        Point();
    }
    size_ = size;
    return true;
}

void Region::Release() {
    owned_.clear();
    owned_.shrink_to_fit();
    view_.reset();
    size_ = 0;
    Point();
}

// Must run before the first change of an update, since Rollback returns to the counters saved here
// and undoes just the entries logged after this call.
void JournalBegin(tp* h) {
    h->before.clear();
    h->after.clear();
    h->tailUndo.clear();
    h->saved = {h->info.max_used_index, h->info.max_used_tail, h->info.xcheck_start,
                h->info.data_count, h->info.unit_count};
}

// An element set twice is logged twice. If its base goes 0, 5, 9, before holds 0 and 5, and after
// holds 5 and 9. Commit writes after in order and ends on 9; Rollback takes before from the back
// and ends on 0.
void SetElement(tp* h, uint32_t index, int32_t base, int32_t check) {
    if (h->journaled) h->before.push_back({Base(h, index), Check(h, index), index});
    PutElement(h, index, base, check);
    if (h->journaled) h->after.push_back({base, check, index});
}

// Uses the same journal as SetElement, with the word in base and the flags in check; WriteEntry
// and Rollback unpack them in the same way.
void SetWord(tp* h, uint32_t index, uint32_t word, uint8_t flags) {
    if (h->journaled)
        h->before.push_back({static_cast<int32_t>(WordAt(h, index)), h->check_flags[index], index});
    PutWord(h, index, word, flags);
    if (h->journaled) h->after.push_back({static_cast<int32_t>(word), flags, index});
}

// Only ever raises the mark. It lives inside the array itself, as word 0 of a compressed trie or
// as the check of element 1 of a double array, so setting it through SetWord or SetElement makes
// undo and commit cover it too.
void SetHighestUsed(tp* h, uint32_t index) {
    if (IsClct(h)) {
        if (index <= WordAt(h, 0)) return;
        SetWord(h, 0, index, h->check_flags[0]);
        h->info.max_used_index = index;
        return;
    }
    if (index <= HighestUsed(h)) return;
    SetElement(h, 1, Base(h, 1), static_cast<int32_t>(index));
    h->info.max_used_index = index;
}

// Does not grow the tail: the caller makes room with GrowTail first. The sum is taken in 64 bits
// so that a high position cannot wrap round and pass the test.
bool WriteTail(tp* h, uint32_t pos, const void* bytes, size_t size) {
    if (uint64_t(pos) + size > h->tail.Size()) {
        errno = TRIE_E_TAIL_GROW;
        return false;
    }
    if (h->journaled) {
        const uint8_t* at = h->tail.Data() + pos;
        h->tailUndo.push_back({pos, std::vector<uint8_t>(at, at + size)});
    }
    std::memcpy(h->tail.Data() + pos, bytes, size);
    return true;
}

// Encodes the whole header but writes just bytes 4 to 31, leaving the first four bytes of the file
// as they are.
bool WriteHeaderCounters(tp* h) {
    unsigned char header[TRIE_INFO_SIZE];
    trie_info_encode(&h->info, header);
    return WriteAt(h, 4, header + 4, 28);
}

// A handle that is not in update mode or has no file has nothing to write and succeeds at once. On
// failure the file may be partly patched, and it is Rollback that puts the old contents back.
bool Commit(tp* h) {
    if (h->mode != kUpdate || !h->index_file) return true;
    if (h->info.realloc_flag) {
        // The array or tail grew: the file's layout moves, so the whole file
        // is replaced at once rather than patched.
        if (!RewriteIndexFile(h)) {
            errno = TRIE_E_COMMIT;
            return false;
        }
        return true;
    }
    // The first failed write stops the rest. The undo log supplies only the position and length of
    // each tail change; the bytes written are those now in memory.
    bool ok = true;
    // New tail bytes first: they lie beyond what the old header uses.
    for (const auto& u : h->tailUndo)
        ok = ok && WriteAt(h, h->tail_pos + u.pos, h->tail.Data() + u.pos, u.old.size());
    // Elements follow the tail so that a leaf in the file does not point at tail bytes still to be
    // written. The counters that cover both go last.
    for (const auto& e : h->after) ok = ok && WriteEntry(h, e);
    ok = ok && WriteHeaderCounters(h);
    if (!ok) errno = TRIE_E_COMMIT;
    return ok;
}

// Restores contents and counters, not sizes: an array or tail that grew during the update stays
// grown, with max_index, max_tail and tail_pos as they are.
void Rollback(tp* h) {
    // errno tells the caller why the update failed, and the file writes below could overwrite it.
    int saved = errno;
    for (auto it = h->before.rbegin(); it != h->before.rend(); ++it) {
        if (IsClct(h))
            PutWord(h, it->index, static_cast<uint32_t>(it->base), static_cast<uint8_t>(it->check));
        else
            PutElement(h, it->index, it->base, it->check);
    }
    // Backwards as well, because tail writes may overlap and the oldest bytes have to be copied
    // last.
    for (auto it = h->tailUndo.rbegin(); it != h->tailUndo.rend(); ++it)
        std::memcpy(h->tail.Data() + it->pos, it->old.data(), it->old.size());
    h->info.max_used_tail = h->saved.maxUsedTail;
    h->info.xcheck_start = h->saved.xcheckStart;
    h->info.data_count = h->saved.dataCount;
    h->info.unit_count = h->saved.unitCount;
    // Read back from the restored array, so this must come after the loop over before.
    h->info.max_used_index = IsClct(h) ? WordAt(h, 0) : HighestUsed(h);
    if (WritesThrough(h)) {
        // Restore whatever a failed commit may have written.
        for (const auto& u : h->tailUndo)
            WriteAt(h, h->tail_pos + u.pos, h->tail.Data() + u.pos, u.old.size());
        // Memory is already restored, so each entry is written with its present value. An index
        // logged twice just gets the same final value twice.
        for (const auto& e : h->before) {
            BcEntry now = e;
            if (IsClct(h)) {
                now.base = static_cast<int32_t>(WordAt(h, e.index));
            } else {
                now.base = Base(h, e.index);
                now.check = Check(h, e.index);
            }
            WriteEntry(h, now);
        }
        WriteHeaderCounters(h);
    }
    h->before.clear();
    h->after.clear();
    h->tailUndo.clear();
    errno = saved;
}

namespace {

// The size after growing current by whole alloc units until need fits, or
// 0 with errno set when growth is refused.
uint64_t GrownSize(tp* h, uint64_t current, uint64_t need, int error) {
    // Callers pass a need above current, otherwise the subtraction would wrap. With current 100,
    // need 130 and unit 64, (30 + 63) / 64 is 1 and the result is 164; a need of 165 takes two
    // units and gives 228.
    if (h->info.realloc_prohibit_flag == 1) {
        errno = TRIE_E_GROW_PROHIBITED;
        return 0;
    }
    const uint64_t unit = h->info.alloc_unit;
    if (unit == 0) {
        errno = error;
        return 0;
    }
    return current + (need - current + unit - 1) / unit * unit;
}

// Call before max_index or max_tail is updated, so that the prev fields get the old sizes. The
// flag makes Commit replace the whole file.
void NoteGrowth(tp* h) {
    h->prev_max_index = h->info.max_index;
    h->prev_max_tail = h->info.max_tail;
    h->info.realloc_flag = 1;
}

}  // namespace

// max_index and tail_pos change only after the storage has grown, so a refused growth leaves the
// handle describing the old array.
bool GrowArray(tp* h, uint64_t needElements) {
    if (needElements <= h->info.max_index) return true;
    const uint64_t n = GrownSize(h, h->info.max_index, needElements, TRIE_E_ARRAY_GROW);
    if (!n) return false;
    const uint64_t size = IsClct(h) ? 4 : 8;
    // In the file the tail follows the header, two bytes per code table entry and the array, so a
    // longer array moves it.
    const uint64_t tailPos = TRIE_INFO_SIZE + 2 * uint64_t(h->index_code_table.size()) + n * size;
    if (IsClct(h) && n > kSmallModelMax) {
        Message("max_size_over\n");
        errno = TRIE_E_ARRAY_GROW;
        return false;
    }
    bool grown = tailPos + h->info.max_tail <= kMaxFileSpan;
    if (grown && IsClct(h)) {
        try {
            // One flag byte per word. They grow before the words do; if the words then fail to
            // grow, the extra flags stay but max_index does not move.
            h->check_flags.resize(n, 0);
        } catch (const std::bad_alloc&) {
            grown = false;
        }
    }
    if (!grown || !(IsClct(h) ? h->trie : h->base_check).Grow(n * size)) {
        Message(IsClct(h) ? "realloc trie error\n" : "realloc_base_check() error\n");
        errno = TRIE_E_ARRAY_GROW;
        return false;
    }
    NoteGrowth(h);
    h->info.max_index = static_cast<uint32_t>(n);
    h->tail_pos = tailPos;
    return true;
}

// Growing the tail leaves tail_pos alone, as the tail comes after the array. A compressed trie is
// also held to what a leaf's 23-bit position can name.
bool GrowTail(tp* h, uint64_t needBytes) {
    if (needBytes <= h->info.max_tail) return true;
    const uint64_t t = GrownSize(h, h->info.max_tail, needBytes, TRIE_E_TAIL_GROW);
    if (!t) return false;
    if (IsClct(h) && t > kSmallModelMax) {
        Message("max_size_over\n");
        errno = TRIE_E_TAIL_GROW;
        return false;
    }
    if (h->tail_pos + t > kMaxFileSpan || !h->tail.Grow(t)) {
        errno = TRIE_E_TAIL_GROW;
        return false;
    }
    NoteGrowth(h);
    h->info.max_tail = static_cast<uint32_t>(t);
    return true;
}

}  // namespace kelva::trie

// Returns the previous sink so that a caller can put it back later. Null selects standard error,
// so Message always has a function to call.
trie_message_sink kelva::trie::api::trie_set_message_sink(trie_message_sink sink) {
    return kelva::trie::gSink.exchange(sink ? sink : kelva::trie::ToStandardError);
}
