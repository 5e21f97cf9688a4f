// The kernel's dictionaries: 16 slots in the order they were opened, each
// an index file X.idx with its data file X.dic; the 9-byte index record;
// bounded reading of a data-file entry's application data and item list
// from a read-only mapping of the data file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "trie.h"

namespace kelva::platform {
class MappedView;
}

namespace kelva::pavo {

struct Core;

inline constexpr int kDictSlots = 16;
inline constexpr int kOpenIndexes = 32;
// The largest entry body, and so the largest application data (K + 3).
inline constexpr size_t kEntryBodyMax = 256;

struct DictSlot {
    int status = 0;  // 1 opened
    std::string path;
    int trie = -1;  // into the open-index table
};

// One open index and a read-only map of its data file.
struct OpenIndex {
    tp* handle = nullptr;
    std::string dataPath;
    std::unique_ptr<kelva::platform::MappedView> data;
};

struct Dictionaries {
    std::array<DictSlot, kDictSlots> slots;
    int count = 0;
    int firstUserSlot = 0;
    std::array<OpenIndex, kOpenIndexes> open;
    // Names that could not be opened by the last open, for the kernel's
    // report.
    std::vector<std::string> failed;
    Dictionaries();
    ~Dictionaries();
};

// The analyser's nine-byte index record.
struct IndexRecord {
    uint8_t lc, rc, sc, pos, flags;
    uint32_t position;
};
enum { ENTRY_ERRONEOUS = 1, ENTRY_HOMONYM = 2, ENTRY_FAMED = 4 };
inline constexpr size_t kIndexRecordSize = 9;
// Inline: the lattice search decodes every record it hands over.
inline IndexRecord DecodeIndexRecord(const unsigned char* r) {
    IndexRecord out{r[0], r[1], r[2], r[3], r[4], 0};
    out.position = kelva::platform::LoadLe16(r + 5) | uint32_t(kelva::platform::LoadLe16(r + 7))
                                                          << 16;
    return out;
}
void EncodeIndexRecord(const IndexRecord& record, unsigned char* out);

void dict_init_slots(Core& core);
// Opens each TAB-separated name found on the search path; names that are
// missing or fail are skipped (and listed in failed). 0.
int open_dicts(Core& core, const char* list, const char* searchPath, const char* mode);
// The slot number, or -1.
int dict_open(Core& core, const char* path, const char* mode);
// The open-index number, or -1 (also for a null or too short index name, and
// for a data file too short to hold the records its index names).
int dictwrap_open(Core& core, const char* indexName, const char* mode);
int dict_is_open(const Core& core, int slot);
void dict_close(Core& core, int slot);
void dict_close_all(Core& core);
void dict_set_result_maker(Core& core, trie_user_def_func maker);
tp* dict_handle(const Core& core, int slot);
// The data file name of an index name: its last three characters become
// "dic". Empty for a name shorter than three characters.
std::string DataFileName(const std::string& indexName);

// The system list with "r", then the user list with "r+" (falling back to
// "r"), on the dictionary search path, in fresh slots. 0; 1 when no system
// dictionary opened (core.lastError names the missing ones), even when a
// user dictionary did.
int OpenKernelDicts(Core& core);

// Entry readers: -1 when the slot is not open, the position lies outside
// the data file, the entry is malformed or longer than the fixed body, or
// the output does not fit. Otherwise the number of bytes written.
// The first K + 3 bytes of the body (length field, data, the byte after).
int entry_get_application_data(Core& core, int slot, uint32_t position, unsigned char* out,
                               size_t size);
// K + 2, or 0 when K is 0; -1 as above.
int entry_get_application_data_length(Core& core, int slot, uint32_t position);
// The items joined by ",", NUL-terminated (the count excludes the NUL).
int entry_get_list_text(Core& core, int slot, uint32_t position, char* out, size_t size);

}  // namespace kelva::pavo
