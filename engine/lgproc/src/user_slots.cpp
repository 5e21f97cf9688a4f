/*
 * Keeps the user dictionaries of an analysis context in step with a registry in shared memory,
 * where a loaded file has an entry and a slot that uses it has a user record. Loading first plans
 * the whole new set and only then swaps it in, so a failure part-way leaves the old set standing.
 * Around an analysis, BeginUserDictionaryUse marks the records busy and fills the views, and
 * EndUserDictionaryUse takes the marks off again. An edit shows in three places: a set inside the
 * process, a named mutex for the file and a mark on the registry entry.
 */
#include "user_slots.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "lng_codes.h"
#include "platform/file_io.h"
#include "platform/full_path.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

namespace kelva::lgproc {

namespace {

// Files that contexts of this process are editing. The edit lock alone
// cannot tell: the thread that holds it may take it again.
std::mutex editsMutex;
std::set<std::string> edits;

bool Given(const char* path) {
    return path && *path;
}

// One accepted path of the new set. The mapping is filled only for a new record; a kept slot
// brings its own along when it is moved.
struct Planned {
    int from = -1;  // the old slot kept, or -1 for a new record
    uint32_t entry = 0, user = 0;
    std::unique_ptr<kelva::platform::SharedMemory> mapping;
};

std::unique_ptr<kelva::platform::SharedMemory> MapRecords(const std::string& name) {
    std::error_code ec;
    bool created = false;
    return kelva::platform::SharedMemory::Open(name, kDictionaryMappingSize, &created, ec);
}

// The entry is looked up first because it may have left the registry since the caller noted its
// number.
void Drop(UserRegistry& registry, uint32_t entry, uint32_t user) {
    if (entry && registry.HasEntry(entry)) registry.RemoveUser(entry, user);
}

// The pointers lead into the context's own slots, so this must run again whenever a slot gains or
// loses its entry; an empty slot gives null.
void PointViews(AnalysisContext& c) {
    for (size_t i = 0; i < c.userSlots.size(); ++i)
        c.userDictionaries[i] = c.userSlots[i].entry ? &c.userSlots[i].view : nullptr;
}

}  // namespace

// True when a context (here or elsewhere) is editing the file.
bool FileBeingEdited(const std::string& path) {
    {
        std::lock_guard lock(editsMutex);
        if (edits.count(path)) return true;
    }
    kelva::platform::NamedMutex editLock(EditLockName(path));
    // The lock is a temporary that goes at the end of this statement, so this only probes. A
    // caller that wants to edit must still take the lock itself and check that it got it.
    return !kelva::platform::NamedMutexLock(editLock, std::chrono::milliseconds(0)).Owns();
}

void MarkEditing(const std::string& path, bool on) {
    std::lock_guard lock(editsMutex);
    if (on)
        edits.insert(path);
    else
        edits.erase(path);
}

UserRegistry RegistryOf(AnalysisContext& c) {
    return UserRegistry(c.registryMapping->Data(), c.registryMapping->Size());
}

bool StillEditing(UserRegistry& registry, uint32_t entry) {
    // An unmarked entry is answered here without probing the file's lock.
    if (!registry.Editing(entry)) return false;
    if (FileBeingEdited(registry.Path(entry))) return true;
    registry.SetEditing(entry, false);
    return false;
}

int LoadUserDictionaries(AnalysisContext& c, const char* const* paths, int& mask) {
    UserRegistry registry = RegistryOf(c);
    registry.Sweep();
    std::vector<Planned> plan;
    std::vector<bool> kept(c.userSlots.size(), false);
    // Takes back only the records added during this call. Kept slots have not been touched yet, so
    // the context is as it was.
    auto undo = [&] {
        for (Planned& p : plan)
            if (p.from < 0) Drop(registry, p.entry, p.user);
    };
    for (int i = 0; i < LNG_DICTIONARY_SLOTS; ++i) {
        if (!Given(paths[i])) continue;
        // Slots are filled without gaps: with paths A, null, B, dictionary B goes to slot 1, while
        // its mask bit would still be that of path 2 (1 << 3).
        const int slot = int(plan.size());
        const std::string path = kelva::platform::FullPath(paths[i]);
        if (path.empty() || path.size() > kMaxDictionaryPath) {
            mask |= 1 << (1 + i);
            continue;
        }
        Planned p;
        p.entry = registry.Find(path);
        if (p.entry) {
            // Each old slot is kept at most once. If a path is given twice but was loaded once,
            // the second mention finds the slot already kept and gets a new user record on the
            // same entry.
            for (size_t j = 0; j < c.userSlots.size() && p.from < 0; ++j)
                if (c.userSlots[j].entry == p.entry && !kept[j]) {
                    kept[j] = true;
                    p.from = int(j);
                    p.user = c.userSlots[j].user;
                }
            if (p.from < 0) {
                // The records come from the shared mapping, so the file is not compiled again; it
                // must still be readable for this process.
                if (!kelva::platform::CanReadFile(path)) {
                    mask |= 1 << (1 + i);
                    continue;
                }
                p.user = registry.AddUser(p.entry, c.contextId, slot);
                if (p.user) p.mapping = MapRecords(registry.Name(p.entry));
                if (!p.user || !p.mapping) {
                    if (p.user) registry.RemoveUser(p.entry, p.user);
                    undo();
                    return kLngMemory;
                }
            }
        } else {
            std::error_code ec;
            std::optional<std::string> text;
            // A file that is being edited is not read. The text then stays unset and the path is
            // reported in the mask like an unreadable one.
            if (!FileBeingEdited(path)) text = kelva::platform::ReadWholeFile(path, ec);
            std::vector<uint8_t> records;
            if (!text || CompileUserDictionary(*text, records) < 0) {
                mask |= 1 << (1 + i);
                continue;
            }
            p.entry = registry.AddEntry(path, c.contextId, slot, &p.user);
            if (p.entry) p.mapping = MapRecords(registry.Name(p.entry));
            if (!p.entry || !p.mapping) {
                if (p.entry) registry.RemoveUser(p.entry, p.user);
                undo();
                return kLngMemory;
            }
            // The records go in before SetRecords publishes their size and bucket index, and the
            // rest of the mapping is zero.
            auto* data = static_cast<uint8_t*>(p.mapping->Data());
            std::memset(data, 0, p.mapping->Size());
            std::copy(records.begin(), records.end(), data);
            registry.SetRecords(p.entry, uint32_t(records.size()), BuildBucketIndex(records));
        }
        plan.push_back(std::move(p));
    }
    // Only the first path decides this. If it is empty and the others fail, the context ends up
    // with no dictionaries, kLngOk and the bits in the mask.
    if (plan.empty() && Given(paths[0])) return kLngDictionary;

    std::array<UserSlot, LNG_DICTIONARY_SLOTS> slots;
    for (size_t k = 0; k < plan.size(); ++k) {
        Planned& p = plan[k];
        if (p.from >= 0) {
            slots[k] = std::move(c.userSlots[size_t(p.from)]);
            // The emptied slot has entry 0, so the release below passes over it and the kept user
            // record survives.
            c.userSlots[size_t(p.from)] = UserSlot();
        } else {
            slots[k].entry = p.entry;
            slots[k].user = p.user;
            slots[k].mapping = std::move(p.mapping);
        }
    }
    // What is left in the old slots is what the new set does not use. It must be released before
    // the assignment overwrites the entry and user numbers.
    ReleaseUserDictionaries(c);
    c.userSlots = std::move(slots);
    PointViews(c);
    return kLngOk;
}

void ReleaseUserDictionaries(AnalysisContext& c) {
    UserRegistry registry = RegistryOf(c);
    // A record goes also while another context edits the dictionary: the
    // editor's own record keeps the entry alive.
    for (size_t i = c.userSlots.size(); i-- > 0;) {
        UserSlot& s = c.userSlots[i];
        if (!s.entry) continue;
        Drop(registry, s.entry, s.user);
        s = UserSlot();
    }
    PointViews(c);
}

int BeginUserDictionaryUse(AnalysisContext& c) {
    UserRegistry registry = RegistryOf(c);
    // All slots are checked before any is marked, so a refusal leaves no record busy.
    for (UserSlot& s : c.userSlots)
        if (s.entry && StillEditing(registry, s.entry)) return kLngEditing;
    for (UserSlot& s : c.userSlots) {
        if (!s.entry) continue;
        registry.SetBusy(s.entry, s.user, true);
        // The view is filled anew for each analysis, because an edit made through another context
        // can change the size and the index of the shared records.
        const BucketIndex index = registry.Index(s.entry);
        s.view.words = std::span<const uint8_t>(static_cast<const uint8_t*>(s.mapping->Data()),
                                                registry.RecordsSize(s.entry));
        s.view.bucketCount = index.count;
        s.view.firstChars = index.firstChars;
        s.view.starts = index.starts;
    }
    return kLngOk;
}

void EndUserDictionaryUse(AnalysisContext& c) {
    UserRegistry registry = RegistryOf(c);
    for (UserSlot& s : c.userSlots)
        if (s.entry && registry.HasEntry(s.entry)) registry.SetBusy(s.entry, s.user, false);
}

}  // namespace kelva::lgproc
