// Loading a shared library by path and looking up its symbols.
//
// Ownership: a SharedLibrary object holds one reference to the loaded
// library and drops it when closed or destroyed; symbol addresses are
// valid only while some reference to the library remains. The object is
// movable, not copyable. One object is not thread-safe; separate objects
// may be used from separate threads.
//
// Sentinels: Open returns false and Symbol returns nullptr on failure;
// Error() then holds a text naming the library (and the symbol) and the
// loader's reason, and ErrorKind() tells the cases apart. A successful
// call clears both.
#pragma once

#include <string>
#include <string_view>

namespace kelva::platform {

enum class LibraryError {
    None,
    NotFound,       // no file at that path
    LoadFailed,     // the file is there but could not be loaded
    OutOfMemory,    // the loader ran out of memory
    SymbolMissing,  // the library has no such symbol
    NotOpen,        // Symbol called without a loaded library
};

class SharedLibrary {
  public:
    SharedLibrary() = default;
    ~SharedLibrary() { Close(); }
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library at path (CP932), resolving all its symbols now.
    // Give a full path: a bare file name is searched for by the system
    // loader in its own folders, not in the program folder.
    bool Open(std::string_view path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& Path() const { return path_; }

    void* Symbol(const char* name);
    // The symbol as a function pointer of type F.
    template <typename F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }

    const std::string& Error() const { return error_; }
    LibraryError ErrorKind() const { return kind_; }

  private:
    void Fail(LibraryError kind, std::string text);

    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
    LibraryError kind_ = LibraryError::None;
};

// The folder (with a trailing "/") of the loaded file, library or
// program, that holds the code or data at address; empty when no loaded
// file holds it.
std::string LoadedFileFolder(const void* address);

}  // namespace kelva::platform
