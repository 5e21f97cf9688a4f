// The registry of user dictionaries shared by every context of every
// process of the user: one shared block with a chain of dictionary
// entries, each with a chain of the contexts that use it. The compiled
// records of each dictionary live in a shared block of their own, named
// after the registry's counter. Offsets, not addresses, link the
// records, so every process follows them wherever its view lies.
//
// A user record names its process by pid and start time, so records of
// a process that died are swept away; an edit mark counts only while an
// editor holds the dictionary's edit lock (user_slots.h): a crashed
// process never blocks the others. Freed records go to a free list and
// are reused.
//
// Not synchronised: every call is made under the library's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "user_dictionary.h"

namespace kelva::lgproc {

inline constexpr const char* kDictionaryMappingPrefix =
    "SynthsizeUserDictionaryMappingObjectNameV60L00";
constexpr size_t kDictionaryMappingSize = 0x100000;
constexpr size_t kMaxDictionaryPath = 259;

// The prefix, then eight lowercase hexadecimal digits of number, then a
// NUL; a short buffer cuts the prefix so that the digits fit. False (and
// an empty string where there is room) when the buffer has fewer than 9
// bytes.
bool MappingName(char* buffer, size_t size, uint32_t number);

// The name of the lock an editor of the dictionary file at path holds.
std::string EditLockName(std::string_view path);

class UserRegistry {
  public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kEntrySize = 440;
    static constexpr uint32_t kUserSize = 24;

    UserRegistry(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(size) {}

    // Gives an empty block its header.
    void Initialise();
    // Drops the user records of processes that ended, and entries left
    // without users.
    void Sweep();

    // The entry of a path (exact comparison), or 0.
    uint32_t Find(std::string_view path) const;
    // A new entry for path with its first user record; 0 when there is no
    // room. The entry's mapping name is taken from the counter.
    uint32_t AddEntry(std::string_view path, uint32_t contextId, int slot, uint32_t* user);
    // A further user record for the entry; 0 when there is no room.
    uint32_t AddUser(uint32_t entry, uint32_t contextId, int slot);
    // Unlinks a user record; an entry left without users goes too.
    // True when the entry went.
    bool RemoveUser(uint32_t entry, uint32_t user);
    bool HasEntry(uint32_t entry) const;

    std::string Path(uint32_t entry) const;
    std::string Name(uint32_t entry) const;
    bool Editing(uint32_t entry) const;
    void SetEditing(uint32_t entry, bool on);
    uint32_t InUse(uint32_t entry) const;
    // Marks the user record as analysing (or not) and counts it in the entry.
    void SetBusy(uint32_t entry, uint32_t user, bool busy);
    uint32_t RecordsSize(uint32_t entry) const;
    BucketIndex Index(uint32_t entry) const;
    // Stores the size of the records and their index.
    void SetRecords(uint32_t entry, uint32_t size, const BucketIndex& index);

    // Header fields, for tests.
    uint32_t FirstEntry() const { return Get(0); }
    uint32_t NextFree() const { return Get(4); }
    uint32_t BytesInUse() const { return Get(8); }
    uint32_t Counter() const { return Get(12); }

  private:
    uint32_t Get(uint32_t offset) const;
    void Put(uint32_t offset, uint32_t value);
    bool Valid(uint32_t offset, uint32_t length) const;
    uint32_t Allocate(uint32_t length);
    void Free(uint32_t offset, uint32_t length);
    bool UserAlive(uint32_t user) const;

    uint8_t* data_;
    size_t size_;
};

}  // namespace kelva::lgproc
