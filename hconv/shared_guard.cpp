/*
 * Derives the names of a file's mutexes and change record from its path, so processes that spell
 * the path alike meet at the same objects. Open creates its own side's mutex, then looks for the
 * other side's; only a client goes on to map the record. Lock counts its levels in held_ so that
 * Close can give back what is left.
 */
#include "shared_guard.h"

#include <unistd.h>

#include <cstring>

#include "platform/cp932.h"

namespace kelva::hconv {

// With the prefix HCSEQMUT_, the path C:\a gives HCSEQMUT_C#_a. A lead byte that ends the path has
// no partner and is handled as a single byte.
std::string GuardObjectName(std::string_view prefix, std::string_view path) {
    std::string name(prefix);
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (platform::IsLeadByte(c) && i + 1 < path.size()) {
            name += c;
            name += path[++i];  // a trail byte may look like "\" or ":"
            continue;
        }
        name += c == '\t' ? '&' : c == '\\' ? '_' : c == ':' ? '#' : c;
    }
    return name;
}

void SharedFileCtl::Open(const char* path, uint32_t mode) {
    mode_ = mode;
    if (!path || !*path) return;
    if (std::strlen(path) >= kGuardPathLimit) throw kPathTooLong;
    clientMutexName_ = GuardObjectName(kClientMutexPrefix, path);
    batchMutexName_ = GuardObjectName(kBatchMutexPrefix, path);
    mappingName_ = GuardObjectName(kMappingPrefix, path);
    try {
        // A mode other than kBatch opens as a client.
        if (mode == kBatch)
            OpenBatch();
        else
            OpenClient();
    } catch (...) {
        Close();
        throw;
    }
}

void SharedFileCtl::OpenClient() {
    bool existed = false;
    // The own mutex comes before the probe, as in OpenBatch, so two sides starting together cannot
    // both miss each other. The probe's block ends early because a lingering probe would look like
    // a batch user to the next client.
    mutex_ = std::make_unique<platform::NamedMutex>(clientMutexName_, &existed);
    if (!mutex_->Usable()) throw kNoMutex;
    {
        // The batch user's mutex exists only while a batch user holds it.
        platform::NamedMutex probe(batchMutexName_, &existed);
        if (probe.Usable() && existed) throw kHeldByOtherSide;
    }
    std::error_code ec;
    mapping_ = platform::SharedMemory::Open(mappingName_, sizeof(SharedChangeRecord), nullptr, ec);
    if (!mapping_) throw kNoMapping;
    view_ = static_cast<SharedChangeRecord*>(mapping_->Data());
    if (!view_) throw kNoView;
    Snapshot();
}

void SharedFileCtl::OpenBatch() {
    bool existed = false;
    mutex_ = std::make_unique<platform::NamedMutex>(batchMutexName_, &existed);
    if (!mutex_->Usable()) throw kNoMutex;
    platform::NamedMutex probe(clientMutexName_, &existed);
    if (probe.Usable() && existed) throw kHeldByOtherSide;
}

void SharedFileCtl::Close() {
    while (mutex_ && held_ > 0 && mutex_->Unlock()) --held_;
    view_ = nullptr;
    mapping_.reset();
    mutex_.reset();
}

bool SharedFileCtl::Lock() {
    if (!mutex_) return true;
    if (!platform::Holds(mutex_->Lock())) return false;
    ++held_;
    return true;
}

void SharedFileCtl::Unlock() {
    // Only the thread that holds the mutex can give it back.
    if (mutex_ && mutex_->Unlock()) --held_;
}

void SharedFileCtl::Snapshot() {
    if (!view_) return;
    seenProcessId_ = view_->processId;
    seenCounter_ = view_->counter;
}

bool SharedFileCtl::IsUnchanged() const {
    return view_ && view_->processId == seenProcessId_ && view_->counter == seenCounter_;
}

void SharedFileCtl::NotifyChanged() {
    if (!view_) return;
    // The own change counts as seen at once, so IsUnchanged stays true until a later announcement
    // from elsewhere. The increment is not atomic and needs Lock held around it.
    seenProcessId_ = view_->processId = uint32_t(getpid());
    seenCounter_ = ++view_->counter;
}

}  // namespace kelva::hconv
