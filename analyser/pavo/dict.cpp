#include "pavo/dict.h"

#include <algorithm>
#include <cstring>

#include "pavo/core.h"
#include "platform/byte_order.h"
#include "platform/mapped_file.h"
#include "platform/stdio_stream.h"
#include "trie_handle.h"

namespace kelva::pavo {

Dictionaries::Dictionaries() = default;
Dictionaries::~Dictionaries() {
    for (OpenIndex& o : open) {
        if (o.handle) trie_close(o.handle);
        o.handle = nullptr;
    }
}

void EncodeIndexRecord(const IndexRecord& record, unsigned char* out) {
    out[0] = record.lc;
    out[1] = record.rc;
    out[2] = record.sc;
    out[3] = record.pos;
    out[4] = record.flags;
    kelva::platform::StoreLe32(out + 5, record.position);
}

std::string DataFileName(const std::string& indexName) {
    if (indexName.size() < 3) return {};
    return indexName.substr(0, indexName.size() - 3) + "dic";
}

void dict_init_slots(Core& core) {
    dict_close_all(core);
    core.dicts.slots.fill(DictSlot{});
    core.dicts.count = 0;
    core.dicts.firstUserSlot = 0;
}

int open_dicts(Core& core, const char* list, const char* searchPath, const char* mode) {
    if (!list) return 0;
    const std::string names(list);
    size_t i = 0;
    while (i <= names.size()) {
        size_t end = names.find('\t', i);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(i, end - i);
        i = end + 1;
        if (name.empty()) continue;
        std::string found;
        if (search_file(name.c_str(), searchPath, found) != 0 ||
            dict_open(core, found.c_str(), mode) < 0) {
            core.Message("open_dicts: %s: 辞書がオープンできませんでした", name.c_str());
            core.dicts.failed.push_back(name);
        }
    }
    return 0;
}

int dict_open(Core& core, const char* path, const char* mode) {
    Dictionaries& d = core.dicts;
    if (d.count >= kDictSlots || !path) return -1;
    int index = dictwrap_open(core, path, mode);
    if (index < 0 && mode && std::strcmp(mode, "r+") == 0) index = dictwrap_open(core, path, "r");
    if (index < 0) {
        core.Message("dict_open: %s: 辞書ファイルがオープンできません", path);
        return -1;
    }
    DictSlot& slot = d.slots[size_t(d.count)];
    slot.status = 1;
    slot.path = path;
    slot.trie = index;
    return d.count++;
}

namespace {

// The highest data-file position that a record of the double array names,
// read as the result maker reads it (the last four of the record's first
// nine bytes); -1 when no record names one. Every leaf of the array is
// visited once: a leaf reached on the terminator holds its record block
// in the tail, any other the rest of its key before the block.
int64_t HighestNamedPosition(const tp* h) {
    using namespace kelva::trie;
    const size_t len = h->info.data_length > 0 ? size_t(h->info.data_length) : 0;
    if (IsClct(h) || len < kIndexRecordSize || h->index_code_table.empty() || Elements(h) < 2)
        return -1;
    const int64_t terminator = h->index_code_table[0];
    const size_t field = CountFieldSize(h);
    const uint64_t last = std::min<uint64_t>(HighestUsed(h), Elements(h) - 1);
    int64_t highest = -1;
    for (uint64_t t = 2; t <= last; ++t) {
        const int32_t b = Base(h, uint32_t(t));
        const int32_t parent = Check(h, uint32_t(t));
        if (b >= 0 || parent <= 0 || uint64_t(parent) >= Elements(h)) continue;
        uint32_t pos = uint32_t(-int64_t(b));
        if (int64_t(t) - Base(h, uint32_t(parent)) != terminator) {
            size_t rest = 0;
            if (!TailString(h, pos, &rest)) continue;
            pos += uint32_t(rest) + 1;
        }
        uint32_t count = 0;
        const uint8_t* block = RecordBlock(h, pos, &count);
        for (uint32_t k = 0; block && k < count; ++k)
            highest =
                std::max<int64_t>(highest, DecodeIndexRecord(block + field + k * len).position);
    }
    return highest;
}

// Whether the data file holds the record at the highest position the index
// names: its length field and the bytes that field counts.
bool HoldsNamedRecords(const tp* h, std::FILE* data) {
    const int64_t highest = HighestNamedPosition(h);
    if (highest < 0) return true;
    unsigned char head[2];
    if (std::fseek(data, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(data);
    if (size < 0 || highest + 2 > size || std::fseek(data, long(highest), SEEK_SET) != 0 ||
        std::fread(head, 1, 2, data) != 2)
        return false;
    return highest + kelva::platform::LoadLe16(head) <= size;
}

}  // namespace

int dictwrap_open(Core& core, const char* indexName, const char* mode) {
    // A data file without its index names no dictionary.
    if (!indexName || !mode) return -1;
    Dictionaries& d = core.dicts;
    int index = -1;
    for (int k = 0; k < kOpenIndexes; ++k) {
        if (!d.open[size_t(k)].handle) {
            index = k;
            break;
        }
    }
    if (index < 0) return -1;
    const std::string dataName = DataFileName(indexName);
    if (dataName.empty()) return -1;
    std::FILE* data = kelva::platform::OpenStream(dataName, "rb");
    if (!data) return -1;
    tp* handle = trie_open(indexName, dataName.c_str(), mode);
    // Entries are read from the data file only when a word is looked up:
    // one cut short (copied in part, a full disk) is refused now rather
    // than failing every analysis that meets a word behind its end.
    const bool whole = handle && HoldsNamedRecords(handle, data);
    std::fclose(data);
    if (handle && !whole) {
        core.Message("dictwrap_open: %s: データファイルが索引の語の位置より短くなっています",
                     dataName.c_str());
        trie_close(handle);
    }
    if (!whole) return -1;
    // Search results live with the kernel's other transient records.
    handle->arena = &core.arena;
    OpenIndex& o = d.open[size_t(index)];
    o.handle = handle;
    o.dataPath = dataName;
    o.data.reset();
    return index;
}

int dict_is_open(const Core& core, int slot) {
    return slot >= 0 && slot < kDictSlots && core.dicts.slots[size_t(slot)].status == 1;
}

void dict_close(Core& core, int slot) {
    if (!dict_is_open(core, slot)) return;
    DictSlot& s = core.dicts.slots[size_t(slot)];
    if (s.trie >= 0 && s.trie < kOpenIndexes) {
        OpenIndex& o = core.dicts.open[size_t(s.trie)];
        trie_close(o.handle);
        o = OpenIndex{};
    }
    s = DictSlot{};
}

void dict_close_all(Core& core) {
    for (int k = 0; k < kDictSlots; ++k) dict_close(core, k);
    core.dicts.count = 0;
}

void dict_set_result_maker(Core& core, trie_user_def_func maker) {
    for (int k = 0; k < core.dicts.count; ++k) {
        if (tp* h = dict_handle(core, k)) h->user_def_func = maker;
    }
}

tp* dict_handle(const Core& core, int slot) {
    if (!dict_is_open(core, slot)) return nullptr;
    int t = core.dicts.slots[size_t(slot)].trie;
    return t >= 0 && t < kOpenIndexes ? core.dicts.open[size_t(t)].handle : nullptr;
}

int OpenKernelDicts(Core& core) {
    dict_init_slots(core);
    core.dicts.failed.clear();
    const char* path = get_field_value(core, kDictSearchPath);
    open_dicts(core, get_field_value(core, kDictList), path, "r");
    core.dicts.firstUserSlot = core.dicts.count;
    std::vector<std::string> missingSystem = core.dicts.failed;
    open_dicts(core, get_field_value(core, kUserDictList), path, "r+");
    if (core.dicts.firstUserSlot > 0) return 0;
    // Without a system dictionary every analysis would be of unknown
    // words; the caller hears of it even when a user dictionary opened.
    core.lastError = "system dictionary not opened:";
    for (const std::string& name : missingSystem) core.lastError += " " + name;
    if (missingSystem.empty()) core.lastError += " (none named)";
    return 1;
}

namespace {

// The entry body at position: its bytes and length (L - 2), read from the
// mapping of the data file. Null when it cannot be read or is malformed.
const uint8_t* EntryBody(Core& core, int slot, uint32_t position, size_t* length) {
    if (!dict_is_open(core, slot)) return nullptr;
    int t = core.dicts.slots[size_t(slot)].trie;
    if (t < 0 || t >= kOpenIndexes) return nullptr;
    OpenIndex& o = core.dicts.open[size_t(t)];
    auto fits = [&](uint64_t end) { return o.data && end <= o.data->Size(); };
    uint64_t headEnd = uint64_t(position) + 2;
    if (!fits(headEnd)) {
        // The map is made on first use and again when words were added
        // behind it.
        std::error_code ec;
        o.data = kelva::platform::MappedView::MapReadOnly(o.dataPath, ec);
        if (!fits(headEnd)) return nullptr;
    }
    const uint8_t* p = o.data->Data() + position;
    size_t total = kelva::platform::LoadLe16(p);
    if (total < 4 || total - 2 > kEntryBodyMax) return nullptr;  // not a body of this format
    if (!fits(uint64_t(position) + total)) {
        std::error_code ec;
        o.data = kelva::platform::MappedView::MapReadOnly(o.dataPath, ec);
        if (!fits(uint64_t(position) + total)) return nullptr;
        p = o.data->Data() + position;
    }
    const uint8_t* body = p + 2;
    *length = total - 2;
    // K bytes of data and the byte after them must lie inside the body.
    size_t k = kelva::platform::LoadLe16(body) & 0x7FFF;
    if (k + 3 > *length) return nullptr;
    return body;
}

}  // namespace

int entry_get_application_data(Core& core, int slot, uint32_t position, unsigned char* out,
                               size_t size) {
    size_t length = 0;
    const uint8_t* body = EntryBody(core, slot, position, &length);
    if (!body) return -1;
    size_t n = (kelva::platform::LoadLe16(body) & 0x7FFF) + 3;
    if (!out || n > size) return -1;
    std::memcpy(out, body, n);
    return static_cast<int>(n);
}

int entry_get_application_data_length(Core& core, int slot, uint32_t position) {
    size_t length = 0;
    const uint8_t* body = EntryBody(core, slot, position, &length);
    if (!body) return -1;
    size_t k = kelva::platform::LoadLe16(body) & 0x7FFF;
    return k ? static_cast<int>(k + 2) : 0;
}

int entry_get_list_text(Core& core, int slot, uint32_t position, char* out, size_t size) {
    size_t length = 0;
    const uint8_t* body = EntryBody(core, slot, position, &length);
    if (!body || !out || size == 0) return -1;
    size_t at = (kelva::platform::LoadLe16(body) & 0x7FFF) + 3;
    size_t written = 0;
    while (at < length) {
        size_t item = body[at++];
        if (item > length - at) return -1;  // an item running past the body
        size_t need = written + (written ? 1 : 0) + item;
        if (need + 1 > size) return -1;
        if (written) out[written++] = ',';
        std::memcpy(out + written, body + at, item);
        written += item;
        at += item;
    }
    out[written] = 0;
    return static_cast<int>(written);
}

}  // namespace kelva::pavo
