// Opening, closing and writing index files.
#include <cerrno>
#include <cstring>
#include <new>

#include "api.h"
#include "platform/byte_order.h"
#include "record_cache.h"
#include "trie_banner.h"
#include "trie_handle.h"

tp::~tp() = default;

namespace kelva::trie {

namespace {

// Streams the whole file form of an index: header, code table, element
// array and tail; parts not held in memory are written as zeros.
template <class Sink>
bool SerializeIndex(const tp* h, const trie_info& header, Sink&& sink) {
    // The header comes separately from the handle so that callers can write adjusted fields
    // without touching the live ones. Its sizes decide how much is written. The sink takes a
    // pointer, a length and an error text, and the first false from it ends the work.
    unsigned char head[TRIE_INFO_SIZE];
    trie_info_encode(&header, head);
    if (!sink(head, sizeof head, "fwrite() error of tp->trie_info\n")) return false;
    std::vector<uint8_t> codes(h->index_code_table.size() * 2);
    for (size_t i = 0; i < h->index_code_table.size(); ++i)
        kelva::platform::StoreLe16(&codes[2 * i], h->index_code_table[i]);
    if (!sink(codes.data(), codes.size(), "fwrite() error of tp->index_code_table\n")) return false;
    const bool clct = header.index_type == TRIE_CLCT;
    const Region& array = clct ? h->trie : h->base_check;
    const char* arrayError =
        clct ? "fwrite() error of tp->trie\n" : "fwrite() error of tp->base_check\n";
    // Writes exactly want bytes: a longer region is trimmed, as after compacting, and a shorter
    // one is filled up with zeros. With 1000 of 10000 bytes held, the remaining 9000 go out as
    // 4096, 4096 and 808. This keeps the tail at the offset that max_index implies.
    auto part = [&](const Region& r, uint64_t want, const char* error) {
        uint64_t have = std::min<uint64_t>(r.Size(), want);
        if (!sink(r.Data(), have, error)) return false;
        static const uint8_t zeros[4096] = {};
        for (uint64_t left = want - have; left > 0;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof zeros));
            if (!sink(zeros, n, error)) return false;
            left -= n;
        }
        return true;
    };
    // The array must come first, because readers find the tail after max_index whole elements of 4
    // or 8 bytes.
    return part(array, uint64_t(header.max_index) * (clct ? 4 : 8), arrayError) &&
           part(h->tail, header.max_tail, "fwrite() error of tp->tail\n");
}

// Gives 0 for an unknown mode, which Open treats like a null one and refuses.
int16_t ModeNumber(const char* mode) {
    if (std::strcmp(mode, "r") == 0) return kRead;
    if (std::strcmp(mode, "r+") == 0) return kUpdate;
    if (std::strcmp(mode, "wt") == 0) return kMemoryOnly;
    if (std::strcmp(mode, "f") == 0) return kTolerant;
    return 0;
}

// Decides by banner when the file has no integer version, else by distance from the library's own
// number, and finally by header size.
bool VersionAccepted(const trie_info& i) {
    if (i.integer_version == 0)
        return std::strncmp(i.version, kVersionBanner, sizeof i.version) == 0;
    // The subtraction is unsigned, and the mask ignores the lowest and highest bytes. Version
    // 0x117F04 is 0xFF away and passes; 0x117F03 is 0x100 away and depends on the header size. A
    // newer 0x118004 wraps to 0xFFFFFFFF, so it too passes only with a header size of 496.
    uint32_t distance = TRIE_INTEGER_VERSION - i.integer_version;
    if ((distance & 0x00FFFF00u) == 0) return true;
    return i.trie_info_size == TRIE_INFO_SIZE;
}

// Reads or maps `bytes` of the index file at pos into region. Errors:
// memory, short read, view.
bool LoadRegion(tp* h, kelva::platform::MappedFile& file, bool mapped, uint64_t fileSize,
                uint64_t pos, uint64_t bytes, Region& region, int memoryError, int readError,
                uint64_t slack = 0) {
    std::error_code ec;
    // Comparing with fileSize - pos avoids an overflow in pos + bytes. Coming before any
    // allocation, it also keeps a damaged element count from asking for gigabytes.
    if (pos > fileSize || bytes > fileSize - pos) {
        errno = readError;
        return false;
    }
    if (mapped) {
        size_t g = kelva::platform::MappingGranularity();
        // A view must start on a multiple of the granularity. If that is 65536, position 70000 is
        // mapped from 65536 and the region begins 4464 bytes into the view; position 688 is mapped
        // from 0.
        uint64_t start = pos / g * g;
        auto view = file.Map(start, static_cast<size_t>(pos - start + bytes),
                             h->mode == kUpdate || h->mode == kMemoryOnly, ec);
        if (!view) {
            errno = TRIE_E_VIEW;
            return false;
        }
        region.Adopt(std::move(view), static_cast<size_t>(pos - start), static_cast<size_t>(bytes));
        return true;
    }
    // The slack is extra room after the data and is not read from the file.
    if (!region.Allocate(static_cast<size_t>(bytes), static_cast<size_t>(slack))) {
        errno = memoryError;
        return false;
    }
    // A short read counts as a failure, just like an error.
    if (file.ReadAt(pos, region.Data(), static_cast<size_t>(bytes), ec) !=
        static_cast<long long>(bytes)) {
        errno = readError;
        return false;
    }
    return true;
}

// Called only when the header says that records live in a data file. On success data_file may
// still be null in tolerant mode, so later code tests it before use.
bool OpenDataFile(tp* h) {
    std::error_code ec;
    if (h->mode == kMemoryOnly) {
        errno = TRIE_E_WT_DATA_FILE;
        return false;
    }
    if (!h->data_name.empty())
        h->data_file = kelva::platform::MappedFile::Open(
            h->data_name,
            h->mode == kUpdate ? kelva::platform::MappedFile::Mode::ReadWrite
                               : kelva::platform::MappedFile::Mode::Read,
            ec);
    if (!h->data_file) {
        if (h->mode == kTolerant) return true;
        errno = TRIE_E_DATA_FILE;
        return false;
    }
    // The stamp ties a split data file to its index: both must carry the same date, or records
    // would be read from a file made for another index.
    if (h->info.data_position == SPLIT) {
        unsigned char stamp[4];
        if (h->data_file->ReadAt(0, stamp, 4, ec) != 4 ||
            kelva::platform::LoadLe32(stamp) != h->info.date) {
            errno = TRIE_E_DATA_FILE;
            return false;
        }
    }
    if (h->mode == kUpdate) {
        // The end position is held in 32 bits, so updating refuses a data file larger than
        // 0xFFFFFFFF bytes.
        uint64_t size = 0;
        if (!h->data_file->Size(size, ec) || size > 0xFFFFFFFFu) {
            errno = TRIE_E_DATA_SIZE;
            return false;
        }
        h->data_file_end = static_cast<uint32_t>(size);
    }
    return true;
}

// Checks run in a fixed order, cheapest first, and the first that fails decides errno. The order
// matters to later steps too: the code table gives the array position, and the array size gives
// the tail position. The unique_ptr frees a half-built handle on every failure.
tp* Open(const char* indexName, const char* dataName, const char* modeText) {
    if (!indexName) {  // a data file alone names no index
        errno = TRIE_E_NO_NAME;
        return nullptr;
    }
    std::unique_ptr<tp> h(new (std::nothrow) tp);
    if (!h) {
        errno = TRIE_E_HANDLE_MEMORY;
        return nullptr;
    }
    h->index_name = indexName;
    if (dataName) h->data_name = dataName;
    h->mode = modeText ? ModeNumber(modeText) : 0;
    if (!h->mode) {
        errno = TRIE_E_MODE;
        return nullptr;
    }
    std::error_code ec;
    auto file = kelva::platform::MappedFile::Open(h->index_name,
                                                  h->mode == kUpdate
                                                      ? kelva::platform::MappedFile::Mode::ReadWrite
                                                      : kelva::platform::MappedFile::Mode::Read,
                                                  ec);
    if (!file) {
        errno = TRIE_E_OPEN;
        return nullptr;
    }
    unsigned char head[TRIE_INFO_SIZE];
    if (file->ReadAt(0, head, sizeof head, ec) != TRIE_INFO_SIZE) {
        errno = TRIE_E_HEADER;
        return nullptr;
    }
    trie_info_decode(head, &h->info);
    uint64_t fileSize = 0;
    if (!file->Size(fileSize, ec)) {
        errno = TRIE_E_OS_OPEN;
        return nullptr;
    }
    const bool mapped = h->info.mmap_flag != 0;

    // The header copy in the handle now describes this session. The allocated sizes and the file
    // mode found on disk are kept aside first, and a rewrite puts that file mode back.
    h->info.realloc_flag = 0;
    h->prev_max_index = h->info.max_index;
    h->prev_max_tail = h->info.max_tail;
    h->fileModeOnDisk = h->info.file_mode;
    h->info.file_mode = h->mode;

    const trie_info& i = h->info;
    if (i.cput_type != 2) return errno = TRIE_E_CPUT, nullptr;
    if (i.index_type != TRIE_DOUBLE_ARRAY && i.index_type != TRIE_CLCT)
        return errno = TRIE_E_INDEX_TYPE, nullptr;
    if (!VersionAccepted(i)) return errno = TRIE_E_VERSION, nullptr;
    if (i.index_type == TRIE_CLCT && i.trie_model != SMALL_MODEL)
        return errno = TRIE_E_MODEL, nullptr;
    if (i.field440 != 0 && i.field440 != 4) return errno = TRIE_E_FIELD440, nullptr;

    // Bit 2 is set in ON_DISK (2), HYBRID (3) and SPLIT (7) but not in ON_MEMORY (1), so only the
    // first three open a data file.
    if ((i.data_position & 2) && !OpenDataFile(h.get())) return nullptr;

    // Code table.
    if (i.conv_table_elements < 0 ||
        uint64_t(i.conv_table_elements) * 2 > fileSize - TRIE_INFO_SIZE) {
        // Reached for a negative count or a table longer than the rest of the file, before memory
        // is requested for it.
        errno = TRIE_E_CODE_READ;
        return nullptr;
    }
    const size_t e = static_cast<size_t>(i.conv_table_elements);
    std::vector<uint8_t> codes;
    try {
        codes.resize(e * 2);
        h->index_code_table.resize(e);
    } catch (const std::bad_alloc&) {
        errno = TRIE_E_CODE_MEMORY;
        return nullptr;
    }
    if (file->ReadAt(TRIE_INFO_SIZE, codes.data(), codes.size(), ec) !=
        static_cast<long long>(codes.size())) {
        errno = TRIE_E_CODE_READ;
        return nullptr;
    }
    for (size_t k = 0; k < e; ++k)
        h->index_code_table[k] = kelva::platform::LoadLe16(&codes[2 * k]);
    // Has to follow the loop above, which fills the code table.
    FillByteSteps(h.get());

    // Element array: read-only, only the used part. Read into memory, it
    // is followed by zero slack for the walks of a verified index.
    const bool clct = i.index_type == TRIE_CLCT;
    const bool readOnly = h->mode == kRead || h->mode == kTolerant;
    const uint64_t elementSize = clct ? 4 : 8;
    uint64_t count = i.max_index;
    // The sum is made in 64 bits so that a used index of 0xFFFFFFFF cannot wrap to 0, and is
    // capped at what the file allocates. A default empty index loads 98 of its 100 elements.
    if (readOnly) count = std::min<uint64_t>(uint64_t(i.max_used_index) + 1, i.max_index);
    h->bc_pos = TRIE_INFO_SIZE + 2 * uint64_t(e);
    // Mapped elements are used where they lie in the file, so their offset must suit 4-byte
    // access. Elements read into memory do not have this limit.
    if (mapped && h->bc_pos % 4 != 0) return errno = TRIE_E_ALIGNMENT, nullptr;
    Region& array = clct ? h->trie : h->base_check;
    const uint64_t slack = readOnly && !mapped ? SlackElements(h.get()) : 0;
    if (!LoadRegion(h.get(), *file, mapped, fileSize, h->bc_pos, count * elementSize, array,
                    clct ? TRIE_E_CLCT_MEMORY : TRIE_E_BC_MEMORY,
                    clct ? TRIE_E_CLCT_READ : TRIE_E_BC_READ, slack * elementSize))
        return nullptr;

    // Tail.
    h->tail_pos = h->bc_pos + uint64_t(i.max_index) * elementSize;
    uint64_t tailCount = i.max_tail;
    if (readOnly) tailCount = std::min<uint64_t>(uint64_t(i.max_used_tail) + 1, i.max_tail);
    if (!LoadRegion(h.get(), *file, mapped, fileSize, h->tail_pos, tailCount, h->tail,
                    TRIE_E_TAIL_MEMORY, EIO))
        return nullptr;

    // A read-only index in the handle's own memory is checked once, here,
    // and then searched without a bounds test per step; one that fails the
    // check is never searched. A mapped one may change under the handle
    // and keeps the checked walk, as an index open for update does.
    if (readOnly && !mapped && !VerifyIndex(h.get(), slack)) return errno = EIO, nullptr;

    // An index to be updated must agree with itself: every later step
    // relies on these bounds.
    if (h->mode == kUpdate || h->mode == kMemoryOnly) {
        // A compressed trie keeps its highest used index in word 0, which can be read only when
        // there is at least one element.
        const uint32_t highest =
            clct ? (i.max_index > 0 ? WordAt(h.get(), 0) : 0) : HighestUsed(h.get());
        // An update needs the root at element 1 and a first free tail position of at least 1 that
        // lies within the allocation. Two-byte keys are refused for updating a compressed trie.
        if (i.max_index < 2 || highest >= i.max_index || i.max_used_tail == 0 ||
            i.max_used_tail > i.max_tail || i.xcheck_start > i.max_index ||
            (clct && i.key_character_type == TWO_BYTE))
            return errno = EIO, nullptr;
        if (clct && !BuildCheckFlags(h.get())) return errno = TRIE_E_CHECK_MEMORY, nullptr;
        // Callers hand in records of the index's inline size.
        if (i.data_length <= 0 || i.data_length > ADRWORKSIZE) return errno = EIO, nullptr;
        h->journaled = true;
        try {
            // Room for a full block of records plus 258 bytes: with 4-byte records and a maximum
            // of 255 that is 1020 + 258 = 1278.
            h->record_work.resize(size_t(std::max<int>(i.data_length, 0)) * i.max_data_number +
                                  256 + 2);
            // Reserved now, so that the journals need no new memory during an update until they
            // exceed MAX_BC_STACK entries.
            h->before.reserve(MAX_BC_STACK);
            h->after.reserve(MAX_BC_STACK);
        } catch (const std::bad_alloc&) {
            return errno = TRIE_E_WORK_BUFFER, nullptr;
        }
    }

    if (h->data_file) {
        // A damaged header must not ask for more entries than the data file
        // can hold records.
        uint64_t dataSize = 0;
        // If the size cannot be read, 0 leaves kMaxEntries as the limit.
        if (!h->data_file->Size(dataSize, ec)) dataSize = 0;
        h->cache = RecordCache::Create(i.cache_buckets, i.cache_units,
                                       std::max<uint64_t>(RecordCache::kMaxEntries, dataSize));
        if (!h->cache) return errno = TRIE_E_CACHE, nullptr;
    }
    // Only update mode writes to the file later; in other modes it goes out of scope here.
    if (h->mode == kUpdate) h->index_file = std::move(file);
    return h.release();
}

}  // namespace

// Writes the index to a replacement file and commits it only when every part was written. A
// failure before the commit leaves the handle with its old file and its flag still set.
bool RewriteIndexFile(tp* h) {
    std::error_code ec;
    auto out = kelva::platform::MappedFile::CreateReplacement(h->index_name, ec);
    if (!out) {
        errno = TRIE_E_WRITE;
        return false;
    }
    trie_info header = h->info;
    // Session values are taken out of the copy: the growth flag is cleared and the file mode found
    // at open is restored.
    header.realloc_flag = 0;
    header.file_mode = h->fileModeOnDisk;
    bool ok = SerializeIndex(
        h, header, [&](const void* p, size_t n, const char*) { return out->Append(p, n, ec); });
    if (!ok || !out->CommitReplacement(ec)) {
        errno = TRIE_E_WRITE;
        return false;
    }
    h->index_file = std::move(out);
    // The file now matches the arrays, so closing does not write it again.
    h->info.realloc_flag = 0;
    return true;
}

// Rebuilds the flags from the words alone. Bit 2 marks an element in use and bit 1 a position
// where some node's children start. Needs at least one element, because n - 1 would wrap at 0.
bool BuildCheckFlags(tp* h) {
    const uint32_t n = h->info.max_index;
    try {
        h->check_flags.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Word 0 holds the highest used index, limited here so that a wrong value cannot lead past the
    // array.
    const uint32_t highest = std::min<uint32_t>(WordAt(h, 0), n - 1);
    for (uint32_t t = 2; t <= highest; ++t)
        if (WordAt(h, t) != 0) h->check_flags[t] |= 2;
    // Runs after the first pass because it relies on bit 2. The root at 1 never gets that bit and
    // is let in by name. A word with its top bit set is skipped, since it holds no child position;
    // otherwise the position is the word shifted right by 8, so 0x100 marks position 1.
    for (uint32_t t = 1; t <= highest; ++t) {
        uint32_t w = WordAt(h, t);
        if ((t == 1 || (h->check_flags[t] & 2)) && !(w & 0x80000000u) && (w >> 8) != 0 &&
            (w >> 8) < n)
            h->check_flags[w >> 8] |= 1;
    }
    return true;
}

// Lets the double array version build the code table and tail, then exchanges its 8-byte elements
// for 4-byte words. The element count of 2 passed on is raised to the minimum there.
bool InitEmptyClct(tp* h, uint32_t elements, uint32_t tailBytes) {
    if (!InitEmptyDoubleArray(h, 2, tailBytes)) return false;
    trie_info& i = h->info;
    const uint32_t e = static_cast<uint32_t>(i.conv_table_elements);
    i.index_type = TRIE_CLCT;
    i.max_index = std::max(elements, e + 4);
    // The builder's defaults for later insertions.
    i.skip_num = 40;
    i.base_num = 1000;
    i.reset_skip_unit = 1000;
    i.reset_xcheck_start_count_unit = 1000;
    h->base_check.Release();
    if (!h->trie.Allocate(size_t(i.max_index) * 4)) return false;
    h->check_flags.assign(i.max_index, 0);
    // Word 0 records the highest used index, which BuildCheckFlags and Open read back.
    PutWord(h, 0, e + 1, 0);
    PutWord(h, 1, 0x100, 0);
    h->check_flags[1] = 1;  // the root's children start at 1
    i.max_used_index = e + 1;
    // Worked out again because the words are half as wide: 688 + 100 * 4 = 1088 instead of 1488.
    // The array position itself stays the same.
    h->tail_pos = h->bc_pos + uint64_t(i.max_index) * 4;
    return true;
}

// Expects the character range and key type to be set in the header already. Returns false for a
// reversed range or when memory runs out; sizes that are too small are raised instead of refused.
bool InitEmptyDoubleArray(tp* h, uint32_t elements, uint32_t tailBytes) {
    trie_info& i = h->info;
    const uint32_t range = uint32_t(i.end_of_character) - i.begin_of_character;
    if (i.end_of_character < i.begin_of_character) return false;
    // Rounding up to an even count keeps the array on a 4-byte boundary, which mapping requires.
    // The range 0x20 to 0x7E gives 94 + 2 = 96; ending at 0x7F gives 97, rounded to 98 with the
    // last entry left at 0.
    uint32_t e = range + 2;
    e += e & 1;
    h->index_code_table.assign(e, 0);
    for (uint32_t k = 0; k < range + 2; ++k) h->index_code_table[k] = static_cast<uint16_t>(k + 1);
    FillByteSteps(h);
    i.conv_table_elements = static_cast<int32_t>(e);
    i.conv_table_type = 3;
    i.index_type = TRIE_DOUBLE_ARRAY;
    i.xcheck_start = i.key_character_type == TWO_BYTE ? range + 6 : range + 3;
    // At least e + 4 elements, so 100 for 96 codes, which leaves the highest used index 97 inside
    // the array.
    if (elements < e + 4) elements = e + 4;
    i.max_index = elements;
    // Tail positions in use start at 1, so two bytes are the least that hold position 0 and the
    // first free one.
    i.max_tail = tailBytes < 2 ? 2 : tailBytes;
    i.max_used_tail = 1;
    if (!h->base_check.Allocate(size_t(i.max_index) * 8) || !h->tail.Allocate(i.max_tail))
        return false;
    // Element 1 is the root; it carries e + 1, the same number that max_used_index receives next.
    PutElement(h, 1, 1, static_cast<int32_t>(e + 1));
    i.max_used_index = e + 1;
    h->bc_pos = TRIE_INFO_SIZE + 2 * uint64_t(e);
    h->tail_pos = h->bc_pos + uint64_t(i.max_index) * 8;
    return true;
}

}  // namespace kelva::trie

tp* kelva::trie::api::trie_new_handle(void) {
    tp* h = new (std::nothrow) tp;
    if (!h) {
        kelva::trie::Message("malloc() error for TP\n");
        errno = TRIE_E_HANDLE_MEMORY;
        return nullptr;
    }
    kelva::trie::NewHeader(&h->info);
    return h;
}

tp* kelva::trie::api::trie_open(const char* index_name, const char* data_name, const char* mode) {
    if (!index_name && !data_name) {
        errno = TRIE_E_NO_NAME;
        return nullptr;
    }
    return kelva::trie::Open(index_name, data_name, mode);
}

// Takes ownership at once, so the handle is freed whether or not the rewrite succeeds.
int kelva::trie::api::trie_close(tp* handle) {
    if (!handle) return 0;
    std::unique_ptr<tp> h(handle);
    int result = 1;
    // Growth in memory shifts the tail's place in the file, so writing single changes through is
    // no longer enough and the whole file is written anew. Other modes drop their changes.
    if (h->mode == kelva::trie::kUpdate && h->info.realloc_flag == 1) {
        kelva::trie::Message(
            h->info.index_type == TRIE_CLCT
                ? "TRIE LABEL or TAIL on memory is reallocated while updating.\n"
                  "Rewrite TRIE LABEL and TAIL to index file again.\nPlease wait\n"
                : "BASECHECK or TAIL on memory is reallocated while updating.\n"
                  "Rewrite BASECHECK and TAIL to index file again.\nPlease wait\n");
        if (kelva::trie::RewriteIndexFile(h.get())) {
            kelva::trie::Message("rewrite done\n");
        } else {
            kelva::trie::Message("fwrite error\n");
            result = 0;
        }
    }
    // Destroying the handle may change errno, so the rewrite's error is carried past it.
    int saved = errno;
    h.reset();
    errno = saved;
    return result;
}

// Writes at the stream's current position and leaves the stream open for the caller.
int kelva::trie::api::trie_write_index(FILE* stream, tp* handle, int compact) {
    if (!stream || !handle) {
        errno = TRIE_E_WRITE;
        return 0;
    }
    if (compact) {
        // Shrinks the live handle as well as the file, so the smaller sizes stay after the call.
        // An empty default index goes from 100 elements to 98 and from 64 tail bytes to 2.
        handle->info.max_index = handle->info.max_used_index + 1;
        handle->info.max_tail = handle->info.max_used_tail + 1;
    }
    trie_info header = handle->info;
    header.realloc_flag = 0;
    bool ok = kelva::trie::SerializeIndex(handle, header,
                                          [&](const void* p, size_t n, const char* error) {
                                              // An empty part counts as written without calling
                                              // fwrite.
                                              if (n == 0 || std::fwrite(p, 1, n, stream) == n)
                                                  return true;
                                              kelva::trie::Message(error);
                                              return false;
                                          });
    // Buffered bytes may fail only when flushed, so success is reported after the flush.
    if (!ok || std::fflush(stream) != 0) {
        errno = TRIE_E_WRITE;
        return 0;
    }
    return 1;
}
