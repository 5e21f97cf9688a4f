// The process's open voice files: each file is mapped read-only once per
// full path and the mapping is shared by every instance that opens it; the
// system shares the mapped pages between processes. Thread-safe.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace kelva::platform {
class MappedView;
}

namespace kelva::synthe {

class VoiceFileRegistry {
  public:
    // The registry of this process.
    static VoiceFileRegistry& Process();

    VoiceFileRegistry();
    ~VoiceFileRegistry();
    VoiceFileRegistry(const VoiceFileRegistry&) = delete;
    VoiceFileRegistry& operator=(const VoiceFileRegistry&) = delete;

    struct View {
        std::span<const uint8_t> bytes;
        std::string fullPath;  // what Release() wants back
    };

    // Maps the file, or takes another reference on its mapping. Paths
    // match when their full paths are equal byte for byte. False on
    // failure (nothing is kept then).
    bool Open(std::string_view path, View& view);
    // Drops one reference; the mapping goes at the last. False when no
    // entry has this path.
    bool Release(std::string_view path);

    size_t EntryCount() const;
    int References(std::string_view path) const;

  private:
    struct Entry;
    Entry* Find(const std::string& fullPath) const;

    mutable std::mutex mutex_;  // guards the list; taken before an entry's own
    std::list<std::unique_ptr<Entry>> entries_;
};

}  // namespace kelva::synthe
