/*
 * Keeps linked records inside a raw byte block, reading and writing each field at a fixed offset
 * through Get and Put. Offset 0 lies in the header and so serves as the end of a chain and as the
 * failure result. AddEntry and AddUser allocate a zeroed record, fill it and link it last;
 * RemoveUser unlinks before it frees, and Sweep applies it to users whose process has ended.
 * Functions taking an entry or user offset mostly use it unchecked, so it must come from a current
 * lookup or addition.
 */
#include "user_registry.h"

#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/process.h"

namespace kelva::lgproc {

namespace {

// Header.
constexpr uint32_t kFirst = 0, kNextFree = 4, kBytesInUse = 8, kCounter = 12, kFreeList = 16;
// Entry.
constexpr uint32_t kEdit = 0, kUseCount = 4, kSize = 8, kPath = 12, kName = 272, kFirstChars = 328,
                   kBucketCount = 362, kStarts = 364, kFirstUser = 432, kNextEntry = 436;
// These sizes fix the layout: the path at 12 plus 260 reaches the name at 272, and 56 more reach
// the first characters at 328. The path size includes a NUL after at most 259 characters.
constexpr uint32_t kPathBytes = 260, kNameBytes = 56;
// User record.
constexpr uint32_t kPid = 0, kContext = 4, kStartTime = 8, kSlot = 16, kBusy = 17, kNextUser = 20;
// A free block: its length and the next free block.
constexpr uint32_t kFreeLength = 0, kFreeNext = 4;

// Bounds any walk of a chain, whatever the block holds.
constexpr uint32_t kMaxSteps = 0x100000 / 20;

}  // namespace

bool MappingName(char* buffer, size_t size, uint32_t number) {
    if (size < 9) {
        if (size > 0) buffer[0] = 0;
        return false;
    }
    // Nine bytes are kept for eight digits and the NUL. An entry's 56 bytes leave 47 for the
    // prefix of 46, so it is stored uncut.
    const size_t prefix = std::min(std::strlen(kDictionaryMappingPrefix), size - 9);
    std::memcpy(buffer, kDictionaryMappingPrefix, prefix);
    std::snprintf(buffer + prefix, 9, "%08x", number);
    return true;
}

std::string EditLockName(std::string_view path) {
    return "KelvaUserDictionaryEdit:" + std::string(path);
}

// Makes no bounds check: an offset read from the block needs Valid first.
uint32_t UserRegistry::Get(uint32_t offset) const {
    return kelva::platform::LoadLe32(data_ + offset);
}

void UserRegistry::Put(uint32_t offset, uint32_t value) {
    kelva::platform::StoreLe32(data_ + offset, value);
}

// The lower bound rejects 0 and anything inside the header. Widening before the addition keeps the
// sum from wrapping where size_t has 64 bits.
bool UserRegistry::Valid(uint32_t offset, uint32_t length) const {
    return offset >= kHeaderSize && size_t(offset) + length <= size_;
}

// Clears the header alone, since Allocate zeroes each record it hands out. The counter restarts
// too, so mapping names count from 0 again.
void UserRegistry::Initialise() {
    std::memset(data_, 0, kHeaderSize);
    Put(kNextFree, kHeaderSize);
}

uint32_t UserRegistry::Allocate(uint32_t length) {
    // A freed block of the same length first.
    uint32_t previous = 0, block = Get(kFreeList);
    for (uint32_t steps = 0; block && steps < kMaxSteps && Valid(block, 8); ++steps) {
        // Only an exact length fits, and blocks are neither split nor merged. Entries and users
        // have one fixed size each, so a freed block suits the next record of its kind.
        if (Get(block + kFreeLength) == length) {
            const uint32_t next = Get(block + kFreeNext);
            if (previous)
                Put(previous + kFreeNext, next);
            else
                Put(kFreeList, next);
            std::memset(data_ + block, 0, length);
            Put(kBytesInUse, Get(kBytesInUse) + length);
            return block;
        }
        previous = block;
        block = Get(block + kFreeNext);
    }
    // The lower bound keeps a record from overlapping the header even if the stored value is 0.
    uint32_t next = std::max(Get(kNextFree), kHeaderSize);
    if (size_t(next) + length > size_) return 0;
    Put(kNextFree, next + length);
    std::memset(data_ + next, 0, length);
    Put(kBytesInUse, Get(kBytesInUse) + length);
    return next;
}

// The caller must have unlinked the record, because its first eight bytes become the length and
// the free-list link.
void UserRegistry::Free(uint32_t offset, uint32_t length) {
    std::memset(data_ + offset, 0, length);
    const uint32_t inUse = Get(kBytesInUse);
    Put(kBytesInUse, inUse > length ? inUse - length : 0);
    // Once nothing is in use, the whole area is reclaimed and the free list dropped. With one
    // entry and one user, 464 bytes are in use; freeing 24 and then 440 reaches 0, and allocation
    // starts at 20 again.
    if (Get(kBytesInUse) == 0) {
        Initialise();
        return;
    }
    Put(offset + kFreeLength, length);
    Put(offset + kFreeNext, Get(kFreeList));
    Put(kFreeList, offset);
}

bool UserRegistry::UserAlive(uint32_t user) const {
    const auto pid = kelva::platform::ProcessId(Get(user + kPid));
    const uint64_t start = kelva::platform::LoadLe64(data_ + user + kStartTime);
    // A record of this pid from before may belong to an ended process
    // whose pid came round again: the start time tells.
    return kelva::platform::ProcessStartTime(pid) == start;
}

void UserRegistry::Sweep() {
    uint32_t entry = Get(kFirst);
    for (uint32_t steps = 0; entry && steps < kMaxSteps && Valid(entry, kEntrySize); ++steps) {
        // Both next links are read before any removal, because RemoveUser overwrites the records
        // it frees.
        const uint32_t nextEntry = Get(entry + kNextEntry);
        bool gone = false;
        uint32_t user = Get(entry + kFirstUser);
        for (uint32_t s = 0; user && !gone && s < kMaxSteps && Valid(user, kUserSize); ++s) {
            const uint32_t next = Get(user + kNextUser);
            // When the last user takes the entry along, gone ends the inner walk.
            if (!UserAlive(user)) gone = RemoveUser(entry, user);
            user = next;
        }
        entry = nextEntry;
    }
}

uint32_t UserRegistry::Find(std::string_view path) const {
    if (path.size() > kMaxDictionaryPath) return 0;
    uint32_t entry = Get(kFirst);
    for (uint32_t steps = 0; entry && steps < kMaxSteps && Valid(entry, kEntrySize); ++steps) {
        if (Path(entry) == path) return entry;
        entry = Get(entry + kNextEntry);
    }
    return 0;
}

// Lets a remembered offset be tested without reading through it. It shows that an entry is linked
// there now; a reused block can put another dictionary at the same offset.
bool UserRegistry::HasEntry(uint32_t wanted) const {
    uint32_t entry = Get(kFirst);
    for (uint32_t steps = 0; entry && steps < kMaxSteps && Valid(entry, kEntrySize); ++steps) {
        if (entry == wanted) return true;
        entry = Get(entry + kNextEntry);
    }
    return false;
}

uint32_t UserRegistry::AddUser(uint32_t entry, uint32_t contextId, int slot) {
    const uint32_t user = Allocate(kUserSize);
    if (!user) return 0;
    Put(user + kPid, uint32_t(kelva::platform::CurrentProcessId()));
    Put(user + kContext, contextId);
    kelva::platform::StoreLe64(data_ + user + kStartTime, kelva::platform::ProcessStartTime(
                                                              kelva::platform::CurrentProcessId()));
    // The slot is kept in one byte, so it must lie within 0 to 255.
    data_[user + kSlot] = uint8_t(slot);
    // Written whole before it is linked in at the end of the chain.
    uint32_t link = entry + kFirstUser;
    // The link is the offset of a link field, not of a record, so an empty chain and a filled one
    // are extended alike.
    for (uint32_t steps = 0; Get(link) && steps < kMaxSteps && Valid(Get(link), kUserSize); ++steps)
        link = Get(link) + kNextUser;
    Put(link, user);
    return user;
}

uint32_t UserRegistry::AddEntry(std::string_view path, uint32_t contextId, int slot,
                                uint32_t* user) {
    if (path.size() > kMaxDictionaryPath) return 0;
    const uint32_t entry = Allocate(kEntrySize);
    if (!entry) return 0;
    // The record is zeroed and the path has at most 259 bytes, so a NUL always follows it.
    std::memcpy(data_ + entry + kPath, path.data(), path.size());
    MappingName(reinterpret_cast<char*>(data_ + entry + kName), kNameBytes, Get(kCounter));
    Put(kCounter, Get(kCounter) + 1);
    *user = AddUser(entry, contextId, slot);
    if (!*user) {
        // The entry is not linked yet, so freeing it is enough to undo the addition.
        Free(entry, kEntrySize);
        return 0;
    }
    uint32_t link = kFirst;
    for (uint32_t steps = 0; Get(link) && steps < kMaxSteps && Valid(Get(link), kEntrySize);
         ++steps)
        link = Get(link) + kNextEntry;
    Put(link, entry);
    return entry;
}

// After a true result neither offset may be used again. False means that other users remain or
// that the user was not in this entry's chain.
bool UserRegistry::RemoveUser(uint32_t entry, uint32_t user) {
    uint32_t link = entry + kFirstUser;
    for (uint32_t steps = 0; Get(link) && Get(link) != user && steps < kMaxSteps; ++steps) {
        if (!Valid(Get(link), kUserSize)) return false;
        link = Get(link) + kNextUser;
    }
    if (Get(link) != user) return false;
    Put(link, Get(user + kNextUser));
    // A user removed while analysing gives back its count; otherwise InUse would stay above 0 for
    // good.
    if (data_[user + kBusy] && Get(entry + kUseCount))
        Put(entry + kUseCount, Get(entry + kUseCount) - 1);
    Free(user, kUserSize);
    if (Get(kBytesInUse) == 0) return true;  // the registry started afresh
    if (Get(entry + kFirstUser)) return false;
    link = kFirst;
    for (uint32_t steps = 0; Get(link) && Get(link) != entry && steps < kMaxSteps; ++steps)
        link = Get(link) + kNextEntry;
    if (Get(link) == entry) Put(link, Get(entry + kNextEntry));
    Free(entry, kEntrySize);
    return true;
}

std::string UserRegistry::Path(uint32_t entry) const {
    const char* p = reinterpret_cast<const char*>(data_ + entry + kPath);
    // The bounded length keeps the read inside the field even if its NUL is missing.
    return std::string(p, strnlen(p, kPathBytes - 1));
}

std::string UserRegistry::Name(uint32_t entry) const {
    const char* p = reinterpret_cast<const char*>(data_ + entry + kName);
    return std::string(p, strnlen(p, kNameBytes - 1));
}

bool UserRegistry::Editing(uint32_t entry) const {
    return data_[entry + kEdit] != 0;
}

void UserRegistry::SetEditing(uint32_t entry, bool on) {
    data_[entry + kEdit] = on ? 1 : 0;
}

uint32_t UserRegistry::InUse(uint32_t entry) const {
    return Get(entry + kUseCount);
}

void UserRegistry::SetBusy(uint32_t entry, uint32_t user, bool busy) {
    // A repeated call changes nothing, so each user counts once at most: two calls with true raise
    // the count by 1.
    if (bool(data_[user + kBusy]) == busy) return;
    data_[user + kBusy] = busy ? 1 : 0;
    const uint32_t count = Get(entry + kUseCount);
    Put(entry + kUseCount, busy ? count + 1 : (count ? count - 1 : 0));
}

uint32_t UserRegistry::RecordsSize(uint32_t entry) const {
    // Capped so that a reader relying on this size stays within the capacity whatever the field
    // holds.
    return std::min<uint32_t>(Get(entry + kSize), uint32_t(kCompiledCapacity));
}

// Returns a copy, so later changes to the block do not reach it. The count is capped at the array
// size, while the starts are passed on as stored.
BucketIndex UserRegistry::Index(uint32_t entry) const {
    BucketIndex index;
    index.count = std::min<int>(kelva::platform::LoadLe16(data_ + entry + kBucketCount),
                                UserDictionaryView::kMaxBuckets);
    for (size_t k = 0; k < index.firstChars.size(); ++k)
        index.firstChars[k] = kelva::platform::LoadLe16(data_ + entry + kFirstChars + 2 * k);
    for (size_t k = 0; k < index.starts.size(); ++k)
        index.starts[k] = Get(entry + kStarts + uint32_t(4 * k));
    return index;
}

// Describes the records but writes none of them. All 16 first characters and 17 starts are stored,
// including unused ones, so nothing of an earlier, longer index remains.
void UserRegistry::SetRecords(uint32_t entry, uint32_t size, const BucketIndex& index) {
    Put(entry + kSize, size);
    kelva::platform::StoreLe16(data_ + entry + kBucketCount, uint16_t(index.count));
    for (size_t k = 0; k < index.firstChars.size(); ++k)
        kelva::platform::StoreLe16(data_ + entry + kFirstChars + 2 * k, index.firstChars[k]);
    for (size_t k = 0; k < index.starts.size(); ++k)
        Put(entry + kStarts + uint32_t(4 * k), index.starts[k]);
}

}  // namespace kelva::lgproc
