// The guard of a file that several processes use at once: conversion
// clients share one mutex and an 8-byte record of who changed the file
// last and how often; a batch user, who rewrites the whole file, holds a
// mutex of its own and may not start while clients have the file open,
// nor clients while it holds the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

namespace kelva::hconv {

// The shared record: the process that announced the last change and the
// number of changes announced.
struct SharedChangeRecord {
    uint32_t processId;
    uint32_t counter;
};
static_assert(sizeof(SharedChangeRecord) == 8);

// The name of one of a file's objects: the prefix, then the path with each
// single-byte TAB, "\" and ":" replaced by "&", "_" and "#".
std::string GuardObjectName(std::string_view prefix, std::string_view path);

inline constexpr char kClientMutexPrefix[] = "HCSEQMUT_";
inline constexpr char kBatchMutexPrefix[] = "HCBATMUT_";
inline constexpr char kMappingPrefix[] = "HCSEQMAP_";
// Paths this long or longer are refused.
inline constexpr size_t kGuardPathLimit = 250;

class SharedFileCtl {
  public:
    enum Mode : uint32_t { kClient = 1, kBatch = 2 };
    // Thrown by Open.
    enum ecode {
        kPathTooLong = 1,
        kNoMutex = 2,
        kNoMapping = 3,
        kNoView = 4,
        kHeldByOtherSide = 5,
    };

    SharedFileCtl() = default;
    ~SharedFileCtl() { Close(); }
    SharedFileCtl(const SharedFileCtl&) = delete;
    SharedFileCtl& operator=(const SharedFileCtl&) = delete;

    // A null or empty path opens nothing. Any failure closes what was
    // opened and throws an ecode.
    void Open(const char* path, uint32_t mode);
    void Close();
    // Waits without limit for the mutex; at once without one. False when
    // the mutex could not be taken.
    bool Lock();
    void Unlock();
    void Snapshot();
    // True only with a record whose values equal the last ones seen.
    bool IsUnchanged() const;
    // Records this process as the last to change the file.
    void NotifyChanged();

    uint32_t Mode() const { return mode_; }
    bool IsOpen() const { return mutex_ != nullptr; }
    bool HasRecord() const { return view_ != nullptr; }
    uint32_t SeenProcessId() const { return seenProcessId_; }
    uint32_t SeenCounter() const { return seenCounter_; }

  private:
    void OpenClient();
    void OpenBatch();

    uint32_t mode_ = 0;
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::unique_ptr<platform::SharedMemory> mapping_;
    SharedChangeRecord* view_ = nullptr;
    uint32_t seenProcessId_ = 0;
    uint32_t seenCounter_ = 0;
    std::string mappingName_, clientMutexName_, batchMutexName_;
    std::atomic<int> held_{0};  // Lock levels taken and not yet given back
};

}  // namespace kelva::hconv
