// The one memory-mapping service: a file opened for positioned reads and
// writes and for memory mapping, a file written beside its target that
// replaces it atomically, mapped views that grow by re-mapping (never in
// place), and read-only maps of whole files (dictionaries, voices).
// Every mapping honours FailNthMapping (platform/fault_injection.h).
//
// Objects are not synchronised: one thread uses one object at a time.
// Paths are CP932. Failures return false or null with ec set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace kelva::platform {

class MappedView;

class MappedFile {
  public:
    enum class Mode { Read, ReadWrite };

    static std::unique_ptr<MappedFile> Open(std::string_view path, Mode mode, std::error_code& ec);
    // A new, empty file beside path; CommitReplacement puts it in place of
    // path in one step, so that readers and a crash see the old file or the
    // new one. Dropped without a commit, the new file is removed.
    static std::unique_ptr<MappedFile> CreateReplacement(std::string_view path,
                                                         std::error_code& ec);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Reads up to size bytes at offset; returns the count read (short at
    // the end of the file), or -1 with ec set.
    long long ReadAt(uint64_t offset, void* data, size_t size, std::error_code& ec);
    // Writes all bytes at offset.
    bool WriteAt(uint64_t offset, const void* data, size_t size, std::error_code& ec);
    // Appends at the end of what has been written through Append so far
    // (starting at 0); for streaming a new file.
    bool Append(const void* data, size_t size, std::error_code& ec);
    // Makes written bytes durable.
    bool Sync(std::error_code& ec);
    bool Size(uint64_t& size, std::error_code& ec) const;
    // Syncs the replacement and renames it onto its target. The object then
    // refers to the file now at the target path.
    bool CommitReplacement(std::error_code& ec);

    // Maps length bytes from offset (a multiple of MappingGranularity()).
    // Writable views are private: their changes never reach the file.
    // The range must lie inside the file.
    std::unique_ptr<MappedView> Map(uint64_t offset, size_t length, bool writable,
                                    std::error_code& ec);

  private:
    MappedFile() = default;
    int fd_ = -1;
    uint64_t appendAt_ = 0;
    std::string tempPath_;    // native path of an uncommitted replacement
    std::string targetPath_;  // native path it replaces
};

class MappedView {
  public:
    // Maps the whole file at path read-only; an empty file gives an empty
    // view. The view outlives no file handle: nothing else stays open.
    static std::unique_ptr<MappedView> MapReadOnly(std::string_view path, std::error_code& ec);
    // Zeroed private memory of the given size.
    static std::unique_ptr<MappedView> Anonymous(size_t length, std::error_code& ec);
    ~MappedView();
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    uint8_t* Data() const { return static_cast<uint8_t*>(data_); }
    size_t Size() const { return size_; }
    std::span<const uint8_t> Bytes() const { return {Data(), size_}; }
    bool Writable() const { return writable_; }

    // Grows the view to newLength by mapping new private memory, copying
    // the contents and unmapping the old view; the added part is zero and
    // the view no longer follows the file. Data() changes.
    bool Grow(size_t newLength, std::error_code& ec);

  private:
    friend class MappedFile;
    MappedView() = default;
    static std::unique_ptr<MappedView> Make(size_t length, int protection, int flags, int fd,
                                            uint64_t offset, std::error_code& ec);
    void* data_ = nullptr;
    size_t size_ = 0;
    bool writable_ = false;
};

// The alignment that a mapping's file offset needs (the page size).
size_t MappingGranularity();

}  // namespace kelva::platform
