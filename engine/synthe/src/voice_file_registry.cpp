/*
 * Counts references to mapped files, keyed by full path. Open and Release both resolve the
 * caller's path first, then search the list under the registry lock. The first Open of a path maps
 * it, later ones hand out the same bytes, and the Release that brings the count to zero unmaps it
 * and drops the entry. Each successful Open therefore needs its own Release, and a view's bytes
 * must not be read after the last one.
 */
#include "voice_file_registry.h"

#include "platform/full_path.h"
#include "platform/mapped_file.h"

namespace kelva::synthe {

struct VoiceFileRegistry::Entry {
    std::string fullPath;
    std::unique_ptr<kelva::platform::MappedView> mapping;
    int references = 0;
    std::mutex mutex;  // guards the count and the mapping
};

VoiceFileRegistry& VoiceFileRegistry::Process() {
    static VoiceFileRegistry registry;
    return registry;
}

VoiceFileRegistry::VoiceFileRegistry() = default;
VoiceFileRegistry::~VoiceFileRegistry() = default;

// The caller must hold mutex_, which guards the list; the pointer is good until that entry is
// erased.
VoiceFileRegistry::Entry* VoiceFileRegistry::Find(const std::string& fullPath) const {
    for (const auto& e : entries_)
        if (e->fullPath == fullPath) return e.get();
    return nullptr;
}

bool VoiceFileRegistry::Open(std::string_view path, View& view) {
    std::string full = kelva::platform::FullPath(path);
    if (full.empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* entry = Find(full);
    // A new entry stays out of the list until its mapping succeeds, so a failed open destroys it
    // on return.
    std::unique_ptr<Entry> created;
    if (!entry) {
        created = std::make_unique<Entry>();
        created->fullPath = full;
        entry = created.get();
    }
    {
        std::lock_guard<std::mutex> entryLock(entry->mutex);
        if (entry->references == 0) {
            std::error_code ec;
            entry->mapping = kelva::platform::MappedView::MapReadOnly(full, ec);
            if (!entry->mapping) return false;
        }
        ++entry->references;
        view.bytes = entry->mapping->Bytes();
        view.fullPath = full;
    }
    if (created) entries_.push_back(std::move(created));
    return true;
}

bool VoiceFileRegistry::Release(std::string_view path) {
    std::string full = kelva::platform::FullPath(path);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        Entry& e = **it;
        if (e.fullPath != full) continue;
        bool last;
        {
            // This lock must end before the erase below, which destroys the mutex it holds.
            std::lock_guard<std::mutex> entryLock(e.mutex);
            last = --e.references == 0;
            if (last) e.mapping.reset();
        }
        // Only the last release removes the entry: the view stays valid
        // while any instance holds the file.
        if (last) entries_.erase(it);
        return true;
    }
    return false;
}

size_t VoiceFileRegistry::EntryCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

int VoiceFileRegistry::References(std::string_view path) const {
    std::string full = kelva::platform::FullPath(path);
    std::lock_guard<std::mutex> lock(mutex_);
    Entry* e = Find(full);
    if (!e) return 0;
    std::lock_guard<std::mutex> entryLock(e->mutex);
    return e->references;
}

}  // namespace kelva::synthe
